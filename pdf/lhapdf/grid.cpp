#include "pdf/lhapdf/grid.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <new>

#include "common/error.hpp"
#include "pdf/lhapdf/number_text.hpp"
#include "pdf/lhapdf/set_files.hpp"

namespace ruxa::lhagrid {

namespace {

// The array slot of a parton id: -6..6 directly, 21 (and 0) the gluon; -1 for
// ids the array has no place for (their columns are read and dropped).
int slot_of_id(long long id) {
  if (id == 21 || id == 0) return parton_slot(0);
  if (id >= -6 && id <= 6) return parton_slot(static_cast<int>(id));
  return -1;
}

// Line-by-line reader of a member file with line numbers for messages.
class Lines {
 public:
  Lines(std::string_view text, const std::string& file) : text_(text), file_(file) {}

  // The next line that is not blank (trimmed); false at the end of the file.
  bool next(std::string_view& line) {
    while (pos_ < text_.size()) {
      const std::size_t nl = text_.find('\n', pos_);
      const std::size_t end = nl == std::string_view::npos ? text_.size() : nl;
      line = trim(text_.substr(pos_, end - pos_));
      pos_ = nl == std::string_view::npos ? text_.size() : nl + 1;
      ++lineno_;
      if (!line.empty()) return true;
    }
    return false;
  }
  bool at_end() {
    const std::size_t save_pos = pos_;
    const int save_line = lineno_;
    std::string_view l;
    const bool more = next(l);
    pos_ = save_pos;
    lineno_ = save_line;
    return !more;
  }
  std::size_t pos() const { return pos_; }
  std::size_t left() const { return text_.size() - pos_; }
  std::string_view text() const { return text_; }
  int lineno() const { return lineno_; }

  [[noreturn]] void fail(const std::string& what) const {
    throw PdfError("LHAPDF member file " + file_ + " line " + number_text(lineno_) + ": " + what);
  }
  [[noreturn]] void fail_at_end(const std::string& what) const {
    throw PdfError("LHAPDF member file " + file_ + ": " + what);
  }

 private:
  std::string_view text_;
  const std::string& file_;
  std::size_t pos_ = 0;
  int lineno_ = 0;
};

// Reads the numbers of one line into `out` (cleared first); false on a token that is not a number.
template <class T>
bool read_numbers(std::string_view line, std::vector<T>& out) {
  out.clear();
  const char* p = line.data();
  const char* end = p + line.size();
  while (p < end) {
    while (p < end && is_blank(*p)) ++p;
    if (p == end) break;
    if (*p == '+') ++p;
    T v{};
    const auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc() || (r.ptr != end && !is_blank(*r.ptr))) return false;
    out.push_back(v);
    p = r.ptr;
  }
  return true;
}

// Linear interpolation between (xl, yl) and (xh, yh), also used to continue
// the line beyond xl.
double line(double x, double xl, double xh, double yl, double yh) {
  return yl + (x - xl) / (xh - xl) * (yh - yl);
}

// The continuation of the grid from its edge knot (tl, yl) through the next
// knot inwards (th, yh): linear in ln f where both values are clearly positive,
// linear in f otherwise.
double edge_line(double t, double tl, double th, double yl, double yh) {
  if (yl > 1e-3 && yh > 1e-3) {
    return std::exp(std::log(yl) + (t - tl) / (th - tl) * (std::log(yh) - std::log(yl)));
  }
  return yl + (t - tl) / (th - tl) * (yh - yl);
}

}  // namespace

// The member file's parts in the order they come: the settings header, then
// blocks of x knots, Q knots, parton ids and rows, each closed by "---".
class Grid::Parser {
 public:
  Parser(Grid& g, std::string_view text, const std::string& file) : g_(g), lines_(text, file) {}

  void run() {
    header();
    while (!lines_.at_end()) {
      ++block_;
      bname_ = "block " + number_text(block_);
      x_knots();
      q_knots();
      flavours();
      rows();
      close_block();
    }
    if (block_ == 0) lines_.fail_at_end("no grid block after the header");
  }

 private:
  // Settings up to the first "---".
  void header() {
    std::string_view l;
    std::size_t end = std::string_view::npos;
    while (lines_.next(l)) {
      if (l == "---") {
        end = lines_.pos();
        break;
      }
    }
    if (end == std::string_view::npos) lines_.fail_at_end("no '---' line ends the header");
    std::string_view head = lines_.text().substr(0, end);
    head = head.substr(0, head.rfind("---"));
    g_.header_ = parse_settings(head, g_.file_);
  }

