// Point-wise properties of the integrands: the scales they hand to the
// densities and the coupling, the process switch, the end-point cut, and that
// the grid point is a value the kernel reads at each evaluation and keeps no
// state of.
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

Collision lhc(std::int32_t iproc = 1) {
  Collision c;
  c.ecm2 = 13600.0 * 13600.0;
  c.eps = 1e-6;
  c.ew.gf = 1.1663787e-5;
  c.ew.mw = 80.379;
  c.ew.mz = 91.1876;
  c.ew.sw2 = 0.2312;
  c.iproc = iproc;
  c.collider.c = 1;
  return c;
}

// The Standard-Model Higgs of 125 GeV at scale factors xi_R and xi_F.
Point higgs(double xi_r = 1.0, double xi_f = 1.0, double amh = 125.0) { return Point{amh, 1.0, xi_r, xi_f}; }

// tau and z of a point of the cube, written out from the mapping.
struct Mapped {
  double tau, z;
};
Mapped map_point(const Collision& c, double amh, const std::array<double, 3>& x) {
  const double mv = c.iproc == 1 ? c.ew.mz : c.ew.mw;
  const double tau0 = std::pow(amh + mv, 2) / c.ecm2;
  const auto u = [&](double r) { return c.eps + (1.0 - 2.0 * c.eps) * r; };
  const double tau = std::pow(tau0, u(x[0]));
  const double z0 = tau0 / tau;
  return {tau, z0 + (1.0 - z0) * u(x[2])};
}

constexpr std::array<std::array<double, 3>, 4> kPoints = {{
    {0.5, 0.5, 0.5}, {0.1, 0.9, 0.95}, {0.93, 0.2, 0.05}, {0.999, 0.5, 0.999}}};

class IntegrandProperties : public ::testing::Test {
 protected:
  StrongCoupling as_ = coupling();
};

