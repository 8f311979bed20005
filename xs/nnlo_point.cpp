/*
 * Evaluates the integrand through O(alpha_s^2) for several processes and scale pairs at once.
 * nnlo_weights turns the couplings of a process into per-parton and per-flavour tables, and
 * NnloWeights::luminosities contracts them with the densities into one number per kernel channel.
 * at_q gathers these luminosities, the couplings and the scale logarithms at a given q2. shared
 * calls it at z = 1 and stores the constants and plus-distribution coefficients; inner calls it
 * again at z below 1, subtracts those coefficients and adds the regular parts. shared must
 * therefore fill a Shared before inner uses it.
 */
#include "xs/nnlo_point.hpp"

#include <algorithm>
#include <cmath>

#include "common/error.hpp"
#include "kernel/nnlo/pieces.hpp"

namespace ruxa::xs {

namespace {

using Ch = nnlo::Channel;

constexpr std::size_t kGluon = static_cast<std::size_t>(parton_slot(0));

std::size_t slot(int k) { return static_cast<std::size_t>(parton_slot(k)); }
// The slot of the charge conjugate of the parton in slot s.
std::size_t mirror(std::size_t s) { return 12 - s; }

// Compares exactly, so two factors that differ in the last bit get separate entries. With the list
// {1, 2}, v = 2 returns 1, while v = 0.5 is appended and returns 2.
std::size_t find_or_add(std::vector<double>& list, double v) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == v) return i;
  list.push_back(v);
  return list.size() - 1;
}

// ln^k(1-z)/(1-z) [H_k(z) - H_k(1)] summed over k = 0..3, by Horner in ln(1-z).
double subtracted(const std::array<double, 4>& hz, const double* h1, double lomz, double omz) {
  // The differences are formed before the powers of the logarithm multiply them, so the growth
  // towards z = 1 acts on small numbers. omz must be positive.
  double s = hz[3] - h1[3];
  for (int k = 2; k >= 0; --k) s = s * lomz + (hz[static_cast<std::size_t>(k)] - h1[k]);
  return s / omz;
}

// The end-point terms of the plus distributions over [0, z0], w = 1 - z0:
// sum_k H_k(1) ln^(k+1)(w)/(k+1).
double endpoints(const double* h1, double lw) {
  // A plus distribution integrates to zero over [0, 1], so cutting off [0, z0] leaves minus the
  // integral over that piece. For h1 = {1, 2, 0, 0} and lw = -2 the result is -2 + 4 = 2.
  return lw * (h1[0] + lw * (h1[1] / 2.0 + lw * (h1[2] / 3.0 + lw * (h1[3] / 4.0))));
}

}  // namespace

// Expects f2 already conjugated for an antiproton, which at_q does. Entries are assigned, not
// accumulated, so l needs no clearing by the caller.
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
  // sa is the sum of the axial couplings over the five flavours, filled for the Z only.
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
    // The same parton is taken from both hadrons here, unlike the products of sums used for cc.
    cf += c[s] * (f1[s] * f2[s]);
  }
  l[nnlo::index(Ch::cc)] = c1 * sum2 + sum1 * c2;
  l[nnlo::index(Ch::cf)] = cf;

  // Interferences of the boson on two different quark lines (Z only).
  if (z) {
    double v1 = 0.0, v2 = 0.0, a1 = 0.0, a2 = 0.0;
    for (int q = 1; q <= 5; ++q) {
      const auto iq = static_cast<std::size_t>(q);
      // The vector coupling is odd under charge conjugation and the axial one even, hence the
      // difference for v and the sum for a. A flavour with equal quark and antiquark densities
      // drops out of cdv but not out of cda.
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
    // For i = slot(2) and j = slot(-2), jb is slot(2) and ib is slot(-2), so the four products
    // reduce to w times (quark-quark plus antiquark-antiquark) of flavour 2.
    ce += (base.qq[k].w / 2.0) * ((f1[i] * f2[jb] + f1[jb] * f2[i]) + (f1[j] * f2[ib] + f1[ib] * f2[j]));
  }
  l[nnlo::index(Ch::ce)] = ce;
}

