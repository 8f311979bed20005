// Point-wise properties of the integrands: the scales they hand to the
// densities, the process switch, the end-point cut, and that they read the
// Higgs mass and scale factor afresh from the record the driver owns.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "kernel/born.hpp"
#include "kernel/integrands.hpp"
#include "tests/kernel/fake_proton.hpp"
#include "tests/kernel/reference_integrals.hpp"

namespace ruxa {
namespace {

using test::FakeProton;
using test::RecordingProton;

constexpr double kPiTest = 3.141592653589793;

using test::coupling;

Param lhc(std::int32_t iproc = 1) {
  Param p;
  p.ecm2 = 13600.0 * 13600.0;
  p.amh = 125.0;
  p.scalefac = 1.0;
  p.eps = 1e-6;
  p.gf = 1.1663787e-5;
  p.amw = 80.379;
  p.amz = 91.1876;
  p.sw2 = 0.2312;
  p.iproc = iproc;
  return p;
}

// tau and z of a point of the cube, written out from the mapping.
struct Mapped {
  double tau, z;
};
Mapped map_point(const Param& p, const std::array<double, 3>& x) {
  const double mv = p.iproc == 1 ? p.amz : p.amw;
  const double tau0 = std::pow(p.amh + mv, 2) / p.ecm2;
  const auto u = [&](double r) { return p.eps + (1.0 - 2.0 * p.eps) * r; };
  const double tau = std::pow(tau0, u(x[0]));
  const double z0 = tau0 / tau;
  return {tau, z0 + (1.0 - z0) * u(x[2])};
}

constexpr std::array<std::array<double, 3>, 4> kPoints = {{
    {0.5, 0.5, 0.5}, {0.1, 0.9, 0.95}, {0.93, 0.2, 0.05}, {0.999, 0.5, 0.999}}};

class IntegrandProperties : public ::testing::Test {
 protected:
  Collider pp_{1};
  StrongCoupling as_ = coupling();
};

TEST_F(IntegrandProperties, DensitiesAndCouplingAtTheScalesOfEachTerm) {
  for (const double xi : {0.5, 1.0, 2.0}) {
    Param p = lhc(2);
    p.scalefac = xi;
    for (const auto& x : kPoints) {
      const Mapped m = map_point(p, x);
      const double mu1 = xi * std::sqrt(m.tau * p.ecm2);
      const double mu2 = xi * std::sqrt(m.z * m.tau * p.ecm2);
      {  // LO: one fixed scale, xi times the mean of the two masses.
        const RecordingProton rec;
        Kernel(p, pp_, rec, as_).sig(std::span<const double>(x.data(), 2));
        ASSERT_EQ(rec.count(), 2u);
        for (std::size_t i = 0; i < 2; ++i) EXPECT_DOUBLE_EQ(rec.call(i).q, xi * (125.0 + 80.379) / 2.0);
      }
      {  // q qbar: the soft and virtual term at xi sqrt(shat), then the z-dependent terms at xi M(HV).
        const RecordingProton rec;
        Kernel(p, pp_, rec, as_).dsigqq(x);
        ASSERT_EQ(rec.count(), 4u);
        EXPECT_NEAR(rec.call(0).q / mu1, 1.0, 1e-13);
        EXPECT_NEAR(rec.call(1).q / mu1, 1.0, 1e-13);
        EXPECT_NEAR(rec.call(2).q / mu2, 1.0, 1e-13);
        EXPECT_NEAR(rec.call(3).q / mu2, 1.0, 1e-13);
      }
      {  // g q: xi M(HV).
        const RecordingProton rec;
        Kernel(p, pp_, rec, as_).dsiggq(x);
        ASSERT_EQ(rec.count(), 2u);
        EXPECT_NEAR(rec.call(0).q / mu2, 1.0, 1e-13);
        EXPECT_NEAR(rec.call(1).q / mu2, 1.0, 1e-13);
      }
    }
  }
}

TEST_F(IntegrandProperties, LeadingOrderScaleEntersOnlyThroughTheDensities) {
  auto shapes = test::default_shapes();
  for (auto& s : shapes) s.slope = 0.0;
  const FakeProton flat(shapes);
  Param p = lhc();
  const Kernel k(p, pp_, flat, as_);
  for (const auto& x : kPoints) {
    const std::span<const double> r(x.data(), 2);
    p.scalefac = 1.0;
    const double one = k.sig(r);
    p.scalefac = 2.0;
    EXPECT_EQ(k.sig(r), one);
  }
}

TEST_F(IntegrandProperties, EveryProcessOtherThanOneIsHW) {
  const FakeProton pdf;
  for (const auto& x : kPoints) {
    Param hz = lhc(1);
    Param w2 = lhc(2);
    const Kernel kz(hz, pp_, pdf, as_);
    const Kernel kw(w2, pp_, pdf, as_);
    const std::span<const double> r(x.data(), 2);
    for (const std::int32_t iproc : {0, 3, -1, 7}) {
      Param other = lhc(iproc);
      const Kernel ko(other, pp_, pdf, as_);
      EXPECT_EQ(ko.sig(r), kw.sig(r));
      EXPECT_EQ(ko.dsigqq(x), kw.dsigqq(x));
      EXPECT_EQ(ko.dsiggq(x), kw.dsiggq(x));
    }
    EXPECT_NE(kz.sig(r), kw.sig(r));
    EXPECT_NE(kz.dsigqq(x), kw.dsigqq(x));
    EXPECT_NE(kz.dsiggq(x), kw.dsiggq(x));
  }
}

TEST_F(IntegrandProperties, ReadsHiggsMassAndScaleFactorAfreshAndKeepsNoState) {
  const FakeProton pdf;
  Param p = lhc();
  const Kernel k(p, pp_, pdf, as_);
  const auto x = kPoints[1];
  const std::span<const double> r(x.data(), 2);
  const std::array<double, 3> first = {k.sig(r), k.dsigqq(x), k.dsiggq(x)};

  p.amh = 300.0;
  p.scalefac = 2.0;
  Param fresh = p;
  const Kernel kf(fresh, pp_, pdf, as_);
  EXPECT_EQ(k.sig(r), kf.sig(r));
  EXPECT_EQ(k.dsigqq(x), kf.dsigqq(x));
  EXPECT_EQ(k.dsiggq(x), kf.dsiggq(x));
  EXPECT_NE(k.sig(r), first[0]);

  p.amh = 125.0;
  p.scalefac = 1.0;
  // Back at the first settings, in another order of calls: the same bits.
  EXPECT_EQ(k.dsiggq(x), first[2]);
  EXPECT_EQ(k.dsigqq(x), first[1]);
  EXPECT_EQ(k.sig(r), first[0]);
}

TEST_F(IntegrandProperties, EndPointCut) {
  const FakeProton pdf;
  Param p = lhc();
  const Kernel k(p, pp_, pdf, as_);
  const std::array<double, 3> top = {0.5, 0.5, 1.0};

  p.eps = 0.0;
  // tau = tau0 at r1 = 1: the Born cross section vanishes there, up to the
  // square root of the rounding in exp(ln tau0).
  const std::array<double, 2> threshold = {1.0, 0.5};
  const std::array<double, 2> inside = {0.5, 0.5};
  EXPECT_GE(k.sig(threshold), 0.0);
  EXPECT_LT(k.sig(threshold), 1e-4 * k.sig(inside));
  // z = 1 at x3 = 1: 1/(1-z) and ln(1-z) are infinite.
  EXPECT_FALSE(std::isfinite(k.dsigqq(top)));
  EXPECT_FALSE(std::isfinite(k.dsiggq(top)));

  for (const double eps : {1e-3, 1e-6, 1e-8}) {
    p.eps = eps;
    EXPECT_TRUE(std::isfinite(k.dsigqq(top))) << eps;
    EXPECT_TRUE(std::isfinite(k.dsiggq(top))) << eps;
  }
}

TEST_F(IntegrandProperties, FiniteOnTheWholeClosedCubeWithACut) {
  // The corners put tau and z a few ulps from the threshold, where the Born
  // cross section must come out as 0 or tiny, never as a NaN.
  const FakeProton pdf;
  for (const std::int32_t iproc : {1, 2}) {
    for (const double eps : {1e-6, 1e-8}) {
      Param p = lhc(iproc);
      p.eps = eps;
      const Kernel k(p, pp_, pdf, as_);
      for (double mh = 100.0; mh < 1000.0; mh += 7.3) {
        p.amh = mh;
        for (const double a : {0.0, 1e-9, 1.0 - 1e-9, 1.0}) {
          for (const double b : {0.0, 0.5, 1.0}) {
            for (const double c : {0.0, 1e-9, 1.0 - 1e-9, 1.0}) {
              const std::array<double, 3> x = {a, b, c};
              const std::array<double, 2> r = {a, b};
              ASSERT_TRUE(std::isfinite(k.sig(r))) << mh << " " << a << " " << b;
              ASSERT_GE(k.sig(r), 0.0) << mh << " " << a << " " << b;
              ASSERT_TRUE(std::isfinite(k.dsigqq(x))) << mh << " " << a << " " << b << " " << c;
              ASSERT_TRUE(std::isfinite(k.dsiggq(x))) << mh << " " << a << " " << b << " " << c;
            }
          }
        }
      }
    }
  }
}

TEST_F(IntegrandProperties, SubtractionAtZEqualOneVanishesForUnitScaleFactor) {
  const FakeProton pdf;
  Param p = lhc();
  const Kernel k(p, pp_, pdf, as_);
  for (const double tau : {3e-4, 0.01, 0.2}) {
    // ln(mu^2 / shat) = 0 up to the rounding of the square root.
    EXPECT_LT(std::abs(k.f0(tau, 1.0)), 1e-14 * k.f1(tau, 1.0)) << tau;
    EXPECT_GT(k.f1(tau, 1.0), 0.0);
  }
  p.scalefac = 2.0;
  // f0 carries -2 CF ln(xi^2) at z = 1, f1 is 4 CF, both times sigma0 alpha_s / pi.
  const double ratio = k.f0(0.01, 1.0) / k.f1(0.01, 1.0);
  EXPECT_NEAR(ratio, -0.5 * std::log(4.0), 1e-14);
}

TEST_F(IntegrandProperties, GluonQuarkKernelAtZOneHalf) {
  // With xi^2 = 1/2 the logarithm ln(xi^2 z / (1-z)^2) vanishes at z = 1/2 and
  // the kernel is its polynomial part (1 + 3 - 7/4)/8 = 9/32.
  const FakeProton pdf;
  Param p = lhc(1);
  p.scalefac = std::sqrt(0.5);
  const Kernel k(p, pp_, pdf, as_);
  const double mv = p.amz;
  const double tau0 = std::pow(p.amh + mv, 2) / p.ecm2;
  for (const double x1 : {0.2, 0.5, 0.8}) {
    const double u1 = p.eps + (1.0 - 2.0 * p.eps) * x1;
    const double tau = std::exp(u1 * std::log(tau0));
    const double z0 = tau0 / tau;
    const double u3 = (0.5 - z0) / (1.0 - z0);
    const std::array<double, 3> x = {x1, 0.3, (u3 - p.eps) / (1.0 - 2.0 * p.eps)};
    const double u2 = p.eps + (1.0 - 2.0 * p.eps) * x[1];
    const double y = -u2 * std::log(tau);
    const double q2 = 0.5 * tau * p.ecm2;
    const double mu = p.scalefac * std::sqrt(q2);
    const double jac = tau * std::log(tau0) * std::log(tau) * (1.0 - z0) * std::pow(1.0 - 2.0 * p.eps, 3);
    const double expected = p.gev2pb * (9.0 / 32.0) * sig0(q2, p) * as_.alphas(mu, 2) / kPiTest *
                            test::reference_gq(tau, y, mu, p, 1, pdf) * jac;
    EXPECT_NEAR(k.dsiggq(x) / expected, 1.0, 1e-12) << x1;
  }
}

}  // namespace
}  // namespace ruxa
