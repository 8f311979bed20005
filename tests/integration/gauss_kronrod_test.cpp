// The Gauss-Kronrod 7-15 rule with its ln(1 - t) product weights, and the
// panel-adaptive integration built on it, against integrals known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "integration/gauss_kronrod.hpp"
#include "integration/panel_adaptive.hpp"

namespace ruxa {
namespace {

// int_0^1 t^k ln(1 - t) dt = -H(k + 1) / (k + 1).
double log_moment(int k) {
  double h = 0.0;
  for (int i = 1; i <= k + 1; ++i) h += 1.0 / i;
  return -h / (k + 1);
}

// Polynomials are exact up to the degree of each node set (Kronrod 22, Gauss
// 13), the end-point logarithm with the product weights up to degree 14
// (Kronrod nodes) and 6 (Gauss nodes).
TEST(GaussKronrod15, IntegratesPolynomialsAndTheEndPointLogarithmExactly) {
  const GaussKronrod15& r = gauss_kronrod15();
  double weights = 0.0;
  for (std::size_t i = 0; i < 15; ++i) {
    EXPECT_GT(r.t[i], 0.0);
    EXPECT_LT(r.t[i], 1.0);
    if (i > 0) {
      EXPECT_GT(r.t[i], r.t[i - 1]);
    }
    weights += r.gauss[i] != 0.0 ? 1.0 : 0.0;
  }
  EXPECT_EQ(weights, 7.0);  // the Gauss nodes are the odd Kronrod ones
  for (int k = 0; k <= 22; ++k) {
    double plain_k = 0.0, plain_g = 0.0, log_k = 0.0, log_g = 0.0;
    for (std::size_t i = 0; i < 15; ++i) {
      const double p = std::pow(r.t[i], k);
      plain_k += r.kronrod[i] * p;
      plain_g += r.gauss[i] * p;
      log_k += r.log_kronrod[i] * p;
      log_g += r.log_gauss[i] * p;
    }
    EXPECT_NEAR(plain_k, 1.0 / (k + 1), 1e-15) << "t^" << k;
    if (k <= 13) {
      EXPECT_NEAR(plain_g, 1.0 / (k + 1), 1e-15) << "t^" << k;
    }
    if (k <= 14) {
      EXPECT_NEAR(log_k, log_moment(k), 2e-15) << "t^" << k << " ln(1 - t)";
    }
    if (k <= 6) {
      EXPECT_NEAR(log_g, log_moment(k), 2e-15) << "t^" << k << " ln(1 - t)";
    }
  }
  // Past their degrees the rules miss: the Gauss part differs from the Kronrod part.
  double plain_g = 0.0, log_g = 0.0;
  for (std::size_t i = 0; i < 15; ++i) {
    plain_g += r.gauss[i] * std::pow(r.t[i], 14);
    log_g += r.log_gauss[i] * std::pow(r.t[i], 10);
  }
  EXPECT_GT(std::fabs(plain_g - 1.0 / 15.0), 1e-10);
  EXPECT_GT(std::fabs(log_g - log_moment(10)), 1e-8);
}

// A smooth factor times the log singularity at t = 1: the product weights give
// int_0^1 cos(t) ln(1 - t) dt to rounding, where the plain weights on the same
// nodes are off in the fourth digit.
TEST(GaussKronrod15, ProductWeightsIntegrateTheLogSingularity) {
  const GaussKronrod15& r = gauss_kronrod15();
  // The exact value from the Taylor series of cos and the moments above.
  double exact = 0.0, term = 1.0;
  for (int k = 0; k <= 40; k += 2) {
    exact += term * log_moment(k);
    term *= -1.0 / ((k + 1.0) * (k + 2.0));
  }
  double product = 0.0, plain = 0.0;
  for (std::size_t i = 0; i < 15; ++i) {
    product += r.log_kronrod[i] * std::cos(r.t[i]);
    plain += r.kronrod[i] * std::cos(r.t[i]) * std::log(1.0 - r.t[i]);
  }
  EXPECT_NEAR(product, exact, 4e-15);
  EXPECT_GT(std::fabs(plain - exact), 1e-4);
}

struct Kinked {
  double kink;
  double value(double x) const { return std::fabs(x - kink) * (1.0 + x * x); }
  // int_0^1 |x - c| (1 + x^2) dx: c^2/2 + c^4/12 below the kink, the rest above it.
  double integral() const {
    const double c = kink;
    auto above = [c](double x) { return x * x / 2.0 + x * x * x * x / 4.0 - c * x - c * x * x * x / 3.0; };
    return c * c / 2.0 + c * c * c * c / 12.0 + (above(1.0) - above(c));
  }
};

// A kink inside the range: refinement converges, the estimate stays above the
// true error (at moderate requests: far below them the region holding the
// kink becomes so small that its Kronrod and Gauss sums err alike), and a soft cut at the kink makes it exact in two
// regions. The second component is not steered and rides along.
TEST(PanelAdaptive, RefinesAKinkWithAnHonestErrorAndCutsAtSoftPoints) {
  const GaussKronrod15& r = gauss_kronrod15();
  const Kinked f{0.3141};
  auto rule = [&](const std::vector<double>& xs, std::vector<double>& out) {
    for (std::size_t i = 0; i < xs.size(); ++i) {
      out[2 * i] = f.value(xs[i]);
      out[2 * i + 1] = xs[i];
    }
  };
  auto first = [](std::size_t c) { return c == 0; };
  for (const double rel : {1e-3, 1e-5, 1e-7}) {
    PanelLevel lv;
    ASSERT_TRUE(panel_adaptive(r, rule, {0.0, 1.0}, {}, 2, 1, rel, 0.0, 1000, lv, first)) << rel;
    const double err = std::fabs(lv.total[0] - f.integral());
    EXPECT_LE(err, lv.total_error[0]) << rel;
    EXPECT_LE(lv.total_error[0], rel * std::fabs(lv.total[0])) << rel;
    EXPECT_GT(lv.regions.size(), 1u) << rel;
    EXPECT_NEAR(lv.total[1], 0.5, 1e-15) << rel;
  }
  // A soft point at the kink in the middle half of the first region: one split.
  PanelLevel soft;
  ASSERT_TRUE(panel_adaptive(r, rule, {0.0, 0.5, 1.0}, {f.kink}, 2, 1, 1e-12, 0.0, 1000, soft, first));
  EXPECT_EQ(soft.regions.size(), 3u);
  EXPECT_NEAR(soft.total[0], f.integral(), 1e-15);
  // Too few regions allowed: reported, the totals still the last ones.
  PanelLevel few;
  EXPECT_FALSE(panel_adaptive(r, rule, {0.0, 1.0}, {}, 2, 1, 1e-12, 0.0, 3, few, first));
  EXPECT_EQ(few.regions.size(), 3u);
  EXPECT_NEAR(few.total[0], f.integral(), 1e-4);
}

// The region sums: Kronrod sums of all m values, |Kronrod - Gauss| of the first n only.
TEST(PanelAdaptive, RuleSumsScaleByTheWidthAndEstimateOnlyTheSteeredValues) {
  const GaussKronrod15& r = gauss_kronrod15();
  std::vector<double> values(15 * 2);
  for (std::size_t i = 0; i < 15; ++i) {
    values[2 * i] = std::pow(r.t[i], 16);  // beyond the Gauss degree
    values[2 * i + 1] = 1.0;
  }
  double sum[2], error[1], gauss[1];
  rule_sums(r, values.data(), 2, 1, 2.0, sum, error, gauss);
  EXPECT_NEAR(sum[0], 2.0 / 17.0, 1e-14);
  EXPECT_NEAR(sum[1], 2.0, 1e-15);
  EXPECT_GT(error[0], 1e-8);
  EXPECT_LT(error[0], 1e-3);
}

}  // namespace
}  // namespace ruxa
