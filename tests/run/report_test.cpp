/*
 * Pins the text of the report to the exact column, from single numbers up to whole files. Number
 * layouts are tested first, then records that join labels and numbers, then the header and blocks
 * built from such records. The last tests drive the report file through its order of calls:
 * header, blocks, finish. They check what is on disk between those calls, since a failed run must
 * leave an earlier report untouched.
 */
#include "run/report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "common/error.hpp"
#include "tests/support/scratch_dir.hpp"

namespace ruxa {
namespace {

struct RealLayout {
  double value;
  const char* text;  // exactly 25 columns
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RealLayout. The quotes make trailing blanks visible in a failure message.
void PrintTo(const RealLayout& c, std::ostream* os) { *os << "'" << c.text << "'"; }

class RealNumberLayout : public ::testing::TestWithParam<RealLayout> {};

// The length of the expected text is checked first, so a miscounted blank in the table is reported
// as a bad expectation and not as a formatting error.
TEST_P(RealNumberLayout, ColumnByColumn) {
  const auto& c = GetParam();
  const std::string got = format_real(c.value);
  ASSERT_EQ(std::string(c.text).size(), 25u) << "bad expectation";
  EXPECT_EQ(got, c.text);
  EXPECT_EQ(got.size(), 25u);
}

constexpr double kInf = std::numeric_limits<double>::infinity();

// Fixed notation carries 17 significant digits and ends in five blanks: 125.0 has 3 digits before
// the point and 14 after it. Exponent notation carries 18 digits and a three-digit exponent. The
// cases on both sides of the switch are 0.1 against 0.09999999999999999, and 99999999999999984
// against 1e17. Zero stays in fixed notation and keeps its sign; NaN and the infinities are
// right-aligned.
INSTANTIATE_TEST_SUITE_P(
    Cases, RealNumberLayout,
    ::testing::Values(
        //               1234567890123456789012345
        RealLayout{0.5, " 0.50000000000000000     "},
        RealLayout{1.0, "  1.0000000000000000     "},
        RealLayout{0.1, " 0.10000000000000001     "},
        RealLayout{125.0, "  125.00000000000000     "},
        RealLayout{-0.5, "-0.50000000000000000     "},
        RealLayout{-1234.5678, " -1234.5678000000000     "},
        RealLayout{1.0 / 3.0, " 0.33333333333333331     "},
        RealLayout{0.0, "  0.0000000000000000     "},
        RealLayout{-0.0, " -0.0000000000000000     "},
        RealLayout{4e-4, " 4.00000000000000019E-004"},
        RealLayout{-4e-4, "-4.00000000000000019E-004"},
        RealLayout{0.09999999999999999, " 9.99999999999999917E-002"},
        RealLayout{99999999999999984.0, "  99999999999999984.     "},
        RealLayout{1e17, " 1.00000000000000000E+017"},
        RealLayout{1.7976931348623157e308, " 1.79769313486231571E+308"},
        RealLayout{5e-324, " 4.94065645841246544E-324"},
        RealLayout{std::numeric_limits<double>::quiet_NaN(), "                      NaN"},
        RealLayout{kInf, "                 Infinity"},
        RealLayout{-kInf, "                -Infinity"}));

TEST(IntegerLayout, RightAlignedInElevenColumns) {
  EXPECT_EQ(format_integer(1), "          1");
  EXPECT_EQ(format_integer(-42), "        -42");
  // The smallest 32-bit integer fills the eleven columns completely. It is written as a difference
  // because 2147483648 does not fit a 32-bit int before the minus is applied.
  EXPECT_EQ(format_integer(-2147483647 - 1), "-2147483648");
}

TEST(Record, ItemsSeparatedByOneBlankAfterALeadingBlank) {
  // The LO cross-section record: label in columns 2-14, value 16-40, "+-" label
  // 42-50, error 52-76, ") PB" 78-81.
  const std::string line = format_record({std::string_view(" SIG_LO   = ("), 0.5, std::string_view("      +- "), 4e-4,
                                          std::string_view(") PB")});
  // The leading blank, items of 13, 25, 9, 25 and 4 columns, four separating blanks and the
  // newline add up to 82.
  ASSERT_EQ(line.size(), 82u);
  EXPECT_EQ(line.substr(0, 1), " ");
  EXPECT_EQ(line.substr(1, 13), " SIG_LO   = (");
  EXPECT_EQ(line.substr(14, 1), " ");
  EXPECT_EQ(line.substr(16, 19), "0.50000000000000000");  // columns 17-35
  EXPECT_EQ(line.substr(35, 5), "     ");
  EXPECT_EQ(line.substr(41, 9), "      +- ");
  EXPECT_EQ(line.substr(52, 24), "4.00000000000000019E-004");  // columns 53-76
  EXPECT_EQ(line.substr(77, 4), ") PB");
  EXPECT_EQ(line.back(), '\n');
  // An empty record is a bare newline without the leading blank; the blank lines of the header and
  // the blocks have this form.
  EXPECT_EQ(format_record({}), "\n");
}

TEST(Header, LineByLine) {
  HeaderValues h;
  h.iproc = 2;
  h.ngroup = 1;
  h.nset = 4;
  h.ecm = 13600.0;
  h.loop = 2;
  h.lambda5 = 0.2262;
  const std::string expected =
      "  PP ---> HW + X\n"
      "  ==============\n"
      "\n"
      "  NGROUP   =            1    NSET =            4\n"
      "  W        =    13600.000000000000       GEV\n"
      "  LOOP     =            2\n"
      "  LAMBDA_5 =   0.22620000000000001     \n"
      "  ----------------------------------------------------\n"
      "\n";
  EXPECT_EQ(format_header(h), expected);
  h.iproc = 1;
  // The 17 characters are the whole first line with its newline, so the process letter is checked
  // in its place.
  EXPECT_EQ(format_header(h).substr(0, 17), "  PP ---> HZ + X\n");
}

TEST(Block, StandardModelNloAndLoOnly) {
  BlockValues b;
  b.isusy = 0;
  b.loop = 2;
  b.amh = 125.0;
  b.scalefac = 1.0;
  // The central values are sums of powers of two and print without stray digits. Errors such as
  // 1e-3 have no exact binary form, so their eighteenth digit shows the rounding:
  // 1.00000000000000002E-003.
  b.kqq = 0.25;
  b.dkqq = 1e-3;
  b.kgq = -0.125;
  b.dkgq = 2e-3;
  b.ktot = 1.125;
  b.dktot = 3e-3;
  b.siglo = 0.5;
  b.dsiglo = 4e-4;
  b.signlo = 0.5625;
  b.dsignlo = 5e-4;
  const std::string expected =
      "  MH_SM    =    125.00000000000000            GEV\n"
      "  SCALE    =    1.0000000000000000     \n"
      "  KQQ      =   0.25000000000000000            +-   1.00000000000000002E-003\n"
      "  KGQ      =  -0.12500000000000000            +-   2.00000000000000004E-003\n"
      "  KTOT     =    1.1250000000000000            +-   3.00000000000000006E-003\n"
      "  SIG_LO   = (  0.50000000000000000            +-   4.00000000000000019E-004 ) PB\n"
      "  SIG_NLO  = (  0.56250000000000000            +-   5.00000000000000010E-004 ) PB\n"
      "\n";
  EXPECT_EQ(format_block(b), expected);

  // With loop = 1 the three K-factor lines and the NLO line vanish, although the block still holds
  // their values.
  b.loop = 1;
  const std::string lo_only =
      "  MH_SM    =    125.00000000000000            GEV\n"
      "  SCALE    =    1.0000000000000000     \n"
      "  SIG_LO   = (  0.50000000000000000            +-   4.00000000000000019E-004 ) PB\n"
      "\n";
  EXPECT_EQ(format_block(b), lo_only);
}

TEST(Block, MssmLayoutForLightAndHeavyBoson) {
  BlockValues b;
  b.isusy = 1;
  b.ihiggs = 1;
  b.loop = 2;
  b.ama = 300.0;
  b.tgbeta = 10.0;
  b.amh = 120.5;
  b.gv2 = 0.75;
  std::istringstream lines(format_block(b));
  std::string line;
  std::vector<std::string> records;
  while (std::getline(lines, line)) records.push_back(line);
  // Four MSSM lines, the scale, three K-factors, two cross sections and the closing blank line
  // make eleven; getline yields that last one as an empty string.
  ASSERT_EQ(records.size(), 11u);
  EXPECT_EQ(records[0], "  MA_MSSM  =    300.00000000000000            GEV");
  EXPECT_EQ(records[1], "  TG(BETA) =    10.000000000000000     ");
  EXPECT_EQ(records[2], "  Mh_MSSM  =    120.50000000000000            GEV");
  EXPECT_EQ(records[3], "  G_V^h**2 =   0.75000000000000000     ");
  EXPECT_EQ(records[4].substr(0, 13), "  SCALE    = ");
  EXPECT_EQ(records[10], "");
  // Light and heavy boson differ in the case of one letter, h or H, in the mass and coupling
  // labels, so a search for either label must respect case.
  b.ihiggs = 2;
  const std::string heavy = format_block(b);
  EXPECT_NE(heavy.find("  MH_MSSM  =    120.50000000000000            GEV\n"), std::string::npos);
  EXPECT_NE(heavy.find("  G_V^H**2 =   0.75000000000000000     \n"), std::string::npos);
}

TEST(ReportFile, KeepsAnExistingReportUntilTheFirstBlock) {
  test::ScratchDir dir;
  dir.write("ruxa.out", "previous run\n");
  {
    // The inner scope ends the object's life without a block or a call to finish, as in a run that
    // stops early. The old report must survive, and the folder must hold that single file
    // afterwards.
    ReportFile report(dir.path() / "ruxa.out");
    report.write_header(HeaderValues{});
    EXPECT_EQ(dir.read("ruxa.out"), "previous run\n");
    // The run fails here: the report object goes away without a block.
  }
  EXPECT_EQ(dir.read("ruxa.out"), "previous run\n");
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1) << "the temporary report was left behind";
}

TEST(ReportFile, EachBlockIsInTheFileAsSoonAsItIsWritten) {
  test::ScratchDir dir;
  ReportFile report(dir.path() / "ruxa.out");
  report.write_header(HeaderValues{});
  BlockValues b;
  b.loop = 1;
  report.write_block(b);
  // Read while the report object is still open, so the block must have reached the file by the
  // time write_block returns; text held in a stream buffer would be missing here.
  const std::string after_one = dir.read("ruxa.out");
  EXPECT_EQ(after_one, format_header(HeaderValues{}) + format_block(b));
  report.write_block(b);
  EXPECT_EQ(dir.read("ruxa.out"), after_one + format_block(b));
  report.finish();
}

TEST(ReportFile, RunWithoutBlocksGetsItsHeaderAtTheNormalEnd) {
  test::ScratchDir dir;
  ReportFile report(dir.path() / "ruxa.out");
  report.write_header(HeaderValues{});
  // Without a block, finish is the step that puts the header in place; destroying the object alone
  // would leave no new report.
  report.finish();
  EXPECT_EQ(dir.read("ruxa.out"), format_header(HeaderValues{}));
}

TEST(ReportFile, UnwritableFolderIsAnIoError) {
  test::ScratchDir dir;
  // The error comes from the constructor, so an unusable output path shows up before a header or
  // block is written.
  EXPECT_THROW(ReportFile(dir.path() / "missing-folder" / "ruxa.out"), IoError);
}

}  // namespace
}  // namespace ruxa
