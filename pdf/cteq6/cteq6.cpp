#include "pdf/cteq6/cteq6.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <new>
#include <span>
#include <system_error>
#include <utility>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "common/fortran_format.hpp"
#include "pdf/cteq6/message_format.hpp"
#include "pdf/cteq6/readtbl.hpp"

namespace ruxa {

namespace {

using cteq6_format::free_line;

constexpr double kXPower = kCteq6XPower;       // x^xpow is the interpolation variable in x
constexpr double kLastNodeTolerance = 1.0000100135803223;  // 1.00001 in single precision: tolerance above the last x node
constexpr int kQNodes = 4;                     // Q nodes interpolated

// Set number ranges and the file-name stems.
constexpr std::int32_t kFirstSet = 1;
constexpr std::int32_t kFirstErrorSet = 100;
constexpr std::int32_t kLastErrorSet = 140;
constexpr std::int32_t kFirstSet61 = 200;
constexpr std::int32_t kLastSet61 = 240;
constexpr const char* flnm[5] = {"cteq6m", "cteq6d", "cteq6l", "cteq6l", "ctq61."};

constexpr std::size_t kTableFileWidth = 40;

// The set number written as a three-digit integer (the sets that use it have three digits).
std::string three_digits(std::int32_t iset) {
  std::string nn = number_text(iset);
  if (nn.size() < 3) nn.insert(0, 3 - nn.size(), ' ');
  return nn;
}

// What a file that is not a regular one is, for the messages.
std::string kind_of_file(const std::filesystem::file_status& status) {
  switch (status.type()) {
    case std::filesystem::file_type::directory: return "a folder";
    case std::filesystem::file_type::fifo: return "a named pipe (FIFO)";
    case std::filesystem::file_type::character: return "a character device";
    case std::filesystem::file_type::block: return "a block device";
    case std::filesystem::file_type::socket: return "a socket";
    default: return "of an unknown kind";
  }
}

// Values of up to eight partons side by side, one per lane.
constexpr std::size_t kLanes = 8;
using Lanes = std::array<double, kLanes>;

// True when polint on the four abscissae xa at x divides by zero: the
// differences of its tableau depend on the abscissae and x alone.
bool neville4_divides_by_zero(const double* xa, double x) {
  for (int m = 1; m <= 3; ++m) {
    for (int i = 1; i <= 4 - m; ++i) {
      if ((xa[i - 1] - x) - (xa[i + m - 1] - x) == 0.0) return true;
    }
  }
  return false;
}

// polint of four points at x for each of N value sets: one tableau per set
// on the shared abscissae xa, with the operations of polint in its order, so
// that each value is bit for bit polint's. The abscissae must be distinct in
// the sense of neville4_divides_by_zero.
template <std::size_t N>
std::array<double, N> neville4(const double* xa, const std::array<std::array<double, N>, 4>& ya, double x) {
  using Set = std::array<double, N>;
  int ns = 1;
  double dif = std::fabs(x - xa[0]);
  for (int i = 1; i <= 4; ++i) {
    const double dift = std::fabs(x - xa[i - 1]);
    if (dift < dif) {
      ns = i;
      dif = dift;
    }
  }
  // c[i], d[i] for i = 1..4 of the tableau (c[0], d[0] unused).
  std::array<Set, 5> c;
  std::array<Set, 5> d;
  for (int i = 1; i <= 4; ++i) {
    c[static_cast<std::size_t>(i)] = ya[static_cast<std::size_t>(i - 1)];
    d[static_cast<std::size_t>(i)] = ya[static_cast<std::size_t>(i - 1)];
  }
  Set y = ya[static_cast<std::size_t>(ns - 1)];
  ns = ns - 1;
  for (int m = 1; m <= 3; ++m) {
    for (int i = 1; i <= 4 - m; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      const double ho = xa[i - 1] - x;
      const double hp = xa[i + m - 1] - x;
      const double den = ho - hp;
      for (std::size_t b = 0; b < N; ++b) {
        const double w = c[ui + 1][b] - d[ui][b];
        const double q = w / den;
        d[ui][b] = hp * q;
        c[ui][b] = ho * q;
      }
    }
    const Set* dy = nullptr;
    if (2 * ns < 4 - m) {
      dy = &c[static_cast<std::size_t>(ns + 1)];
    } else {
      dy = &d[static_cast<std::size_t>(ns)];
      ns = ns - 1;
    }
    for (std::size_t b = 0; b < N; ++b) y[b] = y[b] + (*dy)[b];
  }
  return y;
}

}  // namespace

Cteq6::Cteq6(std::ostream& messages, const Pause& pause, std::filesystem::path dir)
    : messages_(&messages), pause_(pause), dir_(std::move(dir)), table_(std::make_unique<Cteq6Table>()) {}

std::optional<std::string> Cteq6::table_file_name(std::int32_t iset) {
  if (iset >= kFirstSet && iset <= 3) return std::string(flnm[iset - 1]) + ".tbl";
  if (iset == 4) return std::string(flnm[3]) + "1.tbl";
  if (iset >= kFirstErrorSet && iset <= kLastErrorSet) return std::string(flnm[0]) + three_digits(iset) + ".tbl";
  if (iset >= kFirstSet61 && iset <= kLastSet61) return std::string(flnm[4]) + three_digits(iset).substr(1, 2) + ".tbl";
  return std::nullopt;
}

void Cteq6::setctq6(std::int32_t iset) {
  if (iset == isetold_) return;

  const std::optional<std::string> name = table_file_name(iset);
  if (!name) {
    throw Cteq6Error(free_line("Invalid Iset number in SetCtq6 :", number_text(iset)));
  }

  const std::filesystem::path path = dir_.empty() ? std::filesystem::path(*name) : dir_ / *name;
  std::string tablefile = *name;
  if (tablefile.size() < kTableFileWidth) tablefile.append(kTableFileWidth - tablefile.size(), ' ');
  const std::string cannot_open = " Data file " + tablefile + " cannot be opened in SetCtq6!!";

  // Only a regular file (or a link to one) is read: a folder, a named pipe
  // or a device would be refused only after a long or endless read.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    throw Cteq6Error(cannot_open + "\nCTEQ6 table " + *name + " is " + kind_of_file(status) + ", not a regular file");
  }
  if (ec == std::errc::too_many_symbolic_link_levels) {
    throw Cteq6Error(cannot_open + "\nCTEQ6 table " + *name +
                     " is a loop of symbolic links (following them never reaches a file)");
  }
  std::ifstream in(path);
  if (!in.is_open()) throw Cteq6Error(cannot_open);

