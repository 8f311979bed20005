// CP-even MSSM Higgs sector: the tree-level limit, the role of mu, the squark
// mass symmetry, decoupling, typical radiatively corrected masses, and the
// degenerate and non-finite points.
#include "mssm/susycp.hpp"

#include <cmath>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

#include "tests/mssm/run_inputs.hpp"

namespace ruxa {
namespace {

// The second argument is the reference value and must be non-zero: a zero there gives infinity or
// not-a-number, and either one fails the EXPECT_LT checks built on this helper.
double rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

// The tests fill this by position, so the order of the fields is part of every brace list below:
// {800, 1200, 1500, -700, 400} means mql = 800, mur = 1200, at = 1500, ab = -700, mu = 400.
struct SoftTerms {
  double mql;
  double mur;
  double at;
  double ab;
  double mu;
};

constexpr SoftTerms tree{0.0, 0.0, 0.0, 0.0, 0.0};
constexpr SoftTerms typical{1000.0, 1000.0, 2000.0, 2000.0, 300.0};

// Electroweak constants, quark masses and the two-loop strong coupling of a run.
class MssmFixture : public ::testing::Test {
 protected:
  // as_ is built from make_als, which reads masses_. Members are initialised in declaration order,
  // so masses_ must stay declared above as_, or the coupling would be fitted with thresholds not
  // yet set.
  MssmFixture() : as_(make_als(0.118), 1e-10) {
    ew_.gf = 1.16637e-5;
    ew_.mw = 80.41;
    ew_.mz = 91.187;
  }

  Als make_als(double alsmz) const { return test::run_als(masses_, alsmz); }

  // Calls subh directly, with the top pole mass passed between the squark masses and the trilinear
  // couplings. A null `as` selects the fixture's own coupling; a test passes another one to probe
  // the dependence on alpha_s.
  SubhResult run(double ama, double tgbeta, const SoftTerms& s, const StrongCoupling* as = nullptr) const {
    return subh(ama, tgbeta, s.mql, s.mur, masses_.amt, s.at, s.ab, s.mu, ew_, masses_, strange_,
                as ? *as : as_);
  }

  MssmInputs inputs(const SoftTerms& s) const {
    return MssmInputs{ew_, masses_, SoftBreaking{s.mql, s.mur, s.at, s.ab, s.mu}, strange_};
  }
  // Goes through susycp with the same constants, masses and coupling that run() hands to subh, so
  // results of the two helpers can be compared bit for bit.
  MssmHiggs higgs(double ama, double tgbeta, const SoftTerms& s) const {
    return susycp(ama, tgbeta, inputs(s), as_);
  }

