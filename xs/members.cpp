/*
 * Integrates the LO and NLO cross sections for all members of a density set together, so that the
 * members share the integration nodes. integrate_members first tries the knot panels and otherwise
 * nests three adaptive integrations: outer_f fixes tau, middle_f fixes the rapidity and calls
 * shared() for the parts that do not depend on z, and inner_f calls inner() for one z node. One
 * Context passes through the three levels, and each level hands its error outwards as extra
 * components. Densities and luminosities live in work areas of the thread that the next evaluation
 * overwrites.
 */
#include "xs/members.hpp"

#include <cubature.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <span>

#include "common/error.hpp"
#include "xs/integrate_panels.hpp"

namespace ruxa::xs {

namespace {

// Keeps the first scale pair, the one the member model reads as index 0.
PointSpec central_only(PointSpec s) {
  s.scales.resize(1);
  return s;
}

constexpr std::size_t kSlots = std::tuple_size_v<PartonArray>;

// Work areas of one thread: the densities of both hadrons parton by parton
// with the member index fastest (slot k of member m at k * nm + m), and the
// luminosities per (process, member).
struct Work {
  // In lq and lg the members of process p start at p * nm.
  std::vector<double> a, b, lq, lg;
};

// Returns the buffers of the calling thread, resized when the number of members changes. The four
// are sized together, so testing a is enough. shared() and inner() use the same buffers, so
// nothing in them survives from one call to the next.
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
  // With 13 slots, slot 2 of an antiproton is read at 12 - 2 = 10.
  auto hadron2 = [&](int slot) { return static_cast<std::size_t>(ppbar ? static_cast<int>(kSlots) - 1 - slot : slot); };
  for (std::size_t m = 0; m < nm; ++m) lq[m] = 0.0;
  for (std::size_t k = 0; k < wt.nqq; ++k) {
    const double c = wt.qq[k].w;
    const double* x = a + static_cast<std::size_t>(wt.qq[k].a) * nm;
    const double* y = b + hadron2(wt.qq[k].b) * nm;
    for (std::size_t m = 0; m < nm; ++m) lq[m] += c * (x[m] * y[m]);
  }
  // Without gq the array lg is not touched, so callers may pass a null pointer for it.
  if (!gq) return;
  constexpr std::size_t g = parton_slot(0);
  for (std::size_t m = 0; m < nm; ++m) lg[m] = 0.0;
  for (std::size_t k = 0; k < wt.ngq; ++k) {
    const double c = wt.gq[k].w;
    const double* xq = a + static_cast<std::size_t>(wt.gq[k].a) * nm;
    const double* xg = a + g * nm;
    // The gluon is its own antiparticle, so this slot needs no conjugation for an antiproton.
    const double* yg = b + g * nm;
    const double* yq = b + hadron2(wt.gq[k].a) * nm;
    for (std::size_t m = 0; m < nm; ++m) lg[m] += c * (xq[m] * yg[m] + xg[m] * yq[m]);
  }
}

}  // namespace

void MemberPointModel::CentralMember::struc(double x, double q, PartonArray& f) const { set.xfxq_central(x, q, f); }

// Members are initialised in the order of their declaration, so spec_ and member0_ have to be
// declared before central_, which is built from them.
MemberPointModel::MemberPointModel(const PointSpec& spec, const lhagrid::MemberSet& set, const Coupling& alphas)
    : spec_(central_only(spec)), member0_(set), central_(spec_, member0_, alphas), set_(set), alphas_(alphas) {
  nm_ = set.size();
  nproc_ = spec_.processes.size();
  ncomp_ = nm_ * nproc_ * kChannels;
  for (std::size_t p = 0; p < nproc_; ++p) weights_[p] = weights(spec_.processes[p], spec_.ckm, spec_.ew.sw2);
}

// Allocates the arrays once, so that shared() can refill them at each rapidity node. g0 and g1 are
// indexed m * nproc + p, the other way round from the luminosities in Work.
MemberPointModel::Shared MemberPointModel::make_shared() const {
  Shared sh;
  sh.constant.assign(ncomp_, 0.0);
  sh.g0.assign(nm_ * nproc_, 0.0);
  sh.g1.assign(nm_ * nproc_, 0.0);
  return sh;
}

