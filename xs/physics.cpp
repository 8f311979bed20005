/*
 * Supplies the partonic factors of the HV cross section: a Born factor, parton-pair weights and
 * NLO kernels. The Born factor holds no quark couplings; weights() stores them in a Weights table,
 * which lum_qq and lum_gq contract with the slot arrays of two hadrons. Luminosity, Born factor
 * and kernel are meant to be multiplied, so a coupling belongs in just one of them.
 */
#include "xs/physics.hpp"

#include <cmath>

namespace ruxa::xs {

std::string_view process_name(Process p) {
  switch (p) {
    case Process::wplus: return "W+H";
    case Process::wminus: return "W-H";
    case Process::wsum: return "WH";
    case Process::z: return "ZH";
  }
  return "?";
}

double boson_mass(Process p, const Electroweak& ew) { return p == Process::z ? ew.mz : ew.mw; }

double kallen(double a, double b, double s) {
  // Vanishes at the threshold: for masses 80 and 125, s = 42025 gives u = 20000/42025, and 4ab =
  // 4e8 is 20000 squared.
  const double u = (1.0 - a / s) - b / s;
  return u * u + ((-4.0 * a) * b) / (s * s);
}

double born(double s, double mv, double mh, double gf) {
  const double threshold = (mh + mv) * (mh + mv);
  // The negated test also returns 0 for a NaN s.
  if (!(s > threshold)) return 0.0;
  const double mv2 = mv * mv;
  double lambda = kallen(mv2, mh * mh, s);
  if (lambda < 0.0) lambda = 0.0;  // rounding just above the threshold
  const double mv4 = mv2 * mv2;
  const double prefactor = mv4 * (gf * gf) / 288.0 / kPi / s;
  const double d = 1.0 - mv2 / s;
  return prefactor * std::sqrt(lambda) * (lambda + 12.0 * mv2 / s) / (d * d);
}

double Weights::lum_qq(const PartonArray& a, const PartonArray& b) const {
  double s = 0.0;
  for (std::size_t k = 0; k < nqq; ++k) s += qq[k].w * (a[static_cast<std::size_t>(qq[k].a)] * b[static_cast<std::size_t>(qq[k].b)]);
  return s;
}

double Weights::lum_gq(const PartonArray& a, const PartonArray& b) const {
  constexpr std::size_t g = parton_slot(0);
  double s = 0.0;
  for (std::size_t k = 0; k < ngq; ++k) {
    const auto q = static_cast<std::size_t>(gq[k].a);
    s += gq[k].w * (a[q] * b[g] + a[g] * b[q]);
  }
  return s;
}

namespace {

// Enters the pair in both orders, since either hadron may supply the quark. The W sum needs up to
// 2 charges x 6 elements x 2 orders = 24 entries, the full size of qq, so a further pair needs a
// larger array.
void add_qq(Weights& w, int i, int j, double c) {
  if (c == 0.0) return;
  w.qq[w.nqq++] = {parton_slot(i), parton_slot(j), c};
  w.qq[w.nqq++] = {parton_slot(j), parton_slot(i), c};
}

void add_gq(Weights& w, int i, double c) {
  if (c == 0.0) return;
  w.gq[w.ngq++] = {parton_slot(i), 0, c};
}

// W+ from U Dbar, W- from Ubar D; gluon-quark: the quark turns into its CKM partners.
void add_w(Weights& w, const Ckm& v, int charge) {
  const int up[2] = {2, 4};
  const int down[3] = {1, 3, 5};
  const double m[2][3] = {{v.vud, v.vus, v.vub}, {v.vcd, v.vcs, v.vcb}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) add_qq(w, charge * up[i], -charge * down[j], 4.0 * m[i][j] * m[i][j]);
  // An up-type quark sums over its row of m, a down-type one over its column.
  for (int i = 0; i < 2; ++i) add_gq(w, charge * up[i], 4.0 * (m[i][0] * m[i][0] + m[i][1] * m[i][1] + m[i][2] * m[i][2]));
  for (int j = 0; j < 3; ++j) add_gq(w, -charge * down[j], 4.0 * (m[0][j] * m[0][j] + m[1][j] * m[1][j]));
}

}  // namespace

Weights weights(Process p, const Ckm& ckm, double sw2) {
  Weights w;
  if (p == Process::z) {
    const double vu = 1.0 - 8.0 / 3.0 * sw2;
    const double vd = 1.0 - 4.0 / 3.0 * sw2;
    const double cu = vu * vu + 1.0;
    const double cd = vd * vd + 1.0;
    for (int q = 1; q <= 5; ++q) {
      // Even q are up-type: sw2 = 0.25 gives cu = 10/9 and cd = 13/9.
      const double c = (q % 2 == 0) ? cu : cd;
      add_qq(w, q, -q, c);
      add_gq(w, q, c);
      add_gq(w, -q, c);
    }
    return w;
  }
  if (p == Process::wplus || p == Process::wsum) add_w(w, ckm, +1);
  if (p == Process::wminus || p == Process::wsum) add_w(w, ckm, -1);
  return w;
}

PartonArray conjugate(const PartonArray& f) {
  PartonArray c{};
  for (int k = -6; k <= 6; ++k) c[static_cast<std::size_t>(parton_slot(k))] = f[static_cast<std::size_t>(parton_slot(-k))];
  return c;
}

double qq_soft_virtual(double lf1) { return kCf * (kPi * kPi / 3.0 - 4.0) - 2.0 * lf1; }

double qq_hard(double z, double omz, double lf) {
  return kCf * (-2.0 * (1.0 + z) * std::log(omz) + (1.0 + z) * lf);
}

double gq_kernel(double z, double omz, double lf) {
  const double split = (omz * omz + z * z) / 2.0;
  // At z = 1 the polynomial is 1 + 6 - 7 = 0 and the split term remains. gq_kernel_split repeats
  // this formula, so the two must change together.
  return (1.0 + 6.0 * z - 7.0 * (z * z)) / 8.0 - (split / 2.0) * (lf - 2.0 * std::log(omz));
}

}  // namespace ruxa::xs
