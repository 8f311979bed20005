// The members of a PDF set on the central panel integration (see
// integrate_panels.hpp): per final y node the densities of all members at
// the basis scales from one look-up per (x, Q), then per member exactly the
// operations of the central y integrand, member index innermost.
#include <algorithm>
#include <cmath>
#include <span>

#include "common/simd.hpp"
#include "pdf/lhapdf/member_set.hpp"
#include "xs/integrate_panels.hpp"

namespace ruxa::xs {

namespace {

constexpr std::size_t kSlots = std::tuple_size_v<PartonArray>;

// The member loops, compiled also for AVX2 without fused operations
// (-ffp-contract=off), so that every lane rounds as the scalar central code.

// d[m] += c s[m]
RUXA_AVX2_CLONE void add_scaled(double* __restrict d, double c, const double* __restrict s, std::size_t nm) {
  for (std::size_t m = 0; m < nm; ++m) d[m] += c * s[m];
}

// The quark-antiquark luminosity of a pair over the slots in order:
// lq[m] = sum_f a_f[m] p2_f[m], from +0.
RUXA_AVX2_CLONE void pair_sum(double* __restrict lq, const double* __restrict a, const double* __restrict p2,
                              const std::size_t* slots, std::size_t nslots, std::size_t nm) {
  for (std::size_t m = 0; m < nm; ++m) lq[m] = 0.0;
  for (std::size_t j = 0; j < nslots; ++j) {
    const double* __restrict x = a + slots[j] * nm;
    const double* __restrict y = p2 + slots[j] * nm;
    for (std::size_t m = 0; m < nm; ++m) lq[m] += x[m] * y[m];
  }
}

// The gluon-quark luminosity of a pair: q1 g2 + g1 q2.
RUXA_AVX2_CLONE void cross_sum(double* __restrict lg, const double* __restrict q1, const double* __restrict g2,
                               const double* __restrict g1, const double* __restrict q2, std::size_t nm) {
  for (std::size_t m = 0; m < nm; ++m) lg[m] = q1[m] * g2[m] + g1[m] * q2[m];
}

// acc[m] = sum_i c[i] l[i][m] over the pairs in order, from +0.
RUXA_AVX2_CLONE void pair_dot(double* __restrict acc, const double* __restrict c, const double* __restrict l,
                              std::size_t npair, std::size_t nm) {
  for (std::size_t m = 0; m < nm; ++m) acc[m] = 0.0;
  for (std::size_t i = 0; i < npair; ++i) {
    const double ci = c[i];
    const double* __restrict li = l + i * nm;
    for (std::size_t m = 0; m < nm; ++m) acc[m] += ci * li[m];
  }
}

}  // namespace

void PanelIntegrator::member_rapidity_integrand(double u, double* out) {
  const PointSpec& sp = model_.spec();
  const std::size_t nm = member_count_, np = sp.processes.size(), nb = basis_size_, npair = pairs_.size();
  const std::size_t block = np * kChannels, n = nm * block;
  const double y = -u * tau_point_.ltau;
  const double x1 = std::exp(-y), x2 = std::exp(tau_point_.ltau + y);
  const std::size_t stride = kSlots * nm;  // one basis function of one hadron
  member_density1_.resize(nb * stride);
  member_density2_.resize(nb * stride);
  member_weighted2_.resize(nb * stride);
  member_quark_sum1_.resize(nb * nm);
  member_quark_sum2_.resize(nb * nm);
  member_lumi_qq_.resize(npair * nm);
  member_lumi_gq_.resize(npair * nm);
  member_dot_.resize(kKinds * nm);
  for (std::size_t g = 0; g < nb; ++g) {
    members_->xfxq_by_parton(x1, basis_scale_[g], std::span<double>(member_density1_.data() + g * stride, stride));
    members_->xfxq_by_parton(x2, basis_scale_[g], std::span<double>(member_density2_.data() + g * stride, stride));
  }
  // Hadron 2's slot j: the antiproton holds parton -j, stored at slot 12 - j.
  auto f2 = [&](std::size_t g, std::size_t slot) {
    return member_density2_.data() + g * stride + (sp.ppbar ? kSlots - 1 - slot : slot) * nm;
  };
  auto f1 = [&](std::size_t g, std::size_t slot) { return member_density1_.data() + g * stride + slot * nm; };
  std::fill(out, out + 2 * n, 0.0);
  constexpr std::size_t gluon = parton_slot(0);
  const std::size_t kinds = active_kinds_;
  for (std::size_t pr = 0; pr < np; ++pr) {
    const Weights& w = model_.process_weights(pr);
    const std::vector<std::size_t>& slots = qq_slots_[pr];
    for (std::size_t g = 0; g < nb; ++g) {
      double* p2 = member_weighted2_.data() + g * stride;
      for (std::size_t a : slots) std::fill_n(p2 + a * nm, nm, 0.0);
      for (std::size_t k = 0; k < w.nqq; ++k)
        add_scaled(p2 + static_cast<std::size_t>(w.qq[k].a) * nm, w.qq[k].w, f2(g, static_cast<std::size_t>(w.qq[k].b)),
                   nm);
      double* s1 = member_quark_sum1_.data() + g * nm;
      double* s2 = member_quark_sum2_.data() + g * nm;
      std::fill_n(s1, nm, 0.0);
      std::fill_n(s2, nm, 0.0);
      for (std::size_t k = 0; k < w.ngq; ++k) {
        const auto qs = static_cast<std::size_t>(w.gq[k].a);
        add_scaled(s1, w.gq[k].w, f1(g, qs), nm);
        add_scaled(s2, w.gq[k].w, f2(g, qs), nm);
      }
    }
    // The pair luminosities. The quark-antiquark sum runs over the slots in
    // order; the slots no weight reaches hold +0 in hadron 2's weighted
    // densities and are left out, which changes no bit of a sum of finite
    // products that starts at +0.
    for (std::size_t i = 0; i < npair; ++i) {
      const std::size_t ga = pairs_[i].a, gb = pairs_[i].b;
      pair_sum(member_lumi_qq_.data() + i * nm, f1(ga, 0), member_weighted2_.data() + gb * stride, slots.data(),
               slots.size(), nm);
      if (sp.nlo)
        cross_sum(member_lumi_gq_.data() + i * nm, member_quark_sum1_.data() + ga * nm, f2(gb, gluon), f1(ga, gluon),
                  member_quark_sum2_.data() + gb * nm, nm);
    }
    // The z coefficients of the pairs times their luminosities, pair by pair.
    for (std::size_t kind = 0; kind < kinds; ++kind) {
      const bool gq = kind == kGqKind || kind == kGqErrKind;
      pair_dot(member_dot_.data() + kind * nm, pair_coef_.data() + kind * kMaxScales * kMaxPairs,
               gq ? member_lumi_gq_.data() : member_lumi_qq_.data(), npair, nm);
    }
    const double* d = member_dot_.data();
    for (std::size_t m = 0; m < nm; ++m) {
      double* v = out + m * block + pr * kChannels;
      double* e = v + n;
      const double lo = d[kLoKind * nm + m];
      v[kLo] = lo;
      if (!sp.nlo) {
        v[kNlo] = lo;
        continue;
      }
      const double qq = d[kQqKind * nm + m], gq = d[kGqKind * nm + m];
      v[kQq] = qq;
      v[kGq] = gq;
      v[kNlo] = lo + qq + gq;
      const double eq = d[kQqErrKind * nm + m], eg = d[kGqErrKind * nm + m];
      e[kQq] = eq;
      e[kGq] = eg;
      e[kNlo] = eq + eg;
    }
  }
}

void PanelIntegrator::member_rapidity_integral(double scale, double* out) {
  const GaussKronrod15& r = gauss_kronrod15();
  const std::size_t n = components_ - model_components_, nr = r.t.size();
  member_node_values_.resize(nr * 2 * n);
  member_rule_sum_.resize(2 * n);
  member_rule_error_.resize(n);
  member_gauss_.resize(n);
  member_total_.assign(2 * n, 0.0);
  member_total_error_.assign(n, 0.0);
  // The final y regions in the order the central totals sum them.
  for (const PanelRegion& g : rapidity_level_.regions) {
    for (std::size_t i = 0; i < nr; ++i)
      member_rapidity_integrand(g.a + (g.b - g.a) * r.t[i], member_node_values_.data() + i * 2 * n);
    rule_sums(r, member_node_values_.data(), 2 * n, n, g.b - g.a, member_rule_sum_.data(), member_rule_error_.data(),
              member_gauss_.data());
    for (std::size_t c = 0; c < 2 * n; ++c) member_total_[c] += member_rule_sum_[c];
    for (std::size_t c = 0; c < n; ++c) member_total_error_[c] += member_rule_error_[c];
  }
  double* v = out + model_components_;
  double* e = out + components_ + model_components_;
  for (std::size_t c = 0; c < n; ++c) {
    v[c] = scale * member_total_[c];
    e[c] = scale * (member_total_error_[c] + std::fabs(member_total_[n + c]));
  }
}

}  // namespace ruxa::xs