  // A knot line: at least two finite positive numbers that increase strictly.
  void knots(std::vector<double>& v, const char* name) {
    std::string_view l;
    if (!lines_.next(l)) lines_.fail_at_end("truncated in " + bname_ + ": no " + name + " knots");
    if (!read_numbers(l, v) || v.size() < 2) {
      lines_.fail(bname_ + ": expected a line of at least 2 " + name + " knots");
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (!(v[i] > 0.0) || !std::isfinite(v[i])) {
        lines_.fail(bname_ + ": " + name + " knot " + number_text(v[i]) + " is not a positive finite number");
      }
      if (i > 0 && !(v[i] > v[i - 1])) {
        lines_.fail(bname_ + ": the " + name + " knots must increase strictly, but " + number_text(v[i - 1]) +
                    " is followed by " + number_text(v[i]));
      }
    }
  }

  void x_knots() {
    knots(xs_, "x");
    if (!(xs_.back() <= 1.0)) {
      lines_.fail(bname_ + ": the x knots must lie within (0, 1], but the last is " + number_text(xs_.back()));
    }
    if (block_ == 1) {
      g_.xs_ = xs_;
    } else if (xs_ != g_.xs_) {
      lines_.fail(bname_ + ": the x knots differ from those of block 1");
    }
  }

  void q_knots() {
    knots(qs_, "Q");
    if (!g_.q2s_.empty() && qs_.front() * qs_.front() < g_.q2s_.back()) {
      lines_.fail(bname_ + ": the first Q knot " + number_text(qs_.front()) +
                  " lies below the last Q knot of the block before");
    }
  }

  // The parton ids of the columns; block 1 fixes them and their array slots.
  void flavours() {
    std::string_view l;
    if (!lines_.next(l)) lines_.fail_at_end("truncated in " + bname_ + ": no parton ids");
    std::vector<long long> these;
    if (!read_numbers(l, these)) lines_.fail(bname_ + ": the parton id line holds '" + std::string(l) + "'");
    if (these.empty()) lines_.fail(bname_ + ": empty parton id line");
    if (block_ > 1) {
      if (these != ids_) lines_.fail(bname_ + ": the parton ids differ from those of block 1");
      return;
    }
    ids_ = std::move(these);
    columns_.assign(ids_.size(), -1);
    for (std::size_t c = 0; c < ids_.size(); ++c) {
      const int slot = slot_of_id(ids_[c]);
      if (slot < 0) continue;
      if (std::find(g_.slots_.begin(), g_.slots_.end(), slot) != g_.slots_.end()) {
        lines_.fail(bname_ + ": parton id " + number_text(ids_[c]) + " appears twice");
      }
      columns_[c] = static_cast<int>(g_.slots_.size());
      g_.slots_.push_back(slot);
    }
    g_.nfl_ = g_.slots_.size();
  }

  // One row per (x, Q), x slowest, of finite values of sensible size.
  void rows() {
    const std::size_t nx = xs_.size();
    const std::size_t nq = qs_.size();
    const std::size_t iq0 = g_.q2s_.size();
    // A row holds one number per parton id, each followed by a blank or the
    // line end, so the rest of the file bounds the rows it can hold. Checked
    // before the values are allocated: a short or corrupt file must not ask
    // for memory its knot lines merely announce.
    const std::size_t rows_left = lines_.left() / (2 * ids_.size());
    if (nq > rows_left / nx) {
      lines_.fail(bname_ + ": " + number_text(nx) + " x knots and " + number_text(nq) + " Q knots call for " +
                  number_text(nx * nq) + " rows of " + number_text(ids_.size()) +
                  " numbers, more than the rest of the file holds (truncated or corrupt)");
    }
    if (block_ == 1) g_.q_first_ = qs_.front();
    g_.q_last_ = qs_.back();
    for (double q : qs_) {
      g_.q2s_.push_back(q * q);
      g_.lnq2s_.push_back(std::log(q * q));
    }
    g_.values_.resize(g_.q2s_.size() * nx * g_.nfl_);
    std::string_view l;
    for (std::size_t ix = 0; ix < nx; ++ix) {
      for (std::size_t iq = 0; iq < nq; ++iq) {
        const std::size_t done = ix * nq + iq;
        if (!lines_.next(l)) {
          lines_.fail_at_end("truncated in " + bname_ + ": " + number_text(done) + " of " + number_text(nx * nq) +
                             " rows and no closing '---'");
        }
        if (l == "---") {
          lines_.fail(bname_ + ": '---' after " + number_text(done) + " of " + number_text(nx * nq) + " rows");
        }
        if (!read_numbers(l, row_)) lines_.fail(bname_ + ": a row holds text that is not a number");
        if (row_.size() != ids_.size()) {
          lines_.fail(bname_ + ": " + number_text(row_.size()) + " columns, expected one per parton id (" +
                      number_text(ids_.size()) + ")");
        }
        for (std::size_t c = 0; c < row_.size(); ++c) {
          check_value(row_[c], c);
          if (columns_[c] < 0) continue;
          g_.values_[((iq0 + iq) * nx + ix) * g_.nfl_ + static_cast<std::size_t>(columns_[c])] = row_[c];
        }
      }
    }
  }

