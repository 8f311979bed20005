// Deterministic cross sections for the kernel tests: the LO cross section
// and the two NLO corrections written in the physical variables tau, y and z,
// with the plus distributions of the quark-antiquark channel integrated
// analytically at their end point; and a cube rule for the kernel's integrands.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

#include "alphas/strong_coupling.hpp"
#include "pdf/density_access.hpp"
#include "model/records.hpp"
#include "tests/kernel/fake_proton.hpp"
#include "tests/kernel/quadrature.hpp"

namespace ruxa::test {

inline constexpr double kPiTest = 3.141592653589793;
inline constexpr double kCf = 4.0 / 3.0;

inline StrongCoupling coupling() {
  Als als;
  als.lam = 0.226;
  als.thc = 1.4;
  als.thb = 4.75;
  als.tht = 1.0e8 * 172.5;
  als.nflam = 5;
  return StrongCoupling(als, 1e-10);
}

struct Case {
  const char* name;
  double ecm;
  std::int32_t iproc;
  std::int32_t collider;
  double xi_r;  // renormalisation scale factor
  double xi_f;  // factorisation scale factor
  double amh;
  double eps;
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

inline Collision collision_of(const Case& c) {
  Collision col;
  col.ecm2 = c.ecm * c.ecm;
  col.eps = c.eps;
  col.ew.gf = 1.1663787e-5;
  col.ew.mw = 80.379;
  col.ew.mz = 91.1876;
  col.ew.sw2 = 0.2312;
  col.iproc = c.iproc;
  col.collider.c = c.collider;
  return col;
}

inline Point point_of(const Case& c) { return Point{c.amh, 1.0, c.xi_r, c.xi_f}; }

// The cross sections written in tau = x1 x2, y = -ln x1 and z = Q^2/shat, over
// the region the kernel's cut [eps, 1 - eps] of every unit coordinate leaves.
// The renormalisation scale xi_R M(HV) enters only through alpha_s (the Born
// cross section has no coupling to run), the factorisation scale xi_F M(HV)
// through the densities and the collinear logarithms.
class Reference {
 public:
  Reference(const Collision& c, Point pt, const DensityAccess& pdf, const StrongCoupling& as)
      : c_(c), pt_(pt), pdf_(pdf), as_(as) {
    mv_ = c.iproc == 1 ? c.ew.mz : c.ew.mw;
    tau0_ = (pt.amh + mv_) * (pt.amh + mv_) / c.ecm2;
    t_lo_ = c.eps > 0.0 ? smooth_step_inverse(c.eps) : 0.0;
    t_hi_ = 1.0 - t_lo_;
  }

  double lo(const Rule& rule) const {
    const double q = pt_.xi_f * (pt_.amh + mv_) / 2.0;
    return c_.gev2pb * over_tau_y(rule, [&](double tau, double y) {
             return born(tau * c_.ecm2) * reference_qq(tau, y, q, c_, pdf_);
           });
  }

  // MS-bar Drell-Yan coefficient of the q qbar channel in units of alpha_s/pi,
  // with the coupling at xi_R M(HV) and the densities at xi_F M(HV) of each z,
  // acting on G(z) = sigma0(z shat) alpha_s/pi L_qq:
  //   CF { delta(1-z) [pi^2/3 - 4 - 3/2 ln xi_F^2] + 2 (1+z^2) [ln(1-z)/(1-z)]+
  //        - (1+z^2)/(1-z) ln z - ln xi_F^2 [(1+z^2)/(1-z)]+ },
  // the plus distributions acting on (1+z^2) G(z) with the subtraction 2 G(1).
  double qq(const Rule& rule) const {
    const double lx = std::log(pt_.xi_f * pt_.xi_f);
    return c_.gev2pb * over_tau_y(rule, [&](double tau, double y) {
             const double shat = tau * c_.ecm2;
             const auto g = [&](double z) {
               const double m = std::sqrt(z * shat);
               return born(z * shat) * alpha(pt_.xi_r * m) * reference_qq(tau, y, pt_.xi_f * m, c_, pdf_);
             };
             const double g1 = g(1.0);
             const double z0 = tau0_ / tau;
             const double w = 1.0 - z0;
             const double lw = std::log(w);
             // delta(1-z) and the end-point terms of the plus distributions over [z0, 1];
             // the cut in the third coordinate shortens them by 1 - 2 eps.
             const double at_one = kCf * g1 * ((kPiTest * kPiTest / 3.0 - 4.0 - 1.5 * lx) + 2.0 * lw * lw - 2.0 * lx * lw);
             const double spread = integrate_smooth(rule, z0, 1.0, t_lo_, t_hi_, [&](double z) {
               const double gz = g(z);
               const double pz = 1.0 + z * z;
               const double omz = 1.0 - z;
               return kCf * ((2.0 * pz * gz - 4.0 * g1) * std::log(omz) / omz - pz * std::log(z) * gz / omz -
                             lx * (pz * gz - 2.0 * g1) / omz);
             });
             return (1.0 - 2.0 * c_.eps) * at_one + spread;
           });
  }

