/*
 * Evaluates the hadronic V H cross section at one point of the unit hypercube, as a weight in pb.
 * The first two axes give the momentum fractions, the next ones the phase space; densities and
 * matrix elements are then summed over flavour lines and over which hadron supplies which parton.
 * The LO and the Born-like NLO integrand share `born_point`, while the real emission builds its
 * own kinematics. The two NLO functions return only O(alpha_s) terms, so a full NLO result needs
 * `lo` added to them.
 */
#include "kernel/vhdiff/hadronic.hpp"

#include <array>
#include <cmath>
#include <utility>

#include "common/constants.hpp"
#include "kernel/vhdiff/dipoles.hpp"
#include "kernel/vhdiff/integrated.hpp"
#include "kernel/vhdiff/matrix_elements.hpp"

namespace ruxa::vhdiff {

// Flavours follow the PDG numbering, where even numbers (2, 4) are up-type and odd ones (1, 3, 5)
// down-type. Both entries of a line are positive; the antiquark's sign is put in when a density is
// looked up.
std::vector<FlavourLine> z_lines(const ElectroweakInputs& ew, Fermion lepton) {
  std::vector<FlavourLine> lines;
  for (int q = 1; q <= 5; ++q) {
    lines.push_back({q, q, z_couplings(ew, q % 2 == 0 ? kUpQuark : kDownQuark, lepton)});
  }
  return lines;
}

// For positive charge the up-type flavour is the quark and the down-type one the antiquark (u
// dbar), otherwise the reverse (d ubar). Vanishing CKM elements give no line, so there are at most
// six.
std::vector<FlavourLine> w_lines(const ElectroweakInputs& ew, int charge, const double (&vckm2)[2][3]) {
  static constexpr int kUp[2] = {2, 4};
  static constexpr int kDown[3] = {1, 3, 5};
  std::vector<FlavourLine> lines;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (vckm2[i][j] == 0.0) continue;
      const Couplings c = w_couplings(ew, vckm2[i][j]);
      lines.push_back(charge > 0 ? FlavourLine{kUp[i], kDown[j], c} : FlavourLine{kDown[j], kUp[i], c});
    }
  }
  return lines;
}

VhHadronic::VhHadronic(HadronicSetup setup, std::vector<FlavourLine> lines, const DensityAccess& pdf,
                       FunctionRef<double(double)> alphas)
    : s_(setup), lines_(std::move(lines)), pdf_(pdf), alphas_(alphas), ecm2_(setup.sqrts * setup.sqrts) {}

MomentumFractions momentum_fractions(double u_tau, double u_y, double tau_min) {
  const double ltmin = std::log(tau_min);
  const double ltau = ltmin * (1.0 - u_tau);
  const double tau = std::exp(ltau);
  const double y = 0.5 * ltau * (1.0 - 2.0 * u_y);
  MomentumFractions f;
  f.x1 = std::exp(0.5 * ltau + y);
  f.x2 = std::exp(0.5 * ltau - y);
  f.jacobian = tau * ltmin * ltau;  // d tau dy = tau (-ln tau_min)(-ln tau) du du
  return f;
}

// For an antiproton as hadron B the flavour sign is flipped: its u density is read from the
// proton's ubar slot. The gluon, k = 0, is unaffected.
double VhHadronic::b_density(const PartonArray& f, int k) const {
  return f[static_cast<std::size_t>(parton_slot(s_.collider > 0 ? k : -k))];
}

// A divisor: dividing by the lepton branching ratio takes the decay out of the matrix element,
// while 1 leaves it in.
double VhHadronic::branching(const FlavourLine& l) const {
  return s_.unit_branching ? lepton_branching_ratio(l.c) : 1.0;
}

namespace {

double a_density(const PartonArray& f, int k) { return f[static_cast<std::size_t>(parton_slot(k))]; }

FourVector beam(double x, double sqrts, double dir) { return {0.5 * x * sqrts, 0.0, 0.0, dir * 0.5 * x * sqrts}; }

// The lowest tau that can make the final state. For masses summing to 216 GeV at 8000 GeV it is
// 216^2/8000^2 = 7.3e-4.
double threshold_tau(const PhaseSpaceSettings& ps, double ecm2) {
  const double m = (ps.narrow_width ? ps.mv : ps.m34_min) + ps.mh;
  return m * m / ecm2;
}

}  // namespace

