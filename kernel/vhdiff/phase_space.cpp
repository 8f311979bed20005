/*
 * Turns points of the unit hypercube into events with a phase-space weight. A Born event is the
 * decay chain of decay_vh applied to the summed beams. A real event first draws the energy
 * fraction z and the direction of the extra parton, then gives the recoiling system to the same
 * decay_vh, so both kinds share one treatment of the V and H decays. Each stage consumes the front
 * of u and passes on the rest, which fixes the order of the axes.
 */
#include "kernel/vhdiff/phase_space.hpp"

#include <algorithm>
#include <cmath>

#include "common/constants.hpp"

namespace ruxa::vhdiff {

double kallen_sqrt(double a, double b, double c) {
  const double l = a * a + b * b + c * c - 2.0 * (a * b + a * c + b * c);
  // Clamped at zero, so a decay at threshold, or pushed just below it by rounding, gets zero
  // momentum and not a NaN. For masses 10 -> 3 + 4 the argument is 5049, its root 71.06 and the
  // momentum 71.06/20 = 3.55.
  return l > 0.0 ? std::sqrt(l) : 0.0;
}

TwoBody two_body_decay(FourVector parent, double m1sq, double m2sq, double cos_theta, double phi) {
  const double mm = m2(parent);
  const double m = std::sqrt(mm);
  const double p = kallen_sqrt(mm, m1sq, m2sq) / (2.0 * m);
  // The factored form keeps precision near cos_theta = +-1, and the max absorbs an argument
  // slightly outside the range.
  const double sin_theta = std::sqrt(std::max(0.0, (1.0 - cos_theta) * (1.0 + cos_theta)));
  const double px = p * sin_theta * std::cos(phi);
  const double py = p * sin_theta * std::sin(phi);
  const double pz = p * cos_theta;
  const FourVector a{std::sqrt(p * p + m1sq), px, py, pz};
  const FourVector b{std::sqrt(p * p + m2sq), -px, -py, -pz};
  // The angles refer to the fixed x, y, z axes, as the boost does not rotate. The parent needs a
  // positive invariant mass.
  return {boost_from_rest(a, parent), boost_from_rest(b, parent)};
}

TwoBody two_body_decay_flight(FourVector parent, double m1sq, double m2sq, double cos_theta, double phi) {
  const double pp = std::sqrt(parent.x * parent.x + parent.y * parent.y + parent.z * parent.z);
  const double nx = parent.x / pp, ny = parent.y / pp, nz = parent.z / pp;
  // e1 = z x n / |z x n| (transverse to the beam and to n), e2 = n x e1.
  const double t = std::hypot(nx, ny);
  // A parent at rest makes nx, ny and t NaN, and one along the beam has no transverse direction to
  // build e1 from. The negated tests catch both cases and fall back to the fixed axes.
  if (!(pp > 0.0) || !(t > 1e-12)) return two_body_decay(parent, m1sq, m2sq, cos_theta, phi);
  const double e1x = -ny / t, e1y = nx / t, e1z = 0.0;
  const double e2x = ny * e1z - nz * e1y, e2y = nz * e1x - nx * e1z, e2z = nx * e1y - ny * e1x;
  const double mm = m2(parent);
  const double p = kallen_sqrt(mm, m1sq, m2sq) / (2.0 * std::sqrt(mm));
  const double sin_theta = std::sqrt(std::max(0.0, (1.0 - cos_theta) * (1.0 + cos_theta)));
  const double a = p * sin_theta * std::cos(phi), b = p * sin_theta * std::sin(phi), c = p * cos_theta;
  const double px = a * e1x + b * e2x + c * nx;
  const double py = a * e1y + b * e2y + c * ny;
  const double pz = a * e1z + b * e2z + c * nz;
  const FourVector first{std::sqrt(p * p + m1sq), px, py, pz};
  const FourVector second{std::sqrt(p * p + m2sq), -px, -py, -pz};
  return {boost_from_rest(first, parent), boost_from_rest(second, parent)};
}

namespace {

// Two-body measure per unit square of (cos theta, phi): |p|/(4 pi sqrt(s)).
double two_body_weight(double s, double m1sq, double m2sq) {
  // |p| = kallen_sqrt/(2 sqrt(s)) turns the measure into this form; for massless products it is
  // 1/(8 pi) at any s.
  return kallen_sqrt(s, m1sq, m2sq) / (8.0 * kPi * s);
}

}  // namespace

BornEvent decay_vh(FourVector q, std::span<const double> u, const PhaseSpaceSettings& s) {
  BornEvent ev;
  const double q2 = m2(q);
  const double mh2 = s.mh * s.mh;
  const double mvg = s.mv * s.gamma_v;
  double s34 = 0.0;
  double w = 0.0;
  if (s.narrow_width) {
    s34 = s.mv * s.mv;
    // On the peak the Breit-Wigner divisor of the matrix element is mvg^2, and w/mvg^2 = 1/(2 mvg)
    // is the area pi/mvg of the resonance over 2 pi. This needs the same mass and width in the
    // settings and the couplings.
    w = 0.5 * mvg;
  } else {
    // s34 = MV^2 + MV GammaV tan(theta): flat in theta under the Breit-Wigner peak.
    const double smax = (std::sqrt(q2) - s.mh) * (std::sqrt(q2) - s.mh);
    const double smin = s.m34_min * s.m34_min;
    if (!(q2 > 0.0) || !(smax > smin)) return ev;
    const double tmin = std::atan((smin - s.mv * s.mv) / mvg);
    const double tmax = std::atan((smax - s.mv * s.mv) / mvg);
    // Only this branch reads a seventh coordinate, so u may hold six values with a narrow width.
    const double t = tmin + u[6] * (tmax - tmin);
    s34 = s.mv * s.mv + mvg * std::tan(t);
    const double d = s34 - s.mv * s.mv;
    // The Jacobian ds34/dt over 2 pi; its d * d + mvg * mvg cancels the matrix element's
    // Breit-Wigner when the masses and widths agree.
    w = (tmax - tmin) * (d * d + mvg * mvg) / mvg / (2.0 * kPi);
  }
  // Still needed after the window test, because smax is a square: sqrt(q2) = 100 with mh = 125
  // gives smax = 625, and only this line rejects the point.
  if (!(q2 > 0.0) || std::sqrt(q2) <= std::sqrt(s34) + s.mh) return ev;
  const TwoBody vh = two_body_decay(q, s34, mh2, 2.0 * u[0] - 1.0, 2.0 * kPi * u[1]);
  const auto decay = s.flight_axes ? two_body_decay_flight : two_body_decay;
  const TwoBody ll = decay(vh.first, 0.0, 0.0, 2.0 * u[2] - 1.0, 2.0 * kPi * u[3]);
  const TwoBody bb = decay(vh.second, s.mb * s.mb, s.mb * s.mb, 2.0 * u[4] - 1.0, 2.0 * kPi * u[5]);
  ev.vh = VhFinal{ll.first, ll.second, vh.second};
  ev.b = bb.first;
  ev.bbar = bb.second;
  // The H decay adds no factor: its angles are drawn evenly over the sphere with unit
  // normalisation.
  ev.weight = w * two_body_weight(q2, s34, mh2) * two_body_weight(s34, 0.0, 0.0);
  return ev;
}

BornEvent born_phase_space(FourVector p1, FourVector p2, std::span<const double> u,
                           const PhaseSpaceSettings& s) {
  return decay_vh(p1 + p2, u, s);
}

RealEvent real_phase_space(FourVector p1, FourVector p2, std::span<const double> u,
                           const PhaseSpaceSettings& s) {
  const double shat = m2(p1 + p2);
  const double mmin = (s.narrow_width ? s.mv : s.m34_min) + s.mh;
  const double zmin = mmin * mmin / shat;
  if (!(zmin < 1.0)) return {};
  // A soft_power above 1 crowds points towards z = 1, the soft region. With zmin = 0.36, power 2
  // and u[0] = 0.5, z = 1 - 0.64 * 0.25 = 0.84 and dz = 0.64.
  const double z = 1.0 - (1.0 - zmin) * std::pow(u[0], s.soft_power);
  const double dz = (1.0 - zmin) * s.soft_power * std::pow(u[0], s.soft_power - 1.0);
  return real_phase_space_at(p1, p2, z, dz, u.subspan(1), s);
}

RealEvent real_phase_space_at(FourVector p1, FourVector p2, double z, double dz, std::span<const double> u,
                              const PhaseSpaceSettings& s) {
  RealEvent ev;
  const FourVector p = p1 + p2;
  const double shat = m2(p);
  if (!(z < 1.0) || !(z > 0.0)) return ev;
  double h = u[0], dh = 1.0;
  if (s.collinear_power != 1.0) {
    const double a = std::pow(u[0], s.collinear_power), b = std::pow(1.0 - u[0], s.collinear_power);
    // A power above 1 pushes h towards both ends symmetrically: power 2 sends u[0] = 0.1 to
    // 0.01/0.82 = 0.012, and 0.5 stays put.
    h = a / (a + b);
    dh = s.collinear_power * a * b / (u[0] * (1.0 - u[0]) * (a + b) * (a + b));
    if (!(dh > 0.0) || !std::isfinite(dh)) return ev;  // an end of the axis
  }
  // The cosine map thins out dcos near both beam directions, where collinear emission peaks.
  const double cos_theta = -std::cos(kPi * h);
  const double dcos = kPi * std::sin(kPi * h) * dh;
  const double phi = 2.0 * kPi * u[1];
  const double sin_theta = std::sqrt(std::max(0.0, (1.0 - cos_theta) * (1.0 + cos_theta)));
  // This energy makes the recoil mass squared shat - 2 sqrt(shat) e = z shat, so z is the share of
  // shat left for V H.
  const double e = 0.5 * std::sqrt(shat) * (1.0 - z);
  const FourVector k_rest{e, e * sin_theta * std::cos(phi), e * sin_theta * std::sin(phi), e * cos_theta};
  const FourVector k = boost_from_rest(k_rest, p);
  const BornEvent b = decay_vh(p - k, u.subspan(2), s);
  // A zero weight marks a recoil without room for V H; the event is returned before any momenta
  // are filled in.
  if (b.weight == 0.0) return ev;
  ev.vh = b.vh;
  ev.b = b.b;
  ev.bbar = b.bbar;
  ev.parton = k;
  ev.z = z;
  // d^3k/((2pi)^3 2E) = s (1-z) dz dcos dphi/(64 pi^3), dphi = 2 pi du.
  ev.weight = shat * (1.0 - z) / (32.0 * kPi * kPi) * dz * dcos * b.weight;
  return ev;
}

}  // namespace ruxa::vhdiff
