// The members of a PDF set on the central panel integration (see
// integrate_panels.hpp): per final y node the densities of all members at
// the basis scales from one look-up per (x, Q), then per member exactly the
// operations of the central y integrand, member index innermost.
#include <algorithm>
#include <cmath>
#include <span>

#include "common/simd.hpp"
#include "pdf/lhapdf/member_set.hpp"
#include "kernel/nnlo/coefficients.hpp"
#include "xs/integrate_panels.hpp"

namespace ruxa::xs {

namespace {

// Evaluates the y integral of one tau for all members of a PDF set together. For each final region
// of rapidity_level_, the integral visits the rule's nodes; each node looks up both hadrons'
// densities, combines them into pair luminosities and multiplies these by z coefficients, with a
// separate branch for NNLO. The tau point, the basis, the pairs and their coefficients are only
// read here, so they must be set up first. The work arrays belong to the integrator and are
// overwritten from node to node.
constexpr std::size_t kSlots = std::tuple_size_v<PartonArray>;
constexpr std::size_t kNnloScratch = 12;  // accumulators of nnlo_luminosities

// The member loops, compiled also for AVX2 without fused operations
// (-ffp-contract=off), so that every lane rounds as the scalar central code.

// d[m] += c s[m]
RUXA_AVX2_CLONE void add_scaled(double* __restrict d, double c, const double* __restrict s, std::size_t nm) {
  // Adds to what d already holds, so callers clear d first. The __restrict qualifiers require that
  // d and s do not overlap.
  for (std::size_t m = 0; m < nm; ++m) d[m] += c * s[m];
}

// The quark-antiquark luminosity of a pair over the slots in order:
// lq[m] = sum_f a_f[m] p2_f[m], from +0.
RUXA_AVX2_CLONE void pair_sum(double* __restrict lq, const double* __restrict a, const double* __restrict p2,
                              const std::size_t* slots, std::size_t nslots, std::size_t nm) {
  for (std::size_t m = 0; m < nm; ++m) lq[m] = 0.0;
  for (std::size_t j = 0; j < nslots; ++j) {
    // Densities are stored slot by slot with the members contiguous: with nm = 3, slot 2 occupies
    // entries 6 to 8. Slots of p2 outside the list are never read, so they may hold stale numbers.
    const double* __restrict x = a + slots[j] * nm;
    const double* __restrict y = p2 + slots[j] * nm;
    for (std::size_t m = 0; m < nm; ++m) lq[m] += x[m] * y[m];
  }
}

// The gluon-quark luminosity of a pair: q1 g2 + g1 q2.
RUXA_AVX2_CLONE void cross_sum(double* __restrict lg, const double* __restrict q1, const double* __restrict g2,
                               const double* __restrict g1, const double* __restrict q2, std::size_t nm) {
  // Assigns instead of accumulating, so lg needs no clearing beforehand.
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

// NnloWeights::luminosities of one basis pair for every member, l[ch nm + m]
// (f1, f2: slot s of member m at s nm + m), lane by lane the same operations
// in the same order; t: scratch of kNnloScratch nm.
RUXA_AVX2_CLONE void nnlo_luminosities(const vh::NnloWeights& w, const double* __restrict f1,
                                       const double* __restrict f2, double* __restrict l, double* __restrict t,
                                       std::size_t nm) {
  using Ch = nnlo::Channel;
  auto out = [&](Ch c) { return l + static_cast<std::size_t>(nnlo::index(c)) * nm; };
  auto a_at = [&](std::size_t s) { return f1 + s * nm; };
  auto b_at = [&](std::size_t s) { return f2 + s * nm; };
  auto slot = [](int k) { return static_cast<std::size_t>(parton_slot(k)); };
  constexpr std::size_t g = parton_slot(0);
  const double* __restrict ag = a_at(g);
  const double* __restrict bg = b_at(g);
  {
    double* __restrict o = out(Ch::ns);
    for (std::size_t m = 0; m < nm; ++m) o[m] = 0.0;
    for (std::size_t k = 0; k < w.base.nqq; ++k) {
      const double wk = w.base.qq[k].w;
      const double* __restrict a = a_at(static_cast<std::size_t>(w.base.qq[k].a));
      const double* __restrict b = b_at(static_cast<std::size_t>(w.base.qq[k].b));
      // The density product is formed before the weight is applied. Regrouping it as (wk * a) * b
      // could change the last bits and break the agreement with the scalar code.
      for (std::size_t m = 0; m < nm; ++m) o[m] += wk * (a[m] * b[m]);
    }
  }
  {
    double* __restrict o = out(Ch::qg);
    for (std::size_t m = 0; m < nm; ++m) o[m] = 0.0;
    for (std::size_t k = 0; k < w.base.ngq; ++k) {
      const double wk = w.base.gq[k].w;
      const std::size_t q = static_cast<std::size_t>(w.base.gq[k].a);
      const double* __restrict a = a_at(q);
      const double* __restrict b = b_at(q);
      for (std::size_t m = 0; m < nm; ++m) o[m] += wk * (a[m] * bg[m] + ag[m] * b[m]);
    }
  }
  {
    double* __restrict o = out(Ch::gg);
    for (std::size_t m = 0; m < nm; ++m) o[m] = w.G * (ag[m] * bg[m]);
  }
  // Splits t into twelve rows of nm doubles, one per accumulator; another row would need a larger
  // kNnloScratch. All of them are cleared below because the loops only add to them, and t still
  // holds the sums of the previous pair.
  double* __restrict nff = t;
  double* __restrict bc = t + nm;
  double* __restrict ax = t + 2 * nm;
  double* __restrict sum1 = t + 3 * nm;
  double* __restrict sum2 = t + 4 * nm;
  double* __restrict c1 = t + 5 * nm;
  double* __restrict c2 = t + 6 * nm;
  double* __restrict cf = t + 7 * nm;
  double* __restrict v1 = t + 8 * nm;
  double* __restrict v2 = t + 9 * nm;
  double* __restrict a1 = t + 10 * nm;
  double* __restrict a2 = t + 11 * nm;
  for (std::size_t m = 0; m < kNnloScratch * nm; ++m) t[m] = 0.0;
  for (int q = 1; q <= 5; ++q) {
    const auto iq = static_cast<std::size_t>(q);
    const double kq = w.kappa[iq], aq = w.a[iq];
    const double* __restrict aqp = a_at(slot(q));
    const double* __restrict aqm = a_at(slot(-q));
    const double* __restrict bqp = b_at(slot(q));
    const double* __restrict bqm = b_at(slot(-q));
    for (std::size_t m = 0; m < nm; ++m) {
      // Both assignments of quark and antiquark to the two hadrons enter here. One product sum
      // serves three channels, which differ only in the flavour weight: one, kappa or a.
      const double pair = aqp[m] * bqm[m] + aqm[m] * bqp[m];
      nff[m] += pair;
      bc[m] += kq * pair;
      ax[m] += aq * pair;
    }
  }
  {
    double* __restrict onff = out(Ch::nff);
    double* __restrict obc = out(Ch::bc);
    double* __restrict oax = out(Ch::ax1);
    for (std::size_t m = 0; m < nm; ++m) {
      onff[m] = w.G * nff[m];
      obc[m] = bc[m];
      // Zero is written explicitly when w.z is unset, since l is reused from pair to pair and
      // would otherwise keep an older value.
      oax[m] = w.z ? w.sa * ax[m] : 0.0;
    }
  }
  for (int k = -5; k <= 5; ++k) {
    if (k == 0) continue;
    const std::size_t s = slot(k);
    const double cs = w.c[s];
    const double* __restrict a = a_at(s);
    const double* __restrict b = b_at(s);
    for (std::size_t m = 0; m < nm; ++m) {
      sum1[m] += a[m];
      sum2[m] += b[m];
      c1[m] += cs * a[m];
      c2[m] += cs * b[m];
      cf[m] += cs * (a[m] * b[m]);
    }
  }
  {
    double* __restrict occ = out(Ch::cc);
    double* __restrict ocf = out(Ch::cf);
    for (std::size_t m = 0; m < nm; ++m) {
      // Two products of single sums replace a double loop: the result is the sum over i and j of
      // (c_i + c_j) a_i b_j. With a = (1, 2), b = (3, 4) and c = (0.5, 0.25), c1 = 1, sum2 = 7,
      // sum1 = 3 and c2 = 2.5, giving 7 + 7.5 = 14.5, the same as the four terms 3 + 3 + 4.5 + 4.
      // The cf channel keeps only the diagonal products a_i b_i.
      occ[m] = c1[m] * sum2[m] + sum1[m] * c2[m];
      ocf[m] = cf[m];
    }
  }
  double* __restrict ocdv = out(Ch::cdv);
  double* __restrict ocda = out(Ch::cda);
  if (w.z) {
    for (int q = 1; q <= 5; ++q) {
      const auto iq = static_cast<std::size_t>(q);
      const double vq = w.v[iq], aq = w.a[iq];
      const double* __restrict aqp = a_at(slot(q));
      const double* __restrict aqm = a_at(slot(-q));
      const double* __restrict bqp = b_at(slot(q));
      const double* __restrict bqm = b_at(slot(-q));
      for (std::size_t m = 0; m < nm; ++m) {
        // The v sums take quark minus antiquark and the a sums quark plus antiquark. Summing each
        // hadron separately lets the products after this loop cover every pair of flavours without
        // a nested loop.
        v1[m] += vq * (aqp[m] - aqm[m]);
        v2[m] += vq * (bqp[m] - bqm[m]);
        a1[m] += aq * (aqp[m] + aqm[m]);
        a2[m] += aq * (bqp[m] + bqm[m]);
      }
    }
    for (std::size_t m = 0; m < nm; ++m) {
      ocdv[m] = -(v1[m] * v2[m]);
      ocda[m] = a1[m] * a2[m];
    }
  } else {
    for (std::size_t m = 0; m < nm; ++m) ocdv[m] = ocda[m] = 0.0;
  }
  {
    double* __restrict o = out(Ch::ce);
    for (std::size_t m = 0; m < nm; ++m) o[m] = 0.0;
    for (std::size_t k = 0; k < w.base.nqq; ++k) {
      const auto i = static_cast<std::size_t>(w.base.qq[k].a);
      const auto j = static_cast<std::size_t>(w.base.qq[k].b);
      // Slots are mirrored about the gluon, so kSlots - 1 - i is the slot of the opposite parton;
      // with 13 slots, slot 2 maps to slot 10.
      const std::size_t ib = kSlots - 1 - i, jb = kSlots - 1 - j;
      const double hw = w.base.qq[k].w / 2.0;
      const double* __restrict ai = a_at(i);
      const double* __restrict aj = a_at(j);
      const double* __restrict aib = a_at(ib);
      const double* __restrict ajb = a_at(jb);
      const double* __restrict bi = b_at(i);
      const double* __restrict bj = b_at(j);
      const double* __restrict bib = b_at(ib);
      const double* __restrict bjb = b_at(jb);
      for (std::size_t m = 0; m < nm; ++m)
        o[m] += hw * ((ai[m] * bjb[m] + ajb[m] * bi[m]) + (aj[m] * bib[m] + aib[m] * bj[m]));
    }
  }
}

}  // namespace

// Fills 2n doubles: n values, then n signed z-rule differences, each half ordered by member and
// then process. The momentum fractions satisfy x1 x2 = exp(ltau) for any u. With ltau = -4 and u =
// 0.25, y = 1, x1 = exp(-1) and x2 = exp(-3).
void PanelIntegrator::member_rapidity_integrand(double u, double* out) {
  const PointSpec& sp = model_.spec();
  const std::size_t nm = member_count_, np = sp.processes.size(), nb = basis_size_, npair = pairs_.size();
  const std::size_t block = np * member_slots_, n = nm * block;
  const double y = -u * tau_point_.ltau;
  const double x1 = std::exp(-y), x2 = std::exp(tau_point_.ltau + y);
  const std::size_t stride = kSlots * nm;  // one basis function of one hadron
  member_density1_.resize(nb * stride);
  member_density2_.resize(nb * stride);
  for (std::size_t g = 0; g < nb; ++g) {
    members_->xfxq_by_parton(x1, basis_scale_[g], std::span<double>(member_density1_.data() + g * stride, stride));
    members_->xfxq_by_parton(x2, basis_scale_[g], std::span<double>(member_density2_.data() + g * stride, stride));
  }
  // Some entries are not assigned later, such as the error of kLo, or kQq and kGq without NLO.
  // They must read as zero because the rule sums run over all 2n components.
  std::fill(out, out + 2 * n, 0.0);
  if (order_ == Order::nnlo) {
    member_nnlo_integrand(out);
    return;
  }
  member_weighted2_.resize(nb * stride);
  member_quark_sum1_.resize(nb * nm);
  member_quark_sum2_.resize(nb * nm);
  member_lumi_qq_.resize(npair * nm);
  member_lumi_gq_.resize(npair * nm);
  member_dot_.resize(kKinds * nm);
  // Hadron 2's slot j: the antiproton holds parton -j, stored at slot 12 - j.
  auto f2 = [&](std::size_t g, std::size_t slot) {
    return member_density2_.data() + g * stride + (sp.ppbar ? kSlots - 1 - slot : slot) * nm;
  };
  auto f1 = [&](std::size_t g, std::size_t slot) { return member_density1_.data() + g * stride + slot * nm; };
  constexpr std::size_t gluon = parton_slot(0);
  const std::size_t kinds = active_kinds_;
  for (std::size_t pr = 0; pr < np; ++pr) {
    const Weights& w = model_.process_weights(pr);
    const std::vector<std::size_t>& slots = qq_slots_[pr];
    for (std::size_t g = 0; g < nb; ++g) {
      double* p2 = member_weighted2_.data() + g * stride;
      // Only the listed slots are cleared, so qq_slots_[pr] has to contain every slot a used by
      // w.qq. A missing one would add to stale data here and then be skipped by pair_sum.
      for (std::size_t a : slots) std::fill_n(p2 + a * nm, nm, 0.0);
      for (std::size_t k = 0; k < w.nqq; ++k)
        add_scaled(p2 + static_cast<std::size_t>(w.qq[k].a) * nm, w.qq[k].w, f2(g, static_cast<std::size_t>(w.qq[k].b)),
                   nm);
      double* s1 = member_quark_sum1_.data() + g * nm;
      double* s2 = member_quark_sum2_.data() + g * nm;
      std::fill_n(s1, nm, 0.0);
      std::fill_n(s2, nm, 0.0);
      // The gluon-quark weights are applied once per basis function, not once per pair, which
      // leaves a single cross_sum for each pair.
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
      // Index a of a pair selects hadron 1's basis function and b hadron 2's, so the two are not
      // interchangeable.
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
      // The coefficient offset has no scale index, so the members use the first scale's row of
      // each kind.
      pair_dot(member_dot_.data() + kind * nm, pair_coef_.data() + kind * kMaxScales * kMaxPairs,
               gq ? member_lumi_gq_.data() : member_lumi_qq_.data(), npair, nm);
    }
    const double* d = member_dot_.data();
    for (std::size_t m = 0; m < nm; ++m) {
      // Processes are kChannels apart here but member_slots_ apart in the NNLO branch. The member
      // blocks stay separate only if member_slots_ is at least kChannels.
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
      // The differences are added with their signs, so opposite ones cancel: 3e-6 and -1e-6 give
      // 2e-6. The absolute value is taken only after the y integration.
      e[kNlo] = eq + eg;
    }
  }
}

// NNLO: the operations of the central y integrand (NnloWeights::luminosities
// per pair, the row sums over the pairs in order, nnlo_slots), member index
// innermost; hadron 2 already conjugated for an antiproton.
void PanelIntegrator::member_nnlo_integrand(double* out) {
  const PointSpec& sp = model_.spec();
  const std::size_t nm = member_count_, np = sp.processes.size(), nb = basis_size_, npair = pairs_.size();
  const std::size_t nrow = rows_.size(), block = np * member_slots_, n = nm * block, stride = kSlots * nm;
  if (sp.ppbar) {
    // The antiproton's slot s holds the proton's parton -s.
    for (std::size_t g = 0; g < nb; ++g) {
      double* d = member_density2_.data() + g * stride;
      // Exchanges the two halves in place and leaves the middle gluon slot alone. This must happen
      // exactly once per look-up, as a second pass would restore the proton order; hence it stands
      // outside the process loop.
      for (std::size_t a = 0; a < kSlots / 2; ++a) std::swap_ranges(d + a * nm, d + (a + 1) * nm, d + (kSlots - 1 - a) * nm);
    }
  }
  // The NLO buffers get other roles here: member_lumi_qq_ holds the channel luminosities of one
  // pair, member_lumi_gq_ the scratch rows and member_dot_ the row sums. The pointers below are
  // taken after the resizes, which may reallocate.
  member_lumi_qq_.resize(kChannelsNnlo * nm);
  member_lumi_gq_.resize(kNnloScratch * nm);
  member_dot_.resize(nrow * nm);
  double* l = member_lumi_qq_.data();
  double* acc = member_dot_.data();
  for (std::size_t pr = 0; pr < np; ++pr) {
    const NnloWeights& w = nnlo_->process_weights(pr);
    std::fill(member_dot_.begin(), member_dot_.end(), 0.0);
    for (std::size_t i = 0; i < npair; ++i) {
      nnlo_luminosities(w, member_density1_.data() + pairs_[i].a * stride, member_density2_.data() + pairs_[i].b * stride,
                        l, member_lumi_gq_.data(), nm);
      const double* c = row_coef_.data() + i * nrow;
      // Channel ch feeds the rows from channel_row_begin_[ch] up to, but excluding, the next
      // entry: bounds 0, 3, 5 give rows 3 and 4 to channel 1. The coefficients are stored pair by
      // pair, with nrow entries each.
      for (std::size_t ch = 0; ch < kChannelsNnlo; ++ch)
        for (std::size_t r = channel_row_begin_[ch]; r < channel_row_begin_[ch + 1]; ++r)
          add_scaled(acc + r * nm, c[r], l + ch * nm, nm);
    }
    for (std::size_t m = 0; m < nm; ++m) {
      // The sums lie row by row with members contiguous, so one member's column is gathered into
      // the shared row_sum_ before nnlo_slots is called.
      for (std::size_t r = 0; r < nrow; ++r) row_sum_[r] = acc[r * nm + m];
      double* v = out + m * block + pr * member_slots_;
      nnlo_slots(0, v, v + n);
    }
  }
}

// Integrates the members on the regions already chosen, with no refinement of their own. Only the
// member parts of out are written: values start at model_components_, errors a further components_
// later.
void PanelIntegrator::member_rapidity_integral(double scale, double* out) {
  const GaussKronrod15& r = gauss_kronrod15();
  const std::size_t n = components_ - model_components_, nr = r.t.size();
  member_node_values_.resize(nr * 2 * n);
  member_rule_sum_.resize(2 * n);
  member_rule_error_.resize(n);
  member_gauss_.resize(n);
  // The totals accumulate over the regions and so must restart from zero; a plain resize would
  // keep the sums of an earlier call.
  member_total_.assign(2 * n, 0.0);
  member_total_error_.assign(n, 0.0);
  // The final y regions in the order the central totals sum them.
  for (const PanelRegion& g : rapidity_level_.regions) {
    // Maps the rule's nodes from [0, 1] onto the region: on [0.25, 0.5], t = 0.5 gives u = 0.375.
    // Each node fills its own block of 2n doubles.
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
    // Adds the y-rule error to the size of the integrated z-rule difference. With scale 2, a y
    // error of 0.01 and a z difference of -0.03, the result is 2 * (0.01 + 0.03) = 0.08.
    e[c] = scale * (member_total_error_[c] + std::fabs(member_total_[n + c]));
  }
}

}  // namespace ruxa::xs
