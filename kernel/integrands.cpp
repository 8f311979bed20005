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
double threshold_tau(const Collision& c, double amh) {
  const double m = amh + vector_boson_mass(c);
  return m * m / c.ecm2;
}

// A unit-interval coordinate mapped linearly onto [eps, 1 - eps].
double cut(double r, double eps) { return r * (1.0 - 2.0 * eps) + eps; }

// The variables of the NLO integrands at a point x of the unit cube:
// tau = tau0^u1, y = -u2 ln tau (x1 = e^-y), z = z0 + (1 - z0) u3 with
// z0 = tau0/tau, and the Jacobian from the cube to (tau, ln x1, z).
struct NloPoint {
  double tau0, tau, y, z0, z, jac;
};

NloPoint nlo_point(std::span<const double> x, const Collision& c, double amh) {
  NloPoint v{};
  v.tau0 = threshold_tau(c, amh);
  const double u1 = cut(x[0], c.eps);
  const double u2 = cut(x[1], c.eps);
  const double u3 = cut(x[2], c.eps);
  const double ltau0 = std::log(v.tau0);
  v.tau = std::exp(u1 * ltau0);
  const double ltau = std::log(v.tau);
  v.y = -u2 * ltau;
  v.z0 = v.tau0 / v.tau;
  v.z = (1.0 - v.z0) * u3 + v.z0;
  const double span = 1.0 - 2.0 * c.eps;
  v.jac = v.tau * ltau0 * ltau * (1.0 - v.z0) * (span * span * span);
  return v;
}

// The subtracted kernels from the values of one hard scale: f0 carries the
// collinear logarithm, f1 is the coefficient of [ln(1-z)/(1-z)]+.
double f0_value(double s0, double lf, double as) { return -(8.0 / 3.0) * s0 * lf * as / kPi; }
double f1_value(double s0, double as) { return (16.0 / 3.0) * s0 * as / kPi; }

// The plus distributions at z with their end-point terms, given lw = ln(w)
// and l1z = ln(1 - z).
double d0_value(double w, double lw, double z, double gz, double g1) { return (gz - g1) / (1.0 - z) + g1 * lw / w; }

double d1_value(double w, double lw, double z, double l1z, double gz, double g1) {
  return (gz - g1) * l1z / (1.0 - z) + g1 * (lw * lw) / (2.0 * w);
}

}  // namespace

double Kernel::sig(Point pt, std::span<const double> r) const {
  const Collision& c = c_;
  const double mv = vector_boson_mass(c);
  const double tau0 = threshold_tau(c, pt.amh);
  const double v1 = cut(r[0], c.eps);
  const double v2 = cut(r[1], c.eps);
  const double ltau0 = std::log(tau0);
  const double tau = std::exp(ltau0 * v1);
  const double ltau = std::log(tau);
  const double y = -(ltau * v2);
  const double span = 1.0 - 2.0 * c.eps;
  const double w = (ltau * (ltau0 * tau)) * (span * span);
  const double shat = c.ecm2 * tau;
  const double q = (pt.xi_f * (pt.amh + mv)) / 2.0;
  const double lum = dlumqq(tau, y, q, c, pdf_);
  const double s0 = sig0(shat, c, pt.amh);
  return ((c.gev2pb * s0) * lum) * w;
}

Kernel::HardScale Kernel::hard_scale(Point pt, double tau, double z) const {
  HardScale h{};
  h.q2 = z * tau * c_.ecm2;
  const double q = std::sqrt(h.q2);
  h.mu_f = pt.xi_f * q;
  h.s0 = sig0(h.q2, c_, pt.amh);
  h.as = coupling_.alphas(pt.xi_r * q, kNlo);
  h.lf = std::log(h.mu_f * h.mu_f / (tau * c_.ecm2));
  return h;
}

double Kernel::dsigqq(Point pt, std::span<const double> x) const {
  const Collision& c = c_;
  const auto [tau0, tau, y, z0, z, jac] = nlo_point(x, c, pt.amh);

  // Soft and virtual corrections at z = 1, scale xi * sqrt(shat). The
  // division by 1 - z0 undoes the length of the z range carried by jac.
  // At z = 1, q^2 = 1 * tau * ecm2 is shat exactly.
  const HardScale h1 = hard_scale(pt, tau, 1.0);
  const double l1 = dlumqq(tau, y, h1.mu_f, c, pdf_);
  const double b1 = h1.s0 / (1.0 - z0) * (h1.as / kPi) * l1;
  const double tsv = ((8.0 / 3.0) * ((kPi * kPi) / 6.0 - 2.0) - 2.0 * h1.lf) * b1;

  // Hard emission at z, scale xi * M(HV).
  const HardScale hz = hard_scale(pt, tau, z);
  const double lz = dlumqq(tau, y, hz.mu_f, c, pdf_);
  const double b2 = hz.s0 * (hz.as / kPi) * lz;
  const double l1z = std::log(1.0 - z);
  const double th = (4.0 / 3.0) * (-2.0 * (1.0 + z) * l1z + (1.0 + z) * hz.lf) * b2;

  // The plus distributions, from the same Born values, couplings and logarithms.
  const double w = 1.0 - tau0 / tau;
  const double lw = std::log(w);
  const double t0 = d0_value(w, lw, z, f0_value(hz.s0, hz.lf, hz.as) * lz, f0_value(h1.s0, h1.lf, h1.as) * l1);
  const double t1 = d1_value(w, lw, z, l1z, f1_value(hz.s0, hz.as) * lz, f1_value(h1.s0, h1.as) * l1);
  return c.gev2pb * (tsv + th + (t0 + t1)) * jac;
}

double Kernel::f0(Point pt, double tau, double z) const {
  const HardScale h = hard_scale(pt, tau, z);
  return f0_value(h.s0, h.lf, h.as);
}

double Kernel::f1(Point pt, double tau, double z) const {
  const HardScale h = hard_scale(pt, tau, z);
  return f1_value(h.s0, h.as);
}

double Kernel::d0(Point pt, double tau0, double tau, double z, double lz, double l1) const {
  const double w = 1.0 - tau0 / tau;
  return d0_value(w, std::log(w), z, f0(pt, tau, z) * lz, f0(pt, tau, 1.0) * l1);
}

double Kernel::d1(Point pt, double tau0, double tau, double z, double lz, double l1) const {
  const double w = 1.0 - tau0 / tau;
  return d1_value(w, std::log(w), z, std::log(1.0 - z), f1(pt, tau, z) * lz, f1(pt, tau, 1.0) * l1);
}

double Kernel::dsiggq(Point pt, std::span<const double> x) const {
  const Collision& c = c_;
  [[maybe_unused]] const auto [tau0, tau, y, z0, z, jac] = nlo_point(x, c, pt.amh);

  const double q2 = tau * z * c.ecm2;
  const double s = sig0(q2, c, pt.amh);
  const double omz = 1.0 - z;
  const double split = (omz * omz + z * z) / 2.0;
  const double q = std::sqrt(q2);
  const double mu_f = pt.xi_f * q;
  const double a = coupling_.alphas(pt.xi_r * q, kNlo) / kPi;
  const double lgq = dlumgq(tau, y, mu_f, c, pdf_);
  const double t =
      ((1.0 + 6.0 * z - 7.0 * (z * z)) / 8.0 - (split / 2.0) * std::log(mu_f * mu_f / (tau * c.ecm2 * (omz * omz)))) * s;
  return c.gev2pb * t * a * lgq * jac;
}

}  // namespace ruxa
