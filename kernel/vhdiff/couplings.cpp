/*
 * Fills the coupling set of one W or Z line from the boson masses, the widths and the Fermi
 * constant. Both builders start from the same g^2, and the partial width and branching ratio are
 * then computed from the finished set.
 */
#include "kernel/vhdiff/couplings.hpp"

#include <cmath>

#include "common/constants.hpp"

namespace ruxa::vhdiff {

double g2_gmu(const ElectroweakInputs& ew) { return 8.0 * ew.mw * ew.mw * ew.gf / std::sqrt(2.0); }

Couplings w_couplings(const ElectroweakInputs& ew, double vckm2) {
  const double g2 = g2_gmu(ew);
  Couplings c;
  // cL_q = g/sqrt2 V_qq', cL_l = g/sqrt2, no right-handed coupling.
  c.cll = g2 * g2 * vckm2 / 4.0;
  c.clr = 0.0;
  c.gv2 = g2 * ew.mw * ew.mw;
  c.mv = ew.mw;
  c.gamma_v = ew.gamma_w;
  c.gamma_s = ew.gamma_w;
  // The square of g/sqrt2 alone: vckm2 belongs to the quark vertex and must not enter the lepton
  // width.
  c.cl2_lepton = g2 / 2.0;
  return c;
}

Couplings z_couplings(const ElectroweakInputs& ew, Fermion quark, Fermion lepton) {
  const double g2 = g2_gmu(ew);
  // The mixing angle follows from the masses and is no separate input; the default masses give cw2
  // = 0.777 and sw2 = 0.223.
  const double cw2 = ew.mw * ew.mw / (ew.mz * ew.mz);
  const double sw2 = 1.0 - cw2;
  const double gz = std::sqrt(g2 / cw2);
  const double clq = gz * (quark.i3 - quark.q * sw2);
  const double crq = -gz * quark.q * sw2;
  const double cll = gz * (lepton.i3 - lepton.q * sw2);
  const double crl = -gz * lepton.q * sw2;
  Couplings c;
  c.cll = clq * clq * cll * cll + crq * crq * crl * crl;
  c.clr = clq * clq * crl * crl + crq * crq * cll * cll;
  c.gv2 = g2 * ew.mz * ew.mz / cw2;
  c.mv = ew.mz;
  c.gamma_v = ew.gamma_z;
  c.gamma_s = ew.gamma_z;
  c.cl2_lepton = cll * cll + crl * crl;
  return c;
}

double lepton_width(const Couplings& c) { return c.mv * c.cl2_lepton / (24.0 * kPi); }

double lepton_branching_ratio(const Couplings& c) { return lepton_width(c) / c.gamma_v; }

}  // namespace ruxa::vhdiff
