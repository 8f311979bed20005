// The Fortran field layouts, as a table of values and the exact text of
// their fields.
#include "common/fortran_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ruxa::fortran {
namespace {

// One value edited as Gw.d, with the whole expected field: leading and trailing blanks count.
struct GCase {
  double v;
  int w;
  int d;
  const char* text;
};

TEST(FortranFormat, GeneralEditingTable) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<GCase> cases = {
      // zero: fixed form with d-1 fraction digits, the sign of -0 kept
      {0.0, 9, 3, " 0.00    "},
      {0.0, 10, 4, " 0.000    "},
      {0.0, 12, 4, "   0.000    "},
      {0.0, 14, 8, " 0.0000000    "},
      {-0.0, 10, 4, "-0.000    "},
      // fixed form, F(w-4).(d-s) and four blanks
      {1.0, 10, 4, " 1.000    "},
      {-1.0, 20, 8, "      -1.0000000    "},
      {0.5, 10, 4, "0.5000    "},
      {-0.5, 10, 4, "-.5000    "},   // the zero before the point gives way
      {-0.5, 12, 4, " -0.5000    "},  // ... but only when the field is too narrow
      {0.1, 14, 8, "0.10000000    "},
      {0.125, 9, 3, "0.125    "},
      {3.14159265358979, 10, 4, " 3.142    "},
      {3.14159265358979, 14, 8, " 3.1415927    "},
      {-123.456, 9, 3, "-123.    "},
      {-123.456, 10, 4, "-123.5    "},
      {12345.678, 14, 8, " 12345.678    "},
      {9999.4, 10, 4, " 9999.    "},
      {12345678.4, 14, 8, " 12345678.    "},
      {-12345678.4, 14, 8, "-12345678.    "},
      // rounding decides the form: up to the next power of ten
      {9.9996, 10, 4, " 10.00    "},
      {9.9996, 9, 3, " 10.0    "},
      {9.9996, 14, 8, " 9.9996000    "},
      {0.099996, 10, 4, "0.1000    "},
      {0.099996, 9, 3, "0.100    "},
      {0.0999949, 10, 4, "0.9999E-01"},
      {9999.5, 10, 4, "0.1000E+05"},  // a tie, rounded to even: 1.000E4
      {99999.6, 9, 3, "0.100E+06"},
      {99999999.6, 20, 8, "      0.10000000E+09"},
      // exponent form
      {0.09999, 10, 4, "0.9999E-01"},
      {0.09999, 14, 8, "0.99990000E-01"},
      {12345.678, 9, 3, "0.123E+05"},
      {12345.678, 12, 4, "  0.1235E+05"},
      {1.234567e-5, 10, 4, "0.1235E-04"},
      {-1.234567e-5, 10, 4, "-.1235E-04"},
      {-1.234567e-5, 12, 4, " -0.1235E-04"},
      {-1.234567e-5, 14, 8, "-.12345670E-04"},
      {-0.00123456, 12, 4, " -0.1235E-02"},
      {1e4, 10, 4, "0.1000E+05"},
      {123456789.0, 14, 8, "0.12345679E+09"},
      {-123456.0, 10, 4, "-.1235E+06"},
      {-123456.0, 11, 4, "-0.1235E+06"},
      // exponents beyond two digits lose the E
      {1e-100, 10, 4, "0.1000E-99"},
      {1e100, 10, 4, "0.1000+101"},
      {2.5e-310, 14, 8, "0.25000000-309"},
      // non-finite values
      {inf, 10, 4, "  Infinity"},
      {-inf, 9, 3, "-Infinity"},
      {-inf, 8, 3, "    -Inf"},
      {inf, 3, 1, "Inf"},
      {std::nan(""), 10, 4, "       NaN"},
  };
  // The size check also guards the table itself: a row typed with a blank too many fails even if
  // the function returned the same text.
  for (const GCase& c : cases) {
    EXPECT_EQ(general_field(c.v, c.w, c.d), c.text) << "G" << c.w << "." << c.d << " of " << c.v;
    EXPECT_EQ(general_field(c.v, c.w, c.d).size(), static_cast<std::size_t>(c.w));
  }
}

TEST(FortranFormat, FixedWithoutFractionTable) {
  const std::vector<std::pair<double, std::string>> cases = {
      {968.0, "    968."},    {9800.0, "   9800."},  {0.0, "      0."},   {0.5, "      0."},  // tie to even
      {1.5, "      2."},      {2.5, "      2."},     {9.9996, "     10."},  {-0.3, "     -0."},
      {1234567.4, "1234567."}, {99999.6, " 100000."}, {1e7, "********"},   {-12345678.0, "********"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(fixed_field(v, 8, 0), text) << v;
  // -0.25 with two decimals needs five characters. In four the optional zero before the point is
  // dropped; in three nothing more can go, so the field fills with asterisks.
  EXPECT_EQ(fixed_field(0.25, 5, 2), " 0.25");
  EXPECT_EQ(fixed_field(-0.25, 4, 2), "-.25");
  EXPECT_EQ(fixed_field(-0.25, 3, 2), "***");
}

TEST(FortranFormat, ScaledExponentE12_4Table) {
  const std::vector<std::pair<double, std::string>> cases = {
      {1.0, "  1.0000E+00"},      {-1.0, " -1.0000E+00"},     {0.0, "  0.0000E+00"},
      {12345.678, "  1.2346E+04"}, {99999.6, "  1.0000E+05"},  {-9.99996, " -1.0000E+01"},
      {0.5, "  5.0000E-01"},      {1.234567e-5, "  1.2346E-05"}, {1e100, "  1.0000+100"},
      {1e-100, "  1.0000-100"},   {123456789.0, "  1.2346E+08"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(format_e12_4(v), text) << v;
}

// Integers are set to the right, and the minus sign counts towards the width: -12 fills three
// columns exactly.
TEST(FortranFormat, IntegersAndBlanks) {
  EXPECT_EQ(int_field(2, 3), "  2");
  EXPECT_EQ(int_field(-1, 3), " -1");
  EXPECT_EQ(int_field(-12, 3), "-12");
  // A number that does not fit is never cut short: the field fills with asterisks, so a reader
  // cannot take it for a smaller value.
  EXPECT_EQ(int_field(12, 1), "*");
  EXPECT_EQ(int_field(1000, 3), "***");
  EXPECT_EQ(int_field(0, 1), "0");
  EXPECT_EQ(blanks(28), std::string(28, ' '));
  EXPECT_EQ(blanks(0), "");
}

// The last argument, 2, is the scale factor. The cast to void drops the result on purpose, since
// only the exception matters.
TEST(FortranFormat, UnsupportedScaleFactorIsRejected) {
  EXPECT_THROW(static_cast<void>(exp_field(1.0, 12, 4, 2)), std::invalid_argument);
}

}  // namespace
}  // namespace ruxa::fortran
