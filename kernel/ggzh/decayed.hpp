// g g -> Z H -> l- l+ H (or nu nubar H) at leading order with the Z decay in
// the narrow-width limit and the full spin correlations between production
// and decay; massless leptons, one lepton flavour.
//
// The production amplitudes of amplitude.hpp are linear in the Z
// polarisation vector. In the Z rest frame reached from the g g c.m. frame
// by a pure boost they make one complex vector A per gluon polarisation pair
// (the amplitude of a Z of polarisation e is A.e* for a real unit vector e),
// with components on the helicity axes
//   z' = direction of the Z in the g g c.m. frame (longitudinal),
//   y' = p1 x pZ / |p1 x pZ| (normal to the scattering plane; p1 the gluon
//        of the first argument, along +z in amplitude.hpp's frame),
//   x' = y' x z' (in the plane, transverse).
// The in-plane amplitudes of amplitude.hpp are given for the unnormalised,
// non-orthogonal vectors B1, B2; the dual basis gives the orthonormal ones
// in closed form (q = p1 + p2, EZ, p, pT the Z energy, momentum and
// transverse momentum in the c.m. frame, c = cos theta):
//   eps_L = -(B1 + B2)/(2 MZ sqrt(s) p),
//   eps_T = [-(p + EZ c) B1 + (p - EZ c) B2]/(2 MZ^2 sqrt(s) pT),
// so that A_L = -(M_B1 + M_B2)/(2 MZ sqrt(s) p) and A_T likewise.
//
// The decay: for the fermion (l- or nu) along n in the Z rest frame, with
// theta^ and phi^ the polar and azimuthal unit vectors of n on the
// helicity axes, the current of the lepton helicity h has the spatial part
//   J_L = cL MZ (theta^ + i phi^),   J_R = cR MZ (theta^ - i phi^)
// (the left-handed fermion and right-handed antifermion carry spin -1
// along n, so a Z of helicity +1 along z' gives the left-handed fermion the
// distribution (1 - cos theta_l)^2). |M|^2 = sum over gluon pairs and h of
// |A.J_h|^2: summed over h and averaged over the lepton direction it is
// (2/3)(cL^2 + cR^2) MZ^2 times the undecayed sum over Z polarisations.
// The part of the distribution odd under l- <-> l+ (proportional to
// cL^2 - cR^2) is sin(theta_l) sin(phi_l) sum Im(A_L* A_T): a Z polarisation
// normal to the scattering plane, from the absorptive parts of the loops.
// It is odd under the reflection through the scattering plane and drops out
// of every observable that reflection leaves alone (transverse momenta,
// rapidities, masses, jets). The Z of g g -> Z H is mostly longitudinal: the
// lepton distribution is close to sin^2(theta_l).
//
// Normalisations of the decayed |M|^2 (divided by alpha_s^2, averaged over
// colours and gluon spins as squared_matrix_element):
//   unit_branching: sum_h |A.J_h|^2 / ((2/3)(cL^2 + cR^2) MZ^2), whose
//     average over the lepton direction, (1/4pi) int dOmega_l, is the
//     undecayed |M|^2: the decay distribution at unit branching ratio;
//   narrow_width: sum_h |A.J_h|^2 / (MZ GammaZ)^2, the Z propagator at its
//     pole. With the narrow-width phase-space factor MZ GammaZ/2 (the
//     int dm^2/(2 pi) |P_Z(m^2)|^2 -> 1/(2 MZ GammaZ) of the Breit-Wigner
//     times (MZ GammaZ)^2, as in vhdiff::decay_vh) and dPhi_2(l l) =
//     dOmega_l/(32 pi^2) it integrates to BR(Z -> l l) times the undecayed
//     |M|^2, BR = MZ (cL^2 + cR^2)/(24 pi GammaZ) (vhdiff::lepton_branching_ratio).
#pragma once

#include <array>

#include "kernel/ggzh/amplitude.hpp"
#include "kernel/vhdiff/couplings.hpp"
#include "kernel/vhdiff/lorentz.hpp"

