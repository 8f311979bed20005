/*
 * Builds, once, a table for integrating over [0, 1] with the 15-point Kronrod rule and the 7-point
 * Gauss rule inside it, along with weights that integrate a function times ln(1 - t). make_rule
 * maps Boost's nodes from [-1, 1], then computes the logarithmic weights from them;
 * gauss_kronrod15 hands out the shared result.
 */
#include "integration/gauss_kronrod.hpp"

#include <boost/math/quadrature/gauss.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>

#include <cmath>
#include <cstdlib>

#include "common/error.hpp"

namespace ruxa {

namespace {

GaussKronrod15 make_rule() {
  using Kronrod = boost::math::quadrature::gauss_kronrod<double, 15>;
  using Gauss = boost::math::quadrature::gauss<double, 7>;
  const auto& xk = Kronrod::abscissa();
  const auto& wk = Kronrod::weights();
  const auto& xg = Gauss::abscissa();
  const auto& wg = Gauss::weights();
  GaussKronrod15 r{};
  for (int i = 0; i < 15; ++i) {
    const int j = i - 7;
    const auto a = static_cast<std::size_t>(std::abs(j));
    // Boost lists only the nodes x >= 0, centre first, so i = 7 is the centre and t rises with i.
    const double x = j < 0 ? -xk[a] : xk[a];
    r.t[static_cast<std::size_t>(i)] = 0.5 * (1.0 + x);
    r.kronrod[static_cast<std::size_t>(i)] = 0.5 * wk[a];
    // The Gauss nodes are every second Kronrod node from the centre; at the others r.gauss stays
    // 0, which the loops below use as the mark of a non-Gauss node.
    if (a % 2 == 0) {
      if (std::fabs(xg[a / 2] - xk[a]) > 1e-15) throw Error("the Gauss nodes are not among the Kronrod nodes");
      r.gauss[static_cast<std::size_t>(i)] = 0.5 * wg[a / 2];
    }
  }
  // Product weights of ln(1 - t): the integrals of the Lagrange polynomials of
  // each node set times ln(1 - t), on pieces 1 - t in [2^-m, 2^-m+1] where the
  // logarithm is smooth (20-point Gauss on each; the rest below 2^-80 is nil).
  using Fine = boost::math::quadrature::gauss<long double, 20>;
  const auto& xf = Fine::abscissa();
  const auto& wf = Fine::weights();
  for (const bool on_gauss : {false, true}) {
    std::array<long double, 15> acc{};
    for (int m = 1; m <= 80; ++m) {
      const long double lo = std::ldexp(1.0L, -m), hi = 2.0L * lo, half = 0.5L * (hi - lo), mid = 0.5L * (hi + lo);
      for (std::size_t q = 0; q < xf.size(); ++q) {
        for (const int sign : {-1, 1}) {
          // A node at 0 is its own mirror image and must count once.
          if (q == 0 && sign == -1 && xf[0] == 0.0L) continue;
          const long double v = mid + sign * half * xf[q];  // 1 - t
          const long double weight = half * wf[q] * std::log(v);
          const long double t = 1.0L - v;
          for (std::size_t i = 0; i < 15; ++i) {
            if (on_gauss && r.gauss[i] == 0.0) continue;
            // Lagrange polynomial of node i: 1 at its own node and 0 at the others of the same
            // rule.
            long double l = 1.0L;
            for (std::size_t k = 0; k < 15; ++k) {
              if (k == i || (on_gauss && r.gauss[k] == 0.0)) continue;
              l *= (t - r.t[k]) / (static_cast<long double>(r.t[i]) - r.t[k]);
            }
            acc[i] += weight * l;
          }
        }
      }
    }
    for (std::size_t i = 0; i < 15; ++i) (on_gauss ? r.log_gauss : r.log_kronrod)[i] = static_cast<double>(acc[i]);
  }
  return r;
}

}  // namespace

const GaussKronrod15& gauss_kronrod15() {
  static const GaussKronrod15 r = make_rule();
  return r;
}

}  // namespace ruxa