  std::unique_ptr<Cteq6Table> table;
  try {
    table = std::make_unique<Cteq6Table>();
  } catch (const std::bad_alloc&) {
    throw Cteq6Error("CTEQ6 table " + *name + ": not enough memory to load the table");
  }
  readtbl(in, *name, *table);

  std::array<double, kCteq6MaxNx + 1> powers{};
  powers[0] = 0.0;
  for (std::int32_t i = 1; i <= table->ctqpar2.nx; ++i) {
    powers[static_cast<std::size_t>(i)] = std::pow(table->ctqpar1.xv[static_cast<std::size_t>(i)], kXPower);
  }

  table_ = std::move(table);
  x_lookup_ = NodeLookup(table_->ctqpar1.xv, table_->ctqpar2.nx);
  xvpow_ = powers;
  isetold_ = iset;
}

void Cteq6::require_table() const {
  if (isetold_ == kNoSet) {
    throw PdfError("CTEQ6 densities asked for before a table was loaded: setctq6 must select a set first");
  }
}

double Cteq6::ctq6pdf(std::int32_t iparton, double x, double q) const {
  require_table();
  if (x < 0.0 || x > 1.0) throw Cteq6Error(free_line("X out of range in Ctq6Pdf: ", number_text(x)));
  // At q = Lambda the variable ln ln(q/Lambda) is infinite: no value there either.
  if (q <= table_->qcdtable.qcdlam) {
    throw Cteq6Error(free_line("Q out of range in Ctq6Pdf: ", number_text(q)));
  }
  const std::int32_t nfmx = table_->ctqpar2.nfmx;
  if (iparton < -nfmx || iparton > nfmx) {
    if (warn_.exchange(false)) {
      *messages_ << "Warning: Iparton out of range in Ctq6Pdf! \n"
                 << free_line("Iparton, MxFlvN0: ", number_text(iparton),
                              number_text(nfmx))
                 << '\n';
    }
    return 0.0;
  }
  const double value = evaluate(locate(x, q), iparton);
  return value < 0.0 ? 0.0 : value;
}

