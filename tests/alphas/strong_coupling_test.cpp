// Strong coupling: the flavour choice at the thresholds, LO versus NLO, the
// Lambda table and its matching, Lambda5 from alpha_s(MZ), and the iteration cap.
#include "alphas/strong_coupling.hpp"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/error.hpp"
#include "tests/support/pdfdata.hpp"

namespace ruxa {
namespace {

constexpr double kTwelvePi = 37.69911184307752;
constexpr double amz = 91.187;

double b0(int nf) { return 33.0 - 2.0 * nf; }
double b1(int nf) { return 153.0 - 19.0 * nf; }
double lo(double q, double lam, int nf) { return kTwelvePi / (b0(nf) * std::log(q * q / (lam * lam))); }
double nlo(double q, double lam, int nf) {
  const double el = std::log(q * q / (lam * lam));
  return kTwelvePi / (b0(nf) * el) * (1.0 - 6.0 * b1(nf) / (b0(nf) * b0(nf)) * std::log(el) / el);
}
double rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }
double above(double x) { return std::nextafter(x, std::numeric_limits<double>::infinity()); }
double below(double x) { return std::nextafter(x, 0.0); }

// Thresholds of a typical run, with a top threshold low enough that six
// flavours are reachable in the tests.
Als test_als(double lam = 0.2262, std::int32_t nflam = 5) {
  Als a;
  a.lam = lam;
  a.thc = 1.3;
  a.thb = 4.5;
  a.tht = 175.0;
  a.nflam = nflam;
  return a;
}

// The flavour number seen by alphas, identified by the Lambda slot that reproduces its value.
struct ThresholdCase {
  const char* name;
  double q;
  int nf;
};

TEST(StrongCouplingFlavours, StrictAndNonStrictThresholds) {
  const StrongCoupling as(test_als(), 1e-10);
  const Als& t = as.als();
  const ThresholdCase cases[] = {
      {"just below thc", below(t.thc), 3}, {"at thc", t.thc, 4},          {"at thb", t.thb, 4},
      {"just above thb", above(t.thb), 5}, {"at tht", t.tht, 5},          {"just above tht", above(t.tht), 6},
      {"low scale", 1.0, 3},               {"between c and b", 3.0, 4},   {"far above top", 1000.0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto slot = static_cast<std::size_t>(c.nf - 1);
    EXPECT_DOUBLE_EQ(as.alphas(c.q, 2), nlo(c.q, as.alslam().lamnlo[slot], c.nf));
    EXPECT_DOUBLE_EQ(as.alphas(c.q, 1), lo(c.q, as.alslam().lamlo[slot], c.nf));
  }
}

TEST(StrongCouplingFlavours, DriverTopThresholdKeepsFiveFlavours) {
  Als a = test_als();
  a.tht = 1e8 * 175.0;
  const StrongCoupling as(a, 1e-10);
  for (double q : {200.0, 1e4, 1e8, 1e8 * 175.0}) {
    EXPECT_DOUBLE_EQ(as.alphas(q, 2), nlo(q, a.lam, 5)) << q;
  }
}

TEST(StrongCouplingLoops, OnlyOneSelectsLo) {
  const StrongCoupling as(test_als(), 1e-10);
  const double q = 91.187;
  const double nlo_value = as.alphas(q, 2);
  for (std::int32_t n : {0, 2, 3, 4, -1, 7}) EXPECT_EQ(as.alphas(q, n), nlo_value) << n;
  EXPECT_DOUBLE_EQ(as.alphas(q, 1), lo(q, as.alslam().lamlo[4], 5));
  EXPECT_NE(as.alphas(q, 1), nlo_value);
}

TEST(StrongCouplingTable, ReferenceLambdaInBothHalves) {
  const StrongCoupling five(test_als(0.2262, 5), 1e-10);
  EXPECT_EQ(five.alslam().lamlo[4], 0.2262);
  EXPECT_EQ(five.alslam().lamnlo[4], 0.2262);
  const StrongCoupling four(test_als(0.3, 4), 1e-10);
  EXPECT_EQ(four.alslam().lamlo[3], 0.3);
  EXPECT_EQ(four.alslam().lamnlo[3], 0.3);
  for (const StrongCoupling* as : {&five, &four}) {
    for (std::size_t i : {0u, 1u}) {
      EXPECT_EQ(as->alslam().lamlo[i], 0.0);
      EXPECT_EQ(as->alslam().lamnlo[i], 0.0);
    }
    // Fewer flavours, larger Lambda.
    const auto& l = as->alslam().lamnlo;
    EXPECT_GT(l[2], l[3]);
    EXPECT_GT(l[3], l[4]);
    EXPECT_GT(l[4], l[5]);
  }
}

TEST(StrongCouplingTable, AccuracyAtLeastOneKeepsStartValues) {
  const Als a = test_als(0.2262, 5);
  const StrongCoupling as(a, 1.0);
  const double l5 = a.lam;
  const double l4 = l5 * std::pow(l5 / a.thb, -2.0 / 25.0) * std::pow(2.0 * std::log(a.thb / l5), 963.0 / 14375.0);
  const double l3 = l4 * std::pow(l4 / a.thc, -2.0 / 27.0) * std::pow(2.0 * std::log(a.thc / l4), 107.0 / 2025.0);
  const double l6 = l5 * std::pow(l5 / a.tht, 2.0 / 21.0) * std::pow(2.0 * std::log(a.tht / l5), -107.0 / 1127.0);
  EXPECT_EQ(as.alslam().lamnlo[2], l3);
  EXPECT_EQ(as.alslam().lamnlo[3], l4);
  EXPECT_EQ(as.alslam().lamnlo[5], l6);
  // The start values are good but not exact matches: the iteration moves them.
  const StrongCoupling refined(a, 1e-12);
  EXPECT_NE(refined.alslam().lamnlo[3], l4);
  EXPECT_LT(rel(refined.alslam().lamnlo[3], l4), 1e-2);

  EXPECT_EQ(xiter(4.5, 0.2262, 5, 0.31, 4, 1.0), 0.31);
  EXPECT_EQ(xiter(4.5, 0.2262, 5, 0.31, 4, 5.0), 0.31);
}

// Continuity across each threshold, for both reference flavour numbers.
class StrongCouplingContinuity : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(StrongCouplingContinuity, LoExactNloToAccuracy) {
  const double acc = 1e-10;
  const Als a = test_als(GetParam() == 5 ? 0.2262 : 0.33, GetParam());
  const StrongCoupling as(a, acc);
  for (double m : {a.thc, a.thb, a.tht}) {
    SCOPED_TRACE(m);
    // thc belongs to four flavours (its left neighbour to three); thb and tht to the lower side.
    const double lower = (m == a.thc) ? below(m) : m;
    const double upper = (m == a.thc) ? m : above(m);
    EXPECT_LT(rel(as.alphas(lower, 1), as.alphas(upper, 1)), 1e-13);
    EXPECT_LT(rel(as.alphas(lower, 2), as.alphas(upper, 2)), 2.0 * acc);
  }
}

INSTANTIATE_TEST_SUITE_P(ReferenceFlavours, StrongCouplingContinuity, ::testing::Values(4, 5));

TEST(StrongCouplingTable, RejectsReferenceFlavourOtherThanFourOrFive) {
  for (std::int32_t nflam : {3, 6, 0}) {
    EXPECT_THROW(StrongCoupling(test_als(0.2, nflam), 1e-10), Error) << nflam;
  }
}

TEST(Xitla, LoClosedFormIgnoresAccuracy) {
  const double expected = amz * std::exp(-(kTwelvePi / 23.0) / (2.0 * 0.118));
  for (double acc : {1e-10, 1.0, -1.0}) EXPECT_EQ(xitla(1, 0.118, acc, amz), expected);
  EXPECT_NEAR(expected, amz * std::exp(-6.0 * 3.141592653589793 / (23.0 * 0.118)), 1e-15);
}

TEST(Xitla, EveryOtherLoopValueIsFourLoops) {
  const double four = xitla(4, 0.118, 1e-10, amz);
  for (std::int32_t loop : {0, 5, -1, 100}) EXPECT_EQ(xitla(loop, 0.118, 1e-10, amz), four) << loop;
  EXPECT_NE(xitla(3, 0.118, 1e-10, amz), four);
  EXPECT_NE(xitla(2, 0.118, 1e-10, amz), four);
}

TEST(Xitla, AccuracyAtLeastOneGivesFirstUpdate) {
  // The first update of the two-loop iteration from the LO start value.
  const double k0 = kTwelvePi / (23.0 * 0.118);
  const double k1 = (348.0 / 529.0) / k0;
  const double lam0 = amz * std::exp(-(kTwelvePi / 23.0) / (2.0 * 0.118));
  const double l = std::log(std::log(amz * amz / (lam0 * lam0)));
  const double first = amz * std::exp(-((k0 / 2.0) * (1.0 + std::sqrt(1.0 - 4.0 * k1 * l * 1.0))) / 2.0);
  EXPECT_EQ(xitla(2, 0.118, 1.0, amz), first);
  EXPECT_NE(xitla(2, 0.118, 1e-10, amz), first);
}

// The first four-loop update, written out with the squares formed first
// (k0^2 k1^2 as (k0 k0)(k1 k1)). alpha_s(MZ) = 0.10044 is a value where the
// grouping ((k0 k0) k1) k1 changes the last digit of Lambda.
TEST(Xitla, FourLoopFirstUpdateDigitByDigit) {
  const double b0v = 23.0;
  const double kZeta3 = 1.2020569031595942;
  const double c1 = 6.0 * 58.0 / (b0v * b0v);
  const double c2 = (27.0 / 2.0) * (2857.0 - (5033.0 / 9.0) * 5 + (325.0 / 27.0) * 25) / (b0v * b0v * b0v);
  const double c3 = 81.0 *
                    ((149753.0 / 6.0 + 3564.0 * kZeta3) - (1078361.0 / 162.0 + (6508.0 / 27.0) * kZeta3) * 5 +
                     (50065.0 / 162.0 + (6472.0 / 81.0) * kZeta3) * 25 + (1093.0 / 729.0) * 125) /
                    (b0v * b0v * b0v * b0v);
  for (double alsmz : {0.10044, 0.118}) {
    const double k0 = kTwelvePi / (b0v * alsmz);
    const double k1 = c1 / k0;
    const double k2 = c2 / k0;
    const double k3 = c3 / k0;
    const double lam0 = amz * std::exp(-(kTwelvePi / b0v) / (2.0 * alsmz));
    const double t = std::log(amz * amz / (lam0 * lam0));
    const double l = std::log(t);
    const double k0sq = k0 * k0;
    const double k1sq = k1 * k1;
    const double l2 = l * l;
    const double l3 = l2 * l;
    const double s = 1.0 - (k2 / k1 + k0 * k1 * (l2 - l - 1.0)) / (t * l) +
                     (-k3 / (2.0 * k1) + k0sq * k1sq * (l3 - (5.0 / 2.0) * l2 - 2.0 * l + 1.0 / 2.0) + 3.0 * k0 * k2 * l) /
                         (t * t * l);
    const double el = (k0 / 2.0) * (1.0 + std::sqrt(1.0 - 4.0 * k1 * l * s));
    EXPECT_EQ(xitla(4, alsmz, 1.0, amz), amz * std::exp(-el / 2.0)) << alsmz;
  }
}

// Lambda5 at the loop orders of the run: near the familiar values for
// alpha_s(MZ) = 0.118 (about 88 MeV at LO, 210-230 MeV beyond).
TEST(Xitla, PlausibleLambdaAtEachLoopOrder) {
  EXPECT_NEAR(xitla(1, 0.118, 1e-10, amz), 0.088, 0.002);
  EXPECT_NEAR(xitla(2, 0.118, 1e-10, amz), 0.226, 0.004);
  EXPECT_NEAR(xitla(3, 0.118, 1e-10, amz), 0.208, 0.008);
  EXPECT_NEAR(xitla(4, 0.118, 1e-10, amz), 0.208, 0.008);
}

// The CTEQ6M table was fitted with alpha_s(MZ) = 0.118 at two loops; its header
// (third line: order, flavours, lambda, ...) prints the five-flavour Lambda.
TEST(Xitla, TwoLoopLambdaMatchesCteq6mHeader) {
  RUXA_REQUIRE_PDFDATA(dir);
  std::ifstream in(dir / "cteq6" / "cteq6m.tbl");
  ASSERT_TRUE(in) << "cannot open " << (dir / "cteq6" / "cteq6m.tbl").string();
  std::string line;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(std::getline(in, line));
  std::istringstream fields(line);
  double order = 0.0;
  double nfl = 0.0;
  double lambda = 0.0;
  ASSERT_TRUE(fields >> order >> nfl >> lambda) << line;
  ASSERT_EQ(order, 2.0);
  ASSERT_EQ(nfl, 5.0);
  // The header prints four decimals.
  EXPECT_NEAR(xitla(2, 0.118, 1e-10, amz), lambda, 5e-5);
}

// Lambda5 from the two-loop fit, put into the NLO table with the driver's
// thresholds, gives back alpha_s(MZ) to the requested accuracy.
TEST(Xitla, NloTableReproducesAlphasAtMz) {
  for (double alsmz : {0.110, 0.118, 0.125}) {
    for (double acc : {1e-6, 1e-10, 1e-13}) {
      Als a;
      a.lam = xitla(2, alsmz, acc, amz);
      a.thc = 1.3;
      a.thb = 4.62;
      a.tht = 1e8 * 175.0;
      a.nflam = 5;
      const StrongCoupling as(a, 1e-10);
      EXPECT_LT(rel(as.alphas(amz, 2), alsmz), acc) << alsmz << " " << acc;
    }
  }
}

TEST(Xitla, NotANumberEndsTheIteration) {
  // A negative coupling puts the start value above MZ: the logarithm of a
  // negative number ends the loop with a not-a-number result, even when the
  // accuracy could never be met.
  EXPECT_TRUE(std::isnan(xitla(2, -0.1, 1e-10, amz)));
  EXPECT_TRUE(std::isnan(xitla(4, -0.1, -1.0, amz)));
}

TEST(IterationCap, XitlaReportsRoutineInputsAndIterates) {
  try {
    xitla(3, 0.118, -1.0, amz);
    FAIL() << "no ConvergenceError";
  } catch (const ConvergenceError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("xitla"), std::string::npos) << what;
    EXPECT_NE(what.find("loop = 3"), std::string::npos) << what;
    EXPECT_NE(what.find("0.118"), std::string::npos) << what;
    EXPECT_NE(what.find("acc = -1"), std::string::npos) << what;
    EXPECT_NE(what.find("91.187"), std::string::npos) << what;
    EXPECT_NE(what.find("last two iterates"), std::string::npos) << what;
  }
}

TEST(IterationCap, XiterReportsRoutineInputsAndIterates) {
  try {
    xiter(4.5, 0.2262, 5, 0.31, 4, -1.0);
    FAIL() << "no ConvergenceError";
  } catch (const ConvergenceError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("xiter"), std::string::npos) << what;
    EXPECT_NE(what.find("4.5"), std::string::npos) << what;
    EXPECT_NE(what.find("0.2262"), std::string::npos) << what;
    EXPECT_NE(what.find("0.31"), std::string::npos) << what;
    EXPECT_NE(what.find("last two iterates"), std::string::npos) << what;
  }
  // An unreachable accuracy in the table construction surfaces the same way.
  EXPECT_THROW(StrongCoupling(test_als(), -1.0), ConvergenceError);
}

}  // namespace
}  // namespace ruxa
