// The three VEGAS integrands of the cross-section kernel: the LO cross section
// (two dimensions) and the NLO QCD corrections of the quark-antiquark and of
// the gluon-quark channel (three dimensions), each the weight in pb at one
// point of the unit hypercube with the Jacobian of the mapping included.
//
// The first two coordinates map onto tau = x1 x2 (tau0^u1, tau0 the threshold)
// and y = -ln x1 (-u2 ln tau); the third onto z = Q^2 / shat in [tau0/tau, 1].
// Every coordinate is first mapped linearly onto [eps, 1 - eps].
//
// The kernel holds the run's fixed inputs; the grid point (Higgs mass, scale
// factors) is passed by value to every evaluation, so that one kernel serves
// any number of points at once. The renormalisation scale factor xi_R enters
// only through alpha_s of the corrections, the factorisation scale factor xi_F
// through the densities and the collinear logarithms.
#pragma once

#include <span>

#include "alphas/strong_coupling.hpp"
#include "model/records.hpp"
#include "pdf/density_access.hpp"

namespace ruxa {

class Kernel {
 public:
  // Copies the collision; holds references to the density source and the
  // strong coupling, which must outlive it and are only read.
  Kernel(const Collision& collision, const DensityAccess& pdf, const StrongCoupling& coupling)
      : c_(collision), pdf_(pdf), coupling_(coupling) {}

  // Binding temporaries would leave dangling references.
  Kernel(const Collision&, DensityAccess&&, const StrongCoupling&) = delete;
  Kernel(const Collision&, const DensityAccess&, StrongCoupling&&) = delete;

  const Collision& collision() const { return c_; }

  // LO integrand, r = (r1, r2): Born cross section times the quark-antiquark
  // luminosity at the fixed factorisation scale xi_F (amh + MV) / 2.
  double sig(Point pt, std::span<const double> r) const;

  // NLO quark-antiquark correction, x = (x1, x2, x3): soft-and-virtual term at
  // z = 1, hard term, and the plus distributions [1/(1-z)]+ and
  // [ln(1-z)/(1-z)]+; coupling at xi_R M(HV), densities at xi_F M(HV) of each z.
  double dsigqq(Point pt, std::span<const double> x) const;

  // NLO gluon-quark correction, x = (x1, x2, x3): regular kernel in z with
  // coupling at xi_R M(HV) and densities at xi_F M(HV).
  double dsiggq(Point pt, std::span<const double> x) const;

  // [1/(1-z)]+ term at one point: subtracted integrand plus the end-point
  // term g(1) ln(w)/w, w = 1 - tau0/tau; lz and l1 are the quark-antiquark
  // luminosities at the scales of z and of z = 1.
  double d0(Point pt, double tau0, double tau, double z, double lz, double l1) const;

  // [ln(1-z)/(1-z)]+ term at one point, end-point term g(1) ln(w)^2 / (2 w).
  double d1(Point pt, double tau0, double tau, double z, double lz, double l1) const;

  // Kernels subtracted by d0 and d1, in GeV^-2, at q^2 = z tau ecm2.
  double f0(Point pt, double tau, double z) const;
  double f1(Point pt, double tau, double z) const;

 private:
  // What the quark-antiquark kernels need at one q^2 = z tau ecm2: the Born
  // cross section, alpha_s at xi_R q and the collinear logarithm
  // ln((xi_F q)^2 / shat).
  struct HardScale {
    double q2, mu_f, s0, as, lf;
  };
  HardScale hard_scale(Point pt, double tau, double z) const;

  Collision c_;
  const DensityAccess& pdf_;
  const StrongCoupling& coupling_;
};

}  // namespace ruxa
