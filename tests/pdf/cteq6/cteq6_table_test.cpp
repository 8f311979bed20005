// Small tables written by the tests: the closed interpolation forms, clipping,
// and every way a table file can be unfit.
#include <array>
#include <cmath>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/error.hpp"
#include "pdf/cteq6/cteq6.hpp"
#include "pdf/cteq6/readtbl.hpp"
#include "tests/pdf/cteq6/cteq6_test_support.hpp"
#include "tests/support/scratch_dir.hpp"

namespace ruxa {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using test::ScratchDir;
using test::SmallTable;

// Must equal the Lambda that SmallTable writes by default, since the fixture tests leave it unset.
// With another value, t_of would not be the reader's interpolation variable and the polynomials
// below would no longer be reproduced exactly.
constexpr double lambda = 0.2;
double s_of(double x) { return std::pow(x, 0.3); }
// Defined only for q above lambda, where the inner logarithm is positive. The lowest Q used here,
// 0.9, gives ln 4.5 = 1.504 and then t = 0.408.
double t_of(double q) { return std::log(std::log(q / lambda)); }

// Quadratic in both interpolation variables, different per parton.
double quadratic(int p, double x, double q) {
  const double s = s_of(x), t = t_of(q);
  // Partons 0, 1 and 2 get the factors 1, 1.5 and 2, so a value taken from the wrong parton block
  // shows up. The x factor equals (1 - s)(1 + 3s) and is exactly 0 at x = 1.
  return (1.0 + 0.5 * p) * (1.0 + 2.0 * s - 3.0 * s * s) * (2.0 - t + 0.25 * t * t);
}

// Holds the streams and the folder that a Cteq6 needs. Declaration order matters: pause_ is built
// from in_ and err_, and cteq_ comes last so that it is destroyed before the message stream it
// writes to.
class SmallTableTest : public ::testing::Test {
 protected:
  // The name and iset must belong together: the name decides which file is written, iset which
  // file setctq6 opens. The defaults pair cteq6m.tbl with set 1. The returned reference points
  // into cteq_, so a second load in the same test invalidates it.
  Cteq6& load(const SmallTable& t, const std::string& name = "cteq6m.tbl", std::int32_t iset = 1) {
    scratch_.write(name, test::small_table_text(t));
    // A new object each time, because setctq6 does not read a set again that is already loaded; a
    // rewritten table would otherwise go unnoticed.
    cteq_ = std::make_unique<Cteq6>(messages_, pause_, scratch_.path());
    cteq_->setctq6(iset);
    return *cteq_;
  }
  ScratchDir scratch_;
  std::istringstream in_;
  std::ostringstream err_;
  std::ostringstream messages_;
  Pause pause_{in_, err_};
  std::unique_ptr<Cteq6> cteq_;
};

// The closed forms of the interior bins and the four-point edge forms all
// reproduce data quadratic in x^0.3 and ln ln(Q/Lambda).
TEST_F(SmallTableTest, QuadraticDataAreReproducedInEveryQBranch) {
  SmallTable t;
  t.f = quadratic;
  Cteq6& cteq = load(t);
  // x in the interior bins (0.05..0.6) and in the highest bin (0.6..1);
  // Q below, in the first, interior and last bins, and above the grid.
  for (double x : {0.05, 0.07, 0.1, 0.2, 0.45, 0.59, 0.6, 0.75, 0.95, 1.0}) {
    // At 0.9 and 300 the edge forms extrapolate beyond the nodes. A quadratic is still matched
    // there, because the polynomial through the edge nodes is that same quadratic.
    for (double q : {0.9, 1.5, 2.0, 3.0, 20.0, 49.0, 70.0, 100.0, 300.0}) {
      for (int p : {0, 1, 2}) {
        const double expected = quadratic(p, x, q);
        // The 1 in the tolerance is needed at x = 1, where the expected value is 0 and a purely
        // relative bound would demand exact equality.
        EXPECT_NEAR(cteq.partonx6(p, x, q), expected, 1e-12 * (1.0 + std::fabs(expected)))
            << p << " " << x << " " << q;
      }
    }
  }
}

// x^2 f that is a polynomial of degree 3 in x^0.3 vanishing at x = 0 is
// reproduced in the two lowest bins.
TEST_F(SmallTableTest, LowXBinsReproduceACubicXSquaredF) {
  SmallTable t;
  t.f = [](int, double x, double q) {
    // At x = 0 the formula below would give 0/0, a NaN that readtbl refuses as a grid value. Zero
    // also fits the interpolated quantity x^2 f, which vanishes there.
    if (x == 0.0) return 0.0;
    const double s = s_of(x);
    return (s - 2.0 * s * s + 0.5 * s * s * s) / (x * x) * (1.0 + t_of(q));
  };
  Cteq6& cteq = load(t);
  // The first two points lie between the nodes 0 and 0.01, the third is the node 0.01 itself, and
  // the last two lie in the bin up to 0.05.
  for (double x : {1e-4, 0.003, 0.01, 0.02, 0.049}) {
    for (double q : {1.5, 7.0, 80.0}) {
      const double s = s_of(x);
      const double expected = (s - 2.0 * s * s + 0.5 * s * s * s) / (x * x) * (1.0 + t_of(q));
      // The tolerance is relative because dividing by x^2 makes the values large: at x = 1e-4, s
      // is 0.0631 and the x part alone is about 5.5e6.
      EXPECT_NEAR(cteq.partonx6(0, x, q), expected, 1e-11 * std::fabs(expected)) << x << " " << q;
    }
  }
}

TEST_F(SmallTableTest, NegativeValuesAreClippedToZero) {
  SmallTable t;
  t.f = [](int p, double, double) { return p == 2 ? -1.0 : 1.0; };
  Cteq6& cteq = load(t);
  // partonx6 returns the interpolated value with its sign; the clipping is done in ctq6pdf, which
  // is why the same point gives 0 on the next line.
  EXPECT_NEAR(cteq.partonx6(2, 0.2, 20.0), -1.0, 1e-13);
  EXPECT_EQ(cteq.ctq6pdf(2, 0.2, 20.0), 0.0);
  EXPECT_NEAR(cteq.ctq6pdf(1, 0.2, 20.0), 1.0, 1e-13);
  // With NfMx = 2 the strange quark is not a parton of the table.
  EXPECT_EQ(cteq.ctq6pdf(3, 0.2, 20.0), 0.0);
  // Comparing the whole text also shows that the calls for partons 1 and 2, and the clipping
  // itself, print nothing.
  EXPECT_EQ(messages_.str(), "Warning: Iparton out of range in Ctq6Pdf! \nIparton, MxFlvN0: 3 2\n");
}

TEST_F(SmallTableTest, AllPartonsAtOnceWarnAboutTheFirstMissingOne) {
  SmallTable t;
  // Positive for each parton from -2 to 2 at the point used, so clipping to zero cannot hide a
  // wrong value.
  t.f = [](int p, double x, double q) { return 1.0 + 0.1 * p + x * std::log(q); };
  Cteq6& cteq = load(t);
  std::array<double, 11> all{};
  cteq.ctq6pdf_partons(0.2, 20.0, all);
  for (int i = -5; i <= 5; ++i) {
    // Partons outside -2..2 are not requested singly, so the warning checked at the end can only
    // come from ctq6pdf_partons.
    const double single = (i < -2 || i > 2) ? 0.0 : cteq.ctq6pdf(i, 0.2, 20.0);
    EXPECT_EQ(all[static_cast<std::size_t>(i + 5)], single) << i;
  }
  // Six partons are missing (-5, -4, -3, 3, 4, 5), yet one warning is printed, for the first in
  // index order.
  EXPECT_EQ(messages_.str(), "Warning: Iparton out of range in Ctq6Pdf! \nIparton, MxFlvN0: -5 2\n");
}

TEST_F(SmallTableTest, LongHeadingsAndExtraValuesAreSkipped) {
  SmallTable t;
  // 200 characters stay below the 512 that readtbl accepts for one line.
  t.heading = std::string(200, 'h');
  t.f = [](int, double, double) { return 0.5; };
  std::string text = test::small_table_text(t);
  // These numbers follow the last expected grid value, so reading has to stop at the count given
  // by the sizes and not at the end of the file.
  text += "  9.9 9.9 9.9\n";
  scratch_.write("cteq6m.tbl", text);
  Cteq6 cteq(messages_, pause_, scratch_.path());
  cteq.setctq6(1);
  EXPECT_NEAR(cteq.ctq6pdf(0, 0.3, 10.0), 0.5, 1e-14);
}

TEST_F(SmallTableTest, HeadingNumbersAreRoundedAndReadInOrder) {
  SmallTable t;
  std::string text = test::small_table_text(t);
  // Order 1.6 and flavour number 4.5 round to 2 and 5 (halves away from zero),
  // with D exponents and commas as Fortran writes them.
  const auto line3 = text.find('\n', text.find('\n') + 1) + 1;
  const auto end3 = text.find('\n', line3);
  // In reading order: order, flavour number, Lambda, then the six masses. Some commas have blanks
  // after them and one, in 1.25,4.75, has none.
  text.replace(line3, end3 - line3, "  1.6, 4.5, 0.2D0  0.001 0.002 0.25 1.25,4.75 175.");
  scratch_.write("cteq6m.tbl", text);
  Cteq6 cteq(messages_, pause_, scratch_.path());
  cteq.setctq6(1);
  EXPECT_EQ(cteq.qcdtable().iorder, 2);
  // 4.5 tells the rounding rules apart: rounding halves to even would give 4.
  EXPECT_EQ(cteq.qcdtable().nfl, 5);
  EXPECT_EQ(cteq.ctqpar1().lamtbl, 0.2);
  const std::array<double, 6> masses = {0.001, 0.002, 0.25, 1.25, 4.75, 175.0};
  EXPECT_EQ(cteq.masstbl().amass, masses);
  // These three come from the Q and x groups further down, so they also show that the altered line
  // did not shift what is read after it.
  EXPECT_EQ(cteq.xqrange().qini, 1.3);
  EXPECT_EQ(cteq.xqrange().qmax, 100.0);
  EXPECT_EQ(cteq.xqrange().xmin, 0.01);
}

// --- unfit files ---------------------------------------------------------

std::string valid_text() { return test::small_table_text(SmallTable{}); }

// Replaces one line, counted from 1, and keeps its newline. The text must have that many lines:
// past the last newline find returns npos, and npos + 1 wraps to 0, the start of the text.
std::string replace_line(std::string text, int line, const std::string& with) {
  std::size_t pos = 0;
  for (int i = 1; i < line; ++i) pos = text.find('\n', pos) + 1;
  const auto end = text.find('\n', pos);
  return text.replace(pos, end - pos, with);
}

// Keeps the newline of the last line, so a cut file ends on a complete line. The text must hold at
// least that many newlines, for the same reason as in replace_line.
std::string first_lines(const std::string& text, int lines) {
  std::size_t pos = 0;
  for (int i = 0; i < lines; ++i) pos = text.find('\n', pos) + 1;
  return text.substr(0, pos);
}

// Feeds the text straight to readtbl, without a file or a set number. The name given here is the
// one the expected messages contain.
std::string read_error(const std::string& text) {
  std::istringstream in(text);
  Cteq6Table table;
  try {
    readtbl(in, "cteq6x.tbl", table);
  } catch (const PdfError& e) {
    // The base class is caught so that an error of the wrong type still yields its message, with
    // this check reporting the type separately.
    EXPECT_NE(dynamic_cast<const Cteq6Error*>(&e), nullptr) << "a CTEQ6 reader message";
    return e.what();
  }
  return "no error";
}

TEST(Cteq6TableErrors, EveryUnfitFileIsNamedWithWhatWasExpected) {
  // The valid small table: lines 1-2 headings, 3 heading numbers, 4 text,
  // 5 sizes, 6 text, 7-8 Q group, 9 text, 10-12 x group, 13 text, 14.. grid.
  const std::string valid = valid_text();
  SmallTable short_grid;
  short_grid.values_written = 50;
  SmallTable big_nx;
  // sizes_line changes only the size line; the node groups after it still belong to the small
  // table. The message expected is about the sizes, so they must be checked before the nodes are
  // read.
  big_nx.sizes_line = "   97   5    2";
  SmallTable big_nt;
  big_nt.sizes_line = "   6   21    2";
  SmallTable big_grid;
  // NX and NT are each exactly at their limit here, and only the product is too large: 97 * 21 * 8
  // = 16296.
  big_grid.sizes_line = "   96   20    5";
  SmallTable small_nx;
  // NX = 2 means three nodes, one fewer than a four-point form needs; the same holds for NT below.
  small_nx.sizes_line = "   2   5    2";
  SmallTable small_nt;
  small_nt.sizes_line = "   6   2    2";
  SmallTable bad_nfmx;
  bad_nfmx.sizes_line = "   6   5   -4";
  SmallTable zero_lambda;
  zero_lambda.lambda = 0.0;
  SmallTable q_below_lambda;
  q_below_lambda.lambda = 1.5;
  SmallTable q_decreasing;
  q_decreasing.q = {1.3, 2.0, 10.0, 5.0, 50.0, 100.0};
  SmallTable x_decreasing;
  x_decreasing.xv = {0.0, 0.05, 0.01, 0.1, 0.3, 0.6, 1.0};
  SmallTable x_above_one;
  x_above_one.xv = {0.0, 0.01, 0.05, 0.1, 0.3, 0.6, 1.5};
  SmallTable q_equal;
  q_equal.q = {1.3, 1.3, 5.0, 10.0, 50.0, 100.0};
  SmallTable x_equal;
  x_equal.xv = {0.0, 0.01, 0.01, 0.1, 0.3, 0.6, 1.0};
  SmallTable x_equal_last;
  x_equal_last.xv = {0.0, 0.01, 0.05, 0.1, 0.3, 1.0, 1.0};
  SmallTable q_too_close;
  // The second value is the next double above 1.3. The nodes do increase strictly, so only the
  // separate check on the spacing in ln ln(Q/Lambda) can refuse them.
  q_too_close.q = {1.3, 1.3000000000000003, 5.0, 10.0, 50.0, 100.0};
  SmallTable x_too_close;
  // The spacing is measured after the power: 0.01^0.3 is 0.251, and a relative step of 1e-9 in x
  // moves it by only about 7.5e-11, below the limit of 1e-9.
  x_too_close.xv = {0.0, 0.01, 0.01000000001, 0.1, 0.3, 0.6, 1.0};
  SmallTable x_first_too_small;
  // (1e-31)^0.3 is about 5e-10, closer than 1e-9 to the node at 0.
  x_first_too_small.xv = {0.0, 1e-31, 0.05, 0.1, 0.3, 0.6, 1.0};
  std::string blank_lines = valid;
  // Twelve lines come before the insertion, so the 40000 blank ones carry the count past the limit
  // before any grid value is reached.
  blank_lines.insert(blank_lines.find("Parton Distribution Table:\n"), std::string(40000, '\n'));
  // Each string in parts must occur somewhere in the message; what only labels a failure.
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"empty file", "", {"CTEQ6 table cteq6x.tbl", "ends after line 0", "heading line 1"}},
      {"one heading", first_lines(valid, 1), {"ends after line 1", "heading line 2"}},
      {"no heading numbers", first_lines(valid, 2),
       {"ends after line 2 with 0 of the 9 numbers", "order, flavour number, Lambda and six quark masses"}},
      {"short heading numbers", replace_line(first_lines(valid, 3), 3, " 2. 5. 0.2"),
       {"ends after line 3 with 3 of the 9 numbers"}},
      {"text in the heading numbers", replace_line(valid, 3, " 2. 5. lambda 0 0 0 0 0 0"),
       {"line 3: expected the order", "found \"lambda\" as number 3 of 9"}},
      {"no size line", first_lines(valid, 3), {"ends after line 3", "the text line before NX, NT, NfMx"}},
      {"sizes not integers", replace_line(valid, 5, " 6. 5 0"),
       {"line 5: expected the grid sizes NX, NT, NfMx (3 integers)", "found \"6.\""}},
      {"NX too large", test::small_table_text(big_nx),
       {"larger than the fixed records", "NX = 97 (at most 96)", "NT = 5 (at most 20)"}},
      {"NT too large", test::small_table_text(big_nt), {"larger than the fixed records", "NT = 21 (at most 20)"}},
      {"too many grid values", test::small_table_text(big_grid),
       {"larger than the fixed records", "(NX+1)(NT+1)(NfMx+3) = 16296 grid values (at most 15360)"}},
      {"NX too small", test::small_table_text(small_nx), {"too small for the four-point interpolation", "NX = 2"}},
      {"NT too small", test::small_table_text(small_nt), {"too small for the four-point interpolation", "NT = 2"}},
      {"NfMx negative", test::small_table_text(bad_nfmx), {"too small", "NfMx = -4 (at least 0)"}},
      {"short Q group", first_lines(valid, 7), {"ends after line 7 with 2 of the 8 numbers", "QINI, QMAX and the NT+1 = 6 Q values"}},
      {"text in the x group", replace_line(valid, 11, " 0 0.01 0.05 x"),
       {"line 11: expected XMIN and the NX+1 = 7 x values", "found \"x\""}},
      {"no grid heading", first_lines(valid, 12), {"ends after line 12", "the text line before the grid values"}},
      {"Lambda zero", test::small_table_text(zero_lambda), {"Lambda = 0 is not positive"}},
      {"Q below Lambda", test::small_table_text(q_below_lambda),
       {"Q node 0 = 1.3 GeV is not above Lambda = 1.5 GeV"}},
      {"Q grid decreasing", test::small_table_text(q_decreasing),
       {"cteq6x.tbl, line 8: the Q grid decreases at node 3 (10 then 5 GeV)"}},
      {"x grid decreasing", test::small_table_text(x_decreasing),
       {"cteq6x.tbl, line 11: the x grid decreases at node 2 (0.05 then 0.01)"}},
      {"equal Q nodes", test::small_table_text(q_equal),
       {"cteq6x.tbl, line 8: the Q grid does not increase strictly at node 1 (1.3 then 1.3 GeV)"}},
      {"equal x nodes", test::small_table_text(x_equal),
       {"cteq6x.tbl, line 11: the x grid does not increase strictly at node 2 (0.01 then 0.01)"}},
      {"equal last x nodes", test::small_table_text(x_equal_last),
       {"cteq6x.tbl, line 12: the x grid does not increase strictly at node 6 (1 then 1)"}},
      {"Q nodes merging in ln ln Q", test::small_table_text(q_too_close),
       {"line 8: Q nodes 0 and 1 (1.3 and 1.3000000000000003 GeV) are closer than 1e-09 in ln ln(Q/Lambda)"}},
      {"x nodes merging in x^0.3", test::small_table_text(x_too_close),
       {"line 11: x nodes 1 and 2 (0.01 and 0.01000000001) are closer than 1e-09 in x^0.3"}},
      {"first x node at the origin in x^0.3", test::small_table_text(x_first_too_small),
       {"line 11: x nodes 0 and 1 (0 and 1e-31) are closer than 1e-09 in x^0.3"}},
      {"NaN grid value", replace_line(valid, 16, "  1 1 nan 1 1"),
       {"cteq6x.tbl, line 16: grid value 13 of 210 is nan, not a finite number"}},
      {"infinite grid value", replace_line(valid, 17, "  1 -inf 1 1 1"),
       {"cteq6x.tbl, line 17: grid value 17 of 210 is -inf, not a finite number"}},
      {"absurd grid value", replace_line(valid, 16, "  1 1 1 -2e10 1"),
       {"cteq6x.tbl, line 16: grid value 14 of 210 = -2e+10 is larger in magnitude than 1e+10"}},
      {"grid value beyond a double", replace_line(valid, 16, "  1 1 1 1e400 1"), {"line 16", "found \"1e400\""}},
      {"long line", replace_line(valid, 2, std::string(513, 'h')),
       {"cteq6x.tbl, line 2: the line is longer than 512 characters"}},
      {"NUL characters", std::string(100000, '\0'), {"cteq6x.tbl, line 1: the line is longer than 512 characters"}},
      {"endless blank lines", blank_lines, {"cteq6x.tbl: more than 40000 lines before the table is complete"}},
      {"x node above one", test::small_table_text(x_above_one), {"x node 6 = 1.5 is outside [0, 1]"}},
      {"short grid", test::small_table_text(short_grid),
       {"corrupt table", "50 values found, 210 expected"}},
      {"text in the grid", replace_line(valid, 16, "  1 1 oops 1 1"),
       {"line 16: expected the (NX+1)(NT+1)(NfMx+3) = 210 grid values", "found \"oops\" as number 13 of 210"}},
  };
  // A line of exactly the longest length is read.
  EXPECT_EQ(read_error(replace_line(valid, 2, std::string(512, 'h'))), "no error");
  for (const Case& c : cases) {
    const std::string message = read_error(c.text);
    for (const std::string& part : c.parts) EXPECT_THAT(message, HasSubstr(part)) << c.what;
  }
  // The unchanged text has to pass, otherwise the cases derived from it could be failing for some
  // reason other than their own change.
  EXPECT_EQ(read_error(valid), "no error");
}

