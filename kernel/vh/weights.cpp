#include "kernel/vh/weights.hpp"

namespace ruxa::vh {

namespace {

using Ch = nnlo::Channel;

constexpr std::size_t kGluon = static_cast<std::size_t>(parton_slot(0));

std::size_t slot(int k) { return static_cast<std::size_t>(parton_slot(k)); }
// The slot of the charge conjugate of the parton in slot s.
std::size_t mirror(std::size_t s) { return 12 - s; }

}  // namespace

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
  for (int i = 0; i < 2; ++i) add_gq(w, charge * up[i], 4.0 * (m[i][0] * m[i][0] + m[i][1] * m[i][1] + m[i][2] * m[i][2]));
  for (int j = 0; j < 3; ++j) add_gq(w, -charge * down[j], 4.0 * (m[0][j] * m[0][j] + m[1][j] * m[1][j]));
}

}  // namespace

Weights weights(Process p, const Ckm& ckm, double sw2) {
  Weights w;
  if (p == Process::z) {
    const double cu = z_coupling_up(sw2);
    const double cd = z_coupling_down(sw2);
    for (int q = 1; q <= 5; ++q) {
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

void NnloWeights::luminosities(const PartonArray& f1, const PartonArray& f2,
                               std::array<double, nnlo::kChannelCount>& l) const {
  l[nnlo::index(Ch::ns)] = base.lum_qq(f1, f2);
  l[nnlo::index(Ch::qg)] = base.lum_gq(f1, f2);
  l[nnlo::index(Ch::gg)] = G * (f1[kGluon] * f2[kGluon]);

  // Quark-antiquark pairs of one flavour, both orderings.
  double nff = 0.0, bc = 0.0, ax = 0.0;
  for (int q = 1; q <= 5; ++q) {
    const double pair = f1[slot(q)] * f2[slot(-q)] + f1[slot(-q)] * f2[slot(q)];
    const auto iq = static_cast<std::size_t>(q);
    nff += pair;
    bc += kappa[iq] * pair;
    ax += a[iq] * pair;
  }
  l[nnlo::index(Ch::nff)] = G * nff;
  l[nnlo::index(Ch::bc)] = bc;
  l[nnlo::index(Ch::ax1)] = z ? sa * ax : 0.0;

  // One parton emits the boson, the other is any quark or antiquark.
  double sum1 = 0.0, sum2 = 0.0, c1 = 0.0, c2 = 0.0, cf = 0.0;
  for (int k = -5; k <= 5; ++k) {
    if (k == 0) continue;
    const std::size_t s = slot(k);
    sum1 += f1[s];
    sum2 += f2[s];
    c1 += c[s] * f1[s];
    c2 += c[s] * f2[s];
    cf += c[s] * (f1[s] * f2[s]);
  }
  l[nnlo::index(Ch::cc)] = c1 * sum2 + sum1 * c2;
  l[nnlo::index(Ch::cf)] = cf;

  // Interferences of the boson on two different quark lines (Z only).
  if (z) {
    double v1 = 0.0, v2 = 0.0, a1 = 0.0, a2 = 0.0;
    for (int q = 1; q <= 5; ++q) {
      const auto iq = static_cast<std::size_t>(q);
      v1 += v[iq] * (f1[slot(q)] - f1[slot(-q)]);
      v2 += v[iq] * (f2[slot(q)] - f2[slot(-q)]);
      a1 += a[iq] * (f1[slot(q)] + f1[slot(-q)]);
      a2 += a[iq] * (f2[slot(q)] + f2[slot(-q)]);
    }
    l[nnlo::index(Ch::cdv)] = -(v1 * v2);
    l[nnlo::index(Ch::cda)] = a1 * a2;
  } else {
    l[nnlo::index(Ch::cdv)] = 0.0;
    l[nnlo::index(Ch::cda)] = 0.0;
  }

  // Identical final quarks: a pair (i, j) of the Born (listed in both
  // orderings) gives the initial states i jbar, jbar i, j ibar, ibar j with
  // unit weight each, half per listed ordering. For the W this is the sum
  // over both orderings of the hadrons, not one ordering doubled.
  double ce = 0.0;
  for (std::size_t k = 0; k < base.nqq; ++k) {
    const auto i = static_cast<std::size_t>(base.qq[k].a);
    const auto j = static_cast<std::size_t>(base.qq[k].b);
    const std::size_t ib = mirror(i), jb = mirror(j);
    ce += (base.qq[k].w / 2.0) * ((f1[i] * f2[jb] + f1[jb] * f2[i]) + (f1[j] * f2[ib] + f1[ib] * f2[j]));
  }
  l[nnlo::index(Ch::ce)] = ce;
}

NnloWeights nnlo_weights(Process p, const Ckm& ckm, double sw2) {
  NnloWeights w;
  w.base = weights(p, ckm, sw2);
  for (std::size_t k = 0; k < w.base.ngq; ++k) w.c[static_cast<std::size_t>(w.base.gq[k].a)] += w.base.gq[k].w;
  for (std::size_t k = 0; k < w.base.nqq; ++k) w.G += w.base.qq[k].w / 2.0;
  for (int q = 1; q <= 5; ++q) w.kappa[static_cast<std::size_t>(q)] = w.c[slot(q)] + w.c[slot(-q)];
  if (p == Process::z) {
    // v = 2 I3 - 4 e sw2 and a = 2 I3, the normalisation of the Born's v^2 + a^2.
    w.z = true;
    for (int q = 1; q <= 5; ++q) {
      const bool up = q % 2 == 0;
      const auto iq = static_cast<std::size_t>(q);
      w.v[iq] = up ? z_vector_up(sw2) : -z_vector_down(sw2);
      w.a[iq] = up ? 1.0 : -1.0;
      w.sa += w.a[iq];
    }
  }
  return w;
}

}  // namespace ruxa::vh