void Cteq6::check_point(double x, double q) const {
  if (x < 0.0 || x > 1.0) throw Cteq6Error(free_line("X out of range in Ctq6Pdf: ", number_text(x)));
  if (q <= table_->qcdtable.qcdlam) {
    throw Cteq6Error(free_line("Q out of range in Ctq6Pdf: ", number_text(q)));
  }
}

void Cteq6::ctq6pdf_partons(double x, double q, std::span<double, 11> f) const {
  require_table();
  check_point(x, q);
  partons_at(locate_q(q), x, q, f);
}

void Cteq6::ctq6pdf_partons_pair(double x1, double x2, double q, std::span<double, 11> f1,
                                 std::span<double, 11> f2) const {
  require_table();
  check_point(x1, q);
  // The Q bracket and its constants depend on q alone: found once for both.
  const Cell at_q = locate_q(q);
  partons_at(at_q, x1, q, f1);
  check_point(x2, q);
  partons_at(at_q, x2, q, f2);
}

void Cteq6::partons_at(const Cell& at_q, double x, double q, std::span<double, 11> f) const {
  // The table holds the partons -held..held of -5..5. The missing ones are
  // 0, and the first of them, -5, gives the one-time warning before the
  // grid is searched, as in eleven ctq6pdf calls.
  const std::int32_t held = std::min<std::int32_t>(table_->ctqpar2.nfmx, 5);
  if (held < 5) {
    for (std::int32_t i = -5; i < -held; ++i) f[static_cast<std::size_t>(i + 5)] = ctq6pdf(i, x, q);
    for (std::int32_t i = held + 1; i <= 5; ++i) f[static_cast<std::size_t>(i + 5)] = 0.0;
  }
  const Cell cell = locate_x(at_q, x);
  auto clip = [](double v) { return v < 0.0 ? 0.0 : v; };

  if (edge_degenerate(cell)) {
    // Parton by parton: each edge interpolation pauses in turn.
    for (std::int32_t i = -held; i <= held; ++i) f[static_cast<std::size_t>(i + 5)] = clip(evaluate(cell, i));
    return;
  }

  // The quarks 3 and above share the block of their antiquark: the same
  // arithmetic on the same numbers, so their values are copied. The distinct
  // blocks -held..min(held, 2) are interpolated together.
  const std::int32_t top = std::min<std::int32_t>(held, 2);
  std::array<double, kLanes> values{};
  evaluate_blocks(cell, -held, top + held + 1, values);
  for (std::int32_t i = -held; i <= top; ++i) {
    f[static_cast<std::size_t>(i + 5)] = clip(values[static_cast<std::size_t>(i + held)]);
  }
  for (std::int32_t i = 3; i <= held; ++i) f[static_cast<std::size_t>(i + 5)] = f[static_cast<std::size_t>(5 - i)];
}

double Cteq6::partonx6(std::int32_t iparton, double x, double q) const {
  require_table();
  const std::int32_t nfmx = table_->ctqpar2.nfmx;
  if (iparton < -nfmx || iparton > nfmx) {
    throw PdfError("partonx6: parton " + number_text(iparton) +
                   " is outside the table, which holds -" + number_text(nfmx) + " to " +
                   number_text(nfmx));
  }
  return evaluate(locate(x, q), iparton);
}

Cteq6::Cell Cteq6::locate(double x, double q) const { return locate_x(locate_q(q), x); }

Cteq6::Cell Cteq6::locate_q(double q) const {
  Cell cell{};
  cell.tt = std::log(std::log(q / table_->ctqpar1.lamtbl));
  bracket_q(cell);
  q_weights(cell);
  return cell;
}

Cteq6::Cell Cteq6::locate_x(const Cell& at_q, double x) const {
  Cell cell = at_q;
  cell.x = x;
  bracket_x(cell);
  cell.ss = std::pow(x, kXPower);
  x_weights(cell);
  return cell;
}

void Cteq6::bracket_x(Cell& cell) const {
  const std::int32_t nx = table_->ctqpar2.nx;
  const double x = cell.x;
  std::int32_t jlx = x_lookup_.find(x);

  // x at or just above the last node (within the tolerance) belongs to the
  // highest bin, whose four nodes end at the last node.
  if (jlx == nx && x < kLastNodeTolerance) jlx = nx - 1;

  // The four nodes jx..jx+3 of the interpolation: the lowest four for the two
  // lowest bins, the highest four for the highest bin, centred otherwise.
  std::int32_t jx = 0;
  if (jlx == -1) {
    throw Cteq6Error("Severe error: x <= 0 in PartonX6! x = " + fortran::format_e12_4(x));
  } else if (jlx == 0) {
    jx = 0;
  } else if (jlx <= nx - 2) {
    jx = jlx - 1;
  } else if (jlx == nx - 1) {
    jx = jlx - 2;
  } else {
    throw Cteq6Error("Severe error: x > 1 in PartonX6! x = " + fortran::format_e12_4(x));
  }
  cell.jlx = jlx;
  cell.jx = jx;
}

