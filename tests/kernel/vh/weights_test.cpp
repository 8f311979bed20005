// The luminosity weights of kernel/vh against the luminosities written out
// flavour by flavour, on hadron arrays whose entries all differ, so that a
// wrong slot, a missing ordering or a wrong CKM element changes the result.
#include <gtest/gtest.h>

#include <cmath>

#include "kernel/vh/weights.hpp"

namespace ruxa::vh {
namespace {

PartonArray hadron(double seed) {
  PartonArray f{};
  for (int k = -5; k <= 5; ++k) f[static_cast<std::size_t>(parton_slot(k))] = seed + 0.37 * (k + 6) + 0.011 * (k + 6) * (k + 6);
  return f;
}

double at(const PartonArray& f, int k) { return f[static_cast<std::size_t>(parton_slot(k))]; }

// |V_ij|, i = u, c (2, 4), j = d, s, b (1, 3, 5).
double ckm(const Ckm& v, int up, int down) {
  const double m[2][3] = {{v.vud, v.vus, v.vub}, {v.vcd, v.vcs, v.vcb}};
  return m[up / 2 - 1][(down - 1) / 2];
}

// W^charge: U Dbar (charge +1) or Ubar D (-1), 4 |V|^2, both hadron orderings.
double w_qq(const Ckm& v, int charge, const PartonArray& a, const PartonArray& b) {
  double s = 0.0;
  for (int u : {2, 4})
    for (int d : {1, 3, 5}) {
      const double c = 4.0 * ckm(v, u, d) * ckm(v, u, d);
      s += c * (at(a, charge * u) * at(b, -charge * d) + at(a, -charge * d) * at(b, charge * u));
    }
  return s;
}

// The gluon-quark luminosity: every quark that can emit the W with the sum
// of its couplings to its CKM partners.
double w_gq(const Ckm& v, int charge, const PartonArray& a, const PartonArray& b) {
  double s = 0.0;
  for (int u : {2, 4})
    for (int d : {1, 3, 5}) {
      const double c = 4.0 * ckm(v, u, d) * ckm(v, u, d);
      for (int q : {charge * u, -charge * d}) s += c * (at(a, q) * at(b, 0) + at(a, 0) * at(b, q));
    }
  return s;
}

TEST(VhWeights, WLuminositiesFollowTheCkmMatrixFlavourByFlavour) {
  const PartonArray a = hadron(0.3), b = hadron(1.9);
  for (const Ckm& v : {Ckm::pdg(), Ckm::unit()}) {
    const Weights plus = weights(Process::wplus, v, 0.23), minus = weights(Process::wminus, v, 0.23);
    const Weights sum = weights(Process::wsum, v, 0.23);
    const double qp = w_qq(v, +1, a, b), qm = w_qq(v, -1, a, b);
    EXPECT_NEAR(plus.lum_qq(a, b), qp, 1e-14 * qp);
    EXPECT_NEAR(minus.lum_qq(a, b), qm, 1e-14 * qm);
    EXPECT_NEAR(sum.lum_qq(a, b), qp + qm, 1e-14 * (qp + qm));
    const double gp = w_gq(v, +1, a, b), gm = w_gq(v, -1, a, b);
    EXPECT_NEAR(plus.lum_gq(a, b), gp, 1e-14 * gp);
    EXPECT_NEAR(minus.lum_gq(a, b), gm, 1e-14 * gm);
    EXPECT_NEAR(sum.lum_gq(a, b), gp + gm, 1e-14 * (gp + gm));
  }
  // Pairs with a zero CKM element are left out, not kept with weight 0.
  EXPECT_EQ(weights(Process::wplus, Ckm::unit(), 0.23).nqq, 4u);
}

TEST(VhWeights, ZLuminositiesCarryVectorAndAxialCouplings) {
  const PartonArray a = hadron(0.2), b = hadron(0.8);
  const double sw2 = 0.2312;
  const double vu = 1.0 - 8.0 / 3.0 * sw2, vd = 1.0 - 4.0 / 3.0 * sw2;
  double qq = 0.0, gq = 0.0;
  for (int q = 1; q <= 5; ++q) {
    const double c = (q % 2 == 0 ? vu * vu : vd * vd) + 1.0;
    qq += c * (at(a, q) * at(b, -q) + at(a, -q) * at(b, q));
    for (int s : {q, -q}) gq += c * (at(a, s) * at(b, 0) + at(a, 0) * at(b, s));
  }
  const Weights w = weights(Process::z, Ckm::pdg(), sw2);
  EXPECT_NEAR(w.lum_qq(a, b), qq, 1e-14 * qq);
  EXPECT_NEAR(w.lum_gq(a, b), gq, 1e-14 * gq);
}

// p pbar: W+ on (p, pbar) is W- on (pbar, p) seen with the hadrons' charges swapped.
TEST(VhWeights, ChargeConjugationSwapsWPlusAndWMinus) {
  const PartonArray a = hadron(0.5), b = hadron(1.1);
  const Ckm v = Ckm::pdg();
  const double plus = weights(Process::wplus, v, 0.23).lum_qq(a, b);
  const double minus = weights(Process::wminus, v, 0.23).lum_qq(conjugate(a), conjugate(b));
  EXPECT_NEAR(plus, minus, 1e-14 * plus);
  EXPECT_EQ(conjugate(conjugate(a)), a);
  EXPECT_EQ(at(conjugate(a), 2), at(a, -2));
}

}  // namespace
}  // namespace ruxa::vh