// Callers must test `valid` before using any other field. The negated comparison on tau_min also
// turns away a NaN.
VhHadronic::BornPoint VhHadronic::born_point(std::span<const double> u) const {
  BornPoint b;
  const double tau_min = threshold_tau(s_.ps, ecm2_);
  if (!(tau_min < 1.0)) return b;
  b.fr = momentum_fractions(u[0], u[1], tau_min);
  b.p1 = beam(b.fr.x1, s_.sqrts, 1.0);
  b.p2 = beam(b.fr.x2, s_.sqrts, -1.0);
  // Only four phase-space axes are drawn here; the last three stay at their midpoints.
  const std::array<double, kBornDimensions> bu{u[2], u[3], u[4], u[5], 0.5, 0.5, 0.5};
  b.ev = born_phase_space(b.p1, b.p2, bu, s_.ps);
  if (b.ev.weight == 0.0) return b;
  b.shat = b.fr.x1 * b.fr.x2 * ecm2_;
  b.mu0 = s_.scale == ScaleChoice::fixed ? s_.fixed_scale : std::sqrt(b.shat);
  b.valid = true;
  return b;
}

double VhHadronic::lo(std::span<const double> u) const {
  const BornPoint b = born_point(u);
  if (!b.valid) return 0.0;
  const Fractions& fr = b.fr;
  const FourVector &p1 = b.p1, &p2 = b.p2;
  const BornEvent& ev = b.ev;
  const double shat = b.shat, mu0 = b.mu0;
  PartonArray fa{}, fb{};
  pdf_.struc_pair(fr.x1, fr.x2, s_.xi_f * mu0, fa, fb);
  double sum = 0.0;
  for (const FlavourLine& l : lines_) {
    // The matrix element takes the quark's momentum first, so the backward term, with the quark
    // from hadron B, swaps the beams.
    const double forward = a_density(fa, l.quark) * b_density(fb, -l.antiquark) * born(l.c, p1, p2, ev.vh);
    const double backward = a_density(fa, -l.antiquark) * b_density(fb, l.quark) * born(l.c, p2, p1, ev.vh);
    sum += (forward + backward) / branching(l);
  }
  // The density tables hold x f(x), hence the division by x1 x2; 1/(2 shat) is the flux factor.
  return sum / (fr.x1 * fr.x2) * ev.weight / (2.0 * shat) * fr.jacobian * kGev2Pb;
}

double VhHadronic::born_like_nlo(std::span<const double> u) const {
  const BornPoint b = born_point(u);
  if (!b.valid) return 0.0;
  const Fractions& fr = b.fr;
  const FourVector &p1 = b.p1, &p2 = b.p2;
  const BornEvent& ev = b.ev;
  // A momentum fraction of 1 (the end of the y axis): no room for the
  // collinear convolution of that leg, and no density there.
  if (!(fr.x1 < 1.0) || !(fr.x2 < 1.0)) return 0.0;
  const double shat = b.shat, mu0 = b.mu0;
  const double muf = s_.xi_f * mu0;
  const double a = alphas_(s_.xi_r * mu0) / (2.0 * kPi);
  // Zero when the factorisation scale equals sqrt(shat); with twice that scale it is ln(1/4) =
  // -1.39.
  const double lf = std::log(shat / (muf * muf));
  // The collinear variable of both legs from the one axis u6.
  const double xa = fr.x1 + (1.0 - fr.x1) * u[6];
  // One axis can serve both legs because no term depends on both collinear variables. For x1 = 0.2
  // and u[6] = 0.5, xa = 0.6 and the density is read at 0.2/0.6 = 0.33.
  const double xb = fr.x2 + (1.0 - fr.x2) * u[6];
  PartonArray fa{}, fb{}, ga{}, gb{};
  pdf_.struc_pair(fr.x1, fr.x2, muf, fa, fb);
  pdf_.struc_pair(fr.x1 / xa, fr.x2 / xb, muf, ga, gb);
  // G(x) = f(xi/x)/x = [x f](xi/x)/xi; G(1) = f(xi).
  const auto leg_a = [&](int k) {
    // The leading 1 - x1 is the Jacobian of the map from u[6] to xa. The quark term takes the
    // density both at xa and at the endpoint 1; the gluon term is the same for every k.
    return (1.0 - fr.x1) * (collinear_qq(xa, fr.x1, a_density(ga, k) / fr.x1, a_density(fa, k) / fr.x1, lf,
                                         s_.alpha_cut) +
                            collinear_gq(xa, a_density(ga, 0) / fr.x1, lf, s_.alpha_cut));
  };
  const auto leg_b = [&](int k) {
    return (1.0 - fr.x2) * (collinear_qq(xb, fr.x2, b_density(gb, k) / fr.x2, b_density(fb, k) / fr.x2, lf,
                                         s_.alpha_cut) +
                            collinear_gq(xb, b_density(gb, 0) / fr.x2, lf, s_.alpha_cut));
  };
  double sum = 0.0;
  for (const FlavourLine& l : lines_) {
    for (int o = 0; o < 2; ++o) {
      const int ka = o == 0 ? l.quark : -l.antiquark;
      const int kb = o == 0 ? -l.antiquark : l.quark;
      // Within this loop `b` is the Born matrix element and hides the point of the same name;
      // `fr`, `ev` and the momenta still refer to that point.
      const double b = o == 0 ? born(l.c, p1, p2, ev.vh) : born(l.c, p2, p1, ev.vh);
      const double fa_k = a_density(fa, ka) / fr.x1;
      const double fb_k = b_density(fb, kb) / fr.x2;
      // At this order only one leg is convolved at a time, the other keeping its unshifted
      // density.
      sum += b * (fa_k * fb_k * virtual_plus_i() + leg_a(ka) * fb_k + fa_k * leg_b(kb)) / branching(l);
    }
  }
  return a * sum * ev.weight / (2.0 * shat) * fr.jacobian * kGev2Pb;
}

