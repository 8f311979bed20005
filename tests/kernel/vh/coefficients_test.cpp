// The O(alpha_s) coefficient functions of kernel/vh against the Drell-Yan
// coefficients written the usual way (units alpha_s/pi, lf = ln(muF^2/shat)),
// through their Mellin moments int_0^1 dz z^(N-1) Delta(z), sums of harmonic sums:
//   qq: C_F [2 (1 + z^2) [ln(1-z)/(1-z)]_+ + (pi^2/3 - 4) delta(1-z)] - lf P_qq(z),
//       P_qq = C_F [(1 + z^2) [1/(1-z)]_+ + 3/2 delta(1-z)];
//   gq: (z^2 + (1-z)^2)/4 (2 ln(1-z) - lf) + (1 + 6 z - 7 z^2)/8,
// each integrated here by quadrature of the subtracted integrand that the
// point models use (at_one + qq_at_z), so that a wrong sign, a wrong factor
// of a plus distribution or a subtraction at the wrong scale shows.
#include <gtest/gtest.h>

#include <cmath>

#include "kernel/vh/coefficients.hpp"
#include "tests/kernel/quadrature.hpp"

namespace ruxa::vh {
namespace {

constexpr double kCf = 4.0 / 3.0;
constexpr double kPiTest = 3.141592653589793;

// S_k(n) = sum_{j=1}^n 1/j^k.
double harmonic(int k, int n) {
  double s = 0.0;
  for (int j = 1; j <= n; ++j) s += 1.0 / std::pow(j, k);
  return s;
}

// int_0^1 z^(m-1) ln(1 - z) dz = -S_1(m)/m.
double log_moment(int m) { return -harmonic(1, m) / m; }

// The moment of the quark-antiquark coefficient at a z-independent lf =
// ln(muF^2/shat): the delta and the plus distributions of P_qq = C_F (1 +
// z^2)/(1 - z)_+ + 3/2 C_F delta times -lf, and C_F 2 (1 + z^2) [ln(1-z)/(1-z)]_+.
double qq_moment(int n, double lf) {
  const double s1 = harmonic(1, n - 1), s2 = harmonic(2, n - 1);
  // int (z^(n-1) - 1)/(1 - z) = -S_1(n-1); with ln(1-z): (S_1^2 + S_2)/2.
  const double d0 = -s1, d1 = 0.5 * (s1 * s1 + s2);
  // (1 + z^2) [f]_+ = 2 [f]_+ - (1 + z) (1 - z) f.
  const double one_plus_z2_d1 = 2.0 * d1 - (log_moment(n) + log_moment(n + 1));
  const double one_plus_z2_d0 = 2.0 * d0 - (1.0 / n + 1.0 / (n + 1));
  const double pqq = kCf * (one_plus_z2_d0 + 1.5);
  return kCf * (2.0 * one_plus_z2_d1 + (kPiTest * kPiTest / 3.0 - 4.0)) - lf * pqq;
}

double gq_moment(int n, double lf) {
  // (z^2 + (1-z)^2) = 1 - 2 z + 2 z^2
  const double p = 1.0 / n - 2.0 / (n + 1) + 2.0 / (n + 2);
  const double pl = log_moment(n) - 2.0 * log_moment(n + 1) + 2.0 * log_moment(n + 2);
  const double rest = (1.0 / n + 6.0 / (n + 1) - 7.0 / (n + 2)) / 8.0;
  return 0.25 * (2.0 * pl - lf * p) + rest;
}

// int_0^1 dz of the subtracted integrands, G(z) = z^(n-1) and the
// integration starting at z0 = 0 (w = 1): the quark-antiquark term as the
// point model forms it (at_one at z = 1 plus qq_at_z) and the gluon-quark term.
struct Moments {
  double qq, gq;
};
Moments integrated(int n, double lf) {
  const test::Rule rule(400, 12);
  const SoftCoefficients soft = nlo::qq_soft(lf);
  const nlo::Subtraction g = nlo::subtraction(1.0, soft);  // G(1) = 1
  double qq = nlo::at_one(1.0, soft, g, 0.0);
  double gq = 0.0;
  for (std::size_t i = 0; i < rule.size(); ++i) {
    // 1 - z = (1 - t)^3 (1 + 3t): smooth in t at z = 1.
    const double t = rule.node[i], omt = 1.0 - t;
    const double omz = omt * omt * omt * (1.0 + 3.0 * t), z = 1.0 - omz;
    const double dz = 12.0 * t * omt * omt * rule.weight[i];
    if (!(omz > 0.0)) continue;
    const double gz = std::pow(z, n - 1);
    qq += dz * nlo::qq_at_z(gz, nlo::qq_regular(z, omz, lf), soft, g, omz, std::log(omz));
    gq += dz * gz * nlo::gq_regular(z, omz, lf);
  }
  return {qq, gq};
}

TEST(VhNloCoefficients, MellinMomentsOfTheUsualDrellYanCoefficients) {
  for (int n : {1, 2, 3, 6}) {
    for (double lf : {0.0, 0.7, -1.3}) {
      const Moments m = integrated(n, lf);
      EXPECT_NEAR(m.qq, qq_moment(n, lf), 1e-10) << "N = " << n << ", lf = " << lf;
      EXPECT_NEAR(m.gq, gq_moment(n, lf), 1e-10) << "N = " << n << ", lf = " << lf;
    }
  }
}

// The split a + b ln(1 - z) of the knot panels is the same function.
TEST(VhNloCoefficients, LogSplitsAddUpToTheRegularParts) {
  for (double z : {0.01, 0.3, 0.77, 0.999}) {
    for (double lf : {0.0, 1.1, -2.4}) {
      const double omz = 1.0 - z, l = std::log(omz);
      const nlo::LogSplit q = nlo::qq_regular_split(z, lf), g = nlo::gq_regular_split(z, omz, lf);
      EXPECT_NEAR(q.a + q.b * l, nlo::qq_regular(z, omz, lf), 1e-13 * (1.0 + std::fabs(q.b * l)));
      EXPECT_NEAR(g.a + g.b * l, nlo::gq_regular(z, omz, lf), 1e-13 * (1.0 + std::fabs(g.b * l)));
    }
  }
}

// The two groupings of the z = 1 terms (point models: at_one; knot panels:
// G(1) times endpoint_weight) and of the NNLO plus distributions (subtracted
// against plus_kernel less its value at z = 1) agree to rounding.
TEST(VhNloCoefficients, GroupingsOfTheEndPointsAgree) {
  for (double lf : {0.0, 0.9, -1.7}) {
    const SoftCoefficients soft = nlo::qq_soft(lf);
    for (double lw : {-0.01, -1.5, -6.0}) {
      const double base = 3.25;
      const double a = nlo::at_one(base, soft, nlo::subtraction(base, soft), lw);
      EXPECT_NEAR(a, base * nlo::endpoint_weight(soft, lw), 1e-13 * (std::fabs(a) + base * lw * lw));
    }
  }
  const std::array<double, 4> hz{1.5, -0.25, 0.75, 0.125}, h1{0.5, 2.0, -1.0, 0.25};
  for (double omz : {1e-5, 0.2, 0.9}) {
    const double l = std::log(omz);
    const double s = nnlo_plus::subtracted(hz, h1.data(), l, omz);
    const double d = nnlo_plus::plus_kernel(hz, l, omz) - nnlo_plus::plus_kernel(h1, l, omz);
    EXPECT_NEAR(s, d, 1e-12 * (std::fabs(nnlo_plus::plus_kernel(hz, l, omz)) + std::fabs(nnlo_plus::plus_kernel(h1, l, omz))));
  }
}

// Where the z = 1 point falls into another bin than the emission: the two
// parts add up to the subtracted integrand.
TEST(VhNloCoefficients, SubtractionAloneAndEmissionAloneAddUp) {
  const SoftCoefficients at_one = nlo::qq_soft(0.4), at_z = nlo::qq_soft(0.1);
  const nlo::Subtraction g = nlo::subtraction(2.5, at_one);
  for (double omz : {1e-6, 0.01, 0.5}) {
    const double z = 1.0 - omz, l = std::log(omz), reg = nlo::qq_regular(z, omz, 0.1);
    const double whole = nlo::qq_at_z(1.7, reg, at_z, g, omz, l);
    const double parts = nlo::qq_at_z(1.7, reg, at_z, {}, omz, l) - nlo::subtraction_at_z(g, omz, l);
    EXPECT_NEAR(whole, parts, 1e-12 * std::fabs(nlo::qq_at_z(1.7, reg, at_z, {}, omz, l)));
  }
}

}  // namespace
}  // namespace ruxa::vh
