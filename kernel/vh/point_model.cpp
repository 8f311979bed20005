/*
 * Evaluates the Higgs-strahlung cross section through O(alpha_s) at points of the (s, u, t) cube,
 * as an integrand. For a given (s, u), shared() has to run first: it maps the point with outer()
 * and stores the z = 1 terms and the subtraction values. inner() copies those constants and, for
 * an NLO spec, adds the emission terms that real() and real_terms() compute at t. The constructor
 * sets up the weights and scale tables both stages index; what varies from point to point travels
 * in Shared and Real.
 */
#include "kernel/vh/point_model.hpp"

#include <algorithm>
#include <cmath>

#include "common/error.hpp"
#include "kernel/vh/point_result.hpp"

namespace ruxa::vh {

PointModel::PointModel(const PointSpec& spec, const DensityAccess& pdf, const Coupling& alphas)
    : spec_(spec), pdf_(pdf), alphas_(alphas) {
  nproc_ = spec.processes.size();
  nscales_ = spec.scales.size();
  if (nproc_ == 0 || nproc_ > kMaxProcesses || nscales_ == 0 || nscales_ > kMaxScales) {
    throw Error("a cross-section point holds 1 to 3 processes and 1 to 9 scale pairs");
  }
  ncomp_ = nproc_ * nscales_ * kChannels;
  S_ = spec.sqrts * spec.sqrts;
  const double m = spec.mh + spec.mv;
  // Threshold value of tau: masses 125 and 80.377 at sqrts = 13600 give tau0_ = 2.28e-4 and L_ =
  // 8.39. L_ is positive only while sqrts exceeds mh + mv.
  tau0_ = m * m / S_;
  L_ = -std::log(tau0_);
  for (std::size_t p = 0; p < nproc_; ++p) weights_[p] = weights(spec.processes[p], spec.ckm, spec.ew.sw2);
  scales_ = ScaleSet(spec.scales);
}

double PointModel::mu0(double q2) const {
  return spec_.choice == ScaleChoice::fixed ? spec_.mh + spec_.mv : std::sqrt(q2);
}

double PointModel::mu_r(std::size_t k, double q2) const { return spec_.scales[k].xi_r * mu0(q2); }
double PointModel::mu_f(std::size_t k, double q2) const { return spec_.scales[k].xi_f * mu0(q2); }

double PointModel::mu_f_lo(std::size_t k, double shat) const {
  if (spec_.choice == ScaleChoice::classic) return spec_.scales[k].xi_f * (spec_.mh + spec_.mv) / 2.0;
  return mu_f(k, shat);
}

void PointModel::densities(double x1, double x2, double q, PartonArray& a, PartonArray& b) const {
  pdf_.struc(x1, q, a);
  pdf_.struc(x2, q, b);
  if (spec_.ppbar) b = conjugate(b);
}

PointModel::Outer PointModel::outer(double s, double u) const {
  Outer o{};
  const double l = L_ * (s * s);  // ln(tau / tau0)
  o.tau = tau0_ * std::exp(l);
  o.ltau = std::log(o.tau);
  o.shat = o.tau * S_;
  // expm1 keeps the digits of w near s = 0, where 1 - tau0 / tau would cancel. At s = 0 itself w
  // is 0 and lw is minus infinity, so shared() and inner() test w first.
  o.w = -std::expm1(-l);  // 1 - tau0 / tau
  o.lw = std::log(o.w);
  // Gives x1 = tau^u and x2 = tau^(1 - u): tau = 0.01 and u = 0.25 yield 0.316 and 0.0316, whose
  // product is tau again.
  const double y = -u * o.ltau;
  o.x1 = std::exp(-y);
  o.x2 = std::exp(o.ltau + y);
  // dtau dy L(tau, y) with L = sum xf xf / tau: the tau cancels.
  o.jac = kGev2Pb * (2.0 * L_ * s) * (-o.ltau);
  return o;
}

void PointModel::shared(double s, double u, Shared& sh) const {
  sh.o = outer(s, u);
  const Outer& o = sh.o;
  const double b = born(o.shat, spec_.mv, spec_.mh, spec_.ew.gf);
  std::array<double, kMaxComponents>& c = sh.constant;
  std::fill(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(ncomp_), 0.0);
  // The subtractions are zeroed too, so a reused Shared carries nothing over from an earlier
  // point.
  if (b == 0.0 || !(o.w > 0.0)) {
    sh.sub.fill({});
    return;
  }
  PartonArray a{}, bb{};
  std::array<double, kMaxProcesses * kMaxScales> lum1{}, lumlo{};
  std::array<double, kMaxScales> lf1{};
  // Densities at z = 1, per distinct factorisation factor.
  for (std::size_t f = 0; f < scales_.factorisation_count(); ++f) {
    // Any pair with this xi_F gives the same mu_F, so the first one stands for all; results are
    // stored by f, with stride kMaxScales per process.
    const std::size_t k = scales_.f_pair(f);
    const double muf = mu_f(k, o.shat);
    densities(o.x1, o.x2, muf, a, bb);
    for (std::size_t p = 0; p < nproc_; ++p) lum1[p * kMaxScales + f] = weights_[p].lum_qq(a, bb);
    lf1[f] = std::log(muf * muf / o.shat);
    // Only the classic choice gives LO a scale of its own; lum1 still feeds the O(alpha_s) terms.
    if (spec_.choice == ScaleChoice::classic) {
      densities(o.x1, o.x2, mu_f_lo(k, o.shat), a, bb);
      for (std::size_t p = 0; p < nproc_; ++p) lumlo[p * kMaxScales + f] = weights_[p].lum_qq(a, bb);
    } else {
      for (std::size_t p = 0; p < nproc_; ++p) lumlo[p * kMaxScales + f] = lum1[p * kMaxScales + f];
    }
  }
  std::array<double, kMaxScales> a1{};
  if (spec_.nlo) {
    for (std::size_t r = 0; r < scales_.renormalisation_count(); ++r) {
      const std::size_t k = scales_.r_pair(r);
      a1[r] = alphas_.alphas(mu_r(k, o.shat)) / kPi;
    }
  }
  for (std::size_t p = 0; p < nproc_; ++p) {
    for (std::size_t k = 0; k < nscales_; ++k) {
      const std::size_t f = scales_.f_index(k);
      const double lo = o.jac * b * lumlo[p * kMaxScales + f];
      c[index(p, k, kLo)] = lo;
      c[index(p, k, kNlo)] = lo;
      if (!spec_.nlo) continue;
      const double base = o.jac * b * a1[scales_.r_index(k)] * lum1[p * kMaxScales + f];
      const SoftCoefficients soft = nlo::qq_soft(lf1[f]);
      const nlo::Subtraction g = nlo::subtraction(base, soft);
      sh.sub[p * kMaxScales + k] = g;
      // Soft and virtual terms and the end points of the plus distributions.
      const double qq = nlo::at_one(base, soft, g, o.lw);
      c[index(p, k, kQq)] = qq;
      c[index(p, k, kNlo)] += qq;
    }
  }
}

PointModel::ZPoint PointModel::z_point(const Outer& o, double t) const {
  const double omt = 1.0 - t;
  ZPoint p{};
  // Here 1 - z = w (1 - t)^3 (1 + 3 t), whose negative derivative is the dz below. At t = 0.5 that
  // is 0.3125 w with dz = 1.5 w. A change to one line needs the matching change in the other.
  p.omz = o.w * (omt * omt * omt) * (1.0 + 3.0 * t);
  p.z = 1.0 - p.omz;
  p.dz = o.w * 12.0 * t * (omt * omt);
  p.q2 = p.z * o.shat;
  p.born = born(p.q2, spec_.mv, spec_.mh, spec_.ew.gf);
  return p;
}

bool PointModel::real(const Outer& o, double t, Real& r) const {
  r.zp = z_point(o, t);
  const double omz = r.zp.omz, q2 = r.zp.q2;
  // Covers both ends of t: at t = 0 the energy is at threshold and Born vanishes, at t = 1 omz is
  // 0 and its logarithm would diverge.
  if (r.zp.born == 0.0 || !(omz > 0.0)) return false;
  r.lomz = std::log(omz);
  PartonArray a{}, bb{};
  for (std::size_t f = 0; f < scales_.factorisation_count(); ++f) {
    const std::size_t k = scales_.f_pair(f);
    const double muf = mu_f(k, q2);
    densities(o.x1, o.x2, muf, a, bb);
    for (std::size_t p = 0; p < nproc_; ++p) {
      r.lqq[p * kMaxScales + f] = weights_[p].lum_qq(a, bb);
      r.lgq[p * kMaxScales + f] = weights_[p].lum_gq(a, bb);
    }
    r.lf[f] = std::log(muf * muf / o.shat);
  }
  for (std::size_t i = 0; i < scales_.renormalisation_count(); ++i) {
    const std::size_t k = scales_.r_pair(i);
    r.a[i] = alphas_.alphas(mu_r(k, q2)) / kPi;
  }
  return true;
}

PointModel::RealTerms PointModel::real_terms(const Outer& o, const Real& r, std::size_t p, std::size_t k,
                                             nlo::Subtraction g) const {
  const std::size_t f = scales_.f_index(k);
  const double z = r.zp.z, omz = r.zp.omz, lf = r.lf[f];
  const double base = o.jac * r.zp.born * r.a[scales_.r_index(k)];
  const double bq = base * r.lqq[p * kMaxScales + f];
  // The soft coefficients are rebuilt with the lf of this z, since a dynamic mu_F moves with z,
  // while g keeps the z = 1 values. Both must belong to the same p, k and (s, u).
  const double qq = nlo::qq_at_z(bq, nlo::qq_regular(z, omz, lf), nlo::qq_soft(lf), g, omz, r.lomz);
  const double gq = base * r.lgq[p * kMaxScales + f] * nlo::gq_regular(z, omz, lf);
  return {qq, gq};
}

void PointModel::inner(const Shared& sh, double t, double* out) const {
  const Outer& o = sh.o;
  // The t range has unit length, so a constant integrates to itself.
  for (std::size_t i = 0; i < ncomp_; ++i) out[i] = sh.constant[i];
  if (!spec_.nlo || !(o.w > 0.0)) return;
  Real r;
  if (!real(o, t, r)) return;
  const double dz = r.zp.dz;
  for (std::size_t p = 0; p < nproc_; ++p) {
    for (std::size_t k = 0; k < nscales_; ++k) {
      const RealTerms x = real_terms(o, r, p, k, sh.sub[p * kMaxScales + k]);
      out[index(p, k, kQq)] += dz * x.qq;
      out[index(p, k, kGq)] += dz * x.gq;
      out[index(p, k, kNlo)] += dz * (x.qq + x.gq);
    }
  }
}

PairEstimates PointModel::decode(const PointSpec& spec, const PointResult& r, std::size_t process,
                                     std::size_t scale) {
  const std::size_t ns = spec.scales.size();
  auto at = [&](Channel c) {
    const std::size_t i = index(ns, process, scale, c);
    return Estimate{r.value[i], r.error[i]};
  };
  PairEstimates e;
  e.lo = at(kLo);
  if (!spec.nlo) return e;
  e.nlo = at(kNlo);
  for (const Term& term : terms()) {
    // The LO term also has ns luminosity; the power of alpha_s tells it apart from the qq term.
    if (term.alphas_power != 1) continue;
    (term.luminosity == nnlo::Channel::ns ? e.qq : e.gq) = at(static_cast<Channel>(term.component));
  }
  return e;
}

}  // namespace ruxa::vh
