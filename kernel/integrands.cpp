#include "kernel/integrands.hpp"

#include <cmath>

#include "kernel/born.hpp"
#include "kernel/constants.hpp"
#include "kernel/luminosity.hpp"

namespace ruxa {

namespace {

// The strong coupling is always taken with the NLO formula.
constexpr std::int32_t kNlo = 2;

// Threshold value of tau, (amh + MV)^2 / ecm2.
double threshold_tau(const Param& p) {
  const double m = p.amh + vector_boson_mass(p);
  return m * m / p.ecm2;
}

// A unit-interval coordinate mapped linearly onto [eps, 1 - eps].
double cut(double r, double eps) { return r * (1.0 - 2.0 * eps) + eps; }

// The variables of the NLO integrands at a point x of the unit cube:
// tau = tau0^u1, y = -u2 ln tau (x1 = e^-y), z = z0 + (1 - z0) u3 with
// z0 = tau0/tau, and the Jacobian from the cube to (tau, ln x1, z).
struct NloPoint {
  double tau0, tau, y, z0, z, jac;
};

NloPoint nlo_point(std::span<const double> x, const Param& p) {
  NloPoint v{};
  v.tau0 = threshold_tau(p);
  const double u1 = cut(x[0], p.eps);
  const double u2 = cut(x[1], p.eps);
  const double u3 = cut(x[2], p.eps);
  const double ltau0 = std::log(v.tau0);
  v.tau = std::exp(u1 * ltau0);
  const double ltau = std::log(v.tau);
  v.y = -u2 * ltau;
  v.z0 = v.tau0 / v.tau;
  v.z = (1.0 - v.z0) * u3 + v.z0;
  const double span = 1.0 - 2.0 * p.eps;
  v.jac = v.tau * ltau0 * ltau * (1.0 - v.z0) * (span * span * span);
  return v;
}

}  // namespace

double Kernel::sig(std::span<const double> r) const {
  const Param& p = param_;
  const double mv = vector_boson_mass(p);
  const double tau0 = threshold_tau(p);
  const double v1 = cut(r[0], p.eps);
  const double v2 = cut(r[1], p.eps);
  const double ltau0 = std::log(tau0);
  const double tau = std::exp(ltau0 * v1);
  const double ltau = std::log(tau);
  const double y = -(ltau * v2);
  const double span = 1.0 - 2.0 * p.eps;
  const double w = (ltau * (ltau0 * tau)) * (span * span);
  const double shat = p.ecm2 * tau;
  const double q = (p.scalefac * (p.amh + mv)) / 2.0;
  const double lum = dlumqq(tau, y, q, p, collider_, pdf_);
  const double s0 = sig0(shat, p);
  return ((p.gev2pb * s0) * lum) * w;
}

double Kernel::dsigqq(std::span<const double> x) const {
  const Param& p = param_;
  const auto [tau0, tau, y, z0, z, jac] = nlo_point(x, p);

  // Soft and virtual corrections at z = 1, scale xi * sqrt(shat). The
  // division by 1 - z0 undoes the length of the z range carried by jac.
  const double shat = tau * p.ecm2;
  const double mu1 = p.scalefac * std::sqrt(shat);
  const double a1 = coupling_.alphas(mu1, kNlo) / kPi;
  const double l1 = dlumqq(tau, y, mu1, p, collider_, pdf_);
  const double b1 = sig0(shat, p) / (1.0 - z0) * a1 * l1;
  const double tsv = ((8.0 / 3.0) * ((kPi * kPi) / 6.0 - 2.0) - 2.0 * std::log(mu1 * mu1 / shat)) * b1;

  // Hard emission at z, scale xi * M(HV).
  const double q2 = z * tau * p.ecm2;
  const double mu2 = p.scalefac * std::sqrt(q2);
  const double a2 = coupling_.alphas(mu2, kNlo) / kPi;
  const double lz = dlumqq(tau, y, mu2, p, collider_, pdf_);
  const double b2 = sig0(q2, p) * a2 * lz;
  const double th = (4.0 / 3.0) * (-2.0 * (1.0 + z) * std::log(1.0 - z) + (1.0 + z) * std::log(mu2 * mu2 / shat)) * b2;

  const double t0 = d0(tau0, tau, z, lz, l1);
  const double t1 = d1(tau0, tau, z, lz, l1);
  return p.gev2pb * (tsv + th + (t0 + t1)) * jac;
}

double Kernel::f0(double tau, double z) const {
  const Param& p = param_;
  const double q2 = z * tau * p.ecm2;
  const double mu = p.scalefac * std::sqrt(q2);
  return -(8.0 / 3.0) * sig0(q2, p) * std::log(mu * mu / (tau * p.ecm2)) * coupling_.alphas(mu, kNlo) / kPi;
}

double Kernel::f1(double tau, double z) const {
  const Param& p = param_;
  const double q2 = z * tau * p.ecm2;
  const double mu = p.scalefac * std::sqrt(q2);
  return (16.0 / 3.0) * sig0(q2, p) * coupling_.alphas(mu, kNlo) / kPi;
}

double Kernel::d0(double tau0, double tau, double z, double lz, double l1) const {
  const double w = 1.0 - tau0 / tau;
  const double gz = f0(tau, z) * lz;
  const double g1 = f0(tau, 1.0) * l1;
  return (gz - g1) / (1.0 - z) + g1 * std::log(w) / w;
}

double Kernel::d1(double tau0, double tau, double z, double lz, double l1) const {
  const double w = 1.0 - tau0 / tau;
  const double gz = f1(tau, z) * lz;
  const double g1 = f1(tau, 1.0) * l1;
  const double lw = std::log(w);
  return (gz - g1) * std::log(1.0 - z) / (1.0 - z) + g1 * (lw * lw) / (2.0 * w);
}

double Kernel::dsiggq(std::span<const double> x) const {
  const Param& p = param_;
  [[maybe_unused]] const auto [tau0, tau, y, z0, z, jac] = nlo_point(x, p);

  const double q2 = tau * z * p.ecm2;
  const double s = sig0(q2, p);
  const double omz = 1.0 - z;
  const double split = (omz * omz + z * z) / 2.0;
  const double mu = p.scalefac * std::sqrt(q2);
  const double a = coupling_.alphas(mu, kNlo) / kPi;
  const double lgq = dlumgq(tau, y, mu, p, pdf_);
  const double t =
      ((1.0 + 6.0 * z - 7.0 * (z * z)) / 8.0 - (split / 2.0) * std::log(mu * mu / (tau * p.ecm2 * (omz * omz)))) * s;
  return p.gev2pb * t * a * lgq * jac;
}

}  // namespace ruxa
