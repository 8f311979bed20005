// The points of a fiducial Monte Carlo for p p(bar) -> g g -> Z H -> l l b bbar
// (or nu nubar b bbar) at leading order: from a point of the unit hypercube
// the analysis event (vhdiff::FiducialEvent, for vhdiff::analyse) and its
// weight in pb for every scale pair, so that the average of the weight over
// the hypercube, restricted to the events that pass the cuts, is the
// fiducial cross section at unit branching ratios of Z -> l l (one lepton
// flavour, or one neutrino flavour) and H -> b bbar: multiply by the
// branching ratios of the analysis (FiducialCuts::br_z_ll or br_z_nunu, and
// br_h_bb). The Z is on its mass shell (narrow width) and its decay carries
// the full spin correlations (decayed.hpp); H -> b bbar is isotropic in the H
// rest frame.
//
// The eight axes, each one physical variable:
//   u0  tau = x1 x2 from tau_min = (MZ + MH)^2/S to 1, ln tau flat;
//   u1  y = ln(x1/x2)/2 flat in [ln sqrt(tau), -ln sqrt(tau)];
//   u2, u3  cos(theta) = 2 u2 - 1 and phi = 2 pi u3 of the Z in the g g c.m.
//           frame (theta measured from hadron A's direction, +z);
//   u4, u5  cos(theta_l) = 2 u4 - 1 and phi_l = 2 pi u5 of the decay fermion
//           (l- or nu) in the Z rest frame on the helicity axes of decayed.hpp
//           (z' along the Z, phi_l from the scattering plane);
//   u6, u7  cos and azimuth of the b in the H rest frame (axes of the
//           hadronic frame), as vhdiff::two_body_decay takes them.
// The weight is (d tau dy / d^2u) f_g(x1) f_g(x2) |M|^2/(2 s) dPhi_2(Z H)
// times the decay distribution at unit branching ratio, in pb. The gluon
// densities of proton and antiproton are equal, so the weight is the same
// for both colliders.
//
// Scales: mu0 = M(ZH) (dynamic) or the fixed scale; scale pair k takes
// alpha_s^2(xi_r mu0) and the densities at xi_f mu0, each distinct factor
// evaluated once per point. The matrix element is evaluated once per point.
//
// The object is a read-only value once made: at() is pure, allocates nothing
// and may be called from several threads at once (each thread has its own
// loop-integral objects, loop_integrals.hpp), given that `pdf` and `alphas`
// may.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "common/function_ref.hpp"
#include "kernel/ggzh/decayed.hpp"
#include "kernel/vh/scales.hpp"
#include "kernel/vhdiff/fiducial.hpp"
#include "kernel/vhdiff/hadronic.hpp"
#include "pdf/density_access.hpp"

namespace ruxa::ggzh {

struct FiducialPointSetup {
  double sqrts = 13600.0;  // GeV
  vhdiff::ScaleChoice scale = vhdiff::ScaleChoice::dynamic;  // mu0 = M(ZH), or fixed_scale
  double fixed_scale = 0.0;  // GeV
  // The couplings of the decay fermion (z_lepton_couplings of
  // vhdiff::kChargedLepton or kNeutrino) and which decay products are charged.
  ZLeptonCouplings leptons;
  vhdiff::LeptonCharges charges = vhdiff::kZll;
  double mb = 0.0;  // GeV, b mass in the H -> b bbar kinematics
  double frozen_pt = kFrozenPt;  // GeV, see squared_matrix_element
};

// The setup of the vhdiff hadronic integrands (collider energy, scale
// choice, b mass) with the decay fermion `lepton` (vhdiff::kChargedLepton
// for Z -> l- l+, kNeutrino for Z -> nu nubar) and the matching charges.
// The masses of the amplitudes come from Parameters, which for one run are
// {ew.gf, ew.mz, ew.mh, mt, mb} (HadronicSetup::ps.mv and mh the same).
FiducialPointSetup fiducial_point_setup(const vhdiff::HadronicSetup& h, const vhdiff::ElectroweakInputs& ew,
                                        vhdiff::Fermion lepton);

struct FiducialPoint {
  bool valid = false;  // false: no phase space at this point (every weight 0)
  vhdiff::FiducialEvent event;
  // pb, one per scale pair in the order given to FiducialPoints; unit
  // branching ratios.
  std::array<double, vh::kMaxScales> weight{};
};

class FiducialPoints {
 public:
  static constexpr int kAxes = 8;

  // `pdf` and `alphas` (alpha_s at a scale in GeV) must outlive this object.
  // Throws ruxa::Error for invalid parameters, couplings, scales (a fixed
  // scale or a factor that is not positive), b mass (2 mb >= MH), a collider
  // energy not above MZ + MH, no scale pair or more than vh::kMaxScales.
  FiducialPoints(const Parameters& p, const FiducialPointSetup& setup, std::span<const vh::ScalePair> pairs,
                 const DensityAccess& pdf, FunctionRef<double(double)> alphas);

  // The point of u[0..7].
  FiducialPoint at(std::span<const double> u) const;

  std::size_t pairs() const { return scales_.pairs(); }
  const Parameters& parameters() const { return p_; }
  const FiducialPointSetup& setup() const { return s_; }

 private:
  Parameters p_;
  FiducialPointSetup s_;
  vh::ScaleSet scales_;
  const DensityAccess& pdf_;
  FunctionRef<double(double)> alphas_;
  ZDecay decay_;
  double ecm2_ = 0.0;
  double tau_min_ = 0.0;
};

}  // namespace ruxa::ggzh
