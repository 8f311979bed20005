// Electroweak couplings of q qbar' -> V* -> V H -> l lbar' H in the G_mu
// scheme at tree level: g^2 = 8 MW^2 G_F/sqrt2, sW^2 = 1 - MW^2/MZ^2.
//
// The squared amplitudes need only the chirality combinations
//   CLL = cL_q^2 cL_l^2 + cR_q^2 cR_l^2   (quark and lepton of the same chirality)
//   CLR = cL_q^2 cR_l^2 + cR_q^2 cL_l^2
// and the V V H coupling squared GV^2, with the V mass and width of the
// Breit-Wigner denominators.
#pragma once

namespace ruxa::vhdiff {

// Inputs in GeV (G_F in GeV^-2).
struct ElectroweakInputs {
  double gf = 1.16637e-5;
  double mw = 80.398;
  double mz = 91.1876;
  double gamma_w = 2.1054;
  double gamma_z = 2.4952;
  double mh = 125.0;
};

enum class Boson { w, z };

// Fermion of a Z line: weak isospin and charge.
struct Fermion {
  double i3 = 0.0;
  double q = 0.0;
};
inline constexpr Fermion kUpQuark{0.5, 2.0 / 3.0};
inline constexpr Fermion kDownQuark{-0.5, -1.0 / 3.0};
inline constexpr Fermion kChargedLepton{-0.5, -1.0};
inline constexpr Fermion kNeutrino{0.5, 0.0};

// What the squared amplitudes of one q qbar' -> V -> l lbar' line take.
struct Couplings {
  double cll = 0.0;
  double clr = 0.0;
  double gv2 = 0.0;      // GeV^2
  double mv = 0.0;       // GeV
  double gamma_v = 0.0;  // GeV, in P_V(s34) of the lepton pair
  double gamma_s = 0.0;  // GeV, in the s-channel P_V(Q^2); Gamma_V by default, 0 for the
                         // inclusive convention (1 - MV^2/Q^2)^2
  double cl2_lepton = 0.0;  // cL_l^2 + cR_l^2, for the partial width V -> l lbar'
};

// g^2 of the G_mu scheme.
double g2_gmu(const ElectroweakInputs& ew);

// W+- with |V_qq'|^2 = vckm2 (for the q g channels: summed over the
// kinematically allowed q'). The lepton line is l nu, one lepton flavour.
Couplings w_couplings(const ElectroweakInputs& ew, double vckm2);

// Z with the quark q and the lepton l (kNeutrino: one neutrino flavour).
Couplings z_couplings(const ElectroweakInputs& ew, Fermion quark, Fermion lepton);

// Partial width V -> l lbar' of one massless lepton flavour:
// MV (cL_l^2 + cR_l^2)/(24 pi).
double lepton_width(const Couplings& c);

// BR(V -> l lbar') = lepton_width / Gamma_V.
double lepton_branching_ratio(const Couplings& c);

}  // namespace ruxa::vhdiff
