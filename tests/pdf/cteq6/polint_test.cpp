// Neville interpolation and the number layouts of the CTEQ6 messages.
#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "common/fortran_format.hpp"

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "pdf/cteq6/message_format.hpp"
#include "pdf/cteq6/polint.hpp"

namespace ruxa {
namespace {

// The streams behind a Pause. Members are initialised in the order they are declared, so in and
// err must stay above pause. Left as it is, in is empty, and a wait for a line meets the end of
// input at once.
struct Streams {
  std::istringstream in;
  std::ostringstream err;
  Pause pause{in, err};
};

// dy starts at 1 so that the check for 0 shows that polint has set it.
TEST(Polint, OnePointIsItsValue) {
  Streams s;
  const std::vector<double> xa = {0.7}, ya = {-3.25};
  double dy = 1.0;
  EXPECT_EQ(polint(xa, ya, 12.0, dy, s.pause), -3.25);
  EXPECT_EQ(dy, 0.0);
}

TEST(Polint, ANodeGivesItsValueExactly) {
  Streams s;
  const std::vector<double> xa = {0.0, 0.31, 0.47, 0.8, 1.1, 1.7};
  const std::vector<double> ya = {1.3, -0.77, 2.9, 0.123456789, 5.5, -1.0 / 3.0};
  double dy = 0.0;
  for (std::size_t k = 0; k < xa.size(); ++k) EXPECT_EQ(polint(xa, ya, xa[k], dy, s.pause), ya[k]) << k;
}

// p has degree 4, so five points are the fewest that fix it. The nodes start at 0, 0.35, 0.8,
// 1.35, 2: x = -0.2 is always an extrapolation, and x = 2.2 is one for n = 5 alone.
TEST(Polint, PolynomialsUpToDegreeNMinusOneAreReproduced) {
  Streams s;
  auto p = [](double x) { return 1.0 - 2.0 * x + 0.5 * x * x * x - 0.1 * x * x * x * x; };
  for (int n = 5; n <= 10; ++n) {
    std::vector<double> xa, ya;
    for (int i = 0; i < n; ++i) {
      xa.push_back(0.3 * i + 0.05 * i * i);
      ya.push_back(p(xa.back()));
    }
    double dy = 0.0;
    for (double x : {-0.2, 0.13, 0.9, 2.2}) EXPECT_NEAR(polint(xa, ya, x, dy, s.pause), p(x), 1e-11) << n << " " << x;
  }
}

// Besides 0 and 11 points, lists of unequal length are refused.
TEST(Polint, PointCountsOutsideOneToTenAreRefused) {
  Streams s;
  double dy = 0.0;
  const std::vector<double> none;
  const std::vector<double> eleven(11, 1.0);
  const std::vector<double> three = {1.0, 2.0, 3.0}, two = {1.0, 2.0};
  EXPECT_THROW(polint(none, none, 0.0, dy, s.pause), PdfError);
  EXPECT_THROW(polint(eleven, eleven, 0.0, dy, s.pause), PdfError);
  EXPECT_THROW(polint(three, two, 0.0, dy, s.pause), PdfError);
}

TEST(Polint, EqualAbscissaeWaitForALineOrStopAtTheEndOfInput) {
  const std::vector<double> xa = {0.0, 1.0, 1.0, 2.0}, ya = {1.0, 2.0, 3.0, 4.0};
  double dy = 0.0;
  {
    // With no line to read, the wait ends in an error. The message counts from 1, so xa(2) and
    // xa(3) are xa[1] and xa[2].
    Streams s;
    EXPECT_THROW(polint(xa, ya, 0.5, dy, s.pause), PdfError);
    EXPECT_NE(s.err.str().find("xa(2) = xa(3) = 1"), std::string::npos) << s.err.str();
  }
  {
    Streams s;
    // With lines to read, polint goes on and divides by the zero difference, hence a result that
    // is not finite.
    s.in.str("go on\nand on\nand on\n");
    const double y = polint(xa, ya, 0.5, dy, s.pause);
    EXPECT_FALSE(std::isfinite(y));
  }
}

// Texts are right-aligned in 12 columns with four decimals. Rounding can raise the exponent, as
// 9.99996 becomes 1.0000E+01, and a three-digit exponent takes the place of the E, as in
// 1.0000+100.
TEST(Cteq6Format, TwelveColumnScientificLayout) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {1e-7, "  1.0000E-07"},        {-1e-3, " -1.0000E-03"},      {1.0001, "  1.0001E+00"},
      {123456.0, "  1.2346E+05"},    {9.99996, "  1.0000E+01"},    {0.0, "  0.0000E+00"},
      {-2.5e-300, " -2.5000-300"},   {1e100, "  1.0000+100"},      {5e-324, "  4.9407-324"},
      {std::numeric_limits<double>::quiet_NaN(), "         NaN"},
      {std::numeric_limits<double>::infinity(), "    Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(fortran::format_e12_4(c.value), c.text) << c.value;
}

// Parts are joined by one blank, and a text that already ends in a blank gets no second one.
TEST(Cteq6Format, FreeFormatLines) {
  using cteq6_format::free_line;
  EXPECT_EQ(free_line("Invalid Iset number in SetCtq6 :", number_text(-1)), "Invalid Iset number in SetCtq6 : -1");
  EXPECT_EQ(free_line("X out of range in Ctq6Pdf: ", number_text(1.5)), "X out of range in Ctq6Pdf: 1.5");
  EXPECT_EQ(free_line("Iparton, MxFlvN0: ", number_text(-7), number_text(5)), "Iparton, MxFlvN0: -7 5");
  EXPECT_EQ(number_text(0.1), "0.1");
}

}  // namespace
}  // namespace ruxa
