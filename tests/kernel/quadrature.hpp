// Deterministic quadrature for the kernel tests: composite Gauss-Legendre
// rules and a smooth end-point substitution.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace ruxa::test {

// Composite Gauss-Legendre rule on [0, 1]: `panels` equal panels of `order` points.
struct Rule {
  std::vector<double> node;
  std::vector<double> weight;

  Rule(int panels, int order) {
    std::vector<double> x(order), w(order);
    for (int i = 0; i < order; ++i) {
      double t = std::cos(3.141592653589793 * (i + 0.75) / (order + 0.5));
      double dp = 0.0;
      for (int it = 0; it < 100; ++it) {
        double p0 = 1.0, p1 = t;
        for (int k = 2; k <= order; ++k) {
          const double pk = ((2.0 * k - 1.0) * t * p1 - (k - 1.0) * p0) / k;
          p0 = p1;
          p1 = pk;
        }
        dp = order * (t * p1 - p0) / (t * t - 1.0);
        const double dt = p1 / dp;
        t -= dt;
        if (std::abs(dt) < 1e-16) break;
      }
      x[i] = 0.5 * (1.0 - t);
      w[i] = 1.0 / ((1.0 - t * t) * dp * dp);
    }
    for (int p = 0; p < panels; ++p) {
      for (int i = 0; i < order; ++i) {
        node.push_back((p + x[i]) / panels);
        weight.push_back(w[i] / panels);
      }
    }
  }

  std::size_t size() const { return node.size(); }
};

// The quintic smooth step phi(t) = t^3 (10 - 15 t + 6 t^2) maps [0, 1] onto itself
// with phi'(t) = 30 t^2 (1 - t)^2: square-root and logarithmic end-point
// behaviour of an integrand becomes smooth in t.
inline double smooth_step(double t) { return t * t * t * (10.0 + t * (-15.0 + 6.0 * t)); }
inline double smooth_step_slope(double t) { return 30.0 * t * t * (1.0 - t) * (1.0 - t); }

// The t in [0, 1/2] with smooth_step(t) = v, for 0 <= v <= 1/2, by bisection.
inline double smooth_step_inverse(double v) {
  double lo = 0.0, hi = 0.5;
  for (int i = 0; i < 200 && hi - lo > 0.0; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (mid == lo || mid == hi) break;
    (smooth_step(mid) < v ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// Integral of f over [a, b] in the variable t of the smooth step restricted to
// [ta, tb]: x = a + (b - a) phi(t).
template <class F>
double integrate_smooth(const Rule& rule, double a, double b, double ta, double tb, F&& f) {
  double sum = 0.0;
  for (std::size_t i = 0; i < rule.size(); ++i) {
    const double t = ta + (tb - ta) * rule.node[i];
    sum += rule.weight[i] * smooth_step_slope(t) * f(a + (b - a) * smooth_step(t));
  }
  return sum * (tb - ta) * (b - a);
}

// Integral of f over [a, b] with the plain rule.
template <class F>
double integrate_linear(const Rule& rule, double a, double b, F&& f) {
  double sum = 0.0;
  for (std::size_t i = 0; i < rule.size(); ++i) sum += rule.weight[i] * f(a + (b - a) * rule.node[i]);
  return sum * (b - a);
}

}  // namespace ruxa::test