  // x*f is a momentum density: never infinite, and far below 1e10 in any
  // physical set; a larger value is a corrupt file, not a density.
  void check_value(double v, std::size_t column) const {
    if (std::isfinite(v) && std::abs(v) <= kMaxDensity) return;
    const std::string where = " in column " + number_text(column + 1) + " (parton id " + number_text(ids_[column]) + ")";
    if (!std::isfinite(v)) lines_.fail(bname_ + ": x*f = " + number_text(v) + where + " is not a finite number");
    lines_.fail(bname_ + ": x*f = " + number_text(v) + where + " exceeds the bound |x*f| <= 1e10");
  }

  void close_block() {
    std::string_view l;
    if (!lines_.next(l)) lines_.fail_at_end("truncated in " + bname_ + ": no closing '---' after the rows");
    if (l != "---") {
      lines_.fail(bname_ + ": expected '---' after " + number_text(xs_.size() * qs_.size()) +
                  " rows, found more data");
    }
  }

  Grid& g_;
  Lines lines_;
  int block_ = 0;
  std::string bname_;
  std::vector<double> xs_, qs_, row_;
  std::vector<long long> ids_;
  std::vector<int> columns_;  // stored parton index of each column, -1 for dropped ones
};

Grid Grid::parse(std::string_view text, std::string file) {
  Grid g;
  g.file_ = std::move(file);
  try {
    Parser(g, text, g.file_).run();
    for (double x : g.xs_) g.lnxs_.push_back(std::log(x));
    g.build_coefficients();
  } catch (const std::bad_alloc&) {
    throw PdfError("LHAPDF member file " + g.file_ + ": not enough memory for its grid");
  }
  return g;
}

namespace {

// The most bytes a member file may hold given the structure read so far: the
// header and each block's three knot lines get a fixed allowance, the rows
// what their declared count of numbers needs at kMaxFieldBytes each.
class SizeBudget {
 public:
  static constexpr std::uintmax_t kAllowance = 1u << 20;  // header, one knot line
  static constexpr std::uintmax_t kMaxFieldBytes = 64;    // one number with its blanks

  std::uintmax_t budget() const { return budget_; }

  void line(std::string_view raw) {
    const std::string_view l = trim(raw);
    if (l.empty()) return;
    switch (state_) {
      case State::header:
        if (l == "---") open_block();
        break;
      case State::x:
        nx_ = count_fields(l);
        state_ = State::q;
        break;
      case State::q:
        nq_ = count_fields(l);
        state_ = State::ids;
        break;
      case State::ids: {
        const std::uintmax_t nid = count_fields(l);
        rows_ = nx_ * nq_;
        budget_ += rows_ * (nid * kMaxFieldBytes + 2);
        state_ = rows_ == 0 ? State::close : State::rows;
        break;
      }
      case State::rows:
        if (--rows_ == 0) state_ = State::close;
        break;
      case State::close:
        if (l == "---") open_block();
        break;
    }
  }

 private:
  enum class State { header, x, q, ids, rows, close };

  static std::uintmax_t count_fields(std::string_view l) {
    std::uintmax_t n = 0;
    bool in = false;
    for (const char c : l) {
      const bool b = is_blank(c);
      if (!b && !in) ++n;
      in = !b;
    }
    return n;
  }
  void open_block() {
    budget_ += 3 * kAllowance;
    state_ = State::x;
  }

