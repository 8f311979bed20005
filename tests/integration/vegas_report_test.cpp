// The progress lines of the integrator, column by column.
#include "integration/vegas_report.hpp"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "tests/integration/vegas_test_support.hpp"

namespace ruxa::vegas_report {
namespace {

using vegas_test::lines_of;

// Left margins of the continuation lines: 28 blanks in the parameter block, 20 before an
// iteration's STD DEV, 24 before the accumulated STD DEV and CHI**2.
const std::string b20(20, ' ');
const std::string b24(24, ' ');
const std::string b28(28, ' ');

TEST(VegasReport, InputParametersBlock) {
  // Arguments in order: axes, points per iteration, iteration, iteration limit, accuracy goal, MDS
  // and ND.
  const std::string text = input_parameters_block(2, 968.0, 0, 10, 0.0, 1, 50);
  ASSERT_EQ(text.back(), '\n');
  const auto l = lines_of(text);
  // lines_of splits with getline, which adds no entry after the final newline, so the two empty
  // strings at the end are real blank lines of the block.
  ASSERT_EQ(l.size(), 6u);
  //          0         1         2         3         4         5
  //          012345678901234567890123456789012345678901234567890123
  EXPECT_EQ(l[0], "0INPUT PARAMETERS FOR VEGAS   NDIM=  2  NCALL=    968.");
  EXPECT_EQ(l[1], b28 + "  IT=    0  ITMX =   10");
  // A zero accuracy takes the fixed form, with four trailing blanks where an exponent would stand.
  EXPECT_EQ(l[2], b28 + "  ACC= 0.00    ");
  EXPECT_EQ(l[3], b28 + "  MDS=  1   ND=  50");
  EXPECT_EQ(l[4], "");
  EXPECT_EQ(l[5], "");
  EXPECT_EQ(l[0].size(), 54u);

  const auto m = lines_of(input_parameters_block(3, 48672.0, 0, 5, 1e-3, -1, 39));
  EXPECT_EQ(m[0].substr(35, 3), "  3");
  EXPECT_EQ(m[0].substr(46, 8), "  48672.");
  // 1e-3 lies below 0.1, so the field switches to exponent form and fills all nine columns.
  EXPECT_EQ(m[2], b28 + "  ACC=0.100E-02");
  EXPECT_EQ(m[3], b28 + "  MDS= -1   ND=  39");
}

TEST(VegasReport, ShortParametersLine) {
  // The line is compared whole, line end included, because it is not split by lines_of.
  const std::string line = short_parameters_line(2, 9800.0, 5, 0.0, -1, 35);
  //              0         1         2         3         4         5         6         7
  //              01234567890123456789012345678901234567890123456789012345678901234567890123456
  EXPECT_EQ(line, "0VEGAS  NDIM=  2  NCALL=   9800.  ITMX =    5  ACC= 0.00      MDS= -1   ND=  35\n");
  EXPECT_EQ(line.substr(13, 3), "  2");      // I3
  EXPECT_EQ(line.substr(24, 8), "   9800.");  // F8.0
  EXPECT_EQ(line.substr(40, 5), "    5");    // I5
  EXPECT_EQ(line.substr(51, 9), " 0.00    ");  // G9.3
  EXPECT_EQ(line.substr(66, 3), " -1");      // I3
  EXPECT_EQ(line.substr(75, 4), "  35");     // I4
}

TEST(VegasReport, IterationBlock) {
  // After the print flag and iteration number come the iteration's integral and error, then the
  // accumulated integral, its error and chi**2.
  const auto l = lines_of(iteration_block(1, 3, 1.2345678912, 0.00123456, 1.23456789, 0.00098761, 0.5));
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[0], "");
  // The first character is Fortran carriage control: 0 asks for a blank line before the text, 1
  // for a new page.
  EXPECT_EQ(l[1], "0INTEGRATION BY VEGAS");
  EXPECT_EQ(l[2], "0ITERATION NO  3.   INTEGRAL = 1.2345679    ");
  EXPECT_EQ(l[3], b20 + "STD DEV  =0.1235E-02");
  EXPECT_EQ(l[4], " ACCUMULATED RESULTS.   INTEGRAL = 1.2345679    ");
  EXPECT_EQ(l[5], b24 + "STD DEV  =0.9876E-03");
  EXPECT_EQ(l[6], b24 + "CHI**2 PER ITN   =0.5000    ");
  // A negative print flag marks the block with a leading 1.
  EXPECT_EQ(lines_of(iteration_block(-1, 1, 1.0, 0.0, 1.0, 0.0, 0.0))[1], "1INTEGRATION BY VEGAS");
  // Large and zero values: exponent and zero forms.
  const auto z = lines_of(iteration_block(2, 12, 123456789.0, 0.0, -0.5, 1e-20, 0.0));
  // Eight digits hold fixed form only below 1E+08; 123456789 is above that and takes an exponent.
  EXPECT_EQ(z[2], "0ITERATION NO 12.   INTEGRAL =0.12345679E+09");
  EXPECT_EQ(z[3], b20 + "STD DEV  = 0.000    ");
  // The sign, a leading zero, the point, eight decimals and four blanks would need 15 columns;
  // dropping the zero fits the 14.
  EXPECT_EQ(z[4], " ACCUMULATED RESULTS.   INTEGRAL =-.50000000    ");
  // The mantissa lies between 0.1 and 1, so 1e-20 prints with exponent -19.
  EXPECT_EQ(z[5], b24 + "STD DEV  =0.1000E-19");
}

TEST(VegasReport, IterationLine) {
  const std::string line = iteration_line(7, 0.123456789, 0.000123456, 12.3456789, 2.5e-5, 1.05);
  ASSERT_EQ(line.size(), 81u);  // 1 + 3 + 20 + 12 + 20 + 12 + 12 and the line end
  EXPECT_EQ(line.substr(0, 1), " ");
  EXPECT_EQ(line.substr(1, 3), "  7");
  EXPECT_EQ(line.substr(4, 20), "      0.12345679    ");
  EXPECT_EQ(line.substr(24, 12), "  0.1235E-03");
  // Eight significant digits in total: two before the point leave six decimals, where 0.123456789
  // above gets eight.
  EXPECT_EQ(line.substr(36, 20), "       12.345679    ");
  EXPECT_EQ(line.substr(56, 12), "  0.2500E-04");
  EXPECT_EQ(line.substr(68, 12), "   1.050    ");
}

TEST(VegasReport, GridDumpRowsOfThreeBins) {
  // Edges, contributions and weights of one axis; values past nd must not show.
  std::array<double, kVegasMaxBins> edges{};
  std::array<double, kVegasMaxBins> delti{};
  std::array<double, kVegasMaxBins> convce{};
  edges.fill(9.0);
  delti.fill(9.0);
  convce.fill(9.0);
  // Five is no multiple of three, so the dump has one full row and one partial row.
  const int nd = 5;
  for (int i = 0; i < nd; ++i) {
    // An entry is the upper edge of its bin: the first is 0.2 and the fifth exactly 1.
    edges[static_cast<std::size_t>(i)] = (i + 1) / 5.0;
    delti[static_cast<std::size_t>(i)] = 0.01 * (i + 1);
    // 10000 is the first value too large for four digits in fixed form, so this column prints
    // exponents.
    convce[static_cast<std::size_t>(i)] = 10000.0 * (i + 1);
  }
  const auto l = lines_of(grid_dump(2, edges, delti, convce, nd));
  ASSERT_EQ(l.size(), 5u);  // title, header, empty line, two rows
  EXPECT_EQ(l[0], "0DATA FOR AXIS 2");
  const std::string group = "X       " "  DELT I  " "  " " CONVCE    ";
  // Each group is 31 wide, giving 7 + 3 * 31 + 2 * 11 = 122 columns.
  EXPECT_EQ(l[1], std::string(7, ' ') + group + std::string(11, ' ') + group + std::string(11, ' ') + group);
  EXPECT_EQ(l[1].size(), 122u);
  EXPECT_EQ(l[2], "");
  // Three fields of 12 columns make a bin's 36; the blanks after 0.2000 belong to its own field.
  const std::string bin1 = "  0.2000      0.1000E-01  0.1000E+05";
  const std::string bin2 = "  0.4000      0.2000E-01  0.2000E+05";
  const std::string bin3 = "  0.6000      0.3000E-01  0.3000E+05";
  const std::string bin4 = "  0.8000      0.4000E-01  0.4000E+05";
  const std::string bin5 = "   1.000      0.5000E-01  0.5000E+05";
  EXPECT_EQ(l[3], " " + bin1 + "     " + bin2 + "     " + bin3);
  EXPECT_EQ(l[4], " " + bin4 + "     " + bin5);  // no blanks after the last group
  // Three bins fill one row exactly, and no empty row follows it.
  EXPECT_EQ(lines_of(grid_dump(2, edges, delti, convce, 3)).size(), 4u);
  EXPECT_EQ(lines_of(grid_dump(2, edges, delti, convce, 4)).back(), " " + bin4);
  // Each column comes from its own array.
  EXPECT_EQ(lines_of(grid_dump(2, edges, convce, delti, 1)).back(), "   0.2000      0.1000E+05  0.1000E-01");
}

}  // namespace
}  // namespace ruxa::vegas_report
