// The fiducial region of a V H measurement as a value: the cuts on the
// leptons, the missing transverse momentum, pT(V) and the b jets, and the
// branching ratios that turn the production with decays into the cross
// section of one lepton flavour and H -> b bbar. A cut that is absent
// (std::nullopt) does not cut.
//
// An event is the final state of one phase-space point: the two V decay
// products (charged leptons or neutrinos), the b and bbar of H -> b bbar
// and, in the real emission, the extra parton; or, with stable V and H,
// their momenta and the extra parton only. `passes` applies the cuts, and
// the observables of the histograms are computed from the same event.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/vhdiff/jets.hpp"
#include "kernel/vhdiff/lorentz.hpp"
#include "kernel/vhdiff/phase_space.hpp"

namespace ruxa::vhdiff {

// Default branching ratios, per lepton flavour where a lepton is named.
// BR(H -> b bbar) at MH = 125.00 GeV: 5.824e-1, the LHC Higgs cross section
// working group's recommendation (CERN Yellow Report 4, CERN-2017-002-M,
// arXiv:1610.07922, table of SM Higgs branching ratios).
inline constexpr double kBrHbbDefault = 0.5824;
// BR(W -> l nu) for one lepton flavour, the lepton-universal value of the
// Review of Particle Physics (PDG, W boson listing): (10.86 +- 0.09) %.
inline constexpr double kBrWlnuDefault = 0.1086;
// BR(Z -> l+ l-) for one charged-lepton flavour, lepton universal (PDG,
// Z boson listing): (3.3658 +- 0.0023) %.
inline constexpr double kBrZllDefault = 0.033658;
// BR(Z -> nu nubar) for one neutrino flavour: the invisible width fraction
// (PDG, Z boson listing: Gamma(invisible)/Gamma = (20.000 +- 0.055) %)
// shared by the three neutrino flavours.
inline constexpr double kBrZnunuDefault = 0.20000 / 3.0;

struct FiducialCuts {
  bool decays = true;  // false: stable V and H (no lepton or b-jet cut applies)
  std::optional<double> lepton_pt_min;   // GeV, every charged lepton
  std::optional<double> lepton_eta_max;  // |pseudorapidity| of every charged lepton
  std::optional<double> mll_min;         // GeV, charged-lepton pair mass (Z -> l l)
  std::optional<double> mll_max;
  std::optional<double> met_min;  // GeV, |pT| of the sum of the neutrinos
  std::optional<double> ptv_min;  // GeV, pT of V (the sum of its decay products)
  std::string jet_algorithm = "antikt";
  double jet_r = 0.4;
  std::optional<double> jet_pt_min;   // GeV: a jet below it is not accepted
  std::optional<double> jet_y_max;    // |rapidity| of an accepted jet
  std::optional<double> jet_eta_max;  // |pseudorapidity| of an accepted jet (not with jet_y_max)
  // Tagged b jets required among the accepted jets: 0 none; 1 a jet holding
  // exactly one of b, bbar; 2 two distinct jets, one holding the b and not
  // the bbar, the other the bbar and not the b.
  std::optional<int> b_jets;
  std::optional<double> b_mass;  // GeV, b mass in the H decay kinematics (absent: massless)
  double br_h_bb = kBrHbbDefault;
  double br_w_lnu = kBrWlnuDefault;
  double br_z_ll = kBrZllDefault;
  double br_z_nunu = kBrZnunuDefault;

  bool operator==(const FiducialCuts&) const = default;
};

// Throws SettingError naming the key and value when the cuts cannot be
// applied (a negative jet radius, mll_min above mll_max, both jet_y_max and
// jet_eta_max, b_jets outside 0..2, a branching ratio outside (0, 1], an
// algorithm other than "antikt").
void check_cuts(const FiducialCuts& cuts);

struct FiducialEvent {
  bool decayed = true;
  // With decays: the fermion and the antifermion of the V decay and whether
  // each is a charged lepton (false: a neutrino).
  FourVector lepton;
  FourVector antilepton;
  bool lepton_charged = true;
  bool antilepton_charged = true;
  FourVector b;
  FourVector bbar;
  // V and H: the sums of their decay products, or the stable momenta.
  FourVector v;
  FourVector h;
  bool has_parton = false;
  FourVector parton;  // the extra parton of the real emission (light quark or gluon)
};

// The event of V -> lepton antilepton and H -> b bbar, with or without the
// extra parton.
FiducialEvent decayed_event(FourVector lepton, bool lepton_charged, FourVector antilepton,
                            bool antilepton_charged, FourVector b, FourVector bbar,
                            const std::optional<FourVector>& parton = std::nullopt);
// Which V decay products are charged leptons: the fermion l and the
// antifermion lbar' of VhFinal (W+ -> nu l+, W- -> l- nubar, Z -> l- l+ or
// nu nubar).
struct LeptonCharges {
  bool lepton = true;
  bool antilepton = true;
};
inline constexpr LeptonCharges kZll{true, true};
inline constexpr LeptonCharges kZnunu{false, false};
inline constexpr LeptonCharges kWplus{false, true};
inline constexpr LeptonCharges kWminus{true, false};

// The events of the phase-space generator: V from its decay products, H
// from b + bbar, and for the real emission the extra parton. The same
// event serves cuts with stable V and H (decays = false), which read V, H
// and the extra parton only.
FiducialEvent event_of(const BornEvent& ev, LeptonCharges q);
FiducialEvent event_of(const RealEvent& ev, LeptonCharges q);

// The event with stable V and H.
FiducialEvent stable_event(FourVector v, FourVector h, const std::optional<FourVector>& parton = std::nullopt);

enum class Observable { ptv, pth, mvh, yvh, ptl, njets, nextra, met };

// The names used in run files: "ptv", "pth", "mvh", "yvh", "ptl" (the
// leading charged lepton), "njets" (accepted jets), "nextra" (accepted jets
// holding neither b nor bbar), "met".
std::string_view observable_name(Observable o);
std::optional<Observable> observable_from_name(std::string_view name);

// What the analysis reads from one event: the accepted jets (ordered by pT)
// and the verdict of the cuts.
struct Analysed {
  bool passed = false;
  std::vector<Jet> jets;  // accepted jets
  double ptv = 0.0, pth = 0.0, mvh = 0.0, yvh = 0.0, ptl = 0.0, met = 0.0;
  int njets = 0;
  int nextra = 0;

  double value(Observable o) const;
};

// The observables and cuts of an event that do not read the jets: the
// leading charged lepton's pT, the missing pT, and whether the lepton,
// m_ll, missing-pT and pT(V) cuts pass (with stable V and H only pT(V)).
struct LeptonObservables {
  bool passed = true;
  double ptl = 0.0, met = 0.0;
};
LeptonObservables lepton_observables(const FiducialEvent& ev, const FiducialCuts& cuts);

// Clusters the coloured partons of the event (b, bbar and the extra parton
// with decays; the extra parton alone with stable V and H), keeps the jets
// that pass jet_pt_min and the rapidity cut, and applies every cut.
Analysed analyse(const FiducialEvent& ev, const FiducialCuts& cuts);

// Whether the accepted jets hold the tagged b jets the cuts ask for.
bool b_tags_pass(std::span<const Jet> accepted, int b_jets);

}  // namespace ruxa::vhdiff