void Cteq6::x_weights(Cell& cell) const {
  const std::int32_t nx = table_->ctqpar2.nx;
  // The edge bins interpolate with Neville's tableau; only the interior bins
  // use the closed four-node form and its constants.
  if (cell.jlx < 2 || cell.jlx > nx - 2) return;
  const auto node = [this](std::int32_t i) { return xvpow_[static_cast<std::size_t>(i)]; };
  const double s1 = node(cell.jx);
  const double s2 = node(cell.jx + 1);
  const double s3 = node(cell.jx + 2);
  const double s4 = node(cell.jx + 3);
  const double s12 = s1 - s2;
  const double s13 = s1 - s3;
  cell.s23 = s2 - s3;
  const double s24 = s2 - s4;
  const double s34 = s3 - s4;
  cell.sy2 = cell.ss - s2;
  cell.sy3 = cell.ss - s3;
  cell.c1 = s13 / cell.s23;
  cell.c2 = s12 / cell.s23;
  cell.c3 = s34 / cell.s23;
  cell.c4 = s24 / cell.s23;
  const double s1213 = s12 + s13;
  const double s2434 = s24 + s34;
  const double sdet = s12 * s34 - s1213 * s2434;
  const double tmp = cell.sy2 * cell.sy3 / sdet;
  cell.c5 = (s34 * cell.sy2 - s2434 * cell.sy3) * tmp / s12;
  cell.c6 = (s1213 * cell.sy2 - s12 * cell.sy3) * tmp / s34;
}

void Cteq6::bracket_q(Cell& cell) const {
  const std::int32_t nt = table_->ctqpar2.nt;
  const std::int32_t jlq = highest_node_not_above(table_->ctqpar1.tv, nt, cell.tt);
  // The four Q nodes: the lowest four below and in the first bin, the highest
  // four in the last bin and above, centred otherwise.
  std::int32_t jq = 0;
  if (jlq <= 0) jq = 0;
  else if (jlq <= nt - 2) jq = jlq - 1;
  else jq = nt - 3;
  cell.jlq = jlq;
  cell.jq = jq;
}

void Cteq6::q_weights(Cell& cell) const {
  const std::int32_t nt = table_->ctqpar2.nt;
  if (cell.jlq < 1 || cell.jlq > nt - 2) return;
  const auto node = [this](std::int32_t i) { return table_->ctqpar1.tv[static_cast<std::size_t>(i)]; };
  const double t1 = node(cell.jq);
  const double t2 = node(cell.jq + 1);
  const double t3 = node(cell.jq + 2);
  const double t4 = node(cell.jq + 3);
  cell.t12 = t1 - t2;
  cell.t13 = t1 - t3;
  cell.t23 = t2 - t3;
  cell.t24 = t2 - t4;
  cell.t34 = t3 - t4;
  cell.ty2 = cell.tt - t2;
  cell.ty3 = cell.tt - t3;
  cell.tmp1 = cell.t12 + cell.t13;
  cell.tmp2 = cell.t24 + cell.t34;
  cell.tdet = cell.t12 * cell.t34 - cell.tmp1 * cell.tmp2;
}