// Derives the tables from the Born and gluon-quark weight lists, so the NNLO channels follow the
// same couplings as the lower orders. c is the total gluon-quark weight of a parton, and kappa
// adds quark and antiquark of one flavour.
NnloWeights nnlo_weights(Process p, const Ckm& ckm, double sw2) {
  NnloWeights w;
  w.base = weights(p, ckm, sw2);
  for (std::size_t k = 0; k < w.base.ngq; ++k) w.c[static_cast<std::size_t>(w.base.gq[k].a)] += w.base.gq[k].w;
  // Halved because the list holds each pair in both orderings.
  for (std::size_t k = 0; k < w.base.nqq; ++k) w.G += w.base.qq[k].w / 2.0;
  for (int q = 1; q <= 5; ++q) w.kappa[static_cast<std::size_t>(q)] = w.c[slot(q)] + w.c[slot(-q)];
  if (p == Process::z) {
    // v = 2 I3 - 4 e sw2 and a = 2 I3, the normalisation of the Born's v^2 + a^2.
    w.z = true;
    for (int q = 1; q <= 5; ++q) {
      const bool up = q % 2 == 0;
      const auto iq = static_cast<std::size_t>(q);
      // With sw2 = 0.23, v is 0.387 for even q and -0.693 for odd q.
      w.v[iq] = up ? 1.0 - 8.0 / 3.0 * sw2 : -(1.0 - 4.0 / 3.0 * sw2);
      w.a[iq] = up ? 1.0 : -1.0;
      // Two flavours with +1 and three with -1 leave sa = -1.
      w.sa += w.a[iq];
    }
  }
  return w;
}

NnloPointModel::NnloPointModel(const PointSpec& spec, const DensityAccess& pdf, const Coupling& alphas)
    : spec_(spec), pdf_(pdf), alphas_(alphas), lo_(spec, pdf, alphas) {
  if (spec.choice == ScaleChoice::classic) {
    throw Error("the classic scale choice is an NLO convention; NNLO takes the fixed or the dynamic scale");
  }
  nproc_ = spec.processes.size();
  nscales_ = spec.scales.size();
  ncomp_ = nproc_ * nscales_ * kPerPair;
  for (std::size_t p = 0; p < nproc_; ++p) weights_[p] = nnlo_weights(spec.processes[p], spec.ckm, spec.ew.sw2);
  for (std::size_t k = 0; k < nscales_; ++k) {
    // Pairs sharing a factor share one density or coupling look-up. For (xi_r, xi_f) = (1,1),
    // (2,1), (1,2), xf_ and xr_ both become {1, 2}, fi_ is {0, 0, 1} and ri_ is {0, 1, 0}.
    fi_[k] = find_or_add(xf_, spec.scales[k].xi_f);
    ri_[k] = find_or_add(xr_, spec.scales[k].xi_r);
  }
}

void NnloPointModel::at_q(double x1, double x2, double q2, AtQ& q) const {
  PartonArray f1{}, f2{};
  for (std::size_t f = 0; f < xf_.size(); ++f) {
    // mu_f takes a pair index, so the first pair using this factor stands in for it. The search
    // ends because each entry of xf_ was added for some pair.
    std::size_t k = 0;
    while (fi_[k] != f) ++k;
    pdf_.struc_pair(x1, x2, mu_f(k, q2), f1, f2);
    if (spec_.ppbar) f2 = conjugate(f2);
    for (std::size_t p = 0; p < nproc_; ++p) weights_[p].luminosities(f1, f2, q.lum[p * kMaxScales + f]);
  }
  for (std::size_t r = 0; r < xr_.size(); ++r) {
    std::size_t k = 0;
    while (ri_[k] != r) ++k;
    // The expansion parameter here is alpha_s/(4 pi), not the alpha_s/pi of the NLO member model;
    // the kernels multiplied by it must match.
    q.a[r] = alphas_.alphas(mu_r(k, q2)) / (4.0 * kPi);
  }
  for (std::size_t k = 0; k < nscales_; ++k) {
    const double mr = mu_r(k, q2), mf = mu_f(k, q2);
    q.logs[k] = {std::log(mr * mr / q2), std::log(mf * mf / q2)};
  }
}

