// Parton luminosities: flavour sums, coupling factors and collider symmetries.
#include "kernel/luminosity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/kernel/fake_proton.hpp"

namespace ruxa {
namespace {

using test::FakeProton;

// The sign multiplies the parton index when the reference reads hadron 2, so 1 leaves it a proton
// and -1 swaps each quark with its antiquark.
constexpr Collider kPp{1};
constexpr Collider kPpbar{-1};

Collision process(std::int32_t iproc, Collider collider = kPp, double sw2 = 0.2312) {
  Collision c;
  c.iproc = iproc;
  c.ew.sw2 = sw2;
  c.collider = collider;
  return c;
}

// Points (tau, y) with y inside [0, -ln tau], including both edges' neighbourhoods,
// and a factorisation scale q.
struct Sample {
  // The momentum fractions are x1 = exp(-y) and x2 = tau / x1. Keeping y between 0 and -ln tau
  // holds both at or below 1, so 1 - x in the fake shapes does not go negative. For tau 0.3 and y
  // 1.15, x1 is about 0.317 and x2 about 0.947.
  double tau, y, q;
};
constexpr Sample kSamples[] = {{2.5e-4, 4.1, 216.0}, {2.5e-4, 0.3, 91.0}, {0.012, 2.2, 500.0},
                               {0.3, 0.05, 1300.0},  {0.3, 1.15, 40.0},  {0.9, 0.1, 216.0}};

TEST(Luminosity, EqualsTheFlavourByFlavourSum) {
  const FakeProton pdf;
  for (const std::int32_t iproc : {1, 2}) {
    for (const Collider col : {kPp, kPpbar}) {
      const Collision c = process(iproc, col);
      for (const Sample& pt : kSamples) {
        const double qq = dlumqq(pt.tau, pt.y, pt.q, c, pdf);
        const double gq = dlumgq(pt.tau, pt.y, pt.q, c, pdf);
        // Dividing by the reference makes the tolerance relative, which leaves room for a
        // different order of summation.
        EXPECT_NEAR(qq / test::reference_qq(pt.tau, pt.y, pt.q, c, pdf), 1.0, 1e-14)
            << "iproc " << iproc << " collider " << col.c << " tau " << pt.tau << " y " << pt.y;
        EXPECT_NEAR(gq / test::reference_gq(pt.tau, pt.y, pt.q, c, pdf), 1.0, 1e-14)
            << "iproc " << iproc << " collider " << col.c << " tau " << pt.tau << " y " << pt.y;
        // The gluon multiplies quark plus antiquark of a flavour, so conjugating hadron 2 merely
        // swaps two addends and the result must agree to the last bit.
        EXPECT_EQ(dlumgq(pt.tau, pt.y, pt.q, process(iproc, kPp), pdf), gq);
      }
    }
  }
}

TEST(Luminosity, AntiprotonChangesOnlyTheQuarkAntiquarkLuminosity) {
  const FakeProton pdf;
  for (const std::int32_t iproc : {1, 2}) {
    const Collision pp_c = process(iproc, kPp);
    const Collision ppbar_c = process(iproc, kPpbar);
    for (const Sample& pt : kSamples) {
      const double pp = dlumqq(pt.tau, pt.y, pt.q, pp_c, pdf);
      const double ppbar = dlumqq(pt.tau, pt.y, pt.q, ppbar_c, pdf);
      // A gap of one percent is far above rounding, so a luminosity that ignored the collider sign
      // would fail here.
      EXPECT_GT(std::abs(ppbar - pp), 0.01 * pp) << "iproc " << iproc << " tau " << pt.tau << " y " << pt.y;
      EXPECT_EQ(dlumgq(pt.tau, pt.y, pt.q, pp_c, pdf), dlumgq(pt.tau, pt.y, pt.q, ppbar_c, pdf));
    }
  }
}

TEST(Luminosity, ProtonProtonIsSymmetricUnderExchangeOfTheHadrons) {
  const FakeProton pdf;
  for (const std::int32_t iproc : {1, 2}) {
    const Collision c = process(iproc, kPp);
    for (const Sample& pt : kSamples) {
      // y -> -ln(tau) - y exchanges x1 and x2.
      const double mirrored = -std::log(pt.tau) - pt.y;
      // The bound is looser than in the flavour sum test because the log and exp round x slightly,
      // and (1 - x)^b magnifies that near x = 1. At tau 0.9 and y 0.1, x2 is about 0.995.
      EXPECT_NEAR(dlumqq(pt.tau, mirrored, pt.q, c, pdf) / dlumqq(pt.tau, pt.y, pt.q, c, pdf), 1.0, 1e-12);
      EXPECT_NEAR(dlumgq(pt.tau, mirrored, pt.q, c, pdf) / dlumgq(pt.tau, pt.y, pt.q, c, pdf), 1.0, 1e-12);
    }
  }
}

// One flavour at a time: the luminosity is the coupling factor times the bare
// q qbar (or g q) product of that flavour.
TEST(Luminosity, CouplingFactorsPerFlavour) {
  // The Z factor is v^2 + 1 with v = 1 - 4 |e_q| sw2. At sw2 = 0 every v is 1, giving 2. At 0.375
  // an up-type quark has v = 0, giving 1, and a down-type has v = 0.5, giving 1.25. For the W a
  // lone flavour has no partner, so its q qbar factor is 0, while g q still gives 4.
  const struct {
    std::int32_t iproc;
    double sw2;
    int flavour;
    double qq_factor;  // coupling factor of dlumqq for this flavour alone
    double gq_factor;  // coupling factor of dlumgq
  } cases[] = {
      {1, 0.0, 1, 2.0, 2.0},     {1, 0.0, 2, 2.0, 2.0},      {1, 0.0, 5, 2.0, 2.0},
      {1, 0.375, 2, 1.0, 1.0},   {1, 0.375, 4, 1.0, 1.0},    {1, 0.375, 1, 1.25, 1.25},
      {1, 0.375, 3, 1.25, 1.25}, {1, 0.375, 5, 1.25, 1.25},  {1, 0.2312, 2, std::pow(1.0 - 8.0 / 3.0 * 0.2312, 2) + 1.0, std::pow(1.0 - 8.0 / 3.0 * 0.2312, 2) + 1.0},
      {2, 0.2312, 1, 0.0, 4.0},  {2, 0.2312, 4, 0.0, 4.0},   {2, 0.2312, 5, 0.0, 0.0},  // W: no bottom
      {0, 0.2312, 3, 0.0, 4.0},  {7, 0.0, 2, 0.0, 4.0},
  };
  for (const auto& c : cases) {
    // The gluon is kept as well, since without it the g q product would be zero and its factor
    // untested.
    const FakeProton pdf = FakeProton::only(c.flavour, -c.flavour, 0);
    for (const Collider col : {kPp, kPpbar}) {
      const Collision p = process(c.iproc, col, c.sw2);
      for (const Sample& pt : kSamples) {
        const test::Densities d = test::densities(pt.tau, pt.y, pt.q, col.c, pdf);
        const int k = c.flavour;
        const double bare_qq = (d.q1(k) * d.q2(-k) + d.q1(-k) * d.q2(k)) / pt.tau;
        const double bare_gq = (d.q1(0) * (d.q2(k) + d.q2(-k)) + d.q2(0) * (d.q1(k) + d.q1(-k))) / pt.tau;
        const std::string where = "iproc " + std::to_string(c.iproc) + " sw2 " + std::to_string(c.sw2) +
                                  " flavour " + std::to_string(k) + " collider " + std::to_string(col.c);
        // The tolerance scales with the bare product rather than the expected value, because the
        // expected value is 0 for the W rows.
        EXPECT_NEAR(dlumqq(pt.tau, pt.y, pt.q, p, pdf), c.qq_factor * bare_qq, 1e-14 * bare_qq) << where;
        EXPECT_NEAR(dlumgq(pt.tau, pt.y, pt.q, p, pdf), c.gq_factor * bare_gq, 1e-14 * bare_gq) << where;
      }
    }
  }
}

TEST(Luminosity, WCouplesDownToUpAndStrangeToCharmOnly) {
  const Collision w = process(2, kPp);
  for (const Sample& pt : kSamples) {
    // d with cbar or c with dbar would be generation mixing; s with ubar likewise.
    EXPECT_EQ(dlumqq(pt.tau, pt.y, pt.q, w, FakeProton::only(1, -1, 4, -4)), 0.0);
    // Exact zero is the right check: each d-u or s-c product has one factor whose shape has norm
    // 0.
    EXPECT_EQ(dlumqq(pt.tau, pt.y, pt.q, w, FakeProton::only(2, -2, 3, -3)), 0.0);
    // A Z needs a quark and the antiquark of the same flavour.
    EXPECT_EQ(dlumqq(pt.tau, pt.y, pt.q, process(1, kPp), FakeProton::only(1, -2, 3, -4)), 0.0);
    // d ubar gives a W-.
    const FakeProton du = FakeProton::only(1, -2);
    const test::Densities d = test::densities(pt.tau, pt.y, pt.q, 1, du);
    // Of the four d-u products, the two with u and dbar vanish here, leaving d from one hadron
    // with ubar from the other, in both assignments.
    const double expected = 4.0 * (d.q1(1) * d.q2(-2) + d.q1(-2) * d.q2(1)) / pt.tau;
    EXPECT_NEAR(dlumqq(pt.tau, pt.y, pt.q, w, du), expected, 1e-14 * expected);
  }
}

TEST(Luminosity, TopEntriesNeverEnter) {
  // The fake fills the top slots with a NaN by default; any use would poison the result.
  const FakeProton poisoned;
  // The zero-filled proton supplies the expected values, and the 1e300 one catches a use of the
  // top slots through a finite number as well.
  const FakeProton clean(test::default_shapes(), 0.0);
  const FakeProton huge(test::default_shapes(), 1.0e300);
  for (const std::int32_t iproc : {1, 2}) {
    for (const Collider col : {kPp, kPpbar}) {
      const Collision p = process(iproc, col);
      for (const Sample& pt : kSamples) {
        const double qq = dlumqq(pt.tau, pt.y, pt.q, p, clean);
        const double gq = dlumgq(pt.tau, pt.y, pt.q, p, clean);
        // A NaN compares unequal to everything, so a poisoned result fails this equality.
        EXPECT_EQ(dlumqq(pt.tau, pt.y, pt.q, p, poisoned), qq);
        EXPECT_EQ(dlumqq(pt.tau, pt.y, pt.q, p, huge), qq);
        EXPECT_EQ(dlumgq(pt.tau, pt.y, pt.q, p, poisoned), gq);
        EXPECT_EQ(dlumgq(pt.tau, pt.y, pt.q, p, huge), gq);
      }
    }
  }
}

TEST(Luminosity, AsksHadronOneAtExpMinusYThenHadronTwoAtTheRest) {
  for (const std::int32_t iproc : {1, 2}) {
    const Collision p = process(iproc, kPpbar);
    for (const Sample& pt : kSamples) {
      for (const bool qq : {true, false}) {
        // The recorder has no reset and counts from construction, so each luminosity call gets a
        // fresh one.
        const test::RecordingProton rec;
        if (qq) {
          dlumqq(pt.tau, pt.y, pt.q, p, rec);
        } else {
          dlumgq(pt.tau, pt.y, pt.q, p, rec);
        }
        // This must stop the test on failure, because a slot that was not recorded reads back as
        // zeros instead of raising an error.
        ASSERT_EQ(rec.count(), 2u);
        // Equality is exact, so the kernel has to form the fractions by these same operations; tau
        // * exp(y) could differ in the last bit.
        EXPECT_EQ(rec.call(0).x, std::exp(-pt.y));
        EXPECT_EQ(rec.call(1).x, pt.tau / std::exp(-pt.y));
        EXPECT_EQ(rec.call(0).q, pt.q);
        EXPECT_EQ(rec.call(1).q, pt.q);
      }
    }
  }
}

}  // namespace
}  // namespace ruxa