// Overwrites the densities of both hadrons in the work area, so luminosities wanted at one scale
// must be taken before this is called for another.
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
  // Cleared first because the loops below do not set each channel: kGq has no part at z = 1, and
  // without NLO kQq stays zero too.
  std::fill(sh.constant.begin(), sh.constant.end(), 0.0);
  if (b == 0.0 || !(o.w > 0.0)) {
    std::fill(sh.g0.begin(), sh.g0.end(), 0.0);
    std::fill(sh.g1.begin(), sh.g1.end(), 0.0);
    return;
  }
  Work& w = work(nm_);
  const double muf = central_.mu_f(0, o.shat);
  const double lf1 = std::log(muf * muf / o.shat);
  const bool classic = spec_.choice == ScaleChoice::classic;
  // LO luminosities first (classic: at their own scale), kept in the constants.
  if (classic) {
    // The LO luminosities are parked in the kLo slots because the work area is about to be
    // refilled at muf. The loop below reads them back before it overwrites the slot with the LO
    // value.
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
  const double a1 = spec_.nlo ? alphas_.alphas(central_.mu_r(0, o.shat)) / kPi : 0.0;
  const double lw2 = o.lw * o.lw / 2.0;
  for (std::size_t m = 0; m < nm_; ++m) {
    for (std::size_t p = 0; p < nproc_; ++p) {
      const double lum1 = w.lq[p * nm_ + m];
      const double lumlo = classic ? sh.constant[index(m, p, kLo)] : lum1;
      const double lo = o.jac * b * lumlo;
      sh.constant[index(m, p, kLo)] = lo;
      sh.constant[index(m, p, kNlo)] = lo;
      if (!spec_.nlo) continue;
      const double base = o.jac * b * a1 * lum1;
      const double g0 = base * qq_plus0(lf1);
      const double g1 = base * qq_plus1();
      sh.g0[m * nproc_ + p] = g0;
      sh.g1[m * nproc_ + p] = g1;
      // g0 * lw and g1 * lw^2 / 2 are the end point parts of the two plus distributions, needed
      // because z runs over a range of width w below 1 and not from 0. g0 and g1 are kept for the
      // subtraction in inner().
      const double qq = base * qq_soft_virtual(lf1) + g0 * o.lw + g1 * lw2;
      sh.constant[index(m, p, kQq)] = qq;
      sh.constant[index(m, p, kNlo)] += qq;
    }
  }
}

// PointModel::inner for scale pair 0, per member.
void MemberPointModel::inner(const Shared& sh, double t, double* out) const {
  const PointModel::Outer& o = sh.o;
  for (std::size_t i = 0; i < ncomp_; ++i) out[i] = sh.constant[i];
  if (!spec_.nlo || !(o.w > 0.0)) return;
  const double omt = 1.0 - t;
  // Maps t in [0, 1] to z: t = 0 gives omz = w, t = 1 gives omz = 0, and t = 0.5 gives omz =
  // 0.3125 w with dz = 1.5 w. dz is the derivative of this map and vanishes at both ends, which
  // damps the logarithms near z = 1. Taking omz directly and not as 1 - z keeps its digits there.
  const double omz = o.w * (omt * omt * omt) * (1.0 + 3.0 * t);
  const double z = 1.0 - omz;
  const double dz = o.w * 12.0 * t * (omt * omt);
  const double q2 = z * o.shat;
  const double b = born(q2, spec_.mv, spec_.mh, spec_.ew.gf);
  if (b == 0.0 || !(omz > 0.0)) return;
  const double lomz = std::log(omz);
  const double muf = central_.mu_f(0, q2);
  densities(o.x1, o.x2, muf);
  // The logarithm is relative to shat although muf is taken at q2.
  const double lf = std::log(muf * muf / o.shat);
  const double az = alphas_.alphas(central_.mu_r(0, q2)) / kPi;
  const double base = o.jac * b * az;
  const double hard = qq_hard(z, omz, lf);
  const double p0 = qq_plus0(lf);
  const double p1 = qq_plus1();
  const double kg = gq_kernel(z, omz, lf);
  Work& w = work(nm_);
  for (std::size_t p = 0; p < nproc_; ++p)
    luminosities(weights_[p], w, nm_, spec_.ppbar, true, w.lq.data() + p * nm_, w.lg.data() + p * nm_);
  for (std::size_t m = 0; m < nm_; ++m) {
    for (std::size_t p = 0; p < nproc_; ++p) {
      const double bq = base * w.lq[p * nm_ + m];
      const double h0 = bq * p0;
      const double h1 = bq * p1;
      // Each plus term is the value at z minus the value at z = 1 from shared(), over omz. The
      // difference shrinks along with omz, so the quotient stays integrable; each term alone would
      // not be.
      const double qq = bq * hard + (h0 - sh.g0[m * nproc_ + p]) / omz + (h1 - sh.g1[m * nproc_ + p]) * lomz / omz;
      const double gq = base * w.lg[p * nm_ + m] * kg;
      out[index(m, p, kQq)] += dz * qq;
      out[index(m, p, kGq)] += dz * gq;
      out[index(m, p, kNlo)] += dz * (qq + gq);
    }
  }
}

