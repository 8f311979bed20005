// The three VEGAS integrands of the cross-section kernel: the LO cross section
// (two dimensions) and the NLO QCD corrections of the quark-antiquark and of
// the gluon-quark channel (three dimensions), each the weight in pb at one
// point of the unit hypercube with the Jacobian of the mapping included.
//
// The first two coordinates map onto tau = x1 x2 (tau0^u1, tau0 the threshold)
// and y = -ln x1 (-u2 ln tau); the third onto z = Q^2 / shat in [tau0/tau, 1].
// Every coordinate is first mapped linearly onto [eps, 1 - eps].
#pragma once

#include <span>

#include "alphas/strong_coupling.hpp"
#include "pdf/density_access.hpp"
#include "run/records.hpp"

namespace ruxa {

class Kernel {
 public:
  // Holds references to the run records and services, which must outlive it.
  // The owner may change param.amh and param.scalefac between integrations;
  // the integrands read them afresh at each evaluation.
  Kernel(const Param& param, const Collider& collider, const DensityAccess& pdf,
         const StrongCoupling& coupling)
      : param_(param), collider_(collider), pdf_(pdf), coupling_(coupling) {}

  // Binding temporaries would leave dangling references.
  Kernel(Param&&, const Collider&, const DensityAccess&, const StrongCoupling&) = delete;
  Kernel(const Param&, Collider&&, const DensityAccess&, const StrongCoupling&) = delete;
  Kernel(const Param&, const Collider&, const DensityAccess&, StrongCoupling&&) = delete;

  // LO integrand, r = (r1, r2): Born cross section times the quark-antiquark
  // luminosity at the fixed factorisation scale scalefac (amh + MV) / 2.
  double sig(std::span<const double> r) const;

  // NLO quark-antiquark correction, x = (x1, x2, x3): soft-and-virtual term at
  // z = 1, hard term, and the plus distributions [1/(1-z)]+ and
  // [ln(1-z)/(1-z)]+; coupling and densities at scalefac * M(HV) of each z.
  double dsigqq(std::span<const double> x) const;

  // NLO gluon-quark correction, x = (x1, x2, x3): regular kernel in z with
  // coupling and densities at scalefac * M(HV).
  double dsiggq(std::span<const double> x) const;

  // [1/(1-z)]+ term at one point: subtracted integrand plus the end-point
  // term g(1) ln(w)/w, w = 1 - tau0/tau; lz and l1 are the quark-antiquark
  // luminosities at the scales of z and of z = 1.
  double d0(double tau0, double tau, double z, double lz, double l1) const;

  // [ln(1-z)/(1-z)]+ term at one point, end-point term g(1) ln(w)^2 / (2 w).
  double d1(double tau0, double tau, double z, double lz, double l1) const;

  // Kernels subtracted by d0 and d1, in GeV^-2, at q^2 = z tau ecm2.
  double f0(double tau, double z) const;
  double f1(double tau, double z) const;

 private:
  const Param& param_;
  const Collider& collider_;
  const DensityAccess& pdf_;
  const StrongCoupling& coupling_;
};

}  // namespace ruxa
