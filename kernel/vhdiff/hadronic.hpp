// Hadronic integrands of p p(bar) -> V H + X at LO and NLO QCD on the unit
// hypercube, for an adaptive integrator (VEGAS): the Born, the Born-like
// NLO terms (virtual + I and the collinear K + P convolutions of both legs)
// and the real emission minus its dipoles, each a pure function of its
// point that allocates nothing.
//
// Momentum fractions: tau = x1 x2 from tau_min = (MV + MH)^2/S to 1 with
// ln tau flat, y = ln(x1/x2)/2 flat in [ln sqrt tau, -ln sqrt tau]. Hadron
// A moves along +z. The decay of V is generated (narrow width, full spin
// correlations); H -> b bbar is left at fixed angles in these integrands,
// whose sums are inclusive (no cut reads the b quarks), so that the real
// emission fits the integrator's ten axes:
//   lo                 6 axes: tau, y, V (cos, phi), lepton (cos, phi)
//   born_like_nlo      7 axes: the same and the collinear x of both legs
//   real_minus_dipoles 9 axes: tau, y, z, parton (cos, phi), V, lepton
// Sums in pb. With `unit_branching` the lepton branching ratio of each line
// is divided out: the result is that of a stable V.
#pragma once

#include <span>
#include <vector>

#include "common/function_ref.hpp"
#include "kernel/vhdiff/couplings.hpp"
#include "kernel/vhdiff/phase_space.hpp"
#include "pdf/density_access.hpp"

namespace ruxa::vhdiff {

// One q qbar' pair that makes the boson: quark and antiquark flavours
// 1..5 (d, u, s, c, b) and the couplings of the line. The q g channels are
// built from the same lines: the quark of a line with a gluon (outgoing q'
// summed over the lines of that quark) and likewise the antiquark.
struct FlavourLine {
  int quark = 1;
  int antiquark = 1;
  Couplings c;
};

enum class ScaleChoice { fixed, dynamic };  // fixed: mu0 = fixed_scale; dynamic: mu0 = M(VH)

struct HadronicSetup {
  double sqrts = 13600.0;  // GeV
  int collider = 1;        // +1 p p, -1 p pbar
  PhaseSpaceSettings ps;
  ScaleChoice scale = ScaleChoice::dynamic;
  double fixed_scale = 0.0;  // GeV
  double xi_r = 1.0;
  double xi_f = 1.0;
  double alpha_cut = 1.0;
  bool unit_branching = false;
};

// The standard lines of ZH: d, u, s, c, b with their own antiquarks.
std::vector<FlavourLine> z_lines(const ElectroweakInputs& ew, Fermion lepton);
// W+ (charge +1: u dbar', c sbar', ...) or W- with the squared CKM moduli
// vckm2[i][j] of up-type i = u, c and down-type j = d, s, b.
std::vector<FlavourLine> w_lines(const ElectroweakInputs& ew, int charge, const double (&vckm2)[2][3]);

// The momentum fractions of a point of the (tau, y) axes: ln tau flat on
// [ln tau_min, 0], y = ln(x1/x2)/2 flat on [ln sqrt tau, -ln sqrt tau], and
// the Jacobian d tau dy per unit square.
struct MomentumFractions {
  double x1 = 0.0, x2 = 0.0, jacobian = 0.0;
};
MomentumFractions momentum_fractions(double u_tau, double u_y, double tau_min);

class VhHadronic {
 public:
  static constexpr int kLoAxes = 6;
  static constexpr int kBornLikeAxes = 7;
  static constexpr int kRealAxes = 9;

  // `pdf` and `alphas` (alpha_s at a scale in GeV) must outlive this object.
  VhHadronic(HadronicSetup setup, std::vector<FlavourLine> lines, const DensityAccess& pdf,
             FunctionRef<double(double)> alphas);

  double lo(std::span<const double> u) const;
  // The O(alpha_s) Born-like terms only (not the Born itself).
  double born_like_nlo(std::span<const double> u) const;
  double real_minus_dipoles(std::span<const double> u) const;

 private:
  using Fractions = MomentumFractions;
  // The Born configuration of the first six axes: the momentum fractions,
  // the beams, the V H event, shat and the central scale; valid is false
  // where the point has no phase space.
  struct BornPoint {
    bool valid = false;
    Fractions fr;
    FourVector p1, p2;
    BornEvent ev;
    double shat = 0.0, mu0 = 0.0;
  };
  BornPoint born_point(std::span<const double> u) const;
  // x f(x) of hadron B's parton k (charge conjugated for an antiproton).
  double b_density(const PartonArray& f, int k) const;
  double branching(const FlavourLine& l) const;

  HadronicSetup s_;
  std::vector<FlavourLine> lines_;
  const DensityAccess& pdf_;
  FunctionRef<double(double)> alphas_;
  double ecm2_;
};

}  // namespace ruxa::vhdiff