namespace {

// The nested integration of integrate_adaptive, over the member model: the
// same tolerances, limits and error propagation; the components that do not
// steer are scaled by 2^-300 inside the integrands (exactly, a power of two)
// so that they always pass the absolute tolerance.
constexpr double kPassive = 0x1p-300;
// The exact inverse of kPassive. 2^-300 is about 5e-91, so a passive error of 1 counts as 5e-91
// and passes the absolute tolerance of 1e-80 easily.
constexpr double kUnscale = 0x1p300;
constexpr double kAbsTolerance = 1e-80;
// In one dimension hcubature uses a 15 point rule, so this allows about 4000 intervals. It also
// returns 0 when it stops at the limit, which is why each level compares the errors with the
// tolerances itself.
constexpr std::size_t kMaxEvalInner = 15 * 4000;
constexpr std::size_t kMaxEvalOuter = 15 * 8000;

struct Context {
  const MemberPointModel* model;
  double rel_outer, rel_inner;
  double abs_inner = kAbsTolerance;
  std::size_t n;
  std::size_t evaluations = 0;
  bool converged = true;
  std::exception_ptr failure;
  double s = 0.0;
  MemberPointModel::Shared shared;
  // The middle and outer levels have separate buffers because a middle integration runs while the
  // outer one is under way.
  std::vector<double> mid_val, mid_err, out_val, out_err;  // work areas of the levels
  // Components from n on carry the errors of inner levels and do not steer.
  bool passive(std::size_t i) const { return i >= n || !model->steers(i); }
};

// Exceptions must not cross the C library. They are stored in the context, the non-zero return
// stops hcubature, and the caller one level up throws them again.
int inner_f(unsigned, const double* x, void* data, unsigned fdim, double* fval) {
  auto& c = *static_cast<Context*>(data);
  try {
    c.model->inner(c.shared, x[0], fval);
    ++c.evaluations;
    for (unsigned i = 0; i < fdim; ++i)
      if (c.passive(i)) fval[i] *= kPassive;
    return 0;
  } catch (...) {
    c.failure = std::current_exception();
    return 1;
  }
}

int middle_f(unsigned, const double* x, void* data, unsigned fdim, double* fval) {
  auto& c = *static_cast<Context*>(data);
  try {
    const std::size_t n = c.n;
    c.model->shared(c.s, x[0], c.shared);
    if (!c.model->spec().nlo) {
      // Without NLO inner() returns the constants whatever t is, so one call replaces the z
      // integral and its error is zero.
      c.model->inner(c.shared, 0.5, fval);
      ++c.evaluations;
      std::fill(fval + n, fval + fdim, 0.0);
    } else {
      double* val = c.mid_val.data();
      double* err = c.mid_err.data();
      const double lo = 0.0, hi = 1.0;
      if (hcubature(static_cast<unsigned>(n), inner_f, &c, 1, &lo, &hi, kMaxEvalInner, c.abs_inner, c.rel_inner,
                    ERROR_INDIVIDUAL, val, err) != 0) {
        if (c.failure) std::rethrow_exception(c.failure);
        throw IntegrationError("the adaptive integration of the z variable failed");
      }
      for (std::size_t i = 0; i < n; ++i) {
        const double u = c.passive(i) ? kUnscale : 1.0;
        fval[i] = val[i] * u;
        // Written as negated comparisons so that a NaN counts as not converged. Meeting either
        // tolerance is enough.
        if (!c.passive(i) && !(err[i] <= c.rel_inner * std::fabs(val[i])) && !(err[i] <= c.abs_inner)) c.converged = false;
        fval[n + i] = err[i] * u;
      }
    }
    for (unsigned i = 0; i < fdim; ++i)
      if (c.passive(i)) fval[i] *= kPassive;
    return 0;
  } catch (...) {
    c.failure = std::current_exception();
    return 1;
  }
}

int outer_f(unsigned, const double* x, void* data, unsigned fdim, double* fval) {
  auto& c = *static_cast<Context*>(data);
  try {
    const std::size_t n = c.n;
    c.s = x[0];
    double* val = c.out_val.data();
    double* err = c.out_err.data();
    const double lo = 0.0, hi = 1.0;
    if (hcubature(static_cast<unsigned>(2 * n), middle_f, &c, 1, &lo, &hi, kMaxEvalInner, c.abs_inner, c.rel_inner,
                  ERROR_INDIVIDUAL, val, err) != 0) {
      if (c.failure) std::rethrow_exception(c.failure);
      throw IntegrationError("the adaptive integration of the rapidity variable failed");
    }
    for (std::size_t i = 0; i < n; ++i) {
      const double u = c.passive(i) ? kUnscale : 1.0;
      fval[i] = val[i] * u;
      if (!c.passive(i) && !(err[i] <= c.rel_inner * std::fabs(val[i])) && !(err[i] <= c.abs_inner)) c.converged = false;
      // The error of the rapidity integral plus the integral of the z errors. The second part is
      // unscaled for each component, since the error components are always passive.
      fval[n + i] = err[i] * u + val[n + i] * kUnscale;
    }
    for (unsigned i = 0; i < fdim; ++i)
      if (c.passive(i)) fval[i] *= kPassive;
    return 0;
  } catch (...) {
    c.failure = std::current_exception();
    return 1;
  }
}

PointResult run_levels(const MemberPointModel& model, double precision, double abs_inner) {
  Context c{};
  c.model = &model;
  c.n = model.components();
  // The inner levels are held tighter than the outer one: a precision of 1e-3 gives 5e-4 for tau
  // and 2e-4 for rapidity and z.
  c.rel_outer = 0.5 * precision;
  c.rel_inner = 0.2 * precision;
  // The floor keeps the passive components within tolerance even if the LO estimate is zero.
  c.abs_inner = std::max(abs_inner, kAbsTolerance);
  c.shared = model.make_shared();
  const std::size_t n = c.n;
  c.mid_val.assign(n, 0.0);
  c.mid_err.assign(n, 0.0);
  c.out_val.assign(2 * n, 0.0);
  c.out_err.assign(2 * n, 0.0);
  std::vector<double> val(2 * n), err(2 * n);
  const double lo = 0.0, hi = 1.0;
  if (hcubature(static_cast<unsigned>(2 * n), outer_f, &c, 1, &lo, &hi, kMaxEvalOuter, kAbsTolerance, c.rel_outer,
                ERROR_INDIVIDUAL, val.data(), err.data()) != 0) {
    if (c.failure) std::rethrow_exception(c.failure);
    throw IntegrationError("the adaptive integration of the tau variable failed");
  }
  PointResult r;
  r.value.resize(n);
  r.error.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double u = c.passive(i) ? kUnscale : 1.0;
    r.value[i] = val[i] * u;
    r.error[i] = err[i] * u + val[n + i] * kUnscale;
    if (!c.passive(i) && !(err[i] <= c.rel_outer * std::fabs(val[i])) && !(err[i] <= kAbsTolerance)) c.converged = false;
  }
  r.evaluations = c.evaluations;
  r.converged = c.converged;
  return r;
}

}  // namespace

