// Phase space of q qbar' -> V H (+ parton) with the decays V -> l lbar' and
// H -> b bbar, generated from coordinates of the unit hypercube so that an
// adaptive integrator (VEGAS) can drive it, with the Jacobian in the weight.
//
// Every coordinate is one physical variable, so that the separable VEGAS grid
// can follow the matrix element along it: the polar and azimuthal angles of
// V in the V H frame, of the lepton in the V frame and of the b in the H
// frame, the lepton-pair mass (Breit-Wigner mode), and for the real emission
// the energy fraction z = Q^2/s of the colour-neutral system and the polar
// and azimuthal angles of the extra parton in the partonic centre-of-mass
// frame (soft: z -> 1; collinear: cos theta -> +-1, with the incoming
// partons along +z and -z).
//
// The weight w of a point is the measure dPhi_n of the (2 pi)^4 delta
// convention, so that (1/2s) |M|^2 w averaged over the hypercube is the
// partonic cross section. In the narrow-width mode the lepton pair is on the
// V mass shell and w holds (1/2pi) (pi/(MV GammaV)) P_V(MV^2) = MV GammaV/2:
// the matrix element keeps its 1/P_V(s34), and the product is the
// narrow-width limit, BR(V -> l lbar') times the on-shell V production.
// H -> b bbar is isotropic in the H rest frame with unit weight: the
// branching ratio is applied by the caller. A point outside the physical
// region has weight 0.
#pragma once

#include <span>

#include "kernel/vhdiff/lorentz.hpp"
#include "kernel/vhdiff/matrix_elements.hpp"

namespace ruxa::vhdiff {

struct PhaseSpaceSettings {
  double mh = 125.0;       // GeV
  double mv = 91.1876;     // GeV
  double gamma_v = 2.4952; // GeV
  bool narrow_width = true;
  double m34_min = 1.0;    // GeV, lowest lepton-pair mass in the Breit-Wigner mode
  double mb = 0.0;         // GeV, b mass in the H decay kinematics
  // 1 - z = (1 - z_min) u^soft_power on the real-emission axis of z:
  // 1 is flat, larger values put more points near the soft end (>= 1).
  double soft_power = 1.0;
  // The polar angle of the real emission's parton, theta = pi h(u) with
  // h(u) = u^q/(u^q + (1 - u)^q), q = collinear_power: 1 is flat in theta
  // (cos theta = -cos(pi u)), larger values put more points along both beams
  // (>= 1).
  double collinear_power = 1.0;
  // The polar axis of the lepton in the V frame and of the b in the H frame:
  // false the beam axis (z), true the parent's flight direction (helicity
  // frame; the azimuth from the plane of the beam and that direction), where
  // the pT and rapidity cuts of the daughters lie along the polar angle.
  // Either way the decay is drawn isotropically with the same weight.
  bool flight_axes = false;
};

// Two daughters of masses squared m1sq, m2sq from the parent P, the first
// along (cos theta, phi) in the parent's rest frame (axes of the present
// frame), both boosted back without rotation.
struct TwoBody {
  FourVector first;
  FourVector second;
};
TwoBody two_body_decay(FourVector parent, double m1sq, double m2sq, double cos_theta, double phi);
// The same with the polar axis along the parent's momentum (x, y, z) and the
// azimuth measured from the plane it spans with the z axis (two_body_decay
// for a parent at rest or along z).
TwoBody two_body_decay_flight(FourVector parent, double m1sq, double m2sq, double cos_theta, double phi);

// Sqrt of the Kallen function lambda(a, b, c), 0 below threshold.
double kallen_sqrt(double a, double b, double c);

struct BornEvent {
  VhFinal vh;
  FourVector b;
  FourVector bbar;
  double weight = 0.0;  // GeV^0: dPhi_3 (narrow width as above)
};

struct RealEvent {
  VhFinal vh;
  FourVector b;
  FourVector bbar;
  FourVector parton;  // the extra final-state parton
  double z = 0.0;     // Q^2 / s
  double weight = 0.0;  // GeV^2: dPhi_4
};

inline constexpr int kBornDimensions = 7;
inline constexpr int kRealDimensions = 10;

// The colour-neutral system of momentum q (q.q = Q^2) decayed into V H,
// l lbar' and b bbar from u[0..6]:
//   u0, u1  cos theta, phi of V in the q frame;  u2, u3  of l in the V frame;
//   u4, u5  of b in the H frame;  u6  the lepton-pair mass (Breit-Wigner mode only).
BornEvent decay_vh(FourVector q, std::span<const double> u, const PhaseSpaceSettings& s);

// Born: the incoming p1 + p2 into V H and the decays, u[0..6] as decay_vh.
BornEvent born_phase_space(FourVector p1, FourVector p2, std::span<const double> u,
                           const PhaseSpaceSettings& s);

// Real emission from p1 (along +z) and p2 (along -z):
//   u0  z;  u1  cos theta of the parton, -cos(pi h(u1)) (dense at both beams);
//   u2  its azimuth;  u3..u9  the decays of q = p1 + p2 - parton as decay_vh.
RealEvent real_phase_space(FourVector p1, FourVector p2, std::span<const double> u,
                           const PhaseSpaceSettings& s);

// The same at a given z = Q^2/s drawn by the caller with the Jacobian dz
// (the weight holds dz): u[0..8] are u1..u9 above (parton cos theta and
// azimuth, then the decays).
RealEvent real_phase_space_at(FourVector p1, FourVector p2, double z, double dz, std::span<const double> u,
                              const PhaseSpaceSettings& s);

}  // namespace ruxa::vhdiff