double Cteq6::evaluate(const Cell& cell, std::int32_t iparton) const {
  const Ctqpar1& p1 = table_->ctqpar1;
  const auto& xv = p1.xv;
  const auto& tv = p1.tv;
  const auto& xvpow = xvpow_;
  const std::int32_t nx = table_->ctqpar2.nx;
  const std::int32_t nt = table_->ctqpar2.nt;
  const std::int32_t nfmx = table_->ctqpar2.nfmx;
  auto at = [](const auto& a, std::int32_t i) { return a[static_cast<std::size_t>(i)]; };
  // fgrid positions count from 1.
  auto fgrid = [&p1](std::int32_t j) { return p1.fgrid[static_cast<std::size_t>(j - 1)]; };

  // Quarks 3 and above share the block of their antiquark.
  const std::int32_t ip = iparton > 2 ? -iparton : iparton;
  const std::int32_t base = ((ip + nfmx) * (nt + 1) + cell.jq - 1) * (nx + 1) + cell.jx + 1;

  const std::span<const double, 4> low_x_nodes(xvpow.data(), 4);
  double dy = 0.0;
  std::array<double, kQNodes + 1> fv{};  // fv[1..4]
  for (int k = 1; k <= kQNodes; ++k) {
    const std::int32_t j1 = base + k * (nx + 1);
    double value = 0.0;
    if (cell.jx == 0) {
      // Two lowest bins: x^2 f vanishes at x = 0 and is smooth in x^0.3.
      const std::array<double, 4> fij = {0.0, fgrid(j1 + 1) * (at(xv, 1) * at(xv, 1)),
                                         fgrid(j1 + 2) * (at(xv, 2) * at(xv, 2)),
                                         fgrid(j1 + 3) * (at(xv, 3) * at(xv, 3))};
      const double fx = polint(low_x_nodes, fij, cell.ss, dy, pause_);
      value = cell.x > 0.0 ? fx / (cell.x * cell.x) : 0.0;
    } else if (cell.jlx == nx - 1) {
      const std::array<double, 4> fij = {fgrid(j1), fgrid(j1 + 1), fgrid(j1 + 2), fgrid(j1 + 3)};
      value = polint(std::span<const double>(xvpow.data() + (nx - 3), 4), fij, cell.ss, dy, pause_);
    } else {
      const double sf2 = fgrid(j1 + 1);
      const double sf3 = fgrid(j1 + 2);
      const double g1 = sf2 * cell.c1 - sf3 * cell.c2;
      const double g4 = -sf2 * cell.c3 + sf3 * cell.c4;
      value = (cell.c5 * (fgrid(j1) - g1) + cell.c6 * (fgrid(j1 + 3) - g4) + sf2 * cell.sy3 - sf3 * cell.sy2) / cell.s23;
    }
    fv[static_cast<std::size_t>(k)] = value;
  }

  const std::span<const double> fv4(fv.data() + 1, 4);
  if (cell.jlq <= 0) return polint(std::span<const double>(tv.data(), 4), fv4, cell.tt, dy, pause_);
  if (cell.jlq >= nt - 1) return polint(std::span<const double>(tv.data() + (nt - 3), 4), fv4, cell.tt, dy, pause_);
  const double tf2 = fv[2];
  const double tf3 = fv[3];
  const double g1 = (tf2 * cell.t13 - tf3 * cell.t12) / cell.t23;
  const double g4 = (-tf2 * cell.t34 + tf3 * cell.t24) / cell.t23;
  const double h00 =
      (cell.t34 * cell.ty2 - cell.tmp2 * cell.ty3) * (fv[1] - g1) / cell.t12 + (cell.tmp1 * cell.ty2 - cell.t12 * cell.ty3) * (fv[4] - g4) / cell.t34;
  return (h00 * cell.ty2 * cell.ty3 / cell.tdet + tf2 * cell.ty3 - tf3 * cell.ty2) / cell.t23;
}

bool Cteq6::edge_degenerate(const Cell& cell) const {
  const std::int32_t nx = table_->ctqpar2.nx;
  const std::int32_t nt = table_->ctqpar2.nt;
  const auto& tv = table_->ctqpar1.tv;
  if (cell.jx == 0 && neville4_divides_by_zero(xvpow_.data(), cell.ss)) return true;
  if (cell.jx != 0 && cell.jlx == nx - 1 && neville4_divides_by_zero(xvpow_.data() + (nx - 3), cell.ss)) return true;
  if (cell.jlq <= 0 && neville4_divides_by_zero(tv.data(), cell.tt)) return true;
  if (cell.jlq >= nt - 1 && neville4_divides_by_zero(tv.data() + (nt - 3), cell.tt)) return true;
  return false;
}

