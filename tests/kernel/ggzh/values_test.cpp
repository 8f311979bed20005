// The g g -> Z H channel against the reference values of its formula sheet
// (top and bottom loops, G_F = 1.16637e-5, MZ = 91.1876, MH = 125,
// mt = 172.5, mb = 4.75, no widths): the scalar integrals as QCDLoop gives
// them through the wrapper, the box form factors G_k of the top loop, the
// averaged |M|^2 and its pieces at six phase-space points, sigma_hat(s) at
// ten energies. Tolerances are those the sheet states for each quantity
// (agreement with an independent matrix element or the quadrature accuracy),
// with a small margin for rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "common/error.hpp"
#include "kernel/ggzh/amplitude.hpp"
#include "kernel/ggzh/cross_section.hpp"
#include "kernel/ggzh/loop_integrals.hpp"

namespace ruxa::ggzh {
namespace {

constexpr double kPi = 3.141592653589793;

void expect_complex(Complex got, double re, double im, double rel, const char* what) {
  const double scale = std::abs(Complex(re, im));
  EXPECT_NEAR(got.real(), re, rel * scale) << what;
  EXPECT_NEAR(got.imag(), im, rel * scale) << what;
}

TEST(GgzhIntegrals, TopLoopIntegralsAtTwoPoints) {
  const Parameters p;
  struct Row {
    double rs, c;
    double re[9], im[9];
  };
  // Order: D0st, D0su, D0tu, C0s, C0sZH, C0tZ, C0tH, C0uZ, C0uH.
  const Row rows[] = {
      {300, 0.3,
       {3.11751764434750562e-10, 2.97686142496190589e-10, 1.65784756251375613e-10, -2.47020702919742422e-05,
        -2.70463829908903632e-05, -1.61598260735489806e-05, -1.65076952747433163e-05, -1.54630351857509812e-05,
        -1.57871425739785968e-05},
       {1.23936654434777624e-25, 2.27180694669512984e-25, 0, 0, 0, 0, 0, 0, 0}},
      {500, 0.3,
       {3.82353258343986725e-11, 2.16370685264407895e-11, 1.11259978759159262e-10, -1.30326179429119365e-05,
        -1.24920606379560499e-05, -1.43132504163895000e-05, -1.45996890944471586e-05, -1.27425910153383311e-05,
        -1.29807178197566779e-05},
       {2.70439225790780747e-10, 2.33796568493803502e-10, -2.03793484402204640e-26, -2.30115446958130177e-05,
        -2.53635985358819468e-05, 0, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    const Kinematics k = kinematics(p, r.rs * r.rs, r.c);
    const LoopIntegrals i = loop_integrals(p, k, p.mt);
    const Complex got[9] = {i.d0st, i.d0su, i.d0tu, i.c0s, i.c0szh, i.c0tz, i.c0th, i.c0uz, i.c0uh};
    for (int j = 0; j < 9; ++j) {
      // The same library at (nearly) the same invariants: rounding of t and u only.
      expect_complex(got[j], r.re[j], r.im[j], 1e-12, ("integral " + std::to_string(j) + " at " +
                                                       std::to_string(r.rs)).c_str());
    }
  }
}

// C0(0, 0, s; m) = -(2/s) f(4 m^2/s), f = arcsin^2(1/sqrt(tau)) below the
// threshold, -1/4 [ln((1+b)/(1-b)) - i pi]^2 above (b = sqrt(1 - tau)).
TEST(GgzhIntegrals, TriangleMatchesItsClosedForm) {
  const double m = 172.5;
  for (const double rs : {120.0, 300.0, 344.0, 346.0, 500.0, 1000.0, 3000.0}) {
    const double s = rs * rs, tau = 4.0 * m * m / s;
    Complex f;
    if (tau >= 1.0) {
      const double a = std::asin(1.0 / std::sqrt(tau));
      f = a * a;
    } else {
      const double b = std::sqrt(1.0 - tau);
      const Complex l(std::log((1.0 + b) / (1.0 - b)), -kPi);
      f = -0.25 * l * l;
    }
    const Complex want = -2.0 / s * f;
    const Complex got = c0(0.0, 0.0, s, m * m);
    EXPECT_NEAR(std::abs(got - want), 0.0, 1e-13 * std::abs(want)) << "sqrt(s) = " << rs;
  }
}

// B0(p^2; m, m) finite part: ln(mu^2/m^2) + 2 - 2 r arctan(1/r), r = sqrt(4m^2/p^2 - 1), below threshold;
// ln(mu^2/m^2) at p^2 = 0; the mu^2 dependence is ln(mu^2) exactly.
TEST(GgzhIntegrals, BubbleNormalisationAndScale) {
  const double m2 = 172.5 * 172.5;
  EXPECT_NEAR(b0(0.0, m2, m2).real(), 0.0, 1e-14);
  EXPECT_NEAR(b0(0.0, m2, 4.0 * m2).real(), std::log(4.0), 1e-14);
  const double p2 = 200.0 * 200.0, r = std::sqrt(4.0 * m2 / p2 - 1.0);
  const Complex got = b0(p2, m2, 100.0 * 100.0);
  EXPECT_NEAR(got.real(), std::log(1e4 / m2) + 2.0 - 2.0 * r * std::atan(1.0 / r), 1e-13);
  EXPECT_NEAR(got.imag(), 0.0, 1e-15);
  // Above threshold: Im B0 = pi beta, beta = sqrt(1 - 4 m^2/p^2).
  const double p2a = 500.0 * 500.0;
  EXPECT_NEAR(b0(p2a, m2, 1.0).imag(), kPi * std::sqrt(1.0 - 4.0 * m2 / p2a), 1e-13);
}

TEST(GgzhIntegrals, InvalidMassesAreErrors) {
  EXPECT_THROW(c0(0.0, 0.0, 1e4, 0.0), Error);
  EXPECT_THROW(d0(0.0, 0.0, 1e4, 1e4, 1e5, -1e4, -1.0), Error);
  EXPECT_THROW(b0(1e4, 1e4, 0.0), Error);
}

TEST(GgzhAmplitude, TopBoxFormFactors) {
  const Parameters p;
  struct Row {
    double rs;
    double re[6], im[6];
  };
  const Row rows[] = {
      {300,
       {1.03963189500654387e+19, -3.07470520786419712e+18, -3.23745967894771007e+20, -7.18253115865065062e+20,
        3.14674914924710855e+20, 7.39909876821375582e+20},
       {-2.25985654609311325e+06, -3.11916563075308455e+05, 1.86751950855114777e+06, -3.73468272936271783e+06,
        -9.03795063238358125e+02, -6.67482255111157615e+06}},
      {500,
       {6.62967701056793325e+22, 8.96482995723902648e+20, -2.68849536499466214e+23, -5.30908375237591740e+23,
        2.90133422967312544e+23, 5.47530918552050455e+23},
       {-7.38580456358126027e+21, -1.34182752475851910e+22, -3.61183458630355317e+23, -6.73796282593774393e+23,
        3.47740115897644858e+23, 7.02238944715155177e+23}},
  };
  for (const Row& r : rows) {
    const Kinematics k = kinematics(p, r.rs * r.rs, 0.3);
    const auto g = box_form_factors(box_coefficients(p, k, p.mt), loop_integrals(p, k, p.mt));
    for (int j = 0; j < 6; ++j) {
      // Below threshold the imaginary parts are rounding noise of the integrals
      // (1e-25 against 1e-10): compared against the modulus only.
      expect_complex(g[j], r.re[j], r.im[j], 1e-10, ("G" + std::to_string(j + 1)).c_str());
    }
  }
}

struct MsqRow {
  double rs, c, total, box_t, box_b, tri_tb, tol;
};

// The sheet's values are reproduced to 1e-12 (its own second implementation
// reached 2.4e-12); the tolerance 1e-11 is far inside the agreement with the
// independent matrix element the sheet states per point (2e-14 ... 2e-9).
constexpr MsqRow kMsq[] = {
    {250, 0, 1.13225512984344552e-04, 4.12250830003486976e-06, 3.06211230416979922e-07, 1.68060828653483112e-04, 1e-11},
    {300, 0.3, 5.63408825827502895e-04, 3.69793114880352479e-05, 3.48299806270384828e-07, 9.12770959581573412e-04,
     1e-11},
    {500, 0.3, 3.54703244061016672e-03, 3.36969901178088083e-03, 5.24434088361338853e-07, 1.34729811796056552e-02,
     1e-11},
    {1000, 0.999, 4.25060740654433292e-03, 2.06060602664459337e-02, 1.44211402510408942e-06, 4.28712691048438385e-02,
     1e-11},
    {2000, 0.7, 1.13984436673161263e-03, 9.55866578112081755e-02, 1.34179456168472288e-06, 1.06656073295701051e-01,
     1e-11},
    {3000, 0.2, 1.80046929331802435e-04, 1.65255026534348481e-01, 1.70343497054253485e-06, 1.69738485403485517e-01,
     1e-11},
};

TEST(GgzhAmplitude, SquaredMatrixElementAndPieces) {
  const Parameters p;
  for (const MsqRow& r : kMsq) {
    const Kinematics k = kinematics(p, r.rs * r.rs, r.c);
    const SquaredMatrixElement m = squared_matrix_element_parts(p, k);
    EXPECT_NEAR(m.total / r.total, 1.0, r.tol) << "total at " << r.rs << ", " << r.c;
    EXPECT_NEAR(m.box_t / r.box_t, 1.0, 1e-11) << "top box at " << r.rs << ", " << r.c;
    EXPECT_NEAR(m.box_b / r.box_b, 1.0, 1e-11) << "bottom box at " << r.rs << ", " << r.c;
    EXPECT_NEAR(m.tri_tb / r.tri_tb, 1.0, 1e-11) << "triangles at " << r.rs << ", " << r.c;
    // The frozen total is the same away from small pT.
    EXPECT_EQ(squared_matrix_element(p, r.rs * r.rs, r.c), m.total);
  }
}

TEST(GgzhCrossSection, SigmaHatAtTenEnergies) {
  const Parameters p;
  const struct {
    double rs, sigma, tol;
  } rows[] = {
      // Tolerance: the sheet's 64 vs 128 node difference of its own 128-node value, at least 1e-11.
      {250, 7.07707691648119808e-03, 1e-11},  {300, 3.37760513610556798e-02, 1e-11},
      {340, 1.10947087650057064e-01, 1e-11},  {350, 1.85923756784734967e-01, 1e-11},
      {400, 1.59329082691832630e-01, 1e-11},  {500, 1.04730264612967389e-01, 1e-11},
      {800, 2.91358365563118525e-02, 1e-11},  {1000, 1.43127849370960486e-02, 1e-11},
      {2000, 1.76725827210677750e-03, 1e-10}, {3000, 7.04631365596734903e-04, 1e-9},
  };
  const GaussLegendre rule128(128), rule64(64);
  // The sheet's values are in pb with (hbar c)^2 = 0.3893793721e9 pb GeV^2;
  // the library converts with the project's one constant: the ratio of the
  // two (1 + 7.4e-7) is taken out, so the digits of the loops stay checked.
  const double sheet_pb = 0.3893793721e9 / kHbarc2Pb;
  for (auto r : rows) {
    r.sigma /= sheet_pb;
    // The sheet's rule: all 128 nodes.
    EXPECT_NEAR(sigma_hat(p, r.rs * r.rs, rule128, false) / r.sigma, 1.0, r.tol) << r.rs;
    // Bose symmetry halves the work and changes nothing beyond its asymmetry.
    EXPECT_NEAR(sigma_hat(p, r.rs * r.rs, rule128, true) / r.sigma, 1.0, std::max(r.tol, 2e-10)) << r.rs;
    // The 64-node rule of the hadronic integration, to the sheet's 64 vs 128 differences.
    EXPECT_NEAR(sigma_hat(p, r.rs * r.rs, rule64, true) / r.sigma, 1.0, 3e-7) << r.rs;
  }
}

}  // namespace
}  // namespace ruxa::ggzh
