#include "kernel/vhdiff/integrated.hpp"

#include <cmath>

#include "common/constants.hpp"
#include "kernel/vhdiff/dipoles.hpp"
#include "kernel/vhdiff/matrix_elements.hpp"

namespace ruxa::vhdiff {

Laurent virtual_form_factor(double lr) {
  // CF (1 + eps lr + eps^2 lr^2/2) (-2/eps^2 - 3/eps - 8 + pi^2).
  return {-2.0 * kCf, kCf * (-3.0 - 2.0 * lr), kCf * (-8.0 + kPi * kPi - 3.0 * lr - lr * lr)};
}

Laurent i_operator(double lr) {
  return {2.0 * kCf, 2.0 * kCf * (1.5 + lr), 2.0 * kCf * (5.0 - 0.5 * kPi * kPi + 1.5 * lr + 0.5 * lr * lr)};
}

// Adding the two expansions above, the poles, the pi^2 terms and every power of lr cancel, leaving
// CF (-8 + 10) = 2 CF, which is 8/3.
double virtual_plus_i() { return 2.0 * kCf; }

namespace {

// theta(1 - alpha - x) Phat(x) ln(alpha/(1-x)): the part of the integrated
// dipole removed with the region v~ > alpha.
double alpha_term(double phat, double x, double alpha) {
  // Continuous at x = 1 - alpha, where the logarithm vanishes. For alpha = 0.5 and x = 0.2 it is
  // ln(0.5/0.8) = -0.47 times phat; for x = 0.6 the term is zero.
  return (alpha < 1.0 && x < 1.0 - alpha) ? phat * std::log(alpha / (1.0 - x)) : 0.0;
}

}  // namespace

double kp_qq_regular(double x, double lf, double alpha) {
  const double lx = std::log(x);
  // log1p keeps digits when x is tiny. The functions here need 0 < x < 1, since both ln x and the
  // division by 1 - x fail at the ends.
  const double l1 = std::log1p(-x);
  const double k = kCf * (-2.0 * lx / (1.0 - x) - (1.0 + x) * (2.0 * l1 - lx) + (1.0 - x));
  const double p = kCf * (-(1.0 + x));
  return k + p * lf + alpha_term(phat_qq(x), x, alpha);
}
double kp_qq_d0(double lf) { return 2.0 * kCf * lf; }
double kp_qq_d1() { return 4.0 * kCf; }
double kp_qq_delta(double lf) { return kCf * (kPi * kPi / 3.0 - 5.0) + 1.5 * kCf * lf; }

double kp_gq(double x, double lf, double alpha) {
  const double pgq = kTr * (x * x + (1.0 - x) * (1.0 - x));
  // The logarithm diverges at x = 1 but is integrable, so this channel needs no plus distribution;
  // collinear_gq keeps the end point itself away from it.
  const double k = pgq * std::log((1.0 - x) * (1.0 - x) / x) + 2.0 * kTr * x * (1.0 - x);
  return k + pgq * lf + alpha_term(phat_gq(x), x, alpha);
}

double collinear_qq(double x, double xi, double g_x, double g_1, double lf, double alpha) {
  const double lxi0 = std::log1p(-xi);
  if (!(x < 1.0)) {
    // The end of the axis (measure zero): the subtracted terms vanish there.
    return g_1 * (kp_qq_d1() * 0.5 * lxi0 * lxi0 + kp_qq_d0(lf) * lxi0 + kp_qq_delta(lf)) / (1.0 - xi);
  }
  const double l1 = std::log1p(-x);
  const double lxi = std::log1p(-xi);
  // The difference g_x - g_1 vanishes as x goes to 1 and tames the 1/(1-x) growth; both values
  // must therefore come from the same density and scale.
  const double plus = (kp_qq_d1() * l1 + kp_qq_d0(lf)) / (1.0 - x) * (g_x - g_1);
  // The plus distributions subtract over [0, 1] but x covers only [xi, 1), so the missing piece
  // below xi is added analytically: ln(1-xi) for D0 and half its square for D1. Dividing by 1 - xi
  // makes the integral over the axis return the full amount; at xi = 0.5 the factor is 2.
  const double ends = g_1 * (kp_qq_d1() * 0.5 * lxi * lxi + kp_qq_d0(lf) * lxi + kp_qq_delta(lf)) / (1.0 - xi);
  return kp_qq_regular(x, lf, alpha) * g_x + plus + ends;
}

double collinear_gq(double x, double g_x, double lf, double alpha) {
  return x < 1.0 ? kp_gq(x, lf, alpha) * g_x : 0.0;
}

}  // namespace ruxa::vhdiff
