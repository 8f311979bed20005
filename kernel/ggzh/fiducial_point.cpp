/*
 * Maps eight numbers in [0, 1] to a weighted g g -> Z H event with both bosons decayed. The
 * constructor checks the setup once and stores the derived limits; at() then uses the numbers in
 * pairs for the momentum fractions, the Z direction, the lepton direction in the Z rest frame and
 * the b direction in the H rest frame. The matrix element, flux and phase space form one base
 * weight. Gluon densities and alpha_s^2 are tabulated separately and combined for the requested
 * scale pairs at the end.
 */
#include "kernel/ggzh/fiducial_point.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/constants.hpp"
#include "common/error.hpp"
#include "common/number_text.hpp"
#include "kernel/vhdiff/phase_space.hpp"
#include "pdf/parton_array.hpp"

namespace ruxa::ggzh {
namespace {

void require(bool ok, const std::string& what) {
  if (!ok) throw Error("g g -> Z H fiducial points: " + what);
}

}  // namespace

FiducialPointSetup fiducial_point_setup(const vhdiff::HadronicSetup& h, const vhdiff::ElectroweakInputs& ew,
                                        vhdiff::Fermion lepton) {
  FiducialPointSetup s;
  s.sqrts = h.sqrts;
  s.scale = h.scale;
  s.fixed_scale = h.fixed_scale;
  s.leptons = z_lepton_couplings(ew, lepton);
  // A nonzero charge selects the charged-lepton final state, otherwise neutrinos are used.
  // frozen_pt is not set here and keeps its default.
  s.charges = lepton.q != 0.0 ? vhdiff::kZll : vhdiff::kZnunu;
  s.mb = h.ps.mb;
  return s;
}

FiducialPoints::FiducialPoints(const Parameters& p, const FiducialPointSetup& setup,
                               std::span<const vh::ScalePair> pairs, const DensityAccess& pdf,
                               FunctionRef<double(double)> alphas)
    : p_(p), s_(setup), scales_(pairs), pdf_(pdf), alphas_(alphas) {
  validate(p);
  decay_.couplings = setup.leptons;
  decay_.normalisation = ZDecayNormalisation::unit_branching;
  validate(decay_);
  // Guarantees tau_min < 1, so that its logarithm in at() is negative and the range of tau is not
  // empty.
  require(std::isfinite(setup.sqrts) && setup.sqrts > p.mz + p.mh,
          "the collider energy " + number_text(setup.sqrts) + " GeV must lie above MZ + MH = " +
              number_text(p.mz + p.mh) + " GeV");
  require(!pairs.empty(), "no scale pair given");
  for (const vh::ScalePair& k : pairs) {
    require(k.xi_r > 0.0 && std::isfinite(k.xi_r) && k.xi_f > 0.0 && std::isfinite(k.xi_f),
            "scale factors must be positive, got xi_r = " + number_text(k.xi_r) + ", xi_f = " + number_text(k.xi_f));
  }
  // A fixed scale is checked only when it is the one in use.
  if (setup.scale == vhdiff::ScaleChoice::fixed) {
    require(setup.fixed_scale > 0.0 && std::isfinite(setup.fixed_scale),
            "the fixed scale must be positive, got " + number_text(setup.fixed_scale) + " GeV");
  }
  // Keeps the decay H -> b b kinematically open for two_body_decay().
  require(setup.mb >= 0.0 && 2.0 * setup.mb < p.mh,
          "the b mass " + number_text(setup.mb) + " GeV must lie in [0, MH/2)");
  require(setup.frozen_pt > 0.0 && std::isfinite(setup.frozen_pt),
          "frozen_pt must be positive, got " + number_text(setup.frozen_pt) + " GeV");
  ecm2_ = setup.sqrts * setup.sqrts;
  // With MZ = 91.2, MH = 125 and 13 TeV this is 216.2^2 / 1.69e8 = 2.77e-4.
  tau_min_ = (p.mz + p.mh) * (p.mz + p.mh) / ecm2_;
}

FiducialPoint FiducialPoints::at(std::span<const double> u) const {
  using vhdiff::FourVector;
  FiducialPoint out;
  // Momentum fractions: ln tau flat above tau_min, y flat; d tau dy = tau ln(tau_min) ln(tau) du0 du1.
  const double ltmin = std::log(tau_min_);
  // u[0] = 0 gives tau_min and u[0] = 1 gives tau = 1; for tau_min = 2.77e-4, u[0] = 0.5 gives tau
  // = 0.0166.
  const double ltau = ltmin * (1.0 - u[0]);
  const double tau = std::exp(ltau);
  // The range of y depends on tau: u[1] = 0 gives x1 = tau and x2 = 1, u[1] = 1 the reverse, so
  // both fractions stay within [tau, 1].
  const double y = 0.5 * ltau * (1.0 - 2.0 * u[1]);
  const double x1 = std::exp(0.5 * ltau + y);
  const double x2 = std::exp(0.5 * ltau - y);
  // Both logarithms are negative or zero, so the product is not negative.
  const double jacobian = tau * ltmin * ltau;
  const double s = tau * ecm2_;
  const double mz2 = p_.mz * p_.mz, mh2 = p_.mh * p_.mh;
  const double rs = std::sqrt(s);
  const double pz = vhdiff::kallen_sqrt(s, mz2, mh2) / (2.0 * rs);
  // Rounding at the edges of the unit cube can put s at threshold or a fraction just above 1. Such
  // points return before valid is set, which point() reports as false.
  if (!(s > (p_.mz + p_.mh) * (p_.mz + p_.mh)) || !(pz > 0.0) || !(x1 <= 1.0) || !(x2 <= 1.0)) return out;

  // Z and H in the g g c.m. frame, the helicity axes of the Z.
  const double ct = 2.0 * u[2] - 1.0;
  const double st = std::sqrt(std::max(0.0, (1.0 - ct) * (1.0 + ct)));
  const double phi = 2.0 * kPi * u[3];
  const double cp = std::cos(phi), sp = std::sin(phi);
  const double ez = (s + mz2 - mh2) / (2.0 * rs);
  const double eh = rs - ez;
  const double zdir[3] = {st * cp, st * sp, ct};
  // These are the axes of decayed_kinematics() written in angles: ydir is the normal beam x Z and
  // xdir = ydir x zdir. They stay defined when the Z runs along the beam, and they make the
  // event's lepton match the angles given to the matrix element.
  const double xdir[3] = {ct * cp, ct * sp, -st};
  const double ydir[3] = {-sp, cp, 0.0};
  const FourVector z_cm{ez, pz * zdir[0], pz * zdir[1], pz * zdir[2]};
  const FourVector h_cm{eh, -z_cm.x, -z_cm.y, -z_cm.z};

  // The decay fermion along n in the Z rest frame.
  const HelicityAngles lepton{2.0 * u[4] - 1.0, 2.0 * kPi * u[5]};
  const double sl = std::sqrt(std::max(0.0, (1.0 - lepton.cos_theta) * (1.0 + lepton.cos_theta)));
  const double cl = std::cos(lepton.phi), sl_phi = std::sin(lepton.phi);
  double n[3];
  for (int i = 0; i < 3; ++i) n[i] = sl * cl * xdir[i] + sl * sl_phi * ydir[i] + lepton.cos_theta * zdir[i];
  const double half = 0.5 * p_.mz;
  // Massless leptons share the Z mass equally and fly back to back.
  const FourVector l_rest{half, half * n[0], half * n[1], half * n[2]};
  const FourVector lb_rest{half, -l_rest.x, -l_rest.y, -l_rest.z};

  // Into the hadronic frame (hadron A along +z): a boost along z.
  const double sqrts = s_.sqrts;
  // Its invariant mass squared is x1 x2 S = s, and it has no transverse momentum.
  const FourVector q{0.5 * (x1 + x2) * sqrts, 0.0, 0.0, 0.5 * (x1 - x2) * sqrts};
  // The inner boost must come first, since z_cm is given in the g g c.m. frame; only then does q
  // lead to the hadronic frame.
  const FourVector l = vhdiff::boost_from_rest(vhdiff::boost_from_rest(l_rest, z_cm), q);
  const FourVector lb = vhdiff::boost_from_rest(vhdiff::boost_from_rest(lb_rest, z_cm), q);
  const FourVector h = vhdiff::boost_from_rest(h_cm, q);
  const double mb2 = s_.mb * s_.mb;
  // The H has spin 0 and decays isotropically, so flat angles need no further weight. The b mass
  // enters the event's momenta here, not the matrix element.
  const vhdiff::TwoBody bb = vhdiff::two_body_decay(h, mb2, mb2, 2.0 * u[6] - 1.0, 2.0 * kPi * u[7]);
  out.event = vhdiff::decayed_event(l, s_.charges.lepton, lb, s_.charges.antilepton, bb.first, bb.second);

  // |M|^2 / alpha_s^2 with the decay at unit branching ratio; dPhi_2(Z H) per unit square, p/(4 pi sqrt(s)).
  const double msq = decayed_squared_matrix_element(p_, s, ct, lepton, decay_, s_.frozen_pt);
  const double dphi2 = pz / (4.0 * kPi * rs);
  // Dividing by x1 x2 turns the products x f(x) read below into plain densities, and 1 / (2 s) is
  // the flux factor.
  const double base = jacobian / (x1 * x2) * msq / (2.0 * s) * dphi2 * kGev2Pb;

  const double mu0 = s_.scale == vhdiff::ScaleChoice::fixed ? s_.fixed_scale : rs;
  std::array<double, vh::kMaxScales> gluons{}, as2{};
  // Densities are read per factorisation index and alpha_s per renormalisation index, so the loop
  // over pairs only looks up and multiplies.
  for (std::size_t f = 0; f < scales_.factorisation_count(); ++f) {
    PartonArray f1{}, f2{};
    pdf_.struc_pair(x1, x2, scales_.xi_f(f) * mu0, f1, f2);
    gluons[f] = f1[parton_slot(0)] * f2[parton_slot(0)];
  }
  for (std::size_t r = 0; r < scales_.renormalisation_count(); ++r) {
    const double a = alphas_(scales_.xi_r(r) * mu0);
    as2[r] = a * a;
  }
  for (std::size_t k = 0; k < scales_.pairs(); ++k) {
    out.weight[k] = base * gluons[scales_.f_index(k)] * as2[scales_.r_index(k)];
  }
  out.valid = true;
  return out;
}

}  // namespace ruxa::ggzh