void NnloPointModel::shared(double s, double u, Shared& sh) const {
  sh.o = outer(s, u);
  const PointModel::Outer& o = sh.o;
  // Clearing precedes the early return so that a reused Shared carries nothing over from another
  // point.
  std::fill(sh.constant.begin(), sh.constant.begin() + static_cast<std::ptrdiff_t>(ncomp_), 0.0);
  for (auto& h : sh.h1) h.fill(0.0);
  const double b = born(o.shat, spec_.mv, spec_.mh, spec_.ew.gf);
  if (b == 0.0 || !(o.w > 0.0)) return;
  AtQ q;
  at_q(o.x1, o.x2, o.shat, q);
  for (std::size_t k = 0; k < nscales_; ++k) {
    const nnlo::SoftParts soft = nnlo::ns_soft(q.logs[k]);
    const double a = q.a[ri_[k]];
    for (std::size_t p = 0; p < nproc_; ++p) {
      const double lo = o.jac * b * q.lum[p * kMaxScales + fi_[k]][nnlo::index(Ch::ns)];
      auto& h = sh.h1[p * kMaxScales + k];
      // Entries 0 to 3 hold the first-order coefficients and 4 to 7 the second-order ones, with
      // luminosity and coupling included. Both halves must be filled before endpoints reads them.
      for (std::size_t j = 0; j < 4; ++j) {
        h[j] = lo * a * soft.first.plus[j];
        h[4 + j] = lo * (a * a) * soft.second.plus[j];
      }
      const double one = lo * a * soft.first.delta + endpoints(h.data(), o.lw);
      const double two = lo * (a * a) * soft.second.delta + endpoints(h.data() + 4, o.lw);
      double* c = sh.constant.data() + index(p, k, 0);
      c[kLo] = lo;
      c[kQq1] = one;
      c[second(Ch::ns)] = two;
      c[kNlo] = lo + one;
      // Only the ns channel has a z = 1 part; the other channels stay zero until inner adds to
      // them.
      c[kNnlo] = (lo + one) + two;
    }
  }
}

void NnloPointModel::inner(const Shared& sh, double t, double* out) const {
  const PointModel::Outer& o = sh.o;
  for (std::size_t i = 0; i < ncomp_; ++i) out[i] = sh.constant[i];
  if (!(o.w > 0.0)) return;
  // 1 - z = w (1 - t)^4 (1 + 4 t): smooth at the threshold (z - z0 ~ t^2) and
  // one power flatter at z = 1 than the NLO map, for the ln^3(1 - z) of O(alpha_s^2).
  const double omt = 1.0 - t;
  const double omt3 = omt * omt * omt;
  const double omz = o.w * (omt3 * omt) * (1.0 + 4.0 * t);
  const double z = 1.0 - omz;
  // The derivative of (1 - t)^4 (1 + 4t) is -20 t (1 - t)^3, so the two formulas must change
  // together. At t = 0.5, 1 - z is 0.1875 w and dz is 1.25 w.
  const double dz = o.w * 20.0 * t * omt3;
  const double q2 = z * o.shat;
  const double b = born(q2, spec_.mv, spec_.mh, spec_.ew.gf);
  // A tiny positive omz can still round z to exactly 1, so both are tested before the logarithm
  // and the z functions.
  if (b == 0.0 || !(omz > 0.0) || !(z < 1.0)) return;
  const double lomz = std::log(omz);
  const nnlo::ZFunctions zf = nnlo::z_functions(z);
  AtQ q;
  at_q(o.x1, o.x2, q2, q);
  for (std::size_t k = 0; k < nscales_; ++k) {
    const nnlo::SoftParts soft = nnlo::ns_soft(q.logs[k]);
    const nnlo::RegularParts reg = nnlo::regular_parts(zf, q.logs[k]);
    const double a = q.a[ri_[k]];
    const double a2 = a * a;
    const double bz = o.jac * b;
    for (std::size_t p = 0; p < nproc_; ++p) {
      const auto& l = q.lum[p * kMaxScales + fi_[k]];
      const auto& h = sh.h1[p * kMaxScales + k];
      const double ns = bz * l[nnlo::index(Ch::ns)];
      std::array<double, 4> g1{}, g2{};
      for (std::size_t j = 0; j < 4; ++j) {
        // Same expression as in shared, now with densities, coupling and Born factor at q2, so
        // that it tends to the stored coefficient as z goes to 1.
        g1[j] = ns * a * soft.first.plus[j];
        g2[j] = ns * a2 * soft.second.plus[j];
      }
      const double qq1 = ns * a * reg.first[nnlo::index(Ch::ns)] + subtracted(g1, h.data(), lomz, omz);
      const double qg1 = bz * a * reg.first[nnlo::index(Ch::qg)] * l[nnlo::index(Ch::qg)];
      double* c = out + index(p, k, 0);
      c[kQq1] += dz * qq1;
      c[kQg1] += dz * qg1;
      const double first = dz * (qq1 + qg1);
      double second_sum = 0.0;
      for (int ch = 0; ch < nnlo::kChannelCount; ++ch) {
        const auto ic = static_cast<std::size_t>(ch);
        double v = bz * a2 * reg.second[ic] * l[ic];
        // ns alone carries plus distributions, so the other channels need no subtraction.
        if (ch == nnlo::index(Ch::ns)) v += subtracted(g2, h.data() + 4, lomz, omz);
        c[kSecond + ic] += dz * v;
        second_sum += v;
      }
      c[kNlo] += first;
      // second_sum is still without dz, whereas first already includes it.
      c[kNnlo] += first + dz * second_sum;
    }
  }
}

}  // namespace ruxa::xs