RUXA_AVX2_CLONE
void Cteq6::evaluate_blocks(const Cell& cell, std::int32_t first, std::int32_t count, std::span<double, 8> out) const {
  const Ctqpar1& p1 = table_->ctqpar1;
  const auto& xv = p1.xv;
  const auto& tv = p1.tv;
  const std::int32_t nx = table_->ctqpar2.nx;
  const std::int32_t nt = table_->ctqpar2.nt;
  const std::int32_t nfmx = table_->ctqpar2.nfmx;
  const std::size_t row = static_cast<std::size_t>(nx) + 1;

  // Start of the 4 x 4 nodes of each lane's parton block; lanes beyond
  // `count` repeat the first block and are dropped.
  std::array<const double*, kLanes> patch{};
  const std::size_t corner = static_cast<std::size_t>(cell.jq) * row + static_cast<std::size_t>(cell.jx);
  for (std::size_t b = 0; b < kLanes; ++b) {
    const std::int32_t ip = static_cast<std::int32_t>(b) < count ? first + static_cast<std::int32_t>(b) : first;
    const std::size_t block = static_cast<std::size_t>(ip + nfmx) * (static_cast<std::size_t>(nt) + 1) * row;
    patch[b] = p1.fgrid.data() + block + corner;
  }

  // The x interpolation on each of the four Q nodes, fv[k] for Q node jq + k.
  // The edge bins interpolate all four Q nodes of all partons in one
  // tableau pass (entry 8 k + b for Q node jq + k of lane b): they share the
  // abscissae and x^0.3.
  std::array<Lanes, 4> fv;
  if (cell.jx == 0 || cell.jlx == nx - 1) {
    std::array<std::array<double, 4 * kLanes>, 4> fij;
    const double* nodes = xvpow_.data();
    if (cell.jx == 0) {
      // Two lowest bins: x^2 f through the origin in x^0.3, divided by x^2.
      const double w1 = xv[1] * xv[1];
      const double w2 = xv[2] * xv[2];
      const double w3 = xv[3] * xv[3];
      for (std::size_t k = 0; k < 4; ++k) {
        for (std::size_t b = 0; b < kLanes; ++b) {
          const double* a = patch[b] + k * row;
          fij[0][k * kLanes + b] = 0.0;
          fij[1][k * kLanes + b] = a[1] * w1;
          fij[2][k * kLanes + b] = a[2] * w2;
          fij[3][k * kLanes + b] = a[3] * w3;
        }
      }
    } else {
      nodes += nx - 3;
      for (std::size_t k = 0; k < 4; ++k) {
        for (std::size_t b = 0; b < kLanes; ++b) {
          const double* a = patch[b] + k * row;
          for (std::size_t n = 0; n < 4; ++n) fij[n][k * kLanes + b] = a[n];
        }
      }
    }
    const auto fx = neville4(nodes, fij, cell.ss);
    for (std::size_t k = 0; k < 4; ++k) {
      for (std::size_t b = 0; b < kLanes; ++b) {
        const double v = fx[k * kLanes + b];
        fv[k][b] = cell.jx != 0 ? v : cell.x > 0.0 ? v / (cell.x * cell.x) : 0.0;
      }
    }
  } else {
    for (std::size_t k = 0; k < 4; ++k) {
      for (std::size_t b = 0; b < kLanes; ++b) {
        const double* a = patch[b] + k * row;
        const double sf2 = a[1];
        const double sf3 = a[2];
        const double g1 = sf2 * cell.c1 - sf3 * cell.c2;
        const double g4 = -sf2 * cell.c3 + sf3 * cell.c4;
        fv[k][b] = (cell.c5 * (a[0] - g1) + cell.c6 * (a[3] - g4) + sf2 * cell.sy3 - sf3 * cell.sy2) / cell.s23;
      }
    }
  }

  // The Q interpolation of the four values.
  Lanes result{};
  if (cell.jlq <= 0) {
    result = neville4(tv.data(), fv, cell.tt);
  } else if (cell.jlq >= nt - 1) {
    result = neville4(tv.data() + (nt - 3), fv, cell.tt);
  } else {
    for (std::size_t b = 0; b < kLanes; ++b) {
      const double tf2 = fv[1][b];
      const double tf3 = fv[2][b];
      const double g1 = (tf2 * cell.t13 - tf3 * cell.t12) / cell.t23;
      const double g4 = (-tf2 * cell.t34 + tf3 * cell.t24) / cell.t23;
      const double h00 = (cell.t34 * cell.ty2 - cell.tmp2 * cell.ty3) * (fv[0][b] - g1) / cell.t12 +
                         (cell.tmp1 * cell.ty2 - cell.t12 * cell.ty3) * (fv[3][b] - g4) / cell.t34;
      result[b] = (h00 * cell.ty2 * cell.ty3 / cell.tdet + tf2 * cell.ty3 - tf3 * cell.ty2) / cell.t23;
    }
  }
  for (std::size_t b = 0; b < kLanes; ++b) out[b] = result[b];
}

}  // namespace ruxa