  State state_ = State::header;
  std::uintmax_t budget_ = kAllowance;
  std::uintmax_t nx_ = 0, nq_ = 0, rows_ = 0;
};

}  // namespace

Grid Grid::read(const std::filesystem::path& path) {
  const std::string file = path.string();
  const std::string kind = file_kind(path);
  if (kind == "missing") throw PdfError("LHAPDF member file " + file + " is missing");
  if (!kind.empty()) throw PdfError("LHAPDF member file " + file + " is " + kind + ", not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PdfError("cannot open the LHAPDF member file " + file);
  std::string text;
  try {
    // Read in chunks, following the structure, so that a file far larger
    // than its knots declare is refused before all of it is in memory.
    constexpr std::size_t kChunk = 1u << 22;
    SizeBudget budget;
    std::size_t scanned = 0;  // start of the first line not yet fed to the budget
    for (;;) {
      const std::size_t old = text.size();
      text.resize(old + kChunk);
      in.read(text.data() + old, static_cast<std::streamsize>(kChunk));
      text.resize(old + static_cast<std::size_t>(in.gcount()));
      if (in.bad()) throw PdfError("cannot read the LHAPDF member file " + file);
      for (std::size_t nl; (nl = text.find('\n', scanned)) != std::string::npos; scanned = nl + 1) {
        budget.line(std::string_view(text).substr(scanned, nl - scanned));
      }
      if (text.size() > budget.budget() + kChunk) {
        throw PdfError("LHAPDF member file " + file + " is larger than its declared grid needs: more than " +
                       number_text(text.size()) + " bytes where its knots allow at most " +
                       number_text(budget.budget()) + " (corrupt, or data after the last block)");
      }
      if (static_cast<std::size_t>(in.gcount()) < kChunk) break;
    }
  } catch (const std::bad_alloc&) {
    throw PdfError("not enough memory to read the LHAPDF member file " + file + " (" +
                   number_text(text.size()) + " bytes read)");
  }
  return parse(text, file);
}

// The cubic in ln x of every interval at every Q knot, with the slopes at the
// knots from difference quotients in ln x (central mean inside, one-sided at the ends).
void Grid::build_coefficients() {
  const std::size_t nx = xs_.size();
  const std::size_t nq = q2s_.size();
  coef_.assign(nq * (nx - 1) * nfl_ * 4, 0.0);
  auto f = [&](std::size_t ix, std::size_t iq, std::size_t k) { return values_[(iq * nx + ix) * nfl_ + k]; };
  auto slope = [&](std::size_t ix, std::size_t iq, std::size_t k) {
    if (ix == 0) return (f(1, iq, k) - f(0, iq, k)) / (lnxs_[1] - lnxs_[0]);
    if (ix == nx - 1) return (f(nx - 1, iq, k) - f(nx - 2, iq, k)) / (lnxs_[nx - 1] - lnxs_[nx - 2]);
    const double left = (f(ix, iq, k) - f(ix - 1, iq, k)) / (lnxs_[ix] - lnxs_[ix - 1]);
    const double right = (f(ix + 1, iq, k) - f(ix, iq, k)) / (lnxs_[ix + 1] - lnxs_[ix]);
    return (left + right) / 2.0;
  };
  for (std::size_t iq = 0; iq < nq; ++iq) {
    for (std::size_t ix = 0; ix + 1 < nx; ++ix) {
      const double delta = lnxs_[ix + 1] - lnxs_[ix];
      for (std::size_t k = 0; k < nfl_; ++k) {
        const double vl = f(ix, iq, k);
        const double vh = f(ix + 1, iq, k);
        const double vdl = slope(ix, iq, k) * delta;
        const double vdh = slope(ix + 1, iq, k) * delta;
        double* c = &coef_[((iq * (nx - 1) + ix) * nfl_ + k) * 4];
        c[0] = vdh + vdl - 2 * vh + 2 * vl;
        c[1] = 3 * vh - 3 * vl - 2 * vdl - vdh;
        c[2] = vdl;
        c[3] = vl;
      }
    }
  }
}

void Grid::set_rules(Extrapolation extrapolation, int force_positive) {
  extrapolation_ = extrapolation;
  force_positive_ = force_positive;
}

bool Grid::has_slot(int slot) const { return std::find(slots_.begin(), slots_.end(), slot) != slots_.end(); }

std::size_t Grid::ix_below(double x) const { return knot_below(xs_, x); }

std::size_t Grid::iq_below(double q2) const { return knot_below(q2s_, q2); }

bool Grid::inside(double x, double q2) const {
  return xs_.front() <= x && x <= xs_.back() && q2s_.front() <= q2 && q2 <= q2s_.back();
}

double Grid::cubic(std::size_t k, std::size_t ix, std::size_t iq, double t, double t2, double t3) const {
  const double* c = &coef_[((iq * (xs_.size() - 1) + ix) * nfl_ + k) * 4];
  return c[0] * t3 + c[1] * t2 + c[2] * t + c[3];
}

// Log-cubic interpolation: the cubic in ln x at the neighbouring Q knots, then
// a cubic Hermite form in ln Q^2 whose slopes come from the neighbouring knots
// of the same subgrid (one-sided at a subgrid edge); a subgrid of only two Q
// knots falls back to linear interpolation in ln x and ln Q^2.
void Grid::interpolate(double x, double q2, Values& v) const {
  const std::size_t nx = xs_.size();
  const std::size_t nq = q2s_.size();
  const std::size_t ix = ix_below(x);
  const std::size_t iq = iq_below(q2);
  const double lnx = std::log(x);
  const double lnq2 = std::log(q2);
  const bool lower_edge = iq == 0 || q2s_[iq] == q2s_[iq - 1];
  const bool upper_edge = iq + 1 == nq - 1 || q2s_[iq + 1] == q2s_[iq + 2];

  if (lower_edge && upper_edge) {
    for (std::size_t k = 0; k < nfl_; ++k) {
      const double fl = line(lnx, lnxs_[ix], lnxs_[ix + 1], values_[(iq * nx + ix) * nfl_ + k],
                             values_[(iq * nx + ix + 1) * nfl_ + k]);
      const double fh = line(lnx, lnxs_[ix], lnxs_[ix + 1], values_[((iq + 1) * nx + ix) * nfl_ + k],
                             values_[((iq + 1) * nx + ix + 1) * nfl_ + k]);
      v[k] = line(lnq2, lnq2s_[iq], lnq2s_[iq + 1], fl, fh);
    }
    return;
  }

  const double tx = (lnx - lnxs_[ix]) / (lnxs_[ix + 1] - lnxs_[ix]);
  const double tx2 = tx * tx;
  const double tx3 = tx2 * tx;
  const double d1 = lnq2s_[iq + 1] - lnq2s_[iq];
  const double d0 = lower_edge ? 0.0 : lnq2s_[iq] - lnq2s_[iq - 1];
  const double d2 = upper_edge ? 0.0 : lnq2s_[iq + 2] - lnq2s_[iq + 1];
  const double t = (lnq2 - lnq2s_[iq]) / d1;
  const double t2 = t * t;
  const double t3 = t2 * t;
  const double h00 = 2 * t3 - 3 * t2 + 1;
  const double h10 = t3 - 2 * t2 + t;
  const double h01 = -2 * t3 + 3 * t2;
  const double h11 = t3 - t2;

  for (std::size_t k = 0; k < nfl_; ++k) {
    const double vl = cubic(k, ix, iq, tx, tx2, tx3);
    const double vh = cubic(k, ix, iq + 1, tx, tx2, tx3);
    double vdl;
    double vdh;
    if (lower_edge) {
      const double vhh = cubic(k, ix, iq + 2, tx, tx2, tx3);
      vdl = vh - vl;
      vdh = (vdl + (vhh - vh) * d1 * (1 / d2)) / 2;
    } else if (upper_edge) {
      const double vll = cubic(k, ix, iq - 1, tx, tx2, tx3);
      vdh = vh - vl;
      vdl = (vdh + (vl - vll) * d1 * (1 / d0)) / 2;
    } else {
      const double vll = cubic(k, ix, iq - 1, tx, tx2, tx3);
      const double vhh = cubic(k, ix, iq + 2, tx, tx2, tx3);
      vdl = ((vh - vl) + (vl - vll) * d1 * (1 / d0)) / 2;
      vdh = ((vh - vl) + (vhh - vh) * d1 * (1 / d2)) / 2;
    }
    v[k] = h00 * vl + h10 * vdl + h01 * vh + h11 * vdh;
  }
}

// Below the first x knot at a Q^2 inside the grid: the line from the first
// x knot through the second, in ln x.
void Grid::extrapolate_x(double x, double q2, Values& v) const {
  Values f0;
  Values f1;
  interpolate(xs_[0], q2, f0);
  interpolate(xs_[1], q2, f1);
  const double lnx = std::log(x);
  for (std::size_t k = 0; k < nfl_; ++k) v[k] = edge_line(lnx, lnxs_[0], lnxs_[1], f0[k], f1[k]);
}

void Grid::continuation(double x, double q, double q2, Values& v) const {
  if (x > xs_.back()) outside(x, q, "x lies above the last x knot");
  const bool x_low = x < xs_.front();
  const std::size_t nq = q2s_.size();
  if (q2 > q2s_.back()) {
    // The line from the last Q^2 knot through the second-last, in ln Q^2,
    // taken at the first two x knots and continued in x when x is small.
    const double lnq2 = std::log(q2);
    const double q2top = q2s_[nq - 1];
    const double q2next = q2s_[nq - 2];
    auto at_x = [&](double xa, Values& out) {
      Values a;
      Values b;
      interpolate(xa, q2top, a);
      interpolate(xa, q2next, b);
      for (std::size_t k = 0; k < nfl_; ++k) out[k] = edge_line(lnq2, lnq2s_[nq - 1], lnq2s_[nq - 2], a[k], b[k]);
    };
    if (!x_low) {
      at_x(x, v);
      return;
    }
    Values e0;
    Values e1;
    at_x(xs_[0], e0);
    at_x(xs_[1], e1);
    const double lnx = std::log(x);
    for (std::size_t k = 0; k < nfl_; ++k) v[k] = edge_line(lnx, lnxs_[0], lnxs_[1], e0[k], e1[k]);
    return;
  }
  if (q2 < q2s_.front()) {
    // Below the grid in Q^2: a power law in Q^2/Q^2min with the anomalous
    // dimension taken from the values at Q^2min and 1.01 Q^2min.
    const double q2min = q2s_.front();
    Values f0;
    Values f1;
    if (x_low) {
      extrapolate_x(x, q2min, f0);
      extrapolate_x(x, 1.01 * q2min, f1);
    } else {
      interpolate(x, q2min, f0);
      interpolate(x, 1.01 * q2min, f1);
    }
    for (std::size_t k = 0; k < nfl_; ++k) {
      const double a = std::abs(f0[k]) >= 1e-5 ? std::max(-2.5, (f1[k] - f0[k]) / f0[k] / 0.01) : 1.0;
      v[k] = f0[k] * std::pow(q2 / q2min, a * q2 / q2min + 1 - q2 / q2min);
    }
    return;
  }
  extrapolate_x(x, q2, v);  // only x lies below the grid
}

void Grid::outside(double x, double q, const char* why) const {
  throw PdfError("LHAPDF member file " + file_ + ": the point x = " + number_text(x) + ", Q = " +
                 number_text(q) + " lies outside the grid x = " + number_text(xs_.front()) + " ... " +
                 number_text(xs_.back()) + ", Q = " + number_text(q_first_) + " ... " +
                 number_text(q_last_) + " (" + why + ")");
}

void Grid::xfxq(double x, double q, PartonArray& f) const {
  if (!(x > 0.0 && x <= 1.0)) {
    throw PdfError("LHAPDF member file " + file_ + ": momentum fraction x = " + number_text(x) +
                   " lies outside (0, 1]");
  }
  const double q2 = q * q;
  if (!(q2 < std::numeric_limits<double>::infinity())) {
    throw PdfError("LHAPDF member file " + file_ + ": scale Q = " + number_text(q) + " is not a finite number");
  }
  Values v;
  if (inside(x, q2)) {
    interpolate(x, q2, v);
  } else {
    switch (extrapolation_) {
      case Extrapolation::error:
        outside(x, q, "the set's extrapolator is 'error'");
      case Extrapolation::nearest:
        interpolate(std::clamp(x, xs_.front(), xs_.back()), std::clamp(q2, q2s_.front(), q2s_.back()), v);
        break;
      case Extrapolation::continuation:
        continuation(x, q, q2, v);
        break;
    }
  }
  f.fill(0.0);
  for (std::size_t k = 0; k < nfl_; ++k) {
    double y = v[k];
    if (force_positive_ == 1) {
      if (y < 0.0) y = 0.0;
    } else if (force_positive_ == 2) {
      if (y < 1e-10) y = 1e-10;
    }
    f[static_cast<std::size_t>(slots_[k])] = y;
  }
}

}  // namespace ruxa::lhagrid
