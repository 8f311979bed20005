// Physical properties of the g g -> Z H amplitudes and cross sections that do
// not rest on reference numbers: Bose symmetry, the heavy-top limit, the
// destructive interference of box and triangle, the small bottom loop, and
// smooth, finite results at the top threshold and at small pT(Z).
#include <gtest/gtest.h>

#include <cmath>

#include "common/error.hpp"
#include "kernel/ggzh/amplitude.hpp"
#include "kernel/ggzh/cross_section.hpp"
#include "kernel/ggzh/loop_integrals.hpp"

namespace ruxa::ggzh {
namespace {

constexpr struct {
  double rs, c;
} kPoints[] = {{250, 0.0}, {300, 0.3}, {346, -0.99}, {500, 0.3}, {1000, 0.999}, {2000, 0.7}, {3000, 0.2}};

TEST(GgzhPhysics, BoseSymmetryUnderTAndU) {
  const Parameters p;
  for (const auto& pt : kPoints) {
    const double s = pt.rs * pt.rs;
    const double a = squared_matrix_element(p, s, pt.c), b = squared_matrix_element(p, s, -pt.c);
    EXPECT_NEAR(a / b, 1.0, 2e-10) << pt.rs << ", " << pt.c;
  }
}

// Box and triangle interfere destructively everywhere; at high energy the
// sum is a small remainder of the two (the high-energy cancellation).
TEST(GgzhPhysics, BoxAndTriangleInterfereDestructively) {
  const Parameters p;
  for (const auto& pt : kPoints) {
    const SquaredMatrixElement m = squared_matrix_element_parts(p, kinematics(p, pt.rs * pt.rs, pt.c));
    EXPECT_LT(m.total, m.box_t + m.tri_tb) << pt.rs << ", " << pt.c;
    if (pt.rs >= 2000) {
      EXPECT_LT(m.total, 0.02 * m.tri_tb) << pt.rs;
    }
  }
}

// The bottom box is below 1 % of the total, and below 0.1 % of the top box well above the top threshold.
TEST(GgzhPhysics, BottomBoxIsSmall) {
  const Parameters p;
  for (const auto& pt : kPoints) {
    const SquaredMatrixElement m = squared_matrix_element_parts(p, kinematics(p, pt.rs * pt.rs, pt.c));
    EXPECT_LT(m.box_b, 1e-2 * m.total) << pt.rs << ", " << pt.c;
    if (pt.rs >= 500) {
      EXPECT_LT(m.box_b, 1e-3 * m.box_t) << pt.rs;
    }
  }
}

// For mt -> infinity the top triangle factor 1 + 2 mt^2 C0 -> -s/(12 mt^2)
// and the top box vanishes: the amplitude becomes the bottom loop alone.
TEST(GgzhPhysics, TopLoopDecouplesForAHeavyTop) {
  const double s = 300.0 * 300.0;
  for (const double m : {3e3, 1e4, 3e4}) {
    const Complex f = 1.0 + 2.0 * m * m * c0(0.0, 0.0, s, m * m);
    EXPECT_NEAR(f.real() * 12.0 * m * m / s, -1.0, s / (m * m)) << m;
    EXPECT_EQ(f.imag(), 0.0);
  }
  Parameters light, heavy, heavier, no_top;
  heavy.mt = 3000.0;
  heavier.mt = 10000.0;
  const Kinematics k = kinematics(light, 400.0 * 400.0, 0.4);
  const double box_light = squared_matrix_element_parts(light, k).box_t;
  const double box_heavy = squared_matrix_element_parts(heavy, k).box_t;
  const double box_heavier = squared_matrix_element_parts(heavier, k).box_t;
  EXPECT_LT(box_heavy, 1e-2 * box_light);
  // The box amplitude falls at least like 1/mt^2.
  EXPECT_LT(box_heavier / box_heavy, std::pow(3000.0 / 10000.0, 4) * 1.05);
  // The total tends to the bottom loop: box_b plus the bottom triangle a_b [1 + 2 mb^2 C0] alone.
  const SquaredMatrixElement far = squared_matrix_element_parts(heavier, k);
  const LoopIntegrals bottom = loop_integrals(heavier, k, heavier.mb);
  Amplitudes only_b = box_amplitudes(heavier, k, -0.5, heavier.mb, bottom);
  // The top triangle term with C0 chosen so that 1 + 2 mt^2 C0 = 0: the top triangle removed.
  const Amplitudes tri_b = triangle_amplitudes(heavier, k, Complex(-0.5 / (heavier.mt * heavier.mt)), bottom.c0s);
  for (int j = 0; j < 6; ++j) only_b[j] += tri_b[j];
  const double bottom_only = (16.0 * M_PI * M_PI * 2.0 / 256.0) * polarisation_sum(heavier, k, only_b);
  EXPECT_NEAR(far.total / bottom_only, 1.0, 2e-3);
}

// Near s = 4 mt^2 sigma_hat is finite and continuous (a square-root cusp):
// the values on both sides approach each other like sqrt(delta).
TEST(GgzhPhysics, SigmaHatSmoothAcrossTheTopThreshold) {
  const Parameters p;
  const GaussLegendre rule(40);
  const double m2t = 2.0 * p.mt;
  const double at = sigma_hat(p, m2t * m2t, rule);
  EXPECT_TRUE(std::isfinite(at) && at > 0.0);
  double previous_jump = 1.0;
  for (const double d : {1.0, 1e-2, 1e-4, 1e-6}) {
    const double below = sigma_hat(p, (m2t - d) * (m2t - d), rule);
    const double above = sigma_hat(p, (m2t + d) * (m2t + d), rule);
    ASSERT_TRUE(std::isfinite(below) && std::isfinite(above)) << d;
    const double jump = std::abs(above - below) / at;
    EXPECT_LT(jump, 0.5 * std::sqrt(d)) << d;
    EXPECT_LT(jump, previous_jump) << d;
    previous_jump = jump;
    EXPECT_NEAR(below / at, 1.0, 0.5 * std::sqrt(d)) << d;
    EXPECT_NEAR(above / at, 1.0, 0.5 * std::sqrt(d)) << d;
  }
}

// Towards the forward direction dsigma/dt tends to a finite limit: smooth
// down to pT = 1 GeV (t changes by about sqrt(s)/p pT^2/2, on the scale MZ^2), then frozen
// at its value there.
TEST(GgzhPhysics, DsigmaDtFiniteAndSmoothAtSmallPt) {
  const Parameters p;
  for (const double rs : {250.0, 500.0, 2000.0}) {
    const double s = rs * rs;
    const double pz = kinematics(p, s, 0.0).p;
    const double c1 = std::sqrt(1.0 - std::pow(kFrozenPt / pz, 2));
    const double forward = dsigma_dt(p, s, c1), backward = dsigma_dt(p, s, -c1);
    ASSERT_TRUE(std::isfinite(forward) && forward > 0.0);
    for (const double pt : {20.0, 10.0, 5.0, 2.0}) {
      const double c = std::sqrt(1.0 - std::pow(pt / pz, 2));
      EXPECT_NEAR(dsigma_dt(p, s, c) / forward, 1.0, 0.5 * std::pow(pt / p.mz, 2) * rs / pz) << rs << " " << pt;
      // Bose symmetry, to the digits kept at small pT (fewer at larger s).
      EXPECT_NEAR(dsigma_dt(p, s, -c) / dsigma_dt(p, s, c), 1.0, 1e-6) << rs << " " << pt;
    }
    for (const double c : {1.0, 1.0 - 1e-12, 1.0 - 1e-8}) {
      EXPECT_EQ(dsigma_dt(p, s, c), forward) << rs << " " << c;
      EXPECT_EQ(dsigma_dt(p, s, -c), backward) << rs << " " << c;
    }
  }
}

// Freezing |M|^2 below pT = 1 GeV changes sigma_hat by little even right
// above threshold (where p is a few GeV and part of every angular rule lies
// below 1 GeV), and the hadronic cross section by less than 1e-8.
TEST(GgzhPhysics, FreezingBelowOneGevIsNegligible) {
  const Parameters p;
  const double s0 = (p.mz + p.mh) * (p.mz + p.mh);
  const GaussLegendre rule(40);
  const struct {
    double rs, tol;
  } rows[] = {{217.0, 5e-5}, {220.0, 1e-5}, {250.0, 1e-6}, {500.0, 1e-12}};
  for (const auto& r : rows) {
    const double s = r.rs * r.rs;
    EXPECT_NEAR(sigma_hat(p, s, rule, true, 1.0) / sigma_hat(p, s, rule, true, 0.5), 1.0, r.tol) << r.rs;
  }
  // Right above threshold sigma_hat ~ p: finite, positive, vanishing with p.
  const double tiny = sigma_hat(p, s0 * (1.0 + 1e-10), rule);
  EXPECT_TRUE(tiny >= 0.0 && tiny < 1e-4 * sigma_hat(p, 250.0 * 250.0, rule));
  // The hadronic effect, with a toy gluon density (x f = x^-0.3 (1-x)^5) and a fixed coupling.
  auto gluons = [](double x1, double x2, double) {
    return std::pow(x1, -0.3) * std::pow(1.0 - x1, 5) * std::pow(x2, -0.3) * std::pow(1.0 - x2, 5);
  };
  auto alphas = [](double) { return 0.1; };
  HadronicRule r1, r2;
  r2.frozen_pt = 0.5;
  const double a = HadronicCrossSection(p, 13600.0, r1).sigma(gluons, alphas);
  const double b = HadronicCrossSection(p, 13600.0, r2).sigma(gluons, alphas);
  EXPECT_NEAR(a / b, 1.0, 1e-8);
}

// The gluon pair read through the kernel's density interface: gluons of both
// hadrons at the one factorisation scale, nothing of the quarks.
TEST(GgzhPhysics, GluonPairFromADensitySource) {
  struct Toy final : DensityAccess {
    void xfxq(double x, double q, PartonArray& f) const override {
      f.fill(7.0);  // quarks: must not enter
      f[parton_slot(0)] = x * std::log(q);
    }
  } toy;
  const DensityGluons g{toy};
  EXPECT_DOUBLE_EQ(g(0.1, 0.02, 300.0), 0.1 * 0.02 * std::log(300.0) * std::log(300.0));
  // The luminosity of x f = x ln q: L(tau) = ln^2 q * (1/tau) int_tau^1 dx/x * tau = -ln(tau) ln^2 q.
  const GaussLegendre rule(16);
  const double tau = 1e-3;
  EXPECT_NEAR(gg_luminosity(tau, 300.0, g, rule), -std::log(tau) * std::pow(std::log(300.0), 2), 1e-12);
}

TEST(GgzhPhysics, InvalidInputsAreErrors) {
  const Parameters p;
  EXPECT_THROW(kinematics(p, 200.0 * 200.0, 0.0), Error);
  EXPECT_THROW(kinematics(p, 300.0 * 300.0, 1.5), Error);
  Parameters bad;
  bad.mt = -1.0;
  EXPECT_THROW(validate(bad), Error);
  EXPECT_THROW(HadronicCrossSection(bad, 13600.0), Error);
  EXPECT_THROW(HadronicCrossSection(p, 0.0), Error);
  HadronicRule odd;
  odd.angle_nodes = 41;
  EXPECT_THROW(HadronicCrossSection(p, 13600.0, odd), Error);
  EXPECT_THROW(GaussLegendre(0), Error);
  // Below threshold there is no cross section.
  const HadronicCrossSection low(p, 200.0);
  EXPECT_TRUE(low.interval_bounds().empty());
}

}  // namespace
}  // namespace ruxa::ggzh
