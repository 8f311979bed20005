/*
 * Evaluates g g -> Z H with the Z decaying to massless leptons by contracting production
 * amplitudes with lepton currents. z_amplitude_vectors() turns six loop amplitudes into one
 * complex three-vector per gluon polarisation pair, decay_density() contracts these with both
 * lepton helicities, and decayed_squared_matrix_element() adds the averaging factor and the chosen
 * normalisation. The overload taking four-momenta first reduces them to s and angles through
 * decayed_kinematics(). No state is shared, but these functions must agree on the axes x', y', z',
 * or the spin correlations come out wrong.
 */
#include "kernel/ggzh/decayed.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/constants.hpp"
#include "common/error.hpp"
#include "common/number_text.hpp"
#include "kernel/ggzh/loop_integrals.hpp"

namespace ruxa::ggzh {
namespace {

constexpr double kAxialTop = 0.5;
constexpr double kAxialBottom = -0.5;
// Colour sum over the average and (4 pi)^2 of g_s^4, as squared_matrix_element.
constexpr double kAverage = 16.0 * kPi * kPi * 2.0 / 256.0;

struct Vec3 {
  double x = 0.0, y = 0.0, z = 0.0;
};
Vec3 spatial(vhdiff::FourVector p) { return {p.x, p.y, p.z}; }
double dot3(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The vector must be nonzero, since a zero length makes the components NaN.
Vec3 unit(Vec3 a) {
  const double n = std::sqrt(dot3(a, a));
  return {a.x / n, a.y / n, a.z / n};
}

}  // namespace

ZLeptonCouplings z_lepton_couplings(const vhdiff::ElectroweakInputs& ew, vhdiff::Fermion lepton) {
  // The weak mixing angle follows from the masses: MW = 80.4 and MZ = 91.2 give cW^2 = 0.777 and
  // sW^2 = 0.223. For a neutrino Q = 0, so cR vanishes and the decay is purely left-handed.
  const double cw2 = ew.mw * ew.mw / (ew.mz * ew.mz);
  const double sw2 = 1.0 - cw2;
  const double gz = std::sqrt(vhdiff::g2_gmu(ew) / cw2);
  return {gz * (lepton.i3 - lepton.q * sw2), -gz * lepton.q * sw2};
}

ZAmplitudeVectors z_amplitude_vectors(const Parameters& p, const Kinematics& k, const Amplitudes& m) {
  const double mz2 = p.mz * p.mz;
  const double rs = std::sqrt(k.s);
  const double ez = (k.s + mz2 - p.mh * p.mh) / (2.0 * rs);
  // Both pT and the momentum p must be positive, as the basis coefficients below divide by them.
  const double pt = std::sqrt(k.pt2);
  const double c = k.cos_theta;
  // eps_T = aT1 B1 + aT2 B2, eps_L = aL (B1 + B2): the dual basis of B1, B2 in closed form.
  const double t_norm = 1.0 / (2.0 * mz2 * rs * pt);
  const double at1 = -(k.p + ez * c) * t_norm;
  const double at2 = (k.p - ez * c) * t_norm;
  const double al = -1.0 / (2.0 * p.mz * rs * k.p);
  ZAmplitudeVectors v;
  // The first two pairs have a component along the normal y' only, already a unit vector, so no
  // change of basis is needed. The last two lie in the plane and combine their B1 and B2
  // amplitudes.
  v.a[0] = {Complex(0.0), m[0], Complex(0.0)};
  v.a[1] = {Complex(0.0), m[1], Complex(0.0)};
  v.a[2] = {at1 * m[2] + at2 * m[3], Complex(0.0), al * (m[2] + m[3])};
  v.a[3] = {at1 * m[4] + at2 * m[5], Complex(0.0), al * (m[4] + m[5])};
  return v;
}

ZAmplitudeVectors z_amplitude_vectors(const Parameters& p, const Kinematics& k) {
  // One set of integrals per quark serves both its box and the triangles, which reuse c0s.
  // triangle_amplitudes takes the top set first.
  const LoopIntegrals top = loop_integrals(p, k, p.mt);
  const LoopIntegrals bottom = loop_integrals(p, k, p.mb);
  const Amplitudes bt = box_amplitudes(p, k, kAxialTop, p.mt, top);
  const Amplitudes bb = box_amplitudes(p, k, kAxialBottom, p.mb, bottom);
  const Amplitudes tri = triangle_amplitudes(p, k, top.c0s, bottom.c0s);
  Amplitudes m;
  for (int j = 0; j < 6; ++j) m[j] = (bt[j] + bb[j]) + tri[j];
  return z_amplitude_vectors(p, k, m);
}

double decay_density(const ZAmplitudeVectors& v, HelicityAngles lepton, ZLeptonCouplings c) {
  const double ct = lepton.cos_theta;
  // The product form loses less precision near |cos| = 1 than 1 - ct * ct, and the clamp keeps
  // rounding from sending a negative number to the root.
  const double st = std::sqrt(std::max(0.0, (1.0 - ct) * (1.0 + ct)));
  const double cp = std::cos(lepton.phi), sp = std::sin(lepton.phi);
  // theta^ and phi^ of the lepton direction on the axes x', y', z'.
  const double th[3] = {ct * cp, ct * sp, -st};
  const double ph[3] = {-sp, cp, 0.0};
  const double cl2 = c.cl * c.cl, cr2 = c.cr * c.cr;
  double sum = 0.0;
  for (const auto& a : v.a) {
    const Complex at = a[0] * th[0] + a[1] * th[1] + a[2] * th[2];
    // The azimuthal unit vector has no z' component, so a[2] drops out.
    const Complex ap = a[0] * ph[0] + a[1] * ph[1];
    // Multiplication by i written out: 1 + 2i becomes -2 + i.
    const Complex i_ap(-ap.imag(), ap.real());
    sum += cl2 * std::norm(at + i_ap) + cr2 * std::norm(at - i_ap);
  }
  // The 1.5 makes the average over directions equal the undecayed sum. For a purely longitudinal
  // vector (0, 0, 1) this returns 1.5 sin^2(theta_l), whose average is 1.5 * 2/3 = 1. A common
  // factor in cL and cR cancels.
  return 1.5 * sum / (cl2 + cr2);
}

void validate(const ZDecay& d) {
  const double c2 = d.couplings.cl * d.couplings.cl + d.couplings.cr * d.couplings.cr;
  if (!(c2 > 0.0) || !std::isfinite(c2)) {
    throw Error("g g -> Z H with the Z decay: the lepton couplings cL = " + number_text(d.couplings.cl) +
                ", cR = " + number_text(d.couplings.cr) + " must be finite and not both zero");
  }
  // The width is tested only for the form that divides by it.
  if (d.normalisation == ZDecayNormalisation::narrow_width && (!(d.gamma_z > 0.0) || !std::isfinite(d.gamma_z))) {
    throw Error("g g -> Z H with the Z decay: the narrow-width form needs a positive Z width, got " +
                number_text(d.gamma_z) + " GeV");
  }
}

double decayed_squared_matrix_element(const Parameters& p, double s, double cos_theta, HelicityAngles lepton,
                                      const ZDecay& d, double frozen_pt) {
  // Must come before decay_density(), which divides by cL^2 + cR^2.
  validate(d);
  const Kinematics k = frozen_kinematics(p, s, cos_theta, frozen_pt);
  const double unit = kAverage * decay_density(z_amplitude_vectors(p, k), lepton, d.couplings);
  if (d.normalisation == ZDecayNormalisation::unit_branching) return unit;
  // (2/3)(cL^2 + cR^2) MZ^2 / (MZ GammaZ)^2.
  const double c2 = d.couplings.cl * d.couplings.cl + d.couplings.cr * d.couplings.cr;
  // MZ^2 has cancelled between the current and the propagator, leaving 1 / GammaZ^2.
  return unit * (2.0 / 3.0) * c2 / (d.gamma_z * d.gamma_z);
}

DecayedKinematics decayed_kinematics(vhdiff::FourVector p1, vhdiff::FourVector p2, vhdiff::FourVector lepton,
                                     vhdiff::FourVector antilepton) {
  using vhdiff::boost_to_rest;
  const vhdiff::FourVector q = p1 + p2;
  // The lepton goes to the c.m. frame first and from there to the Z rest frame further down. A
  // single boost from the input frame would generally differ by a rotation and shift the helicity
  // angles.
  const vhdiff::FourVector l = boost_to_rest(lepton, q);
  const vhdiff::FourVector z = l + boost_to_rest(antilepton, q);
  const Vec3 n1 = unit(spatial(boost_to_rest(p1, q)));
  const Vec3 zp = unit(spatial(z));
  Vec3 yp = cross(n1, zp);
  // Both factors are unit vectors, so this is sin^2(theta), and the limit corresponds to
  // sin(theta) = 1e-12.
  if (!(dot3(yp, yp) > 1e-24)) {
    // Z along the beam: the plane is undefined (|M|^2 is frozen there); any normal will do.
    const Vec3 e = std::abs(n1.x) < 0.5 ? Vec3{1.0, 0.0, 0.0} : Vec3{0.0, 1.0, 0.0};
    yp = cross(n1, e);
  }
  yp = unit(yp);
  const Vec3 xp = cross(yp, zp);
  const Vec3 n = unit(spatial(boost_to_rest(l, z)));
  DecayedKinematics dk;
  dk.s = vhdiff::m2(q);
  // Rounding can push the product of two unit vectors slightly beyond 1, hence the clamps.
  dk.cos_theta = std::max(-1.0, std::min(1.0, dot3(n1, zp)));
  dk.lepton.cos_theta = std::max(-1.0, std::min(1.0, dot3(n, zp)));
  dk.lepton.phi = std::atan2(dot3(n, yp), dot3(n, xp));
  return dk;
}

double decayed_squared_matrix_element(const Parameters& p, vhdiff::FourVector p1, vhdiff::FourVector p2,
                                      vhdiff::FourVector lepton, vhdiff::FourVector antilepton, const ZDecay& d,
                                      double frozen_pt) {
  const DecayedKinematics dk = decayed_kinematics(p1, p2, lepton, antilepton);
  return decayed_squared_matrix_element(p, dk.s, dk.cos_theta, dk.lepton, d, frozen_pt);
}

}  // namespace ruxa::ggzh