PointResult integrate_members(const MemberPointModel& model, double precision) {
  // On the central member's knot panels where they apply: only the member
  // components are returned.
  if (std::optional<PointResult> on_panels = integrate_adaptive(model.central(), model.set(), precision)) {
    // Built for its index function alone: the panel result also holds components that are not
    // copied here, and its order differs from that of the member model.
    PanelIntegrator layout(model.central(), model.set());
    PointResult r;
    r.value.resize(model.components());
    r.error.resize(model.components());
    for (std::size_t m = 0; m < model.members(); ++m)
      for (std::size_t p = 0; p < model.spec().processes.size(); ++p)
        for (Channel c : {kLo, kQq, kGq, kNlo}) {
          r.value[model.index(m, p, c)] = on_panels->value[layout.member_index(m, p, c)];
          r.error[model.index(m, p, c)] = on_panels->error[layout.member_index(m, p, c)];
        }
    r.evaluations = on_panels->evaluations;
    r.converged = on_panels->converged;
    return r;
  }
  // The absolute tolerance of the inner levels from a coarse LO estimate of
  // member 0, as integrate_adaptive takes it from the central set.
  PointSpec lo_spec = model.spec();
  lo_spec.nlo = false;
  const lhagrid::MemberSet& set = model.set();
  const MemberPointModel lo_model(lo_spec, set, model.coupling());
  const PointResult coarse = run_levels(lo_model, 1e-3, kAbsTolerance);
  // The smallest LO value among the processes sets the tolerance, so that it is not too loose for
  // the smallest one. For a precision of 1e-3 and a smallest value of 0.5 it is 5e-5. Without
  // processes the value stays infinite and kAbsTolerance is used.
  double smallest = std::numeric_limits<double>::infinity();
  for (std::size_t p = 0; p < lo_spec.processes.size(); ++p)
    smallest = std::min(smallest, std::fabs(coarse.value[lo_model.index(0, p, kLo)]));
  const double abs_inner = std::isfinite(smallest) ? 0.1 * precision * smallest : kAbsTolerance;
  PointResult r = run_levels(model, precision, abs_inner);
  // The coarse run counts towards the evaluations, but its convergence flag is not passed on, as
  // it only sets a tolerance.
  r.evaluations += coarse.evaluations;
  return r;
}

}  // namespace ruxa::xs
