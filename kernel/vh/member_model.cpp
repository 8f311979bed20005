/*
 * Evaluates the LO and NLO integrand at one point for each member of a PDF set, computing
 * kinematics, Born factor and coupling once and looping over members innermost. A caller sizes a
 * Shared with make_shared, fills it with shared at the outer variables, then calls inner for
 * values of t, which reads back the z = 1 constants and subtraction values stored there. Densities
 * and luminosities pass through a per-thread work area that is overwritten from one look-up to the
 * next. The two decoders at the end turn flat result arrays back into one estimate per member.
 */
#include "kernel/vh/member_model.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "common/error.hpp"

namespace ruxa::vh {

namespace {

PointSpec central_only(PointSpec s) {
  s.scales.resize(1);
  return s;
}

constexpr std::size_t kSlots = std::tuple_size_v<PartonArray>;

// Work areas of one thread: the densities of both hadrons parton by parton
// with the member index fastest (slot k of member m at k * nm + m), and the
// luminosities per (process, member).
struct Work {
  // lq and lg are laid out process first (p * nm + m), so that one process is a contiguous run
  // over members. Shared::sub and the components run the other way, member first.
  std::vector<double> a, b, lq, lg;
};

// The four areas are sized together, so testing a is enough. The area belongs to the thread, not
// to a model: another model on the same thread overwrites or resizes it, so nothing may be kept
// here between calls of shared and inner.
Work& work(std::size_t nm) {
  thread_local Work w;
  if (w.a.size() != kSlots * nm) {
    w.a.assign(kSlots * nm, 0.0);
    w.b.assign(kSlots * nm, 0.0);
    w.lq.assign(kMaxProcesses * nm, 0.0);
    w.lg.assign(kMaxProcesses * nm, 0.0);
  }
  return w;
}

// Weights::lum_qq and lum_gq for every member at once: per member the same
// products and sums in the same order, the member loop innermost. For an
// antiproton, hadron 2's slot j is read at the conjugate slot 12 - j.
void luminosities(const Weights& wt, const Work& w, std::size_t nm, bool ppbar, bool gq, double* lq, double* lg) {
  const double* a = w.a.data();
  const double* b = w.b.data();
  // For ppbar, slot 4 is read at 12 - 4 = 8. The gluon is its own antiparticle, so yg below is
  // read without this mapping.
  auto hadron2 = [&](int slot) { return static_cast<std::size_t>(ppbar ? static_cast<int>(kSlots) - 1 - slot : slot); };
  for (std::size_t m = 0; m < nm; ++m) lq[m] = 0.0;
  for (std::size_t k = 0; k < wt.nqq; ++k) {
    const double c = wt.qq[k].w;
    const double* x = a + static_cast<std::size_t>(wt.qq[k].a) * nm;
    const double* y = b + hadron2(wt.qq[k].b) * nm;
    for (std::size_t m = 0; m < nm; ++m) lq[m] += c * (x[m] * y[m]);
  }
  // With gq false lg is not touched, which lets the z = 1 callers pass nullptr for it.
  if (!gq) return;
  constexpr std::size_t g = parton_slot(0);
  for (std::size_t m = 0; m < nm; ++m) lg[m] = 0.0;
  for (std::size_t k = 0; k < wt.ngq; ++k) {
    const double c = wt.gq[k].w;
    const double* xq = a + static_cast<std::size_t>(wt.gq[k].a) * nm;
    const double* xg = a + g * nm;
    const double* yg = b + g * nm;
    const double* yq = b + hadron2(wt.gq[k].a) * nm;
    for (std::size_t m = 0; m < nm; ++m) lg[m] += c * (xq[m] * yg[m] + xg[m] * yq[m]);
  }
}

}  // namespace

void MemberPointModel::CentralMember::xfxq(double x, double q, PartonArray& f) const { set.xfxq_central(x, q, f); }

// The declaration order of the fields matters: central_ is built from the trimmed spec_ and from
// member0_, so both must be constructed before it.
MemberPointModel::MemberPointModel(const PointSpec& spec, const lhagrid::MemberSet& set, const Coupling& alphas)
    : spec_(central_only(spec)), member0_(set), central_(spec_, member0_, alphas), set_(set), alphas_(alphas) {
  nm_ = set.size();
  nproc_ = spec_.processes.size();
  ncomp_ = nm_ * nproc_ * kChannels;
  for (std::size_t p = 0; p < nproc_; ++p) weights_[p] = weights(spec_.processes[p], spec_.ckm, spec_.ew.sw2);
}

MemberPointModel::Shared MemberPointModel::make_shared() const {
  Shared sh;
  sh.constant.assign(ncomp_, 0.0);
  sh.sub.assign(nm_ * nproc_, {});
  return sh;
}

// Replaces both hadrons' densities in the work area, so luminosities at one scale must be formed
// before the densities of the next scale are requested.
void MemberPointModel::densities(double x1, double x2, double q) const {
  Work& w = work(nm_);
  set_.xfxq_by_parton(x1, q, w.a);
  set_.xfxq_by_parton(x2, q, w.b);
}

// PointModel::shared for scale pair 0, per member.
void MemberPointModel::shared(double s, double u, Shared& sh) const {
  sh.o = central_.outer(s, u);
  const PointModel::Outer& o = sh.o;
  const double b = born(o.shat, spec_.mv, spec_.mh, spec_.ew.gf);
  std::fill(sh.constant.begin(), sh.constant.end(), 0.0);
  // Written as !(w > 0) so that a NaN is caught too. The subtractions are cleared because sh is
  // reused from point to point and would otherwise carry the previous point's values into inner.
  if (b == 0.0 || !(o.w > 0.0)) {
    std::fill(sh.sub.begin(), sh.sub.end(), nlo::Subtraction{});
    return;
  }
  Work& w = work(nm_);
  const double muf = central_.mu_f(0, o.shat);
  const double lf1 = std::log(muf * muf / o.shat);
  const bool classic = spec_.choice == ScaleChoice::classic;
  // LO luminosities first (classic: at their own scale), kept in the constants.
  if (classic) {
    // The kLo slots serve here as temporary storage for bare luminosities, because the look-up at
    // muf below overwrites the work area. The loop further down reads each one back before
    // replacing it with the LO value.
    densities(o.x1, o.x2, central_.mu_f_lo(0, o.shat));
    for (std::size_t p = 0; p < nproc_; ++p) {
      double* lq = w.lq.data() + p * nm_;
      luminosities(weights_[p], w, nm_, spec_.ppbar, false, lq, nullptr);
      for (std::size_t m = 0; m < nm_; ++m) sh.constant[index(m, p, kLo)] = lq[m];
    }
  }
  densities(o.x1, o.x2, muf);
  for (std::size_t p = 0; p < nproc_; ++p)
    luminosities(weights_[p], w, nm_, spec_.ppbar, false, w.lq.data() + p * nm_, nullptr);
  // Divided by pi because the nlo coefficients are in units of alpha_s/pi.
  const double a1 = spec_.nlo ? alphas_.alphas(central_.mu_r(0, o.shat)) / kPi : 0.0;
  const SoftCoefficients soft = nlo::qq_soft(lf1);
  for (std::size_t m = 0; m < nm_; ++m) {
    for (std::size_t p = 0; p < nproc_; ++p) {
      const double lum1 = w.lq[p * nm_ + m];
      const double lumlo = classic ? sh.constant[index(m, p, kLo)] : lum1;
      const double lo = o.jac * b * lumlo;
      sh.constant[index(m, p, kLo)] = lo;
      sh.constant[index(m, p, kNlo)] = lo;
      if (!spec_.nlo) continue;
      // The correction uses lum1, the luminosity at muf, even when the LO term has its own scale.
      // The same base must feed both the subtraction and its end-point terms, or the two would not
      // cancel in the integral.
      const double base = o.jac * b * a1 * lum1;
      const nlo::Subtraction g = nlo::subtraction(base, soft);
      sh.sub[m * nproc_ + p] = g;
      const double qq = nlo::at_one(base, soft, g, o.lw);
      sh.constant[index(m, p, kQq)] = qq;
      // kGq stays zero here: the gluon channel has neither a delta term nor plus distributions, so
      // z = 1 adds nothing to it.
      sh.constant[index(m, p, kNlo)] += qq;
    }
  }
}

// PointModel::inner for scale pair 0, per member.
void MemberPointModel::inner(const Shared& sh, double t, double* out) const {
  const PointModel::Outer& o = sh.o;
  // The z = 1 constants are included at each t, so the early returns below still yield a complete
  // integrand value, with the real emission counted as zero.
  for (std::size_t i = 0; i < ncomp_; ++i) out[i] = sh.constant[i];
  if (!spec_.nlo || !(o.w > 0.0)) return;
  const PointModel::ZPoint zp = central_.z_point(o, t);
  const double omz = zp.omz, z = zp.z, dz = zp.dz, q2 = zp.q2, b = zp.born;
  // omz must be positive because it is both the argument of the logarithm and a divisor in
  // qq_at_z.
  if (b == 0.0 || !(omz > 0.0)) return;
  const double lomz = std::log(omz);
  const double muf = central_.mu_f(0, q2);
  densities(o.x1, o.x2, muf);
  // The scale itself is taken at q2 = M(HV)^2, but the logarithm is relative to shat, as the nlo
  // coefficients expect. Using q2 here would count ln z wrongly.
  const double lf = std::log(muf * muf / o.shat);
  const double az = alphas_.alphas(central_.mu_r(0, q2)) / kPi;
  const double base = o.jac * b * az;
  const double hard = nlo::qq_regular(z, omz, lf);
  // These are the coefficients at z. The values at z = 1 are already inside sh.sub, and the
  // difference of the two keeps the 1/(1 - z) terms integrable.
  const SoftCoefficients soft = nlo::qq_soft(lf);
  const double kg = nlo::gq_regular(z, omz, lf);
  Work& w = work(nm_);
  for (std::size_t p = 0; p < nproc_; ++p)
    luminosities(weights_[p], w, nm_, spec_.ppbar, true, w.lq.data() + p * nm_, w.lg.data() + p * nm_);
  for (std::size_t m = 0; m < nm_; ++m) {
    for (std::size_t p = 0; p < nproc_; ++p) {
      const double bq = base * w.lq[p * nm_ + m];
      const double qq = nlo::qq_at_z(bq, hard, soft, sh.sub[m * nproc_ + p], omz, lomz);
      const double gq = base * w.lg[p * nm_ + m] * kg;
      out[index(m, p, kQq)] += dz * qq;
      out[index(m, p, kGq)] += dz * gq;
      // kLo receives nothing, since LO lives at z = 1 alone. kNlo accumulates both channels so
      // that it has an error estimate of its own.
      out[index(m, p, kNlo)] += dz * (qq + gq);
    }
  }
}

// Recovers the member count by dividing the result size by the components per member. With two
// processes, process 1 of member 3 starts at (3 * 2 + 1) * kChannels = 7 * kChannels, the same
// layout as index().
std::vector<Estimate> MemberPointModel::member_estimates(const PointSpec& spec, const PointResult& r,
                                                            std::size_t process, Order o) {
  const std::size_t np = spec.processes.size();
  const std::size_t nm = r.value.size() / (np * kChannels);
  std::vector<Estimate> e(nm);
  for (std::size_t m = 0; m < nm; ++m) {
    const std::size_t i = (m * np + process) * kChannels + slot(o);
    e[m] = {r.value[i], r.error[i]};
  }
  return e;
}

// The same decoding for the NNLO layout, with kPerPair slots per (member, process) and no scale
// dimension. An order other than lo or nlo selects the kNnlo slot.
std::vector<Estimate> nnlo_member_estimates(const PointSpec& spec, const PointResult& r, std::size_t process,
                                                Order o) {
  const std::size_t nm = r.value.size() / (spec.processes.size() * NnloPointModel::kPerPair);
  const std::size_t slot = o == Order::lo    ? NnloPointModel::kLo
                           : o == Order::nlo ? NnloPointModel::kNlo
                                                 : NnloPointModel::kNnlo;
  std::vector<Estimate> e(nm);
  for (std::size_t m = 0; m < nm; ++m) {
    const std::size_t i = nnlo_member_index(spec, m, process, slot);
    e[m] = {r.value[i], r.error[i]};
  }
  return e;
}

}  // namespace ruxa::vh
