// The phase-space generator: momentum conservation and mass shells at
// random points, and its volume and known moments integrated by VEGAS with
// a fixed seed against one-dimensional quadratures of the two-body
// recursion, in the narrow-width and the Breit-Wigner modes and with the
// soft-region and collinear maps on.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <span>
#include <utility>

#include "common/constants.hpp"
#include "integration/random.hpp"
#include "integration/vegas.hpp"
#include "kernel/vhdiff/phase_space.hpp"
#include "tests/kernel/quadrature.hpp"

namespace ruxa::test {
namespace {

using namespace vhdiff;

constexpr double kSqrtS = 700.0;
const FourVector kP1{0.5 * kSqrtS, 0.0, 0.0, 0.5 * kSqrtS};
const FourVector kP2{0.5 * kSqrtS, 0.0, 0.0, -0.5 * kSqrtS};

// Two-body volume lambda^(1/2)(s, m1^2, m2^2)/(8 pi s).
double phi2(double s, double a, double b) { return kallen_sqrt(s, a, b) / (8.0 * kPi * s); }

void expect_same(FourVector a, FourVector b, double tol) {
  EXPECT_NEAR(a.e, b.e, tol);
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// The helicity-frame decay: the first daughter along the parent's flight
// direction at cos theta = 1, against it at -1, perpendicular to the beam
// and to the flight direction at cos theta = 0, phi = 0.
TEST(VhPhaseSpace, FlightAxesFollowTheParent) {
  const FourVector parent{300.0, 120.0, -80.0, 150.0};
  const double px = parent.x, py = parent.y, pz = parent.z;
  for (const double c : {1.0, -1.0, 0.0}) {
    const TwoBody d = two_body_decay_flight(parent, 0.0, 4.0, c, 0.0);
    expect_same(d.first + d.second, parent, 1e-10);
    const FourVector r = boost_to_rest(d.first, parent);
    const double pr = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    const double along = (r.x * px + r.y * py + r.z * pz) / (pr * std::sqrt(px * px + py * py + pz * pz));
    EXPECT_NEAR(along, c, 1e-12);
    if (c == 0.0) {
      EXPECT_NEAR(r.z, 0.0, 1e-10);  // e1 = z x n has no z component
    }
  }
  // Along the beam the beam axes are kept.
  const FourVector beam_parent{300.0, 0.0, 0.0, 150.0};
  const TwoBody a = two_body_decay_flight(beam_parent, 0.0, 4.0, 0.3, 1.1);
  const TwoBody b = two_body_decay(beam_parent, 0.0, 4.0, 0.3, 1.1);
  expect_same(a.first, b.first, 1e-12);
}

TEST(VhPhaseSpace, ConservesMomentumAndPutsEveryParticleOnItsShell) {
  RandomGenerator rng;
  rng.rstart(1, 2, 3, 4);
  for (const bool narrow : {true, false}) {
    PhaseSpaceSettings s;
    s.narrow_width = narrow;
    s.mb = 4.78;
    s.soft_power = 2.0;
    s.collinear_power = 3.0;
    s.flight_axes = !narrow;
    // A boosted collision: p1 and p2 of unequal energy.
    const FourVector p1{500.0, 0.0, 0.0, 500.0};
    const FourVector p2{200.0, 0.0, 0.0, -200.0};
    for (int n = 0; n < 200; ++n) {
      std::array<double, kRealDimensions> u{};
      for (double& x : u) x = rng.randm();
      const RealEvent r = real_phase_space(p1, p2, u, s);
      ASSERT_GT(r.weight, 0.0);
      expect_same(r.vh.l + r.vh.lb + r.vh.h + r.parton, p1 + p2, 1e-10);
      expect_same(r.b + r.bbar, r.vh.h, 1e-10);
      EXPECT_NEAR(m2(r.vh.h), s.mh * s.mh, 1e-8);
      EXPECT_NEAR(m2(r.b), s.mb * s.mb, 1e-7);
      EXPECT_NEAR(m2(r.bbar), s.mb * s.mb, 1e-7);
      EXPECT_NEAR(m2(r.parton), 0.0, 1e-8);
      EXPECT_NEAR(r.z, m2(r.vh.l + r.vh.lb + r.vh.h) / m2(p1 + p2), 1e-12);
      if (narrow) {
        EXPECT_NEAR(m2(r.vh.l + r.vh.lb), s.mv * s.mv, 1e-8);
      }
      const BornEvent b = born_phase_space(p1, p2, std::span(u).first(kBornDimensions), s);
      ASSERT_GT(b.weight, 0.0);
      expect_same(b.vh.l + b.vh.lb + b.vh.h, p1 + p2, 1e-10);
      EXPECT_NEAR(m2(b.vh.l), 0.0, 1e-8);
    }
  }
}

TEST(VhPhaseSpace, BelowThresholdTheWeightIsZero) {
  const FourVector p1{100.0, 0.0, 0.0, 100.0};
  const FourVector p2{100.0, 0.0, 0.0, -100.0};
  const std::array<double, kRealDimensions> u{0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
  EXPECT_EQ(born_phase_space(p1, p2, u, PhaseSpaceSettings{}).weight, 0.0);
  EXPECT_EQ(real_phase_space(p1, p2, u, PhaseSpaceSettings{}).weight, 0.0);
}

class VhPhaseSpaceVolume : public ::testing::Test {
 protected:
  VhPhaseSpaceVolume() { rng_.rstart(12, 34, 56, 78); }

  VegasResult integrate(Integrand f, int ndim) {
    std::ostringstream log;
    Vegas vegas(rng_, log);
    return vegas.vegasn(f, VegasSettings{0.0, ndim, 40000, 5, 0});
  }

  static void expect_within(const VegasResult& r, double exact, const char* what) {
    ASSERT_TRUE(std::isfinite(r.integral)) << what;
    EXPECT_GT(r.stddev, 0.0) << what;
    EXPECT_LT(r.stddev, 3e-3 * std::abs(exact)) << what;
    EXPECT_LT(std::abs(r.integral - exact), 4.0 * r.stddev)
        << what << ": VEGAS " << r.integral << " +- " << r.stddev << ", exact " << exact;
  }

  RandomGenerator rng_;
};

// Breit-Wigner mode: int ds34/(2 pi) Phi2(s; s34, MH^2) Phi2(s34; 0, 0) over
// [m34_min^2, (sqrt s - MH)^2]; and the same weighted with the
// Breit-Wigner, whose integral is the narrow-width volume to O(Gamma/M).
TEST_F(VhPhaseSpaceVolume, BornInTheBreitWignerMode) {
  PhaseSpaceSettings s;
  s.narrow_width = false;
  s.m34_min = 20.0;
  const double shat = kSqrtS * kSqrtS;
  const double mh2 = s.mh * s.mh;
  const double lo = s.m34_min * s.m34_min;
  const double hi = (kSqrtS - s.mh) * (kSqrtS - s.mh);
  // The volume: smooth in s34 but for the square-root edge at the top, taken
  // out by the smooth step.
  const Rule rule(40, 16);
  double volume = 0.0;
  for (std::size_t i = 0; i < rule.size(); ++i) {
    const double t = rule.node[i];
    const double s34 = lo + (hi - lo) * smooth_step(t);
    volume += rule.weight[i] * (hi - lo) * smooth_step_slope(t) * phi2(shat, s34, mh2) * phi2(s34, 0.0, 0.0) /
              (2.0 * kPi);
  }
  const auto one = [&](std::span<const double> u) { return born_phase_space(kP1, kP2, u, s).weight; };
  expect_within(integrate(one, kBornDimensions), volume, "volume");
  // <cos^2> of the lepton in the V frame and of the b in the H frame: 1/3.
  const auto cos2_lepton = [&](std::span<const double> u) {
    const BornEvent ev = born_phase_space(kP1, kP2, u, s);
    const FourVector l = boost_to_rest(ev.vh.l, ev.vh.l + ev.vh.lb);
    return ev.weight * l.z * l.z / (l.e * l.e);
  };
  expect_within(integrate(cos2_lepton, kBornDimensions), volume / 3.0, "lepton cos^2");
}

// Real emission: d^3k/((2pi)^3 2E) dPhi_3 = (1 - z) s/(16 pi^2) dz dPhi_3(z s)
// with the narrow-width Born volume (MV GammaV/2) Phi2(Q^2; MV^2, MH^2) Phi2(MV^2; 0, 0).
TEST_F(VhPhaseSpaceVolume, RealEmissionWithTheSoftAndCollinearMaps) {
  for (const auto& [power, collinear] : {std::pair{1.0, 1.0}, std::pair{2.5, 2.0}}) {
    PhaseSpaceSettings s;
    s.soft_power = power;
    s.collinear_power = collinear;
    s.flight_axes = collinear != 1.0;
    s.mb = 4.78;
    const double shat = kSqrtS * kSqrtS;
    const double zmin = (s.mv + s.mh) * (s.mv + s.mh) / shat;
    const Rule rule(20, 16);
    double volume = 0.0;
    for (std::size_t i = 0; i < rule.size(); ++i) {
      const double t = rule.node[i];
      const double z = zmin + (1.0 - zmin) * smooth_step(t);
      volume += rule.weight[i] * (1.0 - zmin) * smooth_step_slope(t) * (1.0 - z) * shat / (16.0 * kPi * kPi) *
                0.5 * s.mv * s.gamma_v * phi2(z * shat, s.mv * s.mv, s.mh * s.mh) * phi2(s.mv * s.mv, 0.0, 0.0);
    }
    const auto one = [&](std::span<const double> u) { return real_phase_space(kP1, kP2, u, s).weight; };
    expect_within(integrate(one, kRealDimensions), volume, "volume");
    // Isotropic emission in the partonic frame: <cos^2 theta> = 1/3; and the
    // b of the massive H decay, isotropic in the H frame.
    const auto cos2 = [&](std::span<const double> u) {
      const RealEvent ev = real_phase_space(kP1, kP2, u, s);
      return ev.weight * ev.parton.z * ev.parton.z / (ev.parton.e * ev.parton.e);
    };
    expect_within(integrate(cos2, kRealDimensions), volume / 3.0, "parton cos^2");
    const auto cos2_b = [&](std::span<const double> u) {
      const RealEvent ev = real_phase_space(kP1, kP2, u, s);
      const FourVector b = boost_to_rest(ev.b, ev.vh.h);
      return ev.weight * b.z * b.z / (b.x * b.x + b.y * b.y + b.z * b.z);
    };
    expect_within(integrate(cos2_b, kRealDimensions), volume / 3.0, "b cos^2");
  }
}

}  // namespace
}  // namespace ruxa::test