  Electroweak ew_;
  Masses masses_ = test::run_masses();
  Strange strange_{0.19};
  StrongCoupling as_;
};

struct TreeCase {
  double ama;
  double tgbeta;
};

TEST_F(MssmFixture, TreeLevelLimit) {
  // This normalisation gives v of about 174.1, not 246, hence MW^2 = g2^2 v^2 / 2 in the next
  // line. The numbers come out as g2^2 = 0.4266 and g1^2 = 0.1220, so lambda1 = lambda2 = 0.1372.
  const double v = std::pow(2.0 * std::sqrt(2.0) * ew_.gf, -0.5);
  const double g2sq = 2.0 * ew_.mw * ew_.mw / (v * v);
  const double cw2 = ew_.mw * ew_.mw / (ew_.mz * ew_.mz);
  const double g1sq = g2sq * (1.0 - cw2) / cw2;
  const double mz2 = ew_.mz * ew_.mz;

  // A coupling with a different alpha_s (so different running masses) must not matter.
  const StrongCoupling other(make_als(0.130), 1e-10);

  const TreeCase cases[] = {{100.0, 2.0}, {300.0, 5.0}, {50.0, 30.0}, {1000.0, 1.5}, {150.0, 10.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "MA = " << c.ama << ", tan beta = " << c.tgbeta);
    const SubhResult r = run(c.ama, c.tgbeta, tree);
    ASSERT_TRUE(r.finite());
    EXPECT_NEAR(r.hself.lambda1, (g1sq + g2sq) / 4.0, 1e-15);
    EXPECT_NEAR(r.hself.lambda2, (g1sq + g2sq) / 4.0, 1e-15);
    EXPECT_NEAR(r.hself.lambda3, (g2sq - g1sq) / 4.0, 1e-15);
    EXPECT_NEAR(r.hself.lambda4, -g2sq / 2.0, 1e-15);
    EXPECT_EQ(r.hself.lambda5, 0.0);
    EXPECT_EQ(r.hself.lambda6, 0.0);
    EXPECT_EQ(r.hself.lambda7, 0.0);

    const double mh2 = r.amlight * r.amlight;
    const double mhh2 = r.amheavy * r.amheavy;
    const double ma2 = c.ama * c.ama;
    const double beta = std::atan(c.tgbeta);
    const double c2b = std::cos(2.0 * beta);
    EXPECT_LE(r.amlight, r.amheavy);
    // Trace and determinant of the tree-level mass matrix fix both masses without repeating the
    // diagonalisation. For MA = 100 and tan beta = 2, cos(2 beta) = -0.6, the sum of squares is
    // 18315 and the product 2.993e7, which gives masses of about 42.6 and 128.5.
    EXPECT_LT(rel(mh2 + mhh2, ma2 + mz2), 1e-12);
    EXPECT_LT(rel(mh2 * mhh2, ma2 * mz2 * c2b * c2b), 1e-9);
    // atan2 keeps the quadrant of alpha, which sa alone would lose. The relation is checked for
    // the square, so it leaves the overall sign of the cosine open.
    const double cba = std::cos(beta - std::atan2(r.sa, r.ca));
    EXPECT_LT(rel(cba * cba, mh2 * (mz2 - mh2) / (ma2 * (mhh2 - mh2))), 1e-9);

    // Equality is exact on purpose: with zero soft terms the running masses may not enter even at
    // rounding level.
    const SubhResult o = run(c.ama, c.tgbeta, tree, &other);
    EXPECT_EQ(o.amlight, r.amlight);
    EXPECT_EQ(o.amheavy, r.amheavy);
    EXPECT_EQ(o.sa, r.sa);
    EXPECT_EQ(o.ca, r.ca);
  }
}

TEST_F(MssmFixture, MixingAngleSignsAndNormalisation) {
  for (double tgbeta : {2.0, 5.0, 30.0}) {
    for (double ama : {120.0, 400.0}) {
      for (const SoftTerms& s : {tree, typical}) {
        const SubhResult r = run(ama, tgbeta, s);
        ASSERT_TRUE(r.finite());
        // A non-positive sine confines alpha to the range from -pi to 0. This picks one of the two
        // angles, alpha and alpha + pi, that describe the same mixing.
        EXPECT_LE(r.sa, 0.0);
        EXPECT_NEAR(r.sa * r.sa + r.ca * r.ca, 1.0, 1e-12);
      }
    }
  }
}

TEST_F(MssmFixture, ZeroMuKillsLambdaFiveToSeven) {
  const SoftTerms with_mu{800.0, 1200.0, 1500.0, -700.0, 400.0};
  const SubhResult r_mu = run(300.0, 10.0, with_mu);
  EXPECT_NE(r_mu.hself.lambda5, 0.0);
  EXPECT_NE(r_mu.hself.lambda6, 0.0);
  EXPECT_NE(r_mu.hself.lambda7, 0.0);

  // Without mu, lambda3 and lambda4 keep only their R and Y terms, whose sum
  // -(g1^2+g2^2)/4 R does not depend on the trilinear couplings.
  double sum34 = 0.0;
  bool first = true;
  // Only the first element names std::pair; the element type is deduced from it and the other
  // brace lists convert to it. The first pass, with both trilinear couplings zero, supplies the
  // reference sum for the later ones.
  for (const auto& [at, ab] : {std::pair{0.0, 0.0}, {1500.0, -700.0}, {-2500.0, 300.0}}) {
    const SubhResult r = run(300.0, 10.0, {800.0, 1200.0, at, ab, 0.0});
    EXPECT_EQ(r.hself.lambda5, 0.0);
    EXPECT_EQ(r.hself.lambda6, 0.0);
    EXPECT_EQ(r.hself.lambda7, 0.0);
    const double s = r.hself.lambda3 + r.hself.lambda4;
    if (first) {
      sum34 = s;
      first = false;
    } else {
      EXPECT_LT(rel(s, sum34), 1e-13) << at << " " << ab;
    }
  }
}

TEST_F(MssmFixture, SquarkMassesEnterSymmetrically) {
  const SubhResult a = run(250.0, 7.0, {600.0, 1400.0, 1800.0, 900.0, -250.0});
  // Only mql and mur are exchanged. The comparisons are exact, so rewriting a formula in a way
  // that rounds differently under the exchange breaks this test even if the physics is unchanged.
  const SubhResult b = run(250.0, 7.0, {1400.0, 600.0, 1800.0, 900.0, -250.0});
  EXPECT_EQ(a.amlight, b.amlight);
  EXPECT_EQ(a.amheavy, b.amheavy);
  EXPECT_EQ(a.sa, b.sa);
  EXPECT_EQ(a.ca, b.ca);
  EXPECT_EQ(a.hself.lambda1, b.hself.lambda1);
  EXPECT_EQ(a.hself.lambda4, b.hself.lambda4);
  EXPECT_EQ(a.hself.lambda7, b.hself.lambda7);
}

TEST_F(MssmFixture, DecouplingAsMaGrows) {
  MssmHiggs h;
  // Starting at 1 makes the first pass demand a positive gvlight; after that the distance of
  // gvlight from 1 must shrink strictly at each step.
  double last_gap = 1.0;
  double last_light = 0.0;
  for (double ama : {200.0, 500.0, 1000.0, 3000.0, 10000.0}) {
    h = higgs(ama, 10.0, typical);
    ASSERT_TRUE(h.finite()) << ama;
    const double gap = 1.0 - h.coup.gvlight;
    EXPECT_LT(gap, last_gap) << ama;
    last_gap = gap;
    last_light = h.hmass.amlight;
  }
  // h is declared outside the loop so that it still holds the last point, MA = 10000, here. The
  // heavy mass must then agree with MA to better than 1 GeV.
  EXPECT_LT(rel(h.hmass.amheavy, 10000.0), 1e-4);
  EXPECT_LT(last_gap, 1e-6);
  EXPECT_NEAR(higgs(3000.0, 10.0, typical).hmass.amlight, last_light, 0.05);
}

TEST_F(MssmFixture, TypicalInputsGiveLightHiggsNear125) {
  for (double tgbeta : {5.0, 10.0, 30.0}) {
    for (double at : {1500.0, 2000.0, 2400.0}) {
      for (double ama : {300.0, 1000.0}) {
        const SubhResult r = run(ama, tgbeta, {1000.0, 1000.0, at, at, 200.0});
        // At tree level the light mass cannot exceed MZ = 91.187, so the lower bound of 100 can
        // only be met with the radiative corrections at work.
        EXPECT_GE(r.amlight, 100.0) << tgbeta << " " << at << " " << ama;
        EXPECT_LE(r.amlight, 135.0) << tgbeta << " " << at << " " << ama;
      }
    }
  }
}

TEST_F(MssmFixture, SusycpIsAPureFunctionOfItsArguments) {
  const MssmHiggs h5 = higgs(400.0, 5.0, typical);
  const HMass m5 = h5.hmass;
  const Coup c5 = h5.coup;
  const HSelf l5 = h5.hself;
  EXPECT_EQ(m5.ama, 400.0);

  const SubhResult r = run(400.0, 5.0, typical);
  EXPECT_EQ(m5.amlight, r.amlight);
  EXPECT_EQ(m5.amheavy, r.amheavy);
  EXPECT_EQ(l5.lambda2, r.hself.lambda2);
  const double beta = std::atan(5.0);
  const double alpha = std::atan2(r.sa, r.ca);
  // The angle is rebuilt from sa and ca through atan2, which costs some rounding, so the couplings
  // get a tolerance while the masses above must match exactly.
  EXPECT_NEAR(c5.gvlight, std::sin(beta - alpha), 1e-14);
  EXPECT_NEAR(c5.gvheavy, std::cos(beta - alpha), 1e-14);
  EXPECT_NEAR(c5.gvlight * c5.gvlight + c5.gvheavy * c5.gvheavy, 1.0, 1e-14);

  const MssmHiggs h30 = higgs(400.0, 30.0, typical);
  EXPECT_NE(h30.hmass.amlight, m5.amlight);
  EXPECT_EQ(h30.hmass.ama, 400.0);
  // Another point in between leaves no trace.
  const MssmHiggs again = higgs(400.0, 5.0, typical);
  EXPECT_EQ(again.hmass.amlight, m5.amlight);
  EXPECT_EQ(again.coup.gvlight, c5.gvlight);
  EXPECT_EQ(again.hself.lambda6, l5.lambda6);
}

struct MixingCase {
  const char* name;
  double m11;
  double m22;
  double m12;
  double sa;
  double ca;
};

// The mixing of a diagonal or nearly diagonal matrix, where the general formula is 0/0.
TEST(CpEvenMixing, DiagonalMatrixTakesTheLimitAngle) {
  // The expected angles follow from sin(2 alpha) = 2 m12 / delta and cos(2 alpha) = (m11 - m22) /
  // delta together with sa <= 0. The degenerate row has delta = 0 and no preferred angle, so alpha
  // = 0 is a convention. In the last two rows sa is only about -1e-14, and the sign of m12 decides
  // between ca = 1 and ca = -1.
  const MixingCase cases[] = {
      {"first doublet heavy: alpha = 0", 8315.0, 2500.0, 0.0, 0.0, 1.0},
      {"fully degenerate: alpha = 0", 2500.0, 2500.0, 0.0, 0.0, 1.0},
      {"second doublet heavy: alpha = -pi/2", 2500.0, 8315.0, 0.0, -1.0, 0.0},
      {"tiny negative m12: alpha -> 0", 1e4, 1.0, -1e-10, 0.0, 1.0},
      {"tiny positive m12: alpha -> -pi", 1e4, 1.0, 1e-10, 0.0, -1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double d = c.m11 - c.m22;
    // The caller supplies the eigenvalue splitting, so cp_even_mixing depends on it being
    // consistent with the three matrix elements.
    const Mixing m = cp_even_mixing(c.m11, c.m22, c.m12, std::sqrt(d * d + 4.0 * c.m12 * c.m12));
    EXPECT_NEAR(m.sa, c.sa, 1e-12);
    EXPECT_NEAR(m.ca, c.ca, 1e-12);
    EXPECT_LE(m.sa, 0.0);
  }
  // A splitting rounded below m11 - m22 does not produce a not-a-number.
  const Mixing r = cp_even_mixing(1e4, 1.0, 0.0, std::nextafter(1e4 - 1.0, 0.0));
  // Here (m11 - m22) / delta is slightly above 1, beyond the range of a cosine, and the result
  // must still be exactly the alpha = 0 limit.
  EXPECT_EQ(r.sa, 0.0);
  EXPECT_EQ(r.ca, 1.0);
}

TEST(CpEvenMixing, GeneralMatrixGivesDoubleAngles) {
  for (const auto& [m11, m22, m12] : {std::tuple{8000.0, 30000.0, -4000.0}, {90000.0, 9000.0, 2000.0}, {1.0, 1.0, -3.0}}) {
    const double d = m11 - m22;
    const double delta = std::sqrt(d * d + 4.0 * m12 * m12);
    const Mixing m = cp_even_mixing(m11, m22, m12, delta);
    // For {1, 1, -3} the difference is 0 and delta is 6, so sin(2 alpha) = -1 and cos(2 alpha) =
    // 0: alpha = -pi/4, with sa = -0.7071 and ca = 0.7071.
    EXPECT_NEAR(2.0 * m.sa * m.ca, 2.0 * m12 / delta, 1e-12);
    EXPECT_NEAR(m.ca * m.ca - m.sa * m.sa, d / delta, 1e-12);
    EXPECT_LE(m.sa, 0.0);
    // Since sa * ca = m12 / delta and sa is not positive, ca must carry the sign opposite to m12.
    EXPECT_LT(m.ca * m12, 0.0);
  }
  // A not-a-number splitting has to propagate. Falling into the diagonal limit instead would
  // return an ordinary-looking angle for an invalid point.
  EXPECT_TRUE(std::isnan(cp_even_mixing(1.0, 2.0, 0.5, std::nan("")).sa));
}

// tan(beta) = 0 has an infinite top Yukawa coupling: the point is reported non-finite.
TEST_F(MssmFixture, ZeroTanBetaIsNonFinite) {
  // The point is reported through finite() on a returned result; an exception would fail the test.
  EXPECT_FALSE(higgs(300.0, 0.0, typical).finite());
}

TEST_F(MssmFixture, NegativeLightMassSquaredIsReportedNonFinite) {
  // A huge mu at large tan(beta) drives the bottom-Yukawa corrections far negative.
  const SoftTerms wild{1000.0, 1000.0, 0.0, 0.0, 10000.0};
  const SubhResult r = run(500.0, 50.0, wild);
  EXPECT_TRUE(std::isnan(r.amlight));
  EXPECT_FALSE(r.finite());
  // Repeats the point through susycp, which must pass the not-a-number on to hmass and to its own
  // finite() instead of replacing it.
  const MssmHiggs h = higgs(500.0, 50.0, wild);
  EXPECT_FALSE(h.finite());
  EXPECT_TRUE(std::isnan(h.hmass.amlight));
}

}  // namespace
}  // namespace ruxa
