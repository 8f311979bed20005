#include "pdf/cteq6/readtbl.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "pdf/cteq6/message_format.hpp"

namespace ruxa {

namespace {

std::string count_text(std::int64_t n) { return number_text(n); }

bool is_separator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// A real number in the forms a table may use: "2.", "0.2262", "1.30000E+00",
// "+1.5", ".5" and the Fortran double-precision exponent "1.0D+00".
bool parse_real(std::string_view token, double& value) {
  std::string text(token);
  for (char& c : text) {
    if (c == 'd' || c == 'D') c = 'e';
  }
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') {
    ++first;
    if (first != last && (*first == '-' || *first == '+')) return false;
  }
  if (first == last) return false;
  const auto res = std::from_chars(first, last, value, std::chars_format::general);
  return res.ec == std::errc() && res.ptr == last;
}

bool parse_integer(std::string_view token, std::int32_t& value) {
  const char* first = token.data();
  const char* last = token.data() + token.size();
  if (first != last && *first == '+') {
    ++first;
    if (first != last && (*first == '-' || *first == '+')) return false;
  }
  if (first == last) return false;
  const auto res = std::from_chars(first, last, value);
  return res.ec == std::errc() && res.ptr == last;
}

// Bounds of the table text. The largest table the fixed records hold has
// 15,493 numbers and six text lines (lines of about 80 characters in the
// published tables); the limits leave room for one number per line with a
// blank line between each, and for long heading lines, while a device or a
// file of garbage is refused after a few megabytes.
constexpr std::size_t kMaxLineLength = 512;
constexpr std::int64_t kMaxLines = 40000;

// Sequential reading of the table: text lines and free-format number groups,
// with the line number kept for the messages.
class TableText {
 public:
  TableText(std::istream& in, std::string_view file) : in_(in), file_(file) {}

  // One text line, thrown away.
  void skip_line(std::string_view what) {
    if (!next_line()) throw ends_early(what);
  }

  // A group of `count` numbers starting on a new line; the rest of its last
  // line is skipped. `store(i, token)` parses and stores number i and returns
  // false for a token that is not a number of the expected kind (it may throw
  // for a number the table cannot hold). Returns the count of numbers read;
  // fewer than `count` only when the file ends and `allow_short` is set.
  template <class Store>
  std::size_t read_group(std::size_t count, std::string_view what, bool allow_short, Store store) {
    std::size_t found = 0;
    while (found < count) {
      if (!next_line()) {
        if (allow_short) return found;
        throw Cteq6Error("CTEQ6 table " + file_ + ": the file ends after line " + count_text(line_number_) +
                           " with " + count_text(static_cast<std::int64_t>(found)) + " of the " +
                           count_text(static_cast<std::int64_t>(count)) + " numbers of " + std::string(what));
      }
      std::size_t pos = 0;
      const std::string_view text(line_);
      while (found < count) {
        while (pos < text.size() && is_separator(text[pos])) ++pos;
        if (pos == text.size()) break;
        std::size_t end = pos;
        while (end < text.size() && !is_separator(text[end])) ++end;
        const std::string_view token = text.substr(pos, end - pos);
        if (!store(found, token)) {
          throw Cteq6Error("CTEQ6 table " + file_ + ", line " + count_text(line_number_) + ": expected " +
                             std::string(what) + ", found \"" + std::string(token) + "\" as number " +
                             count_text(static_cast<std::int64_t>(found + 1)) + " of " +
                             count_text(static_cast<std::int64_t>(count)));
        }
        ++found;
        pos = end;
      }
    }
    return found;
  }

  std::int64_t line_number() const { return line_number_; }
  const std::string& file() const { return file_; }

  // "CTEQ6 table <file>, line <line>: <what>"
  Cteq6Error at_line(std::int64_t line, const std::string& what) const {
    return Cteq6Error("CTEQ6 table " + file_ + ", line " + count_text(line) + ": " + what);
  }

