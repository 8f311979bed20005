/*
 * Evaluates the integrand through O(alpha_s^2) for each process and scale pair at once. shared
 * computes what sits at z = 1 for given outer variables: the LO term, the delta and end-point
 * terms, and the plus-distribution values H_k(1). inner then adds the real emission at one t,
 * subtracting those H_k(1), so it must follow a shared call on the same Shared. Both obtain
 * luminosities, couplings and scale logarithms from at_q, and decode unpacks an integrated result.
 */
#include "kernel/vh/nnlo_model.hpp"

#include <algorithm>
#include <cmath>

#include "common/error.hpp"
#include "kernel/nnlo/pieces.hpp"
#include "kernel/vh/point_result.hpp"

namespace ruxa::vh {

namespace {

using Ch = nnlo::Channel;

using nnlo_plus::endpoints;
using nnlo_plus::subtracted;

}  // namespace

NnloPointModel::NnloPointModel(const PointSpec& spec, const DensityAccess& pdf, const Coupling& alphas)
    : spec_(spec), pdf_(pdf), alphas_(alphas), nlo_(spec, pdf, alphas) {
  if (spec.choice == ScaleChoice::classic) {
    throw Error("the classic scale choice is an NLO convention; NNLO takes the fixed or the dynamic scale");
  }
  nproc_ = spec.processes.size();
  nscales_ = spec.scales.size();
  ncomp_ = nproc_ * nscales_ * kPerPair;
  for (std::size_t p = 0; p < nproc_; ++p) weights_[p] = nnlo_weights(spec.processes[p], spec.ckm, spec.ew.sw2);
}

// Densities and couplings are evaluated once per distinct scale, not once per pair, so pairs
// sharing a mu_F share a look-up. Hence lum is indexed by f and a by r, and readers must translate
// a pair k through f_index and r_index; logs is indexed by the pair itself.
void NnloPointModel::at_q(double x1, double x2, double q2, AtQ& q) const {
  const ScaleSet& scales = nlo_.scale_set();
  PartonArray f1{}, f2{};
  for (std::size_t f = 0; f < scales.factorisation_count(); ++f) {
    const std::size_t k = scales.f_pair(f);
    pdf_.struc_pair(x1, x2, mu_f(k, q2), f1, f2);
    if (spec_.ppbar) f2 = conjugate(f2);
    for (std::size_t p = 0; p < nproc_; ++p) weights_[p].luminosities(f1, f2, q.lum[p * kMaxScales + f]);
  }
  for (std::size_t r = 0; r < scales.renormalisation_count(); ++r) {
    const std::size_t k = scales.r_pair(r);
    // In units of alpha_s/(4 pi), unlike the alpha_s/pi of the nlo functions.
    q.a[r] = alphas_.alphas(mu_r(k, q2)) / (4.0 * kPi);
  }
  for (std::size_t k = 0; k < nscales_; ++k) {
    const double mr = mu_r(k, q2), mf = mu_f(k, q2);
    // The renormalisation logarithm comes first, then the factorisation one. Both are relative to
    // q2: mu = 2Q gives ln 4 = 1.386, and mu = Q gives 0.
    q.logs[k] = {std::log(mr * mr / q2), std::log(mf * mf / q2)};
  }
}

void NnloPointModel::shared(double s, double u, Shared& sh) const {
  sh.o = outer(s, u);
  const PointModel::Outer& o = sh.o;
  // Clearing comes before the early return, so a point with no Born factor leaves zeros and not
  // the previous point's constants and subtractions.
  std::fill(sh.constant.begin(), sh.constant.begin() + static_cast<std::ptrdiff_t>(ncomp_), 0.0);
  for (auto& h : sh.h1) h.fill(0.0);
  const double b = born(o.shat, spec_.mv, spec_.mh, spec_.ew.gf);
  if (b == 0.0 || !(o.w > 0.0)) return;
  AtQ q;
  at_q(o.x1, o.x2, o.shat, q);
  for (std::size_t k = 0; k < nscales_; ++k) {
    const nnlo::SoftParts soft = nnlo::ns_soft(q.logs[k]);
    const double a = q.a[nlo_.r_index(k)];
    for (std::size_t p = 0; p < nproc_; ++p) {
      const double lo = o.jac * b * q.lum[p * kMaxScales + nlo_.f_index(k)][nnlo::index(Ch::ns)];
      // Entries 0 to 3 hold H_k(1) at first order and entries 4 to 7 those at second order, each
      // with LO factor and coupling included.
      auto& h = sh.h1[p * kMaxScales + k];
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
  // The powers are formed separately because the Jacobian needs the cube.
  const double omt3 = omt * omt * omt;
  const double omz = o.w * (omt3 * omt) * (1.0 + 4.0 * t);
  const double z = 1.0 - omz;
  // The derivative of (1 - t)^4 (1 + 4t) is -20 t (1 - t)^3. At t = 0.5, 1 - z is 0.1875 w and dz
  // is 1.25 w.
  const double dz = o.w * 20.0 * t * omt3;
  const double q2 = z * o.shat;
  const double b = born(q2, spec_.mv, spec_.mh, spec_.ew.gf);
  // Near t = 1, omz can still be positive while z has rounded to 1, for example at omz = 1e-17.
  // Such points are dropped before z_functions sees them.
  if (b == 0.0 || !(omz > 0.0) || !(z < 1.0)) return;
  const double lomz = std::log(omz);
  const nnlo::ZFunctions zf = nnlo::z_functions(z);
  AtQ q;
  at_q(o.x1, o.x2, q2, q);
  for (std::size_t k = 0; k < nscales_; ++k) {
    const nnlo::SoftParts soft = nnlo::ns_soft(q.logs[k]);
    const nnlo::RegularParts reg = nnlo::regular_parts(zf, q.logs[k]);
    const double a = q.a[nlo_.r_index(k)];
    const double a2 = a * a;
    const double bz = o.jac * b;
    for (std::size_t p = 0; p < nproc_; ++p) {
      const auto& l = q.lum[p * kMaxScales + nlo_.f_index(k)];
      const auto& h = sh.h1[p * kMaxScales + k];
      const double ns = bz * l[nnlo::index(Ch::ns)];
      // H_k(z) with the luminosity, coupling and logarithms at q2 = z shat. They approach the
      // stored H_k(1) as z goes to 1, so the differences in subtracted offset the 1/(1 - z).
      std::array<double, 4> g1{}, g2{};
      for (std::size_t j = 0; j < 4; ++j) {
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
        // Plus distributions occur in the ns channel alone; the other channels contribute just
        // their regular part.
        if (ch == nnlo::index(Ch::ns)) v += subtracted(g2, h.data() + 4, lomz, omz);
        c[kSecond + ic] += dz * v;
        second_sum += v;
      }
      c[kNlo] += first;
      // Adds the first-order increment as well, so kNnlo is the full sum through second order and
      // not the correction by itself.
      c[kNnlo] += first + dz * second_sum;
    }
  }
}

// Static layout lookup that needs no model; r must come from a run with the same processes and
// scales as spec.
PairEstimates NnloPointModel::decode(const PointSpec& spec, const PointResult& r, std::size_t process,
                                         std::size_t scale) {
  const std::size_t ns = spec.scales.size();
  auto at = [&](std::size_t slot) {
    const std::size_t i = index(ns, process, scale, slot);
    return Estimate{r.value[i], r.error[i]};
  };
  PairEstimates e;
  e.lo = at(kLo);
  e.nlo = at(kNlo);
  e.nnlo = at(kNnlo);
  for (const Term& term : terms()) {
    // First-order terms are sorted by luminosity: ns goes to qq, anything else to gq. Second-order
    // terms are stored under their channel index.
    if (term.alphas_power == 1) (term.luminosity == Ch::ns ? e.qq : e.gq) = at(term.component);
    if (term.alphas_power == 2) e.second[static_cast<std::size_t>(nnlo::index(term.luminosity))] = at(term.component);
  }
  return e;
}

}  // namespace ruxa::vh
