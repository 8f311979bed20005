// Born cross section of q qbar -> H V and the phase-space function lambda.
#include "kernel/born.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ruxa {
namespace {

constexpr double kPiTest = 3.141592653589793;

Collision electroweak(std::int32_t iproc) {
  Collision c;
  c.ew.gf = 1.1663787e-5;
  c.ew.mz = 91.1876;
  c.ew.mw = 80.379;
  c.ew.sw2 = 0.2312;
  c.iproc = iproc;
  return c;
}

// The textbook form with lambda written as the product of its two roots in s,
// which has no cancellation near the threshold.
double born_factorised(double s, double mh, double mv, double gf) {
  const double lam = (1.0 - (mh + mv) * (mh + mv) / s) * (1.0 - (mh - mv) * (mh - mv) / s);
  const double r = mv * mv / s;
  return gf * gf * std::pow(mv, 4) / (288.0 * kPiTest * s) * std::sqrt(lam) * (lam + 12.0 * r) / ((1.0 - r) * (1.0 - r));
}

TEST(Dlam, SymmetricAndEqualToTheProductOfItsRoots) {
  const struct {
    double a, b, s;
  } cases[] = {{91.1876 * 91.1876, 125.0 * 125.0, 3.0e5}, {80.379 * 80.379, 300.0 * 300.0, 2.0e6},
               {1.0, 4.0, 9.0}, {0.0, 2.5e3, 1.0e4}, {1.0e4, 1.0e4, 1.0e12}, {2.0e4, 1.0e4, 1.0e4}};
  for (const auto& c : cases) {
    const double roots = (1.0 - std::pow(std::sqrt(c.a) + std::sqrt(c.b), 2) / c.s) *
                         (1.0 - std::pow(std::sqrt(c.a) - std::sqrt(c.b), 2) / c.s);
    EXPECT_NEAR(dlam(c.a, c.b, c.s), dlam(c.b, c.a, c.s), 4e-16) << c.a << " " << c.b << " " << c.s;
    EXPECT_NEAR(dlam(c.a, c.b, c.s), roots, 4e-15) << c.a << " " << c.b << " " << c.s;
  }
  // Below the threshold (sqrt a + sqrt b)^2 it is negative.
  EXPECT_LT(dlam(1.0, 4.0, 8.0), 0.0);
}

TEST(Sig0, VanishesAtThresholdForEveryMass) {
  // Exactly at s = (MH + MV)^2 the cancellation in lambda leaves a rounding
  // residue of either sign: the cross section must be 0 up to that residue,
  // never a NaN. The same holds one ulp above the threshold.
  for (const std::int32_t iproc : {1, 2}) {
    for (double mh = 60.0; mh < 1000.0; mh += 0.37) {
      const Collision c = electroweak(iproc);
      const double mv = vector_boson_mass(c);
      const double s = (mh + mv) * (mh + mv);
      const double scale = sig0(1.5 * s, c, mh);
      for (const double at : {s, std::nextafter(s, 2.0 * s)}) {
        const double value = sig0(at, c, mh);
        ASSERT_GE(value, 0.0) << "iproc " << iproc << " MH " << mh;
        ASSERT_LT(value, 1e-6 * scale) << "iproc " << iproc << " MH " << mh;
      }
    }
  }
  // Masses whose threshold lambda is exactly 0 give exactly 0.
  Collision c = electroweak(1);
  c.ew.mz = 75.0;
  EXPECT_EQ(sig0(200.0 * 200.0, c, 125.0), 0.0);
}

TEST(Sig0, BelowThresholdIsNotANumber) {
  const Collision c = electroweak(1);
  EXPECT_TRUE(std::isnan(sig0(0.9 * std::pow(125.0 + c.ew.mz, 2), c, 125.0)));
}

TEST(Sig0, AgreesWithTheTextbookFormulaAndTakesTheBosonOfTheProcess) {
  // iproc 1 is H Z; every other value is H W.
  for (const std::int32_t iproc : {1, 0, 2, 3, -1}) {
    for (const double mh : {115.0, 125.0, 300.0, 800.0}) {
      const Collision c = electroweak(iproc);
      const double mv = iproc == 1 ? c.ew.mz : c.ew.mw;
      const double sth = (mh + mv) * (mh + mv);
      for (const double f : {1.0001, 1.01, 1.3, 2.0, 10.0, 1.0e3}) {
        const double s = f * sth;
        EXPECT_NEAR(sig0(s, c, mh) / born_factorised(s, mh, mv, c.ew.gf), 1.0, 1e-11)
            << "iproc " << iproc << " MH " << mh << " s/sth " << f;
      }
    }
  }
}

TEST(Sig0, FallsLikeOneOverSAtHighEnergy) {
  for (const std::int32_t iproc : {1, 2}) {
    const Collision c = electroweak(iproc);
    const double mv = vector_boson_mass(c);
    const double asymptote = c.ew.gf * c.ew.gf * std::pow(mv, 4) / (288.0 * kPiTest);
    double previous = 1.0;
    for (double s = 1.0e6; s <= 1.0e16; s *= 10.0) {
      // s sigma0 reaches its limit with a relative deviation of order (MH^2 + MV^2)/s.
      const double deviation = std::abs(s * sig0(s, c, 125.0) / asymptote - 1.0);
      EXPECT_LT(deviation, 20.0 * (125.0 * 125.0 + mv * mv) / s + 1e-14) << "s " << s;
      EXPECT_LE(deviation, previous) << "s " << s;
      previous = deviation;
    }
  }
}

}  // namespace
}  // namespace ruxa