double VhHadronic::real_minus_dipoles(std::span<const double> u) const {
  const double tau_min = threshold_tau(s_.ps, ecm2_);
  if (!(tau_min < 1.0)) return 0.0;
  const Fractions fr = momentum_fractions(u[0], u[1], tau_min);
  const FourVector p1 = beam(fr.x1, s_.sqrts, 1.0);
  const FourVector p2 = beam(fr.x2, s_.sqrts, -1.0);
  // Seven axes cover the emission and the decay chain drawn here, after the two for the momentum
  // fractions; the last three again stay at 0.5.
  const std::array<double, kRealDimensions> ru{u[2], u[3], u[4], u[5], u[6], u[7], u[8], 0.5, 0.5, 0.5};
  const RealEvent ev = real_phase_space(p1, p2, ru, s_.ps);
  if (ev.weight == 0.0) return 0.0;
  // A parton exactly along a beam (rounding at the end of the polar axis):
  // the subtracted integrand is finite there but 0/0 in floating point.
  if (!(dot(p1, ev.parton) > 0.0) || !(dot(p2, ev.parton) > 0.0)) return 0.0;
  const double shat = fr.x1 * fr.x2 * ecm2_;
  // The dynamic scale is the mass of the V H system without the parton, not sqrt(shat), so it
  // tends to the Born choice as the emission becomes soft.
  const double mu0 =
      s_.scale == ScaleChoice::fixed ? s_.fixed_scale : std::sqrt(m2(ev.vh.l + ev.vh.lb + ev.vh.h));
  const double alphas = alphas_(s_.xi_r * mu0);
  // The real terms take gs2 and the dipoles alphas. Both must come from the same coupling value,
  // or the singular parts no longer cancel.
  const double gs2 = 4.0 * kPi * alphas;
  const double al = s_.alpha_cut;
  PartonArray fa{}, fb{};
  pdf_.struc_pair(fr.x1, fr.x2, s_.xi_f * mu0, fa, fb);
  const VhFinal& f = ev.vh;
  const FourVector k = ev.parton;
  const double ga = a_density(fa, 0);
  const double gb = b_density(fb, 0);
  double sum = 0.0;
  for (const FlavourLine& l : lines_) {
    const Couplings& c = l.c;
    const double qa = a_density(fa, l.quark), qbara = a_density(fa, -l.antiquark);
    const double qb = b_density(fb, l.quark), qbarb = b_density(fb, -l.antiquark);
    double v = 0.0;
    // Each difference is formed before the densities multiply it, since the real term and its
    // dipoles grow without bound together near the soft and collinear limits. Swapped p1 and p2
    // mark the channels whose first-named parton comes from hadron B.
    v += qa * qbarb * (real_qqbar(c, gs2, p1, p2, f, k) - dipoles_qqbar(c, alphas, al, p1, p2, f, k).sum());
    v += qbara * qb * (real_qqbar(c, gs2, p2, p1, f, k) - dipoles_qqbar(c, alphas, al, p2, p1, f, k).sum());
    v += qa * gb * (real_qg(c, gs2, p1, p2, f, k) - dipole_qg(c, alphas, al, p1, p2, f, k).value);
    v += ga * qb * (real_qg(c, gs2, p2, p1, f, k) - dipole_qg(c, alphas, al, p2, p1, f, k).value);
    v += qbara * gb * (real_qbarg(c, gs2, p1, p2, f, k) - dipole_qbarg(c, alphas, al, p1, p2, f, k).value);
    v += ga * qbarb * (real_qbarg(c, gs2, p2, p1, f, k) - dipole_qbarg(c, alphas, al, p2, p1, f, k).value);
    sum += v / branching(l);
  }
  return sum / (fr.x1 * fr.x2) * ev.weight / (2.0 * shat) * fr.jacobian * kGev2Pb;
}

}  // namespace ruxa::vhdiff
