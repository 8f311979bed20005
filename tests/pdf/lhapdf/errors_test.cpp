// The reader's refusals, each on a small set written for the case: the message
// must name the file (and line where there is one) and the bad value.
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/error.hpp"
#include "pdf/lhapdf/lhapdf_reader.hpp"
#include "tests/pdf/lhapdf/small_set.hpp"

namespace ruxa {
namespace {

using test::ScratchDir;
using test::SmallMember;

// getline drops the newline and yields no extra empty line after a final one, so join_lines
// restores a newline-terminated text exactly.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// The text with line `n` (1-based) replaced, or removed when `by` is null.
std::string edit_line(const std::string& text, std::size_t n, const char* by) {
  auto lines = split_lines(text);
  if (by == nullptr) {
    lines.erase(lines.begin() + static_cast<long>(n - 1));
  } else {
    // `by` may itself hold a newline, which turns one line into two and moves the later ones down.
    lines[n - 1] = by;
  }
  return join_lines(lines);
}

// n must not exceed the number of lines, since resize would then append empty ones.
std::string first_lines(const std::string& text, std::size_t n) {
  auto lines = split_lines(text);
  lines.resize(n);
  return join_lines(lines);
}

std::string two_blocks() {
  SmallMember m;
  m.blocks = {{1.0, 2.0, 5.0}, {5.0, 10.0, 20.0}};
  return m.text();
}

// Ordered comparisons with NaN are false, so a range check written as x <= 0 || x > 1 would let it
// pass.
const double nan = std::numeric_limits<double>::quiet_NaN();

// One refusal: the files to write, the calls to make and the pieces the message must contain. The
// defaults describe a valid set and a point inside its grid, so a case states just what it breaks.
// An empty info means that no info file is written, and members[i] becomes the file of member i.
struct Case {
  const char* what;
  std::string info = test::small_info();
  std::vector<std::string> members{SmallMember().text()};
  const char* set = "tiny";
  int member = 0;
  double x = 0.1;  // evaluated at (x, q) after initpdf when `evaluate`
  double q = 3.0;
  bool evaluate = false;
  std::vector<std::string> expect;  // "@" stands for the set folder
};

std::vector<Case> cases() {
  const std::string ok = SmallMember().text();  // rows on lines 7..26
  std::vector<Case> c;
  // set and member files
  c.push_back({.what = "set folder missing", .set = "nosuch", .expect = {"'nosuch' not found", "nosuch"}});
  c.push_back({.what = "info file missing", .info = "", .expect = {"has no info file", "@/tiny.info"}});
  c.push_back({.what = "member above NumMembers", .member = 1,
               .expect = {"member 1 out of range 0 ... 0", "NumMembers 1", "@/tiny.info line 3"}});
  c.push_back({.what = "negative member", .member = -1, .expect = {"member -1 out of range"}});
  // Member 2 is within the announced 0..2, so the range check passes and the absent file is what
  // gets reported.
  c.push_back({.what = "member file missing", .info = test::small_info("", 3), .member = 2,
               .expect = {"@/tiny_0002.dat is missing"}});
  // malformed or truncated member files
  c.push_back({.what = "wrong column count", .members = {edit_line(ok, 9, "1 2 3")},
               .expect = {"@/tiny_0000.dat line 9", "3 columns, expected one per parton id (4)"}});
  c.push_back({.what = "x knots differ between blocks",
               .members = {edit_line(two_blocks(), 23, "0.001 0.01 0.2 0.5 1")},
               .expect = {"@/tiny_0000.dat line 23", "block 2: the x knots differ from those of block 1"}});
  c.push_back({.what = "final --- missing", .members = {first_lines(ok, 26)},
               .expect = {"@/tiny_0000.dat", "no closing '---'"}});
  c.push_back({.what = "file ends inside the rows", .members = {first_lines(ok, 12)},
               .expect = {"@/tiny_0000.dat", "truncated in block 1: 6 of 20 rows"}});
  c.push_back({.what = "a row missing", .members = {edit_line(ok, 10, nullptr)},
               .expect = {"@/tiny_0000.dat line 26", "'---' after 19 of 20 rows"}});
  // The replacement puts a 21st row where the '---' stood and the '---' after it.
  c.push_back({.what = "a row too many", .members = {edit_line(ok, 27, "1 2 3 4\n---")},
               .expect = {"@/tiny_0000.dat line 27", "expected '---' after 20 rows"}});
  {
    // Knot lines that announce far more rows than follow: refused before any
    // grid memory is taken (60000 x 60000 rows would need hundreds of GB).
    std::string xs;
    std::string qs;
    // The knots themselves are valid, rising strictly with x ending at exactly 1, so the row count
    // 60000 * 60000 = 3600000000 is what gets refused.
    for (int i = 1; i <= 60000; ++i) {
      xs += (i > 1 ? " " : "") + test::num(i / 60000.0);
      qs += (i > 1 ? " " : "") + std::to_string(i);
    }
    c.push_back({.what = "knots call for more rows than the file holds",
                 .members = {"Format: lhagrid1\n---\n" + xs + "\n" + qs + "\n21 1 2\n1 1 1\n---\n"},
                 .expect = {"@/tiny_0000.dat line 5", "60000 x knots and 60000 Q knots call for 3600000000 rows",
                            "truncated or corrupt"}});
  }
  c.push_back({.what = "header never ends", .members = {"PdfType: central\nFormat: lhagrid1\n"},
               .expect = {"@/tiny_0000.dat", "no '---' line ends the header"}});
  c.push_back({.what = "no block", .members = {"Format: lhagrid1\n---\n"},
               .expect = {"@/tiny_0000.dat", "no grid block"}});
  c.push_back({.what = "text in a row", .members = {edit_line(ok, 8, "1 2 abc 4")},
               .expect = {"@/tiny_0000.dat line 8", "not a number"}});
  c.push_back({.what = "Q knots not increasing", .members = {edit_line(ok, 5, "1 2 2 10")},
               .expect = {"@/tiny_0000.dat line 5", "the Q knots must increase strictly, but 2 is followed by 2"}});
  // The knots still increase, so the upper limit is what fails here, not the order.
  c.push_back({.what = "x knot above 1", .members = {edit_line(ok, 4, "0.001 0.01 0.1 0.5 1.5")},
               .expect = {"@/tiny_0000.dat line 4", "the x knots must lie within (0, 1], but the last is 1.5"}});
  c.push_back({.what = "header line without a key", .members = {edit_line(ok, 2, "Format lhagrid1")},
               .expect = {"@/tiny_0000.dat line 2", "expected 'key: value', found 'Format lhagrid1'"}});
  // hostile values and knots
  for (auto [v, shown] : {std::pair{"nan", "nan in column 3 (parton id 1) is not a finite number"}, {"inf", "inf in column 3"},
                           {"-inf", "-inf in column 3"}, {"2e10", "2e+10 in column 3 (parton id 1) exceeds"},
                           {"-1e300", "-1e+300 in column 3 (parton id 1) exceeds the bound |x*f| <= 1e10"}}) {
    // The value goes into the third column, which belongs to parton id 1. 2e10 is finite but above
    // the bound of 1e10, and -1e300 shows that the bound applies to the absolute value.
    c.push_back({.what = "value not finite or absurd", .members = {edit_line(ok, 9, (std::string("1 2 ") + v + " 4").c_str())},
                 .expect = {"@/tiny_0000.dat line 9", std::string("x*f = ") + shown}});
  }
  c.push_back({.what = "x knots repeat", .members = {edit_line(ok, 4, "0.001 0.01 0.1 0.1 1")},
               .expect = {"@/tiny_0000.dat line 4", "the x knots must increase strictly, but 0.1 is followed by 0.1"}});
  c.push_back({.what = "Q knots decrease", .members = {edit_line(ok, 5, "1 5 2 10")},
               .expect = {"@/tiny_0000.dat line 5", "the Q knots must increase strictly, but 5 is followed by 2"}});
  // The message calls nan a knot that is not positive and finite, unlike abc in a row, which is
  // reported as not a number.
  c.push_back({.what = "x knot not a number", .members = {edit_line(ok, 4, "nan 0.01 0.1 0.5 1")},
               .expect = {"@/tiny_0000.dat line 4", "x knot nan is not a positive finite number"}});
  // The grid is complete; 12 * 1048576 newlines and a stray row follow it, and the refusal rests
  // on the size of the file.
  c.push_back({.what = "data after the grid beyond what the knots allow",
               .members = {ok + std::string(12u << 20, '\n') + "1 2 3\n"},
               .expect = {"@/tiny_0000.dat is larger than its declared grid needs"}});
  // The description alone has 1048576 letters, so the rest of the file takes it over the limit.
  c.push_back({.what = "info file above a megabyte", .info = test::small_info("SetDesc2: '" + std::string(1u << 20, 'a') + "'\n"),
               .expect = {"@/tiny.info holds", "more than the 1048576"}});
  // settings the reader cannot honour
  c.push_back({.what = "format", .members = {edit_line(ok, 2, "Format: lhagrid2")},
               .expect = {"format 'lhagrid2'", "@/tiny_0000.dat line 2"}});
  c.push_back({.what = "interpolator", .info = test::small_info("Interpolator: linear\n"),
               .expect = {"interpolator 'linear'", "@/tiny.info line 5"}});
  c.push_back({.what = "extrapolator", .info = test::small_info("Extrapolator: mirror\n"),
               .expect = {"extrapolator 'mirror'", "@/tiny.info line 5"}});
  c.push_back({.what = "ForcePositive out of range", .info = test::small_info("ForcePositive: 3\n"),
               .expect = {"ForcePositive 3", "@/tiny.info line 5", "not 0, 1 or 2"}});
  c.push_back({.what = "ForcePositive not a number", .info = test::small_info("ForcePositive: yes\n"),
               .expect = {"@/tiny.info line 5", "ForcePositive 'yes' is not a whole number"}});
  // points
  for (double x : {0.0, -0.25, 1.5, nan}) {
    // The interval is open at 0, so x = 0 is refused along with negative values, values above 1
    // and NaN.
    c.push_back({.what = "x outside (0, 1]", .x = x, .evaluate = true,
                 .expect = {"@/tiny_0000.dat", "x = " + test::num(x) + " lies outside (0, 1]"}});
  }
  c.push_back({.what = "Q not a number", .q = nan, .evaluate = true, .expect = {"@/tiny_0000.dat", "scale Q = nan is not a finite number"}});
  {
    // x = 0.7 is within (0, 1] but above the last knot 0.5, and is refused although the set does
    // not ask for the error extrapolator.
    SmallMember m;
    m.xs = {1e-3, 1e-2, 0.1, 0.5};
    c.push_back({.what = "x above the last knot", .members = {m.text()}, .x = 0.7, .evaluate = true,
                 .expect = {"@/tiny_0000.dat", "x = 0.7", "x lies above the last x knot"}});
  }
  const std::string refuse = test::small_info("Extrapolator: error\n");
  // The points lie below the grid in x, below it in Q, above it in Q, and outside in both at once.
  for (auto [x, q] : {std::pair{1e-4, 3.0}, {0.1, 0.5}, {0.1, 20.0}, {1e-4, 20.0}}) {
    c.push_back({.what = "Extrapolator: error outside the grid", .info = refuse, .x = x, .q = q, .evaluate = true,
                 .expect = {"@/tiny_0000.dat", "x = " + test::num(x) + ", Q = " + test::num(q),
                            "outside the grid x = 0.001 ... 1, Q = 1 ... 10", "extrapolator is 'error'"}});
  }
  return c;
}

// Writes the files of a case into a fresh folder, runs the reader through path, set, member and,
// where asked, one evaluation, then looks for the expected pieces in the message. The calls share
// one try block, so a case does not fix which of them must throw. Another type of exception is not
// caught here and fails the test.
TEST(LhapdfErrors, MalformedSetsAndBadPointsAreRefusedNamingTheFile) {
  for (const Case& k : cases()) {
    SCOPED_TRACE(k.what);
    ScratchDir dir;
    std::filesystem::create_directories(dir.path() / "tiny");
    if (!k.info.empty()) dir.write("tiny/tiny.info", k.info);
    for (std::size_t m = 0; m < k.members.size(); ++m) {
      // The name has room for a single digit after the three zeros, so a case can hold at most ten
      // members.
      dir.write("tiny/tiny_000" + std::to_string(m) + ".dat", k.members[m]);
    }
    const std::string folder = (dir.path() / "tiny").string();
    LhapdfReader pdf;
    std::string message;
    try {
      pdf.setpdfpath(dir.path().string());
      pdf.initpdfsetbyname(k.set);
      pdf.initpdf(k.member);
      if (k.evaluate) {
        PartonArray f{};
        pdf.evolvepdf(k.x, k.q, f);
      }
    } catch (const PdfError& e) {
      message = e.what();
    }
    // An empty message means that nothing was thrown. ASSERT leaves the test function, so the
    // cases after this one do not run.
    ASSERT_FALSE(message.empty()) << "no error raised";
    for (const std::string& pattern : k.expect) {
      std::string want;
      for (const char ch : pattern) {
        if (ch == '@') {
          want += folder;
        } else {
          want += ch;
        }
      }
      EXPECT_NE(message.find(want), std::string::npos) << "message: " << message << "\nmissing: " << want;
    }
  }
}

// An evaluation before any member is loaded and a member before any set must both throw, as must
// an empty set name.
TEST(LhapdfErrors, OperationsOutOfOrder) {
  LhapdfReader pdf;
  PartonArray f{};
  EXPECT_THROW(pdf.evolvepdf(0.1, 10.0, f), PdfError);
  EXPECT_THROW(pdf.initpdf(0), PdfError);
  EXPECT_THROW(pdf.initpdfsetbyname(""), PdfError);
}

TEST(LhapdfErrors, AFailedMemberLeavesNoHalfReadGrid) {
  ScratchDir dir;
  // Member 1 has a valid header but ends after its x knots, so the failure comes once reading of
  // the grid has begun.
  test::write_set(dir, "tiny", test::small_info("", 2), {SmallMember().text(), "Format: lhagrid1\n---\n0.1\n"});
  LhapdfReader pdf;
  pdf.setpdfpath(dir.path().string());
  pdf.initpdfsetbyname("tiny");
  pdf.initpdf(0);
  PartonArray before{};
  pdf.evolvepdf(0.2, 3.0, before);
  EXPECT_THROW(pdf.initpdf(1), PdfError);
  PartonArray after{};
  pdf.evolvepdf(0.2, 3.0, after);  // member 0 is still in use
  // The arrays are compared exactly: the same grid at the same point must give identical values,
  // not just close ones.
  EXPECT_EQ(before, after);
}

}  // namespace
}  // namespace ruxa
