// The one-loop virtual correction and the integrated dipoles of q qbar' ->
// V H: the I operator (with the virtual: V + I), and the collinear K and P
// terms in the MS-bar scheme with the factorisation scale muF
// (Catani-Seymour, Nucl. Phys. B485 (1997) 291, sections 10.1-10.2, for two
// initial-state quarks in a colour singlet).
//
// All in units of alpha_s(muR)/(2 pi) times the averaged Born; conventional
// dimensional regularisation, d = 4 - 2 eps, with the common factor
// (4 pi)^eps / Gamma(1 - eps) taken out.
#pragma once

namespace ruxa::vhdiff {

// Coefficients of 1/eps^2, 1/eps and eps^0.
struct Laurent {
  double pole2 = 0.0;
  double pole1 = 0.0;
  double finite = 0.0;
};

// 2 Re(M_B* M_1) / (|M_B|^2 alpha_s/2pi): the quark form factor,
// CF (muR^2/s)^eps [-2/eps^2 - 3/eps - 8 + pi^2], expanded; lr = ln(muR^2/s).
Laurent virtual_form_factor(double lr);

// <I> / (|M_B|^2 alpha_s/2pi): 2 CF (muR^2/s)^eps [1/eps^2 + 3/(2 eps) + 5 - pi^2/2].
Laurent i_operator(double lr);

// (V + I) / (|M_B|^2 alpha_s/2pi) = 2 CF: finite, independent of muR, muF
// and of the dipole cut alpha.
double virtual_plus_i();

// The collinear remainder of one leg. The Born parton density f(xi) of that
// leg is replaced at O(alpha_s) by
//   (alpha_s/2pi) Int_0^1 dx [K(x) + P(x) lf] G(x),  G(x) = f(xi/x)/x,  lf = ln(Q^2/muF^2),
// for the q -> q term (G from the same quark) and the g -> q term (G from the
// gluon). These return the integrand over x in [xi, 1) whose integral is that
// convolution: g_x = G(x), g_1 = G(1) = f(xi); the plus distributions are
// subtracted at x = 1 and their end-point terms spread evenly over [xi, 1).
// alpha < 1 adds the term of the dipole-phase-space cut. At x = 1 (the end
// of the axis, measure zero) only the end-point terms remain.
double collinear_qq(double x, double xi, double g_x, double g_1, double lf, double alpha);
double collinear_gq(double x, double g_x, double lf, double alpha);

// The parts of K_qq + P_qq lf by distribution (for tests and other drivers):
// regular function, coefficients of D0 = [1/(1-x)]_+, D1 = [ln(1-x)/(1-x)]_+
// and delta(1-x).
double kp_qq_regular(double x, double lf, double alpha);
double kp_qq_d0(double lf);
double kp_qq_d1();
double kp_qq_delta(double lf);
double kp_gq(double x, double lf, double alpha);

}  // namespace ruxa::vhdiff
