/*
 * Integrates the leading-order g g -> Z H squared matrix element over the scattering angle, the
 * gluon luminosity and the pair mass. The HadronicCrossSection constructor does the costly part
 * once: it cuts the mass range into intervals, places Gauss-Legendre nodes in them and stores
 * sigma_hat / alpha_s^2 at the nodes. sigma() and sigma_by_interval() then walk the stored nodes
 * and let term() multiply in luminosity and coupling, while dsigma_dm() computes sigma_hat afresh
 * at the mass it is given. alpha_s^2 enters only in these last steps, so one set of nodes serves
 * any densities and scales.
 */
#include "kernel/ggzh/cross_section.hpp"

#include <gsl/gsl_integration.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/constants.hpp"
#include "common/error.hpp"
#include "common/number_text.hpp"
#include "pdf/parton_array.hpp"

namespace ruxa::ggzh {
// The clamp to 0 keeps a negative n from turning into a huge unsigned size before the check in the
// body can throw. w takes its size from x, so x must stay declared first.
GaussLegendre::GaussLegendre(int n) : x(static_cast<std::size_t>(std::max(n, 0))), w(x.size()) {
  if (n < 1) throw Error("Gauss-Legendre rule: the number of nodes must be at least 1, got " + number_text(n));
  // GSL's fixed-order Gauss-Legendre rule, its points on [-1, 1] put in increasing order.
  gsl_integration_glfixed_table* t = gsl_integration_glfixed_table_alloc(static_cast<std::size_t>(n));
  if (t == nullptr) throw Error("Gauss-Legendre rule: GSL could not make the " + number_text(n) + "-node rule");
  std::vector<std::pair<double, double>> points(x.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    gsl_integration_glfixed_point(-1.0, 1.0, i, &points[i].first, &points[i].second, t);
  }
  // Sorting pairs orders by node and carries the weight along. sigma_hat depends on this order: it
  // takes the second half of an even rule as the nodes with cos(theta) > 0.
  std::sort(points.begin(), points.end());
  for (std::size_t i = 0; i < points.size(); ++i) {
    x[i] = points[i].first;
    w[i] = points[i].second;
  }
  gsl_integration_glfixed_table_free(t);
}

double dsigma_dt(const Parameters& p, double s, double cos_theta) {
  return kHbarc2Pb * squared_matrix_element(p, s, cos_theta) / (16.0 * kPi * s * s);
}

double sigma_hat(const Parameters& p, double s, const GaussLegendre& rule, bool bose, double frozen_pt) {
  const std::size_t n = rule.x.size();
  // An odd rule has a node at cos(theta) = 0, which the doubling below would count twice. With n =
  // 4 the loop runs over i = 2, 3, whose weights 0.652 + 0.348 = 1 double to 2, the length of [-1,
  // 1].
  if (bose && n % 2 != 0) throw Error("sigma_hat: the Bose-symmetric rule needs an even number of nodes, got " +
                                      number_text(n));
  const Kinematics k = kinematics(p, s, 0.0);  // validates s
  double sum = 0.0;
  for (std::size_t i = bose ? n / 2 : 0; i < n; ++i) {
    sum += rule.w[i] * squared_matrix_element(p, s, rule.x[i], frozen_pt);
  }
  if (bose) sum *= 2.0;
  // dt = sqrt(s) p dcos(theta).
  return kHbarc2Pb * std::sqrt(s) * k.p * sum / (16.0 * kPi * s * s);
}

double DensityGluons::operator()(double x1, double x2, double muf) const {
  PartonArray f1, f2;
  pdf.struc_pair(x1, x2, muf, f1, f2);
  return f1[parton_slot(0)] * f2[parton_slot(0)];
}

double gg_luminosity(double tau, double muf, GluonPair gluons, const GaussLegendre& lumi_rule) {
  // (1/tau) int_{ln tau}^0 dln x [x f(x)] [x2 f(x2)], x2 = tau/x: twice the half above ln x = ln tau / 2.
  const double lo = 0.5 * std::log(tau);
  // Positive, since ln tau < 0 for tau in (0, 1). For tau = 1e-4, lo = -4.605 and half = 2.303:
  // the lower end gives x1 = x2 = 0.01, the upper end x1 = 1 and x2 = 1e-4. At tau = 1 the
  // interval and the result are zero.
  const double half = -0.5 * lo;  // half length of [lo, 0]
  double sum = 0.0;
  for (std::size_t i = 0; i < lumi_rule.x.size(); ++i) {
    const double lnx = lo + half * (lumi_rule.x[i] + 1.0);
    const double x1 = std::exp(lnx);
    const double x2 = std::exp(std::log(tau) - lnx);
    sum += lumi_rule.w[i] * gluons(x1, x2, muf);
  }
  // The factor 2 stands for the half with x1 < x2 and holds only if gluons(x1, x2) equals
  // gluons(x2, x1).
  return 2.0 * half * sum / tau;
}

// Both angular and luminosity rules are built before the body runs, so a node count below 1 throws
// from GaussLegendre, ahead of the checks here.
HadronicCrossSection::HadronicCrossSection(const Parameters& p, double sqrt_s_collider, const HadronicRule& rule)
    : p_(p),
      sqrt_s_(sqrt_s_collider),
      rule_(rule),
      angle_(rule.angle_nodes),
      lumi_(rule.lumi_nodes) {
  validate(p);
  // Written as a negated comparison so that NaN is refused as well.
  if (!(sqrt_s_collider > 0.0) || !std::isfinite(sqrt_s_collider)) {
    throw Error("g g -> Z H: the collider energy must be positive, got " + number_text(sqrt_s_collider) + " GeV");
  }
  if (!(rule.frozen_pt > 0.0)) {
    throw Error("g g -> Z H: frozen_pt must be positive, got " + number_text(rule.frozen_pt) + " GeV");
  }
  if (rule.mass_nodes < 1) throw Error("g g -> Z H: mass_nodes must be at least 1, got " + number_text(rule.mass_nodes));
  if (rule.angle_nodes % 2 != 0) {
    throw Error("g g -> Z H: angle_nodes must be even (Bose symmetry), got " + number_text(rule.angle_nodes));
  }
  const double m0 = p.mz + p.mh;
  const double top = std::min(rule.m_max, sqrt_s_collider);
  // bounds_ and nodes_ stay empty here, which makes sigma() return 0 and sigma_by_interval() an
  // empty vector.
  if (!(top > m0)) return;  // below threshold: no interval, sigma = 0
  const double mtt = 2.0 * p.mt;
  bounds_.push_back(m0);
  const bool split_top = mtt > m0 && mtt < top;
  if (split_top) bounds_.push_back(mtt);
  // A bound must lie more than 20 GeV above the last one kept. With mt = 173, 2 mt = 346 and 400
  // stays; with mt = 195, 390 + 20 exceeds 400, which is dropped.
  for (const double b : {400.0, 600.0, 1000.0, 2000.0, 4000.0}) {
    // Keep a fixed bound only clear of the thresholds, so that no interval is tiny.
    if (b > bounds_.back() + 20.0 && b < top) bounds_.push_back(b);
  }
  bounds_.push_back(top);

  const GaussLegendre mass(rule.mass_nodes);
  for (std::size_t iv = 0; iv + 1 < bounds_.size(); ++iv) {
    const double a = bounds_[iv], b = bounds_[iv + 1];
    // Exact comparison works because the bounds are unmodified copies of m0 and mtt.
    const bool from_threshold = a == m0 || (split_top && a == mtt);
    const bool to_top = split_top && b == mtt;
    for (std::size_t j = 0; j < mass.x.size(); ++j) {
      const double y = 0.5 * (mass.x[j] + 1.0);
      const double wy = 0.5 * mass.w[j];
      double m = 0.0, jac = 0.0;
      // The Jacobian vanishes at both ends of this map and at the lower end of the next one,
      // thinning the weight where sigma_hat behaves like a square root. At y = 0.5 it gives the
      // midpoint with jac = 1.5 (b - a).
      if (from_threshold && to_top) {
        m = a + (b - a) * y * y * (3.0 - 2.0 * y);
        jac = (b - a) * 6.0 * y * (1.0 - y);
      } else if (from_threshold) {
        m = a + (b - a) * y * y;
        jac = (b - a) * 2.0 * y;
      } else {
        m = a + (b - a) * y;
        jac = b - a;
      }
      Node n;
      n.m = m;
      n.weight = wy * jac;
      // The Bose shortcut is allowed because angle_nodes was checked to be even above.
      n.sigma_as2 = sigma_hat(p, m * m, angle_, true, rule.frozen_pt);
      n.interval = static_cast<int>(iv);
      nodes_.push_back(n);
    }
  }
}

double HadronicCrossSection::term(const Node& n, GluonPair gluons, AlphaS alphas, Scale mur, Scale muf) const {
  const double s_had = sqrt_s_ * sqrt_s_;
  const double tau = n.m * n.m / s_had;
  const double as = alphas(mur.at(n.m));
  // 2 M / S is dtau/dM, which turns the luminosity in tau into a density in M. For M = 500 GeV at
  // 13 TeV, tau = 250000 / 1.69e8 = 0.00148.
  return n.weight * (2.0 * n.m / s_had) * gg_luminosity(tau, muf.at(n.m), gluons, lumi_) * as * as * n.sigma_as2;
}

double HadronicCrossSection::sigma(GluonPair gluons, AlphaS alphas, Scale mur, Scale muf) const {
  double sum = 0.0;
  for (const Node& n : nodes_) sum += term(n, gluons, alphas, mur, muf);
  return sum;
}

std::vector<double> HadronicCrossSection::sigma_by_interval(GluonPair gluons, AlphaS alphas, Scale mur,
                                                            Scale muf) const {
  // The empty case is split off because size() - 1 would wrap around to a huge count.
  std::vector<double> out(bounds_.empty() ? 0 : bounds_.size() - 1, 0.0);
  for (const Node& n : nodes_) out[static_cast<std::size_t>(n.interval)] += term(n, gluons, alphas, mur, muf);
  return out;
}

double HadronicCrossSection::dsigma_dm(double m, GluonPair gluons, AlphaS alphas, Scale mur, Scale muf) const {
  const double m0 = p_.mz + p_.mh;
  // The upper limit is the collider energy, not m_max, so masses beyond the node range still get a
  // value. NaN gives 0.
  if (!(m > m0) || !(m < sqrt_s_)) return 0.0;
  const double s_had = sqrt_s_ * sqrt_s_;
  const double as = alphas(mur.at(m));
  return (2.0 * m / s_had) * gg_luminosity(m * m / s_had, muf.at(m), gluons, lumi_) * as * as *
         sigma_hat(p_, m * m, angle_, true, rule_.frozen_pt);
}

}  // namespace ruxa::ggzh