 private:
  // The next line without its line end, read character by character up to
  // max_line_length; false at the end of the file.
  bool next_line() {
    std::streambuf* buf = in_.rdbuf();
    if (buf == nullptr) return false;
    using traits = std::char_traits<char>;
    traits::int_type c = buf->sbumpc();
    if (traits::eq_int_type(c, traits::eof())) return false;
    if (line_number_ == kMaxLines) {
      throw Cteq6Error("CTEQ6 table " + file_ + ": more than " + count_text(kMaxLines) +
                       " lines before the table is complete; a CTEQ6 table is far shorter");
    }
    ++line_number_;
    line_.clear();
    while (!traits::eq_int_type(c, traits::eof()) && !traits::eq_int_type(c, traits::to_int_type('\n'))) {
      if (line_.size() == kMaxLineLength) {
        throw at_line(line_number_, "the line is longer than " + count_text(static_cast<std::int64_t>(kMaxLineLength)) +
                                        " characters; a CTEQ6 table has short lines");
      }
      line_.push_back(traits::to_char_type(c));
      c = buf->sbumpc();
    }
    return true;
  }

  Cteq6Error ends_early(std::string_view what) const {
    return Cteq6Error("CTEQ6 table " + file_ + ": the file ends after line " + count_text(line_number_) +
                        "; expected " + std::string(what));
  }

