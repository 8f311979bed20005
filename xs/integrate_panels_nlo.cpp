// The NLO mode of the panel integration (see integrate_panels.hpp): the z
// integral of one tau as coefficients of node pairs, and the y integrand from
// the quark-antiquark and gluon-quark luminosities of the basis pairs.
#include <algorithm>
#include <array>
#include <cmath>

#include "kernel/vh/coefficients.hpp"
#include "kernel/vh/scales.hpp"
#include "kernel/vh/z_panels.hpp"
#include "xs/integrate_panels.hpp"

namespace ruxa::xs {

namespace {

// Gauss-Kronrod 3-7 on [0, 1], in the layout of GaussKronrod15 (the first
// seven entries; no product weights, as no interior panel has an end-point
// logarithm): the rule of a distribution's interior z panels. The bin edges cut
// the z range into many short panels on which the integrand is smooth (56
// bins of 50 GeV at 1e-4: the bins move by at most 1e-10 relative and 5e-6 of
// their errors against the 7-15 rule, which costs twice the nodes); the
// Kronrod - Gauss difference of the 3-point rule overstates the error, so the
// estimate stays on the safe side.
GaussKronrod15 make_rule7() {
  constexpr std::array<double, 4> x{0.0, 0.4342437493468025580020715, 0.7745966692414833770358531,
                                    0.9604912687080202834235071};
  constexpr std::array<double, 4> wk{0.4509165386584741423451, 0.4013974147759622229050519,
                                     0.2684880898683334407285668, 0.1046562260264672651938239};
  constexpr std::array<double, 4> wg{8.0 / 9.0, 0.0, 5.0 / 9.0, 0.0};
  GaussKronrod15 r;
  std::size_t i = 0;
  for (std::size_t q = 0; q < 4; ++q)
    for (const double sign : {-1.0, 1.0}) {
      if (q == 0 && sign > 0.0) continue;
      r.t[i] = 0.5 * (1.0 + sign * x[q]);
      r.kronrod[i] = 0.5 * wk[q];
      r.gauss[i] = 0.5 * wg[q];
      ++i;
    }
  return r;
}

const GaussKronrod15& gauss_kronrod7() {
  static const GaussKronrod15 r = make_rule7();
  return r;
}

}  // namespace

// The NLO z integral of one tau: LO, the soft and virtual terms and the end
// points of the plus distributions at z = 1, the subtractions of the plus
// distributions on the densities at mu_F(shat), the hard quark-antiquark and
// gluon-quark parts on those at mu_F(z); each rule's Kronrod - Gauss
// difference as a kind of its own. For a distribution the same integral also
// fills the coefficients of the bins (integrate_panels_distribution.cpp): the
// terms at z = 1 go to the bin of sqrt(shat), the z panels are split where
// sqrt(z shat) crosses a bin edge and each one's terms go to its bin as well.
void PanelIntegrator::nlo_z_integral(double shat, double z0, double b1) {
  const PointSpec& sp = model_.spec();
  const std::size_t ns = sp.scales.size();
  const double jac = tau_point_.jac;
  const bool binned = !bin_edges_.empty();
  if (binned) distribution_begin(shat);
  std::array<double, kMaxScales> a1{}, lf1{}, base1{};
  std::array<vh::SoftCoefficients, kMaxScales> soft1{};
  for (std::size_t k = 0; k < ns; ++k) {
    const double v_lo = knots_.variable(model_.mu_f_lo(k, shat));
    add_at_variable(kLoKind, k, v_lo, jac * b1);
    if (binned) add_at_soft_bin(kLoKind, k, v_lo, jac * b1);
    if (!sp.nlo) continue;
    a1[k] = model_.coupling().alphas(model_.mu_r(k, shat)) / kPi;
    const double muf = model_.mu_f(k, shat);
    lf1[k] = std::log(muf * muf / shat);
    base1[k] = jac * b1 * a1[k];
    // Soft and virtual terms and the end points of the plus distributions:
    // the integrals of 1/(1-z) and ln(1-z)/(1-z) below z0 are -ln w and -ln^2 w / 2.
    const double lw = tau_point_.lw;
    soft1[k] = vh::nlo::qq_soft(lf1[k]);
    const double at_one = base1[k] * vh::nlo::endpoint_weight(soft1[k], lw);
    add_at_variable(kQqKind, k, knots_.variable(muf), at_one);
    if (binned) add_at_soft_bin(kQqKind, k, knots_.variable(muf), at_one);
  }
  if (!sp.nlo) return;

  make_z_edges(shat, z0);
  if (binned) distribution_z_edges(shat, z0);
  const GaussKronrod15& r15 = gauss_kronrod15();
  const std::size_t last = z_edges_.size() - 2;
  std::array<double, kMaxScales> sub{}, sub_g{}, lfz{};
  std::array<std::size_t, kMaxScales> fpanel{};
  std::array<std::array<double, 4>, kMaxScales> lz{};
  for (std::size_t pz = 0; pz + 1 < z_edges_.size(); ++pz) {
    const vh::ZPanel panel{z_edges_[pz], z_edges_[pz + 1], z0, pz == 0, pz == last};
    const long bin = binned ? z_panel_bin_[pz] : -1;
    // A distribution's interior panels on the 3-7 rule (see gauss_kronrod7).
    const bool short_rule = binned && pz != 0 && pz != last;
    const GaussKronrod15& r = short_rule ? gauss_kronrod7() : r15;
    const std::size_t nodes = short_rule ? 7 : 15;
    for (std::size_t i = 0; i < nodes; ++i) {
      const vh::ZNode node = panel.nlo_node(r.t[i]);
      const double z = node.z, omz = node.omz, dz = node.dz, lnc = node.log_c, mlog = node.log_power;
      const double q2 = z * shat;
      const double bz = born(q2, sp.mv, sp.mh, sp.ew.gf);
      if (bz == 0.0 || !(omz > 0.0)) continue;
      std::array<double, kMaxScales> az{};
      const vh::ScaleSet& scales = model_.scale_set();
      for (std::size_t rr = 0; rr < scales.renormalisation_count(); ++rr)
        az[rr] = model_.coupling().alphas(model_.mu_r(scales.r_pair(rr), q2)) / kPi;
      // Per distinct factorisation factor: the scale variable, its panel and
      // the Lagrange weights of the panel's nodes.
      for (std::size_t f = 0; f < scales.factorisation_count(); ++f) {
        const double muf = model_.mu_f(scales.f_pair(f), q2);
        lfz[f] = std::log(muf * muf / shat);
        const double v = knots_.variable(muf);
        fpanel[f] = panel_of(v);
        lz[f] = panel_lagrange((v - knot_variable_[fpanel[f]]) /
                               (knot_variable_[fpanel[f] + 1] - knot_variable_[fpanel[f]]));
      }
      // Weights of the smooth part and of the part times ln(1 - t).
      const double sk = r.kronrod[i] * dz, sg = r.gauss[i] * dz;
      const double lk = mlog * r.log_kronrod[i] * dz, lg = mlog * r.log_gauss[i] * dz;
      for (std::size_t k = 0; k < ns; ++k) {
        const std::size_t f = model_.f_index(k);
        const double lf = lfz[f];
        const double base = jac * bz * az[model_.r_index(k)];
        // quark-antiquark: a + b ln(1 - z) on the densities at z and at z = 1
        const vh::nlo::LogSplit h = vh::nlo::qq_regular_split(z, lf);
        const vh::SoftCoefficients soft = vh::nlo::qq_soft(lf);
        const double qa = base * (h.a + soft.plus[0] / omz), qb = base * (h.b + soft.plus[1] / omz);
        const double ga = -base1[k] * soft1[k].plus[0] / omz, gb = -base1[k] * soft1[k].plus[1] / omz;
        const vh::nlo::LogSplit g = vh::nlo::gq_regular_split(z, omz, lf);
        const double xa = base * g.a, xb = base * g.b;
        const double cq = sk * (qa + qb * lnc) + lk * qb, cqg = sg * (qa + qb * lnc) + lg * qb;
        const double cx = sk * (xa + xb * lnc) + lk * xb, cxg = sg * (xa + xb * lnc) + lg * xb;
        // The subtractions all sit on the densities at z = 1: summed here, added once below.
        sub[k] += sk * (ga + gb * lnc) + lk * gb;
        sub_g[k] += sg * (ga + gb * lnc) + lg * gb;
        add_in_panel(kQqKind, k, fpanel[f], lz[f], cq);
        add_in_panel(kGqKind, k, fpanel[f], lz[f], cx);
        add_in_panel(kQqErrKind, k, fpanel[f], lz[f], cq - cqg);
        add_in_panel(kGqErrKind, k, fpanel[f], lz[f], cx - cxg);
        if (bin < 0) continue;
        const auto b = static_cast<std::size_t>(bin);
        add_in_bin(b, kQqKind, k, fpanel[f], lz[f], cq);
        add_in_bin(b, kGqKind, k, fpanel[f], lz[f], cx);
        add_in_bin(b, kQqErrKind, k, fpanel[f], lz[f], cq - cqg);
        add_in_bin(b, kGqErrKind, k, fpanel[f], lz[f], cx - cxg);
      }
    }
  }
  for (std::size_t k = 0; k < ns; ++k) {
    const double v1 = knots_.variable(model_.mu_f(k, shat));
    add_at_variable(kQqKind, k, v1, sub[k]);
    add_at_variable(kQqErrKind, k, v1, sub[k] - sub_g[k]);
    if (!binned) continue;
    // In the bin of sqrt(shat), with the terms they subtract from.
    add_at_soft_bin(kQqKind, k, v1, sub[k]);
    add_at_soft_bin(kQqErrKind, k, v1, sub[k] - sub_g[k]);
  }
}

// The NLO y integrand from the densities of the basis: per process the pair
// luminosities (quark-antiquark, gluon-quark), each kind's coefficients
// times them summed over the pairs in order. With `lumi` (a distribution),
// process pr's luminosities are kept there, quark-antiquark at
// lumi + 2 pr npair, gluon-quark npair after, for the bins.
void PanelIntegrator::nlo_rapidity_integrand(double* out, double* lumi) {
  const PointSpec& sp = model_.spec();
  const std::size_t ns = sp.scales.size(), n = model_components_;
  constexpr std::size_t gluon = parton_slot(0);
  const std::size_t npair = pairs_.size();
  for (std::size_t pr = 0; pr < sp.processes.size(); ++pr) {
    const Weights& w = model_.process_weights(pr);
    // Per basis function: the quark-antiquark weights applied to hadron 2 (a
    // vector over the slots of hadron 1) and the gluon-quark quark sums, so
    // that the luminosity of a pair is one short dot product.
    for (std::size_t g = 0; g < basis_size_; ++g) {
      PartonArray& p2 = weighted2_[g];
      p2.fill(0.0);
      for (std::size_t k = 0; k < w.nqq; ++k)
        p2[static_cast<std::size_t>(w.qq[k].a)] += w.qq[k].w * density2_[g][static_cast<std::size_t>(w.qq[k].b)];
      double s1 = 0.0, s2 = 0.0;
      for (std::size_t k = 0; k < w.ngq; ++k) {
        const auto qs = static_cast<std::size_t>(w.gq[k].a);
        s1 += w.gq[k].w * density1_[g][qs];
        s2 += w.gq[k].w * density2_[g][qs];
      }
      quark_sum1_[g] = s1;
      quark_sum2_[g] = s2;
    }
    double* lqq = lumi ? lumi + pr * 2 * npair : lumi_qq_.data();
    double* lgq = lumi ? lqq + npair : lumi_gq_.data();
    for (std::size_t i = 0; i < npair; ++i) {
      const PartonArray& a = density1_[pairs_[i].a];
      const PartonArray& p2 = weighted2_[pairs_[i].b];
      double sum = 0.0;
      for (std::size_t f = 0; f < a.size(); ++f) sum += a[f] * p2[f];
      lqq[i] = sum;
      lgq[i] = quark_sum1_[pairs_[i].a] * density2_[pairs_[i].b][gluon] + a[gluon] * quark_sum2_[pairs_[i].b];
    }
    auto dot = [&](Kind kind, std::size_t k, const double* l) {
      const double* c = pair_coef_.data() + (static_cast<std::size_t>(kind) * kMaxScales + k) * kMaxPairs;
      double sum = 0.0;
      for (std::size_t i = 0; i < npair; ++i) sum += c[i] * l[i];
      return sum;
    };
    for (std::size_t k = 0; k < ns; ++k) {
      const double lo = dot(kLoKind, k, lqq);
      out[model_.index(pr, k, kLo)] = lo;
      if (!sp.nlo) {
        out[model_.index(pr, k, kNlo)] = lo;
        continue;
      }
      const double qq = dot(kQqKind, k, lqq), gq = dot(kGqKind, k, lgq);
      out[model_.index(pr, k, kQq)] = qq;
      out[model_.index(pr, k, kGq)] = gq;
      out[model_.index(pr, k, kNlo)] = lo + qq + gq;
      const double eq = dot(kQqErrKind, k, lqq), eg = dot(kGqErrKind, k, lgq);
      out[n + model_.index(pr, k, kQq)] = eq;
      out[n + model_.index(pr, k, kGq)] = eg;
      out[n + model_.index(pr, k, kNlo)] = eq + eg;
    }
  }
}

}  // namespace ruxa::xs
