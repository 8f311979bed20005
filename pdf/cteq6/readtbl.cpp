#include "pdf/cteq6/readtbl.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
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

// Sequential reading of the table: text lines and free-format number groups,
// with the line number kept for the messages.
class TableText {
 public:
  TableText(std::istream& in, std::string_view file) : in_(in), file_(file) {}

  // One text line, thrown away whatever its length.
  void skip_line(std::string_view what) {
    if (!next_line()) throw ends_early(what);
  }

  // A group of `count` numbers starting on a new line; the rest of its last
  // line is skipped. `store(i, token)` parses and stores number i and returns
  // false for a token that is not a number of the expected kind. Returns the
  // count of numbers read; fewer than `count` only when the file ends and
  // `allow_short` is set.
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

 private:
  bool next_line() {
    if (!std::getline(in_, line_)) return false;
    ++line_number_;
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
  const bool too_large = s.nx > cteq6_max_nx || s.nt > cteq6_max_nt ||
                         values > static_cast<std::int64_t>(cteq6_max_fgrid);
  if (too_large) {
    throw Cteq6Error("CTEQ6 table " + text.file() + ": the grid is larger than the fixed records: NX = " +
                       count_text(s.nx) + " (at most " + count_text(cteq6_max_nx) + "), NT = " + count_text(s.nt) +
                       " (at most " + count_text(cteq6_max_nt) + "), (NX+1)(NT+1)(NfMx+3) = " +
                       count_text(values) + " grid values (at most " +
                       count_text(static_cast<std::int64_t>(cteq6_max_fgrid)) + ")");
  }
  // Four nodes in x and in Q enter every interpolation; the parton blocks run
  // from -NfMx up to 2.
  if (s.nx < 3 || s.nt < 3 || s.nfmx < 0) {
    throw Cteq6Error("CTEQ6 table " + text.file() + ": the grid is too small for the four-point interpolation: NX = " +
                       count_text(s.nx) + ", NT = " + count_text(s.nt) + " (both at least 3), NfMx = " +
                       count_text(s.nfmx) + " (at least 0)");
  }
}

}  // namespace

void readtbl(std::istream& in, std::string_view file, Cteq6Table& table) {
  // Read into a fresh table so that a failure leaves the caller's untouched.
  auto fresh = std::make_unique<Cteq6Table>();
  Cteq6Table& t = *fresh;
  TableText text(in, file);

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

  const auto nq = static_cast<std::size_t>(s.nt) + 1;
  text.skip_line("the text line before QINI, QMAX and the Q grid");
  text.read_group(2 + nq,
                  "QINI, QMAX and the NT+1 = " + count_text(static_cast<std::int64_t>(nq)) + " Q values", false,
                  [&](std::size_t i, std::string_view tok) {
                    double v = 0.0;
                    if (!parse_real(tok, v)) return false;
                    if (i == 0) t.xqrange.qini = v;
                    else if (i == 1) t.xqrange.qmax = v;
                    else t.ctqpar1.tv[i - 2] = v;
                    return true;
                  });

  const auto nxv = static_cast<std::size_t>(s.nx) + 1;
  text.skip_line("the text line before XMIN and the x grid");
  text.read_group(1 + nxv,
                  "XMIN and the NX+1 = " + count_text(static_cast<std::int64_t>(nxv)) + " x values", false,
                  [&](std::size_t i, std::string_view tok) {
                    double v = 0.0;
                    if (!parse_real(tok, v)) return false;
                    if (i == 0) t.xqrange.xmin = v;
                    else t.ctqpar1.xv[i - 1] = v;
                    return true;
                  });

  // The interpolation brackets x and ln ln(Q/Lambda) by bisection: both grids
  // must be ordered, Lambda positive and every Q above it. A corrupt table
  // would otherwise give not-a-number or meaningless densities without a
  // word. Equal neighbouring nodes are let through: they are met at run time
  // by the degenerate-interpolation pause.
  auto bad_grid = [&](const std::string& what) {
    throw Cteq6Error("CTEQ6 table " + text.file() + ": " + what);
  };
  const double lam = t.ctqpar1.lamtbl;
  if (!(std::isfinite(lam) && lam > 0.0)) bad_grid("Lambda = " + number_text(lam) + " is not positive");
  for (std::size_t i = 0; i < nq; ++i) {
    const double q = t.ctqpar1.tv[i];
    if (!(std::isfinite(q) && q > lam)) {
      bad_grid("Q node " + count_text(static_cast<std::int64_t>(i)) + " = " + number_text(q) +
               " GeV is not above Lambda = " + number_text(lam) + " GeV");
    }
    if (i > 0 && q < t.ctqpar1.tv[i - 1]) {
      bad_grid("the Q grid decreases at node " + count_text(static_cast<std::int64_t>(i)) + " (" +
               number_text(t.ctqpar1.tv[i - 1]) + " then " + number_text(q) + " GeV)");
    }
  }
  for (std::size_t i = 0; i < nxv; ++i) {
    const double x = t.ctqpar1.xv[i];
    if (!(x >= 0.0 && x <= 1.0)) {
      bad_grid("x node " + count_text(static_cast<std::int64_t>(i)) + " = " + number_text(x) +
               " is outside [0, 1]");
    }
    if (i > 0 && x < t.ctqpar1.xv[i - 1]) {
      bad_grid("the x grid decreases at node " + count_text(static_cast<std::int64_t>(i)) + " (" +
               number_text(t.ctqpar1.xv[i - 1]) + " then " + number_text(x) + ")");
    }
  }

  for (std::size_t i = 0; i < nq; ++i) t.ctqpar1.tv[i] = std::log(std::log(t.ctqpar1.tv[i] / t.ctqpar1.lamtbl));

  text.skip_line("the text line before the grid values");
  const auto expected = static_cast<std::size_t>(values);
  const std::string grid_what = "the (NX+1)(NT+1)(NfMx+3) = " + count_text(values) + " grid values";
  const std::size_t found = text.read_group(expected, grid_what, true, [&](std::size_t i, std::string_view tok) {
    return parse_real(tok, t.ctqpar1.fgrid[i]);
  });
  if (found < expected) {
    throw Cteq6Error("CTEQ6 table " + text.file() + ": corrupt table: the grid values end after line " +
                       count_text(text.line_number()) + " with " + count_text(static_cast<std::int64_t>(found)) +
                       " values found, " + count_text(values) + " expected");
  }

  table = t;
}

}  // namespace ruxa