  std::istream& in_;
  std::string file_;
  std::string line_;
  std::int64_t line_number_ = 0;
};

void check_sizes(const TableText& text, const Ctqpar2& s, std::int64_t values) {
  const bool too_large = s.nx > kCteq6MaxNx || s.nt > kCteq6MaxNt ||
                         values > static_cast<std::int64_t>(kCteq6MaxValues);
  if (too_large) {
    throw Cteq6Error("CTEQ6 table " + text.file() + ": the grid is larger than the fixed records: NX = " +
                       count_text(s.nx) + " (at most " + count_text(kCteq6MaxNx) + "), NT = " + count_text(s.nt) +
                       " (at most " + count_text(kCteq6MaxNt) + "), (NX+1)(NT+1)(NfMx+3) = " +
                       count_text(values) + " grid values (at most " +
                       count_text(static_cast<std::int64_t>(kCteq6MaxValues)) + ")");
  }
  // Four nodes in x and in Q enter every interpolation; the parton blocks run
  // from -NfMx up to 2.
  if (s.nx < 3 || s.nt < 3 || s.nfmx < 0) {
    throw Cteq6Error("CTEQ6 table " + text.file() + ": the grid is too small for the four-point interpolation: NX = " +
                       count_text(s.nx) + ", NT = " + count_text(s.nt) + " (both at least 3), NfMx = " +
                       count_text(s.nfmx) + " (at least 0)");
  }
}

// Lines the grid nodes were read from, for the messages.
struct NodeLines {
  std::array<std::int64_t, kCteq6MaxNt + 1> q{};
  std::array<std::int64_t, kCteq6MaxNx + 1> x{};
};

// Two heading lines; order, flavour number, Lambda and the six quark masses.
void read_heading(TableText& text, Cteq6Table& t) {
  text.skip_line("heading line 1");
  text.skip_line("heading line 2");
  double head[9] = {};
  text.read_group(9, "the order, flavour number, Lambda and six quark masses (9 numbers)", false,
                  [&](std::size_t i, std::string_view tok) { return parse_real(tok, head[i]); });
  t.qcdtable.iorder = static_cast<std::int32_t>(std::lround(head[0]));
  t.qcdtable.nfl = static_cast<std::int32_t>(std::lround(head[1]));
  t.ctqpar1.lamtbl = head[2];
  for (std::size_t i = 0; i < 6; ++i) t.masstbl.amass[i] = head[3 + i];
  t.qcdtable.qcdlam = t.ctqpar1.lamtbl;
}

// A text line and NX, NT, NfMx, checked against the fixed records; returns
// the number of grid values (NX+1)(NT+1)(NfMx+3).
std::int64_t read_sizes(TableText& text, Cteq6Table& t) {
  text.skip_line("the text line before NX, NT, NfMx");
  std::int32_t sizes[3] = {};
  text.read_group(3, "the grid sizes NX, NT, NfMx (3 integers)", false,
                  [&](std::size_t i, std::string_view tok) { return parse_integer(tok, sizes[i]); });
  Ctqpar2& s = t.ctqpar2;
  s.nx = sizes[0];
  s.nt = sizes[1];
  s.nfmx = sizes[2];
  const std::int64_t values = (static_cast<std::int64_t>(s.nx) + 1) * (static_cast<std::int64_t>(s.nt) + 1) *
                              (static_cast<std::int64_t>(s.nfmx) + 3);
  check_sizes(text, s, values);
  return values;
}

// A text line, QINI, QMAX and the NT+1 Q nodes (in GeV, as in the file).
void read_q_grid(TableText& text, Cteq6Table& t, NodeLines& lines) {
  const auto nq = static_cast<std::size_t>(t.ctqpar2.nt) + 1;
  text.skip_line("the text line before QINI, QMAX and the Q grid");
  text.read_group(2 + nq,
                  "QINI, QMAX and the NT+1 = " + count_text(static_cast<std::int64_t>(nq)) + " Q values", false,
                  [&](std::size_t i, std::string_view tok) {
                    double v = 0.0;
                    if (!parse_real(tok, v)) return false;
                    if (i == 0) {
                      t.xqrange.qini = v;
                    } else if (i == 1) {
                      t.xqrange.qmax = v;
                    } else {
                      t.ctqpar1.tv[i - 2] = v;
                      lines.q[i - 2] = text.line_number();
                    }
                    return true;
                  });
}

// A text line, XMIN and the NX+1 x nodes.
void read_x_grid(TableText& text, Cteq6Table& t, NodeLines& lines) {
  const auto nxv = static_cast<std::size_t>(t.ctqpar2.nx) + 1;
  text.skip_line("the text line before XMIN and the x grid");
  text.read_group(1 + nxv,
                  "XMIN and the NX+1 = " + count_text(static_cast<std::int64_t>(nxv)) + " x values", false,
                  [&](std::size_t i, std::string_view tok) {
                    double v = 0.0;
                    if (!parse_real(tok, v)) return false;
                    if (i == 0) {
                      t.xqrange.xmin = v;
                    } else {
                      t.ctqpar1.xv[i - 1] = v;
                      lines.x[i - 1] = text.line_number();
                    }
                    return true;
                  });
}

// The interpolation brackets x and ln ln(Q/Lambda) by bisection and divides
// by the differences of neighbouring nodes in x^0.3 and ln ln(Q/Lambda):
// Lambda must be positive, every Q above it, and both grids must increase
// strictly, also after the change of variable, by at least min_node_gap.
// With that gap the differences of Neville's tableau cannot vanish for any
// x in [0, 1.00001] or any Q above Lambda (the variables stay within
// [0, 1.000003] and [-37, 6.6], where rounding moves a difference by less
// than 1e-13), so the degenerate-interpolation pause cannot be met.
// The Q grid is then stored as ln ln(Q/Lambda).
void check_grids(const TableText& text, Cteq6Table& t, const NodeLines& lines) {
  auto bad_grid = [&](const std::string& what) { throw Cteq6Error("CTEQ6 table " + text.file() + ": " + what); };
  const auto nq = static_cast<std::size_t>(t.ctqpar2.nt) + 1;
  const auto nxv = static_cast<std::size_t>(t.ctqpar2.nx) + 1;
  const double lam = t.ctqpar1.lamtbl;
  auto& tv = t.ctqpar1.tv;
  const auto& xv = t.ctqpar1.xv;
  if (!(std::isfinite(lam) && lam > 0.0)) bad_grid("Lambda = " + number_text(lam) + " is not positive");

  for (std::size_t i = 0; i < nq; ++i) {
    const double q = tv[i];
    if (!(std::isfinite(q) && q > lam)) {
      bad_grid("Q node " + count_text(static_cast<std::int64_t>(i)) + " = " + number_text(q) +
               " GeV is not above Lambda = " + number_text(lam) + " GeV");
    }
    if (i > 0 && q < tv[i - 1]) {
      throw text.at_line(lines.q[i], "the Q grid decreases at node " + count_text(static_cast<std::int64_t>(i)) +
                                         " (" + number_text(tv[i - 1]) + " then " + number_text(q) + " GeV)");
    }
    if (i > 0 && q == tv[i - 1]) {
      throw text.at_line(lines.q[i], "the Q grid does not increase strictly at node " +
                                         count_text(static_cast<std::int64_t>(i)) + " (" + number_text(tv[i - 1]) +
                                         " then " + number_text(q) + " GeV)");
    }
  }
  for (std::size_t i = 0; i < nxv; ++i) {
    const double x = xv[i];
    if (!(x >= 0.0 && x <= 1.0)) {
      bad_grid("x node " + count_text(static_cast<std::int64_t>(i)) + " = " + number_text(x) +
               " is outside [0, 1]");
    }
    if (i > 0 && x < xv[i - 1]) {
      throw text.at_line(lines.x[i], "the x grid decreases at node " + count_text(static_cast<std::int64_t>(i)) +
                                         " (" + number_text(xv[i - 1]) + " then " + number_text(x) + ")");
    }
    if (i > 0 && x == xv[i - 1]) {
      throw text.at_line(lines.x[i], "the x grid does not increase strictly at node " +
                                         count_text(static_cast<std::int64_t>(i)) + " (" + number_text(xv[i - 1]) +
                                         " then " + number_text(x) + ")");
    }
  }

  // The interpolation variables. Node 0 of x^0.3 is the origin whatever x node 0 is.
  std::array<double, kCteq6MaxNt + 1> qnodes = tv;
  for (std::size_t i = 0; i < nq; ++i) tv[i] = std::log(std::log(tv[i] / lam));
  const std::string gap = number_text(kCteq6MinNodeGap);
  for (std::size_t i = 1; i < nq; ++i) {
    if (!(tv[i] - tv[i - 1] >= kCteq6MinNodeGap)) {
      throw text.at_line(lines.q[i], "Q nodes " + count_text(static_cast<std::int64_t>(i - 1)) + " and " +
                                         count_text(static_cast<std::int64_t>(i)) + " (" + number_text(qnodes[i - 1]) +
                                         " and " + number_text(qnodes[i]) + " GeV) are closer than " + gap +
                                         " in ln ln(Q/Lambda), too close to interpolate between");
    }
  }
  double previous = 0.0;
  for (std::size_t i = 1; i < nxv; ++i) {
    const double s = std::pow(xv[i], kCteq6XPower);
    if (!(s - previous >= kCteq6MinNodeGap)) {
      throw text.at_line(lines.x[i], "x nodes " + count_text(static_cast<std::int64_t>(i - 1)) + " and " +
                                         count_text(static_cast<std::int64_t>(i)) + " (" +
                                         number_text(xv[i - 1]) + " and " + number_text(xv[i]) +
                                         ") are closer than " + gap + " in x^0.3, too close to interpolate between");
    }
    previous = s;
  }
}

// A text line and the grid values. Every value is finite and at most
// max_grid_magnitude in size: the densities of the published tables stay
// below 4e9 (the gluon at the smallest x and the largest Q).
void read_values(TableText& text, Cteq6Table& t, std::int64_t values) {
  text.skip_line("the text line before the grid values");
  const auto expected = static_cast<std::size_t>(values);
  const std::string grid_what = "the (NX+1)(NT+1)(NfMx+3) = " + count_text(values) + " grid values";
  const std::size_t found = text.read_group(expected, grid_what, true, [&](std::size_t i, std::string_view tok) {
    double& v = t.ctqpar1.fgrid[i];
    if (!parse_real(tok, v)) return false;
    if (!(std::fabs(v) <= kCteq6MaxGridMagnitude)) {
      const std::string which = "grid value " + count_text(static_cast<std::int64_t>(i + 1)) + " of " + count_text(values);
      if (!std::isfinite(v)) throw text.at_line(text.line_number(), which + " is " + std::string(tok) + ", not a finite number");
      throw text.at_line(text.line_number(), which + " = " + number_text(v) + " is larger in magnitude than " +
                                                 number_text(kCteq6MaxGridMagnitude) + ", not a parton density");
    }
    return true;
  });
  if (found < expected) {
    throw Cteq6Error("CTEQ6 table " + text.file() + ": corrupt table: the grid values end after line " +
                       count_text(text.line_number()) + " with " + count_text(static_cast<std::int64_t>(found)) +
                       " values found, " + count_text(values) + " expected");
  }
}

void read_table(TableText& text, Cteq6Table& t) {
  read_heading(text, t);
  const std::int64_t values = read_sizes(text, t);
  NodeLines lines;
  read_q_grid(text, t, lines);
  read_x_grid(text, t, lines);
  check_grids(text, t, lines);
  read_values(text, t, values);
}

}  // namespace

void readtbl(std::istream& in, std::string_view file, Cteq6Table& table) {
  try {
    // Read into a fresh table so that a failure leaves the caller's untouched.
    auto fresh = std::make_unique<Cteq6Table>();
    TableText text(in, file);
    read_table(text, *fresh);
    table = *fresh;
  } catch (const std::bad_alloc&) {
    throw Cteq6Error("CTEQ6 table " + std::string(file) + ": not enough memory to read the table");
  }
}

}  // namespace ruxa