TEST_F(IntegrandProperties, DensitiesAtTheFactorisationScaleOfEachTerm) {
  const Collision c = lhc(2);
  const struct {
    double xi_r, xi_f;
  } scales[] = {{0.5, 0.5}, {1.0, 1.0}, {2.0, 2.0}, {2.0, 0.5}, {0.5, 2.0}};
  for (const auto& [xi_r, xi_f] : scales) {
    const Point pt = higgs(xi_r, xi_f);
    for (const auto& x : kPoints) {
      const Mapped m = map_point(c, pt.amh, x);
      const double mu1 = xi_f * std::sqrt(m.tau * c.ecm2);
      const double mu2 = xi_f * std::sqrt(m.z * m.tau * c.ecm2);
      {  // LO: one fixed scale, xi_F times the mean of the two masses.
        const RecordingProton rec;
        Kernel(c, rec, as_).sig(pt, std::span<const double>(x.data(), 2));
        ASSERT_EQ(rec.count(), 2u);
        for (std::size_t i = 0; i < 2; ++i) EXPECT_DOUBLE_EQ(rec.call(i).q, xi_f * (125.0 + 80.379) / 2.0);
      }
      {  // q qbar: the soft and virtual term at xi_F sqrt(shat), then the z-dependent terms at xi_F M(HV).
        const RecordingProton rec;
        Kernel(c, rec, as_).dsigqq(pt, x);
        ASSERT_EQ(rec.count(), 4u);
        EXPECT_NEAR(rec.call(0).q / mu1, 1.0, 1e-13);
        EXPECT_NEAR(rec.call(1).q / mu1, 1.0, 1e-13);
        EXPECT_NEAR(rec.call(2).q / mu2, 1.0, 1e-13);
        EXPECT_NEAR(rec.call(3).q / mu2, 1.0, 1e-13);
      }
      {  // g q: xi_F M(HV).
        const RecordingProton rec;
        Kernel(c, rec, as_).dsiggq(pt, x);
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
  const Kernel k(lhc(), flat, as_);
  for (const auto& x : kPoints) {
    const std::span<const double> r(x.data(), 2);
    EXPECT_EQ(k.sig(higgs(2.0, 2.0), r), k.sig(higgs(1.0, 1.0), r));
  }
}

// With xi_R != xi_F: the LO integrand knows only xi_F; the g q correction is
// the one at xi_R = xi_F times the ratio of the couplings at xi_R M(HV) and
// xi_F M(HV); the q qbar correction, at fixed xi_F, is A alpha_s(xi_R sqrt(shat))
// + B alpha_s(xi_R M(HV)) (the soft and virtual term and the subtractions at
// z = 1, and the terms at z), with A and B free of xi_R.
TEST_F(IntegrandProperties, RenormalisationScaleEntersOnlyThroughTheCouplingOfTheCorrections) {
  const Collision c = lhc(1);
  const FakeProton pdf;
  const Kernel k(c, pdf, as_);
  // z well below 1, where the two couplings of the q qbar correction differ.
  constexpr std::array<std::array<double, 3>, 3> points = {{{0.1, 0.5, 0.02}, {0.3, 0.2, 0.3}, {0.6, 0.7, 0.1}}};
  for (const double xi_f : {0.5, 1.0, 2.0}) {
    for (const auto& x : points) {
      const std::span<const double> r(x.data(), 2);
      const Mapped m = map_point(c, 125.0, x);
      const double s = std::sqrt(m.tau * c.ecm2);
      const double mhv = std::sqrt(m.z * m.tau * c.ecm2);
      const auto as = [&](double mu) { return as_.alphas(mu, 2); };

      EXPECT_NE(k.sig(higgs(1.0, 2.0 * xi_f), r), k.sig(higgs(1.0, xi_f), r)) << xi_f;
      const double gq_diag = k.dsiggq(higgs(xi_f, xi_f), x);
      ASSERT_NE(gq_diag, 0.0);

      const double a1 = 0.5, a2 = 3.0;
      const double v1 = k.dsigqq(higgs(a1, xi_f), x);
      const double v2 = k.dsigqq(higgs(a2, xi_f), x);
      const double det = as(a1 * s) * as(a2 * mhv) - as(a2 * s) * as(a1 * mhv);
      const double qa = (v1 * as(a2 * mhv) - v2 * as(a1 * mhv)) / det;
      const double qb = (as(a1 * s) * v2 - as(a2 * s) * v1) / det;

      for (const double xi_r : {0.7, 1.0, 1.7, xi_f}) {
        const Point pt = higgs(xi_r, xi_f);
        const std::string where = "xi_r " + std::to_string(xi_r) + " xi_f " + std::to_string(xi_f) +
                                  " x1 " + std::to_string(x[0]);
        EXPECT_EQ(k.sig(pt, r), k.sig(higgs(1.0, xi_f), r)) << where;
        const double gq = gq_diag * as(xi_r * mhv) / as(xi_f * mhv);
        EXPECT_NEAR(k.dsiggq(pt, x), gq, 1e-13 * std::abs(gq)) << where;
        const double qq = qa * as(xi_r * s) + qb * as(xi_r * mhv);
        EXPECT_NEAR(k.dsigqq(pt, x), qq, 1e-10 * (std::abs(qa * as(xi_r * s)) + std::abs(qb * as(xi_r * mhv))))
            << where;
      }
    }
  }
}

TEST_F(IntegrandProperties, EveryProcessOtherThanOneIsHW) {
  const FakeProton pdf;
  const Point pt = higgs();
  const Kernel kz(lhc(1), pdf, as_);
  const Kernel kw(lhc(2), pdf, as_);
  for (const auto& x : kPoints) {
    const std::span<const double> r(x.data(), 2);
    for (const std::int32_t iproc : {0, 3, -1, 7}) {
      const Kernel ko(lhc(iproc), pdf, as_);
      EXPECT_EQ(ko.sig(pt, r), kw.sig(pt, r));
      EXPECT_EQ(ko.dsigqq(pt, x), kw.dsigqq(pt, x));
      EXPECT_EQ(ko.dsiggq(pt, x), kw.dsiggq(pt, x));
    }
    EXPECT_NE(kz.sig(pt, r), kw.sig(pt, r));
    EXPECT_NE(kz.dsigqq(pt, x), kw.dsigqq(pt, x));
    EXPECT_NE(kz.dsiggq(pt, x), kw.dsiggq(pt, x));
  }
}

TEST_F(IntegrandProperties, ReadsThePointAtEachEvaluationAndKeepsNoState) {
  const FakeProton pdf;
  const Kernel k(lhc(), pdf, as_);
  const auto x = kPoints[1];
  const std::span<const double> r(x.data(), 2);
  const Point first_point = higgs();
  const std::array<double, 3> first = {k.sig(first_point, r), k.dsigqq(first_point, x), k.dsiggq(first_point, x)};

  // Another Higgs mass and scale factors: the same bits as a fresh kernel at that point.
  const Point other = higgs(2.0, 2.0, 300.0);
  const Kernel kf(lhc(), pdf, as_);
  EXPECT_EQ(k.sig(other, r), kf.sig(other, r));
  EXPECT_EQ(k.dsigqq(other, x), kf.dsigqq(other, x));
  EXPECT_EQ(k.dsiggq(other, x), kf.dsiggq(other, x));
  EXPECT_NE(k.sig(other, r), first[0]);

  // Back at the first point, in another order of calls: the same bits.
  EXPECT_EQ(k.dsiggq(first_point, x), first[2]);
  EXPECT_EQ(k.dsigqq(first_point, x), first[1]);
  EXPECT_EQ(k.sig(first_point, r), first[0]);
}

TEST_F(IntegrandProperties, EndPointCut) {
  const FakeProton pdf;
  const Point pt = higgs();
  const std::array<double, 3> top = {0.5, 0.5, 1.0};

  Collision c = lhc();
  c.eps = 0.0;
  {
    const Kernel k(c, pdf, as_);
    // tau = tau0 at r1 = 1: the Born cross section vanishes there, up to the
    // square root of the rounding in exp(ln tau0).
    const std::array<double, 2> threshold = {1.0, 0.5};
    const std::array<double, 2> inside = {0.5, 0.5};
    EXPECT_GE(k.sig(pt, threshold), 0.0);
    EXPECT_LT(k.sig(pt, threshold), 1e-4 * k.sig(pt, inside));
    // z = 1 at x3 = 1: 1/(1-z) and ln(1-z) are infinite.
    EXPECT_FALSE(std::isfinite(k.dsigqq(pt, top)));
    EXPECT_FALSE(std::isfinite(k.dsiggq(pt, top)));
  }

  for (const double eps : {1e-3, 1e-6, 1e-8}) {
    c.eps = eps;
    const Kernel k(c, pdf, as_);
    EXPECT_TRUE(std::isfinite(k.dsigqq(pt, top))) << eps;
    EXPECT_TRUE(std::isfinite(k.dsiggq(pt, top))) << eps;
  }
}

TEST_F(IntegrandProperties, FiniteOnTheWholeClosedCubeWithACut) {
  // The corners put tau and z a few ulps from the threshold, where the Born
  // cross section must come out as 0 or tiny, never as a NaN.
  const FakeProton pdf;
  for (const std::int32_t iproc : {1, 2}) {
    for (const double eps : {1e-6, 1e-8}) {
      Collision c = lhc(iproc);
      c.eps = eps;
      const Kernel k(c, pdf, as_);
      for (double mh = 100.0; mh < 1000.0; mh += 7.3) {
        const Point pt = higgs(1.0, 1.0, mh);
        for (const double a : {0.0, 1e-9, 1.0 - 1e-9, 1.0}) {
          for (const double b : {0.0, 0.5, 1.0}) {
            for (const double z : {0.0, 1e-9, 1.0 - 1e-9, 1.0}) {
              const std::array<double, 3> x = {a, b, z};
              const std::array<double, 2> r = {a, b};
              ASSERT_TRUE(std::isfinite(k.sig(pt, r))) << mh << " " << a << " " << b;
              ASSERT_GE(k.sig(pt, r), 0.0) << mh << " " << a << " " << b;
              ASSERT_TRUE(std::isfinite(k.dsigqq(pt, x))) << mh << " " << a << " " << b << " " << z;
              ASSERT_TRUE(std::isfinite(k.dsiggq(pt, x))) << mh << " " << a << " " << b << " " << z;
            }
          }
        }
      }
    }
  }
}

TEST_F(IntegrandProperties, SubtractionAtZEqualOneVanishesForUnitFactorisationScale) {
  const FakeProton pdf;
  const Kernel k(lhc(), pdf, as_);
  for (const double xi_r : {0.5, 1.0, 2.0}) {
    for (const double tau : {3e-4, 0.01, 0.2}) {
      // ln(mu_F^2 / shat) = 0 up to the rounding of the square root.
      EXPECT_LT(std::abs(k.f0(higgs(xi_r, 1.0), tau, 1.0)), 1e-14 * k.f1(higgs(xi_r, 1.0), tau, 1.0)) << tau;
      EXPECT_GT(k.f1(higgs(xi_r, 1.0), tau, 1.0), 0.0);
    }
    // f0 carries -2 CF ln(xi_F^2) at z = 1, f1 is 4 CF, both times sigma0 alpha_s / pi.
    const Point pt = higgs(xi_r, 2.0);
    const double ratio = k.f0(pt, 0.01, 1.0) / k.f1(pt, 0.01, 1.0);
    EXPECT_NEAR(ratio, -0.5 * std::log(4.0), 1e-14) << xi_r;
  }
}

TEST_F(IntegrandProperties, GluonQuarkKernelAtZOneHalf) {
  // With xi_F^2 = 1/2 the logarithm ln(xi_F^2 z / (1-z)^2) vanishes at z = 1/2
  // and the kernel is its polynomial part (1 + 3 - 7/4)/8 = 9/32, whatever
  // xi_R, which sets the coupling only.
  const FakeProton pdf;
  const Collision c = lhc(1);
  const Kernel k(c, pdf, as_);
  const double xi_f = std::sqrt(0.5);
  const double mv = c.ew.mz;
  const double tau0 = std::pow(125.0 + mv, 2) / c.ecm2;
  for (const double xi_r : {xi_f, 3.0}) {
    const Point pt = higgs(xi_r, xi_f);
    for (const double x1 : {0.2, 0.5, 0.8}) {
      const double u1 = c.eps + (1.0 - 2.0 * c.eps) * x1;
      const double tau = std::exp(u1 * std::log(tau0));
      const double z0 = tau0 / tau;
      const double u3 = (0.5 - z0) / (1.0 - z0);
      const std::array<double, 3> x = {x1, 0.3, (u3 - c.eps) / (1.0 - 2.0 * c.eps)};
      const double u2 = c.eps + (1.0 - 2.0 * c.eps) * x[1];
      const double y = -u2 * std::log(tau);
      const double q2 = 0.5 * tau * c.ecm2;
      const double mu_r = xi_r * std::sqrt(q2);
      const double mu_f = xi_f * std::sqrt(q2);
      const double jac = tau * std::log(tau0) * std::log(tau) * (1.0 - z0) * std::pow(1.0 - 2.0 * c.eps, 3);
      const double expected = c.gev2pb * (9.0 / 32.0) * sig0(q2, c, 125.0) * as_.alphas(mu_r, 2) / kPiTest *
                              test::reference_gq(tau, y, mu_f, c, pdf) * jac;
      EXPECT_NEAR(k.dsiggq(pt, x) / expected, 1.0, 1e-12) << "xi_r " << xi_r << " x1 " << x1;
    }
  }
}

}  // namespace
}  // namespace ruxa
