// Drell-Yan coefficient functions of a virtual W or Z of mass Q, channel by
// channel, at O(a) and O(a^2), a = alpha_s(mu_R^2)/(4 pi), at given scales.
//
// Hadronic use (tau = Q^2/S, z = Q^2/shat):
//
//   dsigma/dQ^2 = sigma_B(Q^2)/S * sum_c int_tau^1 dz/z Delta_c(z) L_c(tau/z),
//   Delta_c = Delta_c^(0) + a Delta_c^(1) + a^2 Delta_c^(2),
//
// with sigma_B the LO partonic cross section at shat = Q^2 stripped of its
// quark couplings (for Higgs-strahlung: q qbar' -> V* -> V H at Q = M(VH)),
// and L_c the channel's coupling-weighted parton luminosity at mu_F. Only the
// quark-antiquark channel (ns) has a Born term, Delta^(0) = delta(1-z), and
// distributions; its O(a) and O(a^2) parts are
//
//   SoftCoefficients.delta * delta(1-z) + sum_k plus[k] * D_k(z) + regular(z),
//   D_k(z) = [ln^k(1-z)/(1-z)]_+,
//
// every other channel has a regular part only (qg from O(a), the rest from
// O(a^2)). The coefficients are dimensionless.
//
// Plus distributions on [z_min, 1], z_min = tau > 0 (or tau/x1 when x1 is
// integrated outside z): with G(z) = L_c(tau/z)/z, zero below z_min,
//
//   int_{z_min}^1 dz Delta(z) G(z) = int_{z_min}^1 dz { regular(z) G(z)
//                                    + plus_kernel(c, z) [G(z) - G(1)] }
//                                  + endpoint_weight(c, z_min) G(1),
//
// where endpoint_weight holds delta and the end-point terms
// plus[k] ln^(k+1)(1 - z_min)/(k+1) of the subtraction over [0, z_min] that
// the plus prescription makes but the integrand does not see. G(1) = L_c(tau).
// The subtracted integrand behaves like ln^k(1-z) G'(1) near z = 1 and is
// integrable; a map z = 1 - (1 - z_min) u^p with p ~ 2-3 smooths it.
//
// The coefficients carry their whole scale dependence: mu_R through
// ln(mu_R^2/Q^2) and the O(a) terms times beta0 = 11 - 2 nf/3, mu_F through
// the DGLAP logarithms. Nothing here allocates or keeps state.
#pragma once

#include <array>

#include "kernel/nnlo/pieces.hpp"

namespace ruxa::nnlo {

// The partonic channels. Their luminosities (hadron 1 at x1, hadron 2 at x2,
// f the densities at mu_F, c_a and g_ab the LO coupling weights of the
// boson, G = sum of g_ab over the distinct pairs of the required charge):
//   ns   sum g_ab f_a f_b over both orderings (q qbar' and qbar' q)
//   qg   sum_a c_a (f_a f_g + f_g f_a), every quark and antiquark a
//   gg   G f_g f_g
//   nff  G sum_q (f_q f_qbar + f_qbar f_q), unit weight: V from a final pair
//   bc   sum_q kappa_q (f_q f_qbar + f_qbar f_q), kappa_q = 2 c_q (Z), c_q (W)
//   ax1  sum_q a_q SA (f_q f_qbar + f_qbar f_q), SA = sum of axial couplings; Z only
//   cc   sum_a c_a f_a * sum_b f_b + the mirror, b every quark and antiquark
//   cdv  -sum_ij v_i v_j (f_qi - f_qbari)(f_qj - f_qbarj); Z only
//   cda  sum_ij a_i a_j (f_qi + f_qbari)(f_qj + f_qbarj); Z only
//   ce   identical final quarks. Z: 2 sum_q c_q (f_q f_q + f_qbar f_qbar).
//        W: sum g_UDbar (f_U f_D + f_Dbar f_Ubar + f_D f_U + f_Ubar f_Dbar),
//        both orderings of the pair summed with unit weight (not one ordering
//        doubled): for p p the two are the same after the integration over
//        the symmetric plane, for p pbar only the sum of both orderings is the
//        cross section of the initial states that give two identical quarks.
//   cf   sum_a c_a f_a f_a, a the partons that can emit the boson
enum class Channel { ns, qg, gg, nff, bc, ax1, cc, cdv, cda, ce, cf };
inline constexpr int kChannelCount = 11;

// "NS", "qg", "gg", "NFf", "BC", "AX1", "CC", "CDV", "CDA", "CE", "CF".
const char* channel_name(Channel c);

// True for the channels that exist for the Z only (ax1, cdv, cda).
bool z_only(Channel c);

constexpr int index(Channel c) { return static_cast<int>(c); }

// beta0 in the a = alpha_s/(4 pi) normalisation: 11 - 2 nf/3.
constexpr double beta0(int nf) { return 11.0 - 2.0 * nf / 3.0; }

// The scales: LR = ln(mu_R^2/Q^2), LF = ln(mu_F^2/Q^2); zero at mu = Q.
struct ScaleLogs {
  double LR = 0.0;
  double LF = 0.0;
};

// Coefficients of delta(1-z) and of D_0 ... D_3.
struct SoftCoefficients {
  double delta = 0.0;
  std::array<double, 4> plus{};
};

// The distributions of the quark-antiquark channel at O(a) and O(a^2).
struct SoftParts {
  SoftCoefficients first;
  SoftCoefficients second;
};

SoftParts ns_soft(ScaleLogs s, int nf = 5);

// Regular parts of every channel at one z, indexed by index(Channel); the
// O(a) array is zero except for ns and qg.
struct RegularParts {
  std::array<double, kChannelCount> first{};
  std::array<double, kChannelCount> second{};
};

// Throws ruxa::Error unless 0 < z < 1.
RegularParts regular_parts(double z, ScaleLogs s, int nf = 5);
RegularParts regular_parts(const ZFunctions& p, ScaleLogs s, int nf = 5);

// sum_k plus[k] ln^k(1-z)/(1-z), the factor of G(z) - G(1); for 0 <= z < 1.
double plus_kernel(const SoftCoefficients& c, double z);

// delta + sum_k plus[k] ln^(k+1)(1 - z_min)/(k+1), the factor of G(1) when
// the integration over z starts at z_min in [0, 1).
double endpoint_weight(const SoftCoefficients& c, double z_min);

}  // namespace ruxa::nnlo