// Set 1 is loaded first and set 3 then fails in its grid, after headings, sizes and nodes have
// been read. Both the set number and the values must still be those of set 1.
TEST(Cteq6TableErrors, AFailedLoadKeepsTheLoadedTable) {
  ScratchDir scratch;
  SmallTable good;
  good.f = [](int, double, double) { return 2.0; };
  SmallTable bad;
  bad.values_written = 10;
  scratch.write("cteq6m.tbl", test::small_table_text(good));
  scratch.write("cteq6l.tbl", test::small_table_text(bad));
  std::istringstream in;
  std::ostringstream err, messages;
  const Pause pause(in, err);
  Cteq6 cteq(messages, pause, scratch.path());
  cteq.setctq6(1);
  try {
    cteq.setctq6(3);
    ADD_FAILURE() << "a short grid was accepted";
  } catch (const PdfError& e) {
    EXPECT_THAT(e.what(), AllOf(HasSubstr("cteq6l.tbl"), HasSubstr("10 values found, 210 expected")));
  }
  EXPECT_EQ(cteq.isetold(), 1);
  // The constant 2.0 exists only in the good table, so this shows that its grid is still the one
  // in use, not just its set number.
  EXPECT_NEAR(cteq.ctq6pdf(0, 0.3, 10.0), 2.0, 1e-14);
}

}  // namespace
}  // namespace ruxa