namespace ruxa::ggzh {

// Couplings of the Z decay fermion, cL = gZ (I3 - Q sW^2), cR = -gZ Q sW^2
// with gZ^2 = g^2/cW^2 of the G_mu scheme, as vhdiff::z_couplings takes
// them (cL^2 + cR^2 is its cl2_lepton).
struct ZLeptonCouplings {
  double cl = 0.0;
  double cr = 0.0;
};
ZLeptonCouplings z_lepton_couplings(const vhdiff::ElectroweakInputs& ew, vhdiff::Fermion lepton);

// The Z amplitude vectors of the four gluon polarisation pairs (x,x),
// (y,y), (x,y), (y,x) (gluon 1, gluon 2; x in the scattering plane, y
// normal to it), components on the helicity axes x', y', z' in that order.
struct ZAmplitudeVectors {
  std::array<std::array<Complex, 3>, 4> a{};
};

// From the six amplitudes of amplitude.hpp at the point k (pT > 0).
ZAmplitudeVectors z_amplitude_vectors(const Parameters& p, const Kinematics& k, const Amplitudes& m);
// Top and bottom boxes and triangles at k (no freezing).
ZAmplitudeVectors z_amplitude_vectors(const Parameters& p, const Kinematics& k);

// Direction of the decay fermion (l- or nu) in the Z rest frame on the
// helicity axes: cos of its angle to z', and its azimuth about z' from x'
// towards y'.
struct HelicityAngles {
  double cos_theta = 0.0;
  double phi = 0.0;
};

// The decay distribution at unit branching ratio, summed over the gluon
// pairs: (3/(2 (cL^2 + cR^2) MZ^2)) sum_pairs sum_h |A.J_h|^2. Its average
// over the lepton direction is sum_pairs |A|^2 = polarisation_sum.
double decay_density(const ZAmplitudeVectors& v, HelicityAngles lepton, ZLeptonCouplings c);

enum class ZDecayNormalisation { unit_branching, narrow_width };

struct ZDecay {
  ZLeptonCouplings couplings;
  ZDecayNormalisation normalisation = ZDecayNormalisation::unit_branching;
  double gamma_z = 2.4952;  // GeV, read by the narrow-width form only
};

// Throws ruxa::Error when both couplings vanish or are not finite, or the
// narrow-width form has no positive width.
void validate(const ZDecay& d);

// The decayed |M|^2 / alpha_s^2 (normalisation of `d`) at s (GeV^2), the Z
// polar angle cos(theta) to gluon 1 in the g g c.m. frame and the lepton
// helicity angles. Below pT(Z) = frozen_pt it is evaluated where
// squared_matrix_element evaluates the undecayed one, with the same lepton
// helicity angles (the final state rotated rigidly about y'). Pure; throws
// ruxa::Error as kinematics() does.
double decayed_squared_matrix_element(const Parameters& p, double s, double cos_theta, HelicityAngles lepton,
                                      const ZDecay& d, double frozen_pt = kFrozenPt);

// The variables of that function from four-momenta in any frame: the
// gluons p1, p2 (massless), the decay fermion and antifermion (massless, their
// sum the Z). H is pZ's recoil and is not needed.
struct DecayedKinematics {
  double s = 0.0;
  double cos_theta = 0.0;
  HelicityAngles lepton;
};
DecayedKinematics decayed_kinematics(vhdiff::FourVector p1, vhdiff::FourVector p2, vhdiff::FourVector lepton,
                                     vhdiff::FourVector antilepton);

// decayed_squared_matrix_element at decayed_kinematics(p1, p2, lepton, antilepton).
double decayed_squared_matrix_element(const Parameters& p, vhdiff::FourVector p1, vhdiff::FourVector p2,
                                      vhdiff::FourVector lepton, vhdiff::FourVector antilepton, const ZDecay& d,
                                      double frozen_pt = kFrozenPt);

}  // namespace ruxa::ggzh
