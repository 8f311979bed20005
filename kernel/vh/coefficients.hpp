// The coefficient functions of Higgs-strahlung, q qbar' -> V* -> H V, order by
// order and channel by channel, each as its delta(1 - z) part, its plus
// distributions D_k(z) = [ln^k(1 - z)/(1 - z)]_+ and its regular part, at
// given scale logarithms:
//
//   O(alpha_s^2): kernel/nnlo (nnlo::ns_soft for the quark-antiquark channel's
//     delta and D_0..D_3, nnlo::regular_parts for every channel's regular
//     part), in units of a = alpha_s/(4 pi), logarithms ln(mu^2/Q^2), Q = M(HV);
//   O(alpha_s): here (namespace nlo), in units of alpha_s/pi, with the one
//     logarithm lf = ln(mu_F^2/shat) of the partonic energy (at z = 1 it is
//     ln(mu_F^2/Q^2); below, the ln z of the usual form is inside it). The
//     renormalisation scale enters through alpha_s only.
//
// Every integrator evaluates the plus distributions the same way: on [z0, 1],
// z0 = M(HV)min^2/shat, with G(z) the rest of the integrand (Born factor,
// coupling, luminosity, Jacobian),
//
//   int dz D_k(z) c_k(z) G(z) = int_{z0}^1 dz ln^k(1-z)/(1-z) [c_k(z) G(z) - c_k(1) G(1)]
//                               + c_k(1) G(1) ln^(k+1)(w)/(k+1),  w = 1 - z0,
//
// so the functions below take the subtraction values g_k = c_k(1) G(1) and
// return the subtracted integrand, and give the end-point terms. The order of
// the floating-point operations is part of what they promise: the point, member
// and distribution integrands get the same digits from them.
#pragma once

#include <array>
#include <cmath>

#include "common/constants.hpp"
#include "kernel/nnlo/coefficients.hpp"

namespace ruxa::vh {

using nnlo::SoftCoefficients;

namespace nlo {

inline constexpr double kCf = 4.0 / 3.0;

// The quark-antiquark channel's delta(1 - z) (soft and virtual terms) and
// plus distributions D_0, D_1 at lf: C_F (pi^2/3 - 4) - 2 lf, -2 C_F lf, 4 C_F.
inline SoftCoefficients qq_soft(double lf) {
  return {kCf * (kPi * kPi / 3.0 - 4.0) - 2.0 * lf, {-2.0 * kCf * lf, 4.0 * kCf, 0.0, 0.0}};
}

// The regular parts at z (omz = 1 - z carried on its own, so that z never
// rounds to 1): the quark-antiquark remainder and the gluon-quark kernel.
inline double qq_regular(double z, double omz, double lf) {
  return kCf * (-2.0 * (1.0 + z) * std::log(omz) + (1.0 + z) * lf);
}
inline double gq_regular(double z, double omz, double lf) {
  const double split = (omz * omz + z * z) / 2.0;
  return (1.0 + 6.0 * z - 7.0 * (z * z)) / 8.0 - (split / 2.0) * (lf - 2.0 * std::log(omz));
}

// The same two regular parts as a + b ln(1 - z): the parts without and with
// the logarithm, for rules that integrate ln(1 - z) times a smooth function
// exactly (the knot panels).
struct LogSplit {
  double a, b;
};
inline LogSplit qq_regular_split(double z, double lf) { return {kCf * ((1.0 + z) * lf), kCf * (-2.0 * (1.0 + z))}; }
inline LogSplit gq_regular_split(double z, double omz, double lf) {
  const double split = (omz * omz + z * z) / 2.0;
  return {(1.0 + 6.0 * z - 7.0 * (z * z)) / 8.0 - (split / 2.0) * lf, split};
}

// The subtraction values of the two plus distributions at z = 1: g_k =
// base c_k(1), base = G(1) (in pb per unit of the outer variables).
struct Subtraction {
  double g0 = 0.0, g1 = 0.0;
};
inline Subtraction subtraction(double base, const SoftCoefficients& soft) {
  return {base * soft.plus[0], base * soft.plus[1]};
}

// What z = 1 gives over [0, 1]: base delta plus the end points
// g_0 ln w + g_1 ln^2 w / 2 of the subtractions below z0 (lw = ln w).
inline double at_one(double base, const SoftCoefficients& soft, Subtraction g, double lw) {
  const double lw2 = lw * lw / 2.0;
  return base * soft.delta + g.g0 * lw + g.g1 * lw2;
}

// The factor of G(1) over [0, 1] as one weight, delta + D_0 ln w + D_1
// ln^2 w / 2 (the grouping of the knot panels, which multiply it by G(1) after).
inline double endpoint_weight(const SoftCoefficients& soft, double lw) {
  return soft.delta + soft.plus[0] * lw + soft.plus[1] * (lw * lw / 2.0);
}

// The quark-antiquark integrand at z: bq = G(z) (luminosity included),
// `soft` the coefficients at z's logarithm, `regular` qq_regular there, less
// the subtraction at z = 1; lomz = ln(1 - z).
inline double qq_at_z(double bq, double regular, const SoftCoefficients& soft, Subtraction g, double omz,
                      double lomz) {
  const double h0 = bq * soft.plus[0];
  const double h1 = bq * soft.plus[1];
  return bq * regular + (h0 - g.g0) / omz + (h1 - g.g1) * lomz / omz;
}

// The subtraction alone at z, g_0/(1-z) + g_1 ln(1-z)/(1-z): for an integrand
// that puts the real emission at z and the z = 1 point into different bins.
inline double subtraction_at_z(Subtraction g, double omz, double lomz) { return g.g0 / omz + g.g1 * lomz / omz; }

}  // namespace nlo

namespace nnlo_plus {

// ln^k(1-z)/(1-z) [H_k(z) - H_k(1)] summed over k = 0..3, by Horner in ln(1-z).
inline double subtracted(const std::array<double, 4>& hz, const double* h1, double lomz, double omz) {
  double s = hz[3] - h1[3];
  for (int k = 2; k >= 0; --k) s = s * lomz + (hz[static_cast<std::size_t>(k)] - h1[k]);
  return s / omz;
}

// sum_k c_k ln^k(1-z)/(1-z) by Horner in ln(1-z), the factor of G(z) of the
// plus distributions (their subtraction at z = 1 taken apart).
inline double plus_kernel(const std::array<double, 4>& c, double lomz, double omz) {
  return (c[0] + lomz * (c[1] + lomz * (c[2] + lomz * c[3]))) / omz;
}

// The end-point terms of the plus distributions over [0, z0], w = 1 - z0:
// sum_k H_k(1) ln^(k+1)(w)/(k+1).
inline double endpoints(const double* h1, double lw) {
  return lw * (h1[0] + lw * (h1[1] / 2.0 + lw * (h1[2] / 3.0 + lw * (h1[3] / 4.0))));
}

}  // namespace nnlo_plus

}  // namespace ruxa::vh