  // MS-bar Drell-Yan coefficient of the g q channel in units of alpha_s/pi:
  //   (z^2 + (1-z)^2)/4 ln((1-z)^2 Q^2 / (z mu_F^2)) + (1 + 6 z - 7 z^2)/8,
  // with alpha_s at mu_R = xi_R Q.
  double gq(const Rule& rule) const {
    return c_.gev2pb * over_tau_y(rule, [&](double tau, double y) {
             const double shat = tau * c_.ecm2;
             const double z0 = tau0_ / tau;
             return integrate_smooth(rule, z0, 1.0, t_lo_, t_hi_, [&](double z) {
               const double q2 = z * shat;
               const double mu_r = pt_.xi_r * std::sqrt(q2);
               const double mu_f = pt_.xi_f * std::sqrt(q2);
               const double c = (z * z + (1.0 - z) * (1.0 - z)) / 4.0 *
                                    std::log((1.0 - z) * (1.0 - z) * q2 / (z * mu_f * mu_f)) +
                                (1.0 + 6.0 * z - 7.0 * z * z) / 8.0;
               return born(q2) * alpha(mu_r) * reference_gq(tau, y, mu_f, c_, pdf_) * c;
             });
           });
  }

 private:
  // Born cross section with lambda as the product of its roots.
  double born(double s) const {
    const double mh = pt_.amh;
    const double lam = (1.0 - (mh + mv_) * (mh + mv_) / s) * (1.0 - (mh - mv_) * (mh - mv_) / s);
    const double r = mv_ * mv_ / s;
    return c_.ew.gf * c_.ew.gf * std::pow(mv_, 4) / (288.0 * kPiTest * s) * std::sqrt(lam) * (lam + 12.0 * r) /
           ((1.0 - r) * (1.0 - r));
  }

  double alpha(double mu) const { return as_.alphas(mu, 2) / kPiTest; }

  // Integral over tau and y: ln tau from ln tau0 to 0 through the smooth step
  // (square-root threshold), y linear over [eps, 1 - eps] * (-ln tau).
  template <class H>
  double over_tau_y(const Rule& rule, H&& h) const {
    const double lt0 = std::log(tau0_);
    return integrate_smooth(rule, lt0, 0.0, t_lo_, t_hi_, [&](double lt) {
      const double tau = std::exp(lt);
      return tau * integrate_linear(rule, -c_.eps * lt, -(1.0 - c_.eps) * lt,
                                          [&](double y) { return h(tau, y); });
    });
  }

  Collision c_;
  Point pt_;
  const DensityAccess& pdf_;
  const StrongCoupling& as_;
  double mv_ = 0.0;
  double tau0_ = 0.0;
  double t_lo_ = 0.0;
  double t_hi_ = 1.0;
};

// Integral of an integrand of the kernel over the unit square or cube. Each
// coordinate r is taken through u = r (1 - 2 eps) + eps, the variable whose
// ends carry the threshold and z -> 1 behaviour, and u through the smooth
// step restricted to [eps, 1 - eps].
template <std::size_t D, class F>
double over_cube(const Rule& rule, double eps, F&& f) {
  const double t_lo = eps > 0.0 ? smooth_step_inverse(eps) : 0.0;
  const double t_hi = 1.0 - t_lo;
  const double span = 1.0 - 2.0 * eps;
  const std::size_t n = rule.size();
  std::vector<double> r(n), w(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = t_lo + (t_hi - t_lo) * rule.node[i];
    r[i] = (smooth_step(t) - eps) / span;
    w[i] = rule.weight[i] * smooth_step_slope(t) * (t_hi - t_lo) / span;
  }
  std::array<double, D> x{};
  std::array<std::size_t, D> idx{};
  double sum = 0.0;
  while (true) {
    double weight = 1.0;
    for (std::size_t d = 0; d < D; ++d) {
      x[d] = r[idx[d]];
      weight *= w[idx[d]];
    }
    sum += weight * f(std::span<const double>(x));
    std::size_t d = 0;
    while (d < D && ++idx[d] == n) idx[d++] = 0;
    if (d == D) break;
  }
  return sum;
}

}  // namespace ruxa::test
