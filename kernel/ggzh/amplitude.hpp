// Loop-induced g g -> Z H at leading order, with the exact mass dependence of
// top and bottom loops: the triangle (s-channel Z* and its Goldstone part,
// through the axial anomaly) and the box (H and Z both on the quark loop).
//
// Conventions (p1, p2 incoming gluons, p1 along +z; pZ, pH outgoing):
//   s = (p1+p2)^2, t = (p1-pZ)^2, u = (p2-pZ)^2, s + t + u = MZ^2 + MH^2;
//   theta the angle between p1 and pZ in the c.m. frame, pT = p sin(theta).
// Only the axial coupling a_q = I3_q of the loop quark to the Z contributes:
// the vector part cancels between the two orientations of each loop (C
// parity), so it does not appear in the formulas. The Z* propagator of the
// triangle has no width: its q^rho q^sigma / MZ^2 part cancels the pole, and
// a complex Z mass there would spoil the cancellation between triangle and
// box at high energy.
//
// Amplitudes are colour-stripped (delta^{ab}/2 removed), g_s = 1, for the
// linear gluon polarisations x (in the scattering plane) and y (normal to it)
// and the Z polarisations y, B1, B2 (B1, B2 unnormalised, in the plane,
// orthogonal to pZ). |M|^2 below is averaged over colours and spins and
// divided by alpha_s^2.
#pragma once

#include <array>
#include <complex>

namespace ruxa::ggzh {

using Complex = std::complex<double>;

// Inputs of the channel, G_F scheme. Masses in GeV (pole masses for the
// quarks), G_F in GeV^-2. No widths.
struct Parameters {
  double gf = 1.16637e-5;
  double mz = 91.1876;
  double mh = 125.0;
  double mt = 172.5;
  double mb = 4.75;
};

// Throws ruxa::Error naming the parameter when a value is not positive and finite.
void validate(const Parameters& p);

// v = (sqrt(2) G_F)^(-1/2), GeV.
double vev(const Parameters& p);

// Phase-space point of the 2 -> 2 process.
struct Kinematics {
  double s = 0.0, t = 0.0, u = 0.0;
  double cos_theta = 0.0;
  double p = 0.0;    // c.m. momentum of the Z, GeV
  double pt2 = 0.0;  // pT(Z)^2 = p^2 (1 - cos^2 theta), GeV^2
};

// The point at s (GeV^2) and cos(theta) in [-1, 1]. Throws ruxa::Error when s
// is not above (MZ + MH)^2 or cos(theta) is outside [-1, 1].
Kinematics kinematics(const Parameters& p, double s, double cos_theta);

// The nine scalar integrals of one quark loop (mass m), names of the formulas:
//   D0st = D0(0,0,MH^2,MZ^2; s,t)  D0su = D0(0,0,MZ^2,MH^2; s,u)  D0tu = D0(0,MZ^2,0,MH^2; t,u)
//   C0s = C0(0,0,s)  C0sZH = C0(s,MZ^2,MH^2)  C0tZ = C0(0,MZ^2,t)  C0tH = C0(0,MH^2,t)
//   C0uZ = C0(0,MZ^2,u)  C0uH = C0(0,MH^2,u)
struct LoopIntegrals {
  Complex d0st, d0su, d0tu;
  Complex c0s, c0szh, c0tz, c0th, c0uz, c0uh;
};
LoopIntegrals loop_integrals(const Parameters& p, const Kinematics& k, double m);

// The polynomial coefficients of the box reduction for quark mass m:
// G_k = sum_j d[k][j] D0_j + sum_j c[k][j] C0_j, D0 in the order st, su, tu,
// C0 in the order s, sZH, tZ, tH, uZ, uH (k = 0..5 for G_1..G_6).
struct BoxCoefficients {
  double d[6][3];
  double c[6][6];
};
BoxCoefficients box_coefficients(const Parameters& p, const Kinematics& k, double m);

// G_1 ... G_6 of one quark loop (F_k = i eta_k G_k, measure d^4l/(i pi^2)).
std::array<Complex, 6> box_form_factors(const BoxCoefficients& c, const LoopIntegrals& i);

// The six non-vanishing amplitudes: polarisations (gluon 1, gluon 2, Z)
// (x,x,y), (y,y,y), (x,y,B1), (x,y,B2), (y,x,B1), (y,x,B2).
using Amplitudes = std::array<Complex, 6>;

// The box of the quark with axial coupling a and mass m (integrals at mass m).
Amplitudes box_amplitudes(const Parameters& p, const Kinematics& k, double a, double m, const LoopIntegrals& i);

// The triangle of top and bottom together, S = sum_q a_q [1 + 2 m_q^2 C0s(m_q)].
Amplitudes triangle_amplitudes(const Parameters& p, const Kinematics& k, Complex c0s_top, Complex c0s_bottom);

// Sum over the polarisations of gluons and Z of |M|^2 for these amplitudes
// (Z polarisations in the plane through the inverse of H_ij = B_i.B_j).
double polarisation_sum(const Parameters& p, const Kinematics& k, const Amplitudes& m);

// Colour- and spin-averaged |M|^2 / alpha_s^2 = (4 pi)^2 (2/256) sum_pol |M|^2.
struct SquaredMatrixElement {
  double total = 0.0;   // top and bottom boxes and triangles
  double box_t = 0.0;   // top box alone
  double box_b = 0.0;   // bottom box alone
  double tri_tb = 0.0;  // top and bottom triangles alone
};
SquaredMatrixElement squared_matrix_element_parts(const Parameters& p, const Kinematics& k);

// Below this pT(Z) (GeV) the amplitudes lose digits in double precision (the
// coefficients carry powers of pT^2 that cancel against pT^3 in the
// normalisation); |M|^2, which has a finite limit as pT -> 0, is frozen there
// at its value for pT = kFrozenPt (see squared_matrix_element).
inline constexpr double kFrozenPt = 1.0;

// The kinematics at which |M|^2 is evaluated for (s, cos theta): the point
// itself, or below pT = frozen_pt the frozen point described next.
Kinematics frozen_kinematics(const Parameters& p, double s, double cos_theta, double frozen_pt = kFrozenPt);

// |M|^2 / alpha_s^2, the total. At pT < frozen_pt (GeV) it is evaluated at the
// same s and pT = frozen_pt (cos(theta) moved away from +-1, same sign), or,
// when even pT = p < frozen_pt (just above threshold), at the s where p =
// frozen_pt and theta = 90 degrees. Pure; allocates nothing after a thread's
// first call.
double squared_matrix_element(const Parameters& p, double s, double cos_theta, double frozen_pt = kFrozenPt);

}  // namespace ruxa::ggzh
