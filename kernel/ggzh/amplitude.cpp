#include "kernel/ggzh/amplitude.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "common/constants.hpp"
#include "common/error.hpp"
#include "kernel/ggzh/loop_integrals.hpp"
#include "common/number_text.hpp"

namespace ruxa::ggzh {
namespace {

constexpr double kAxialTop = 0.5;      // I3 of the top
constexpr double kAxialBottom = -0.5;  // I3 of the bottom
// Colour sum sum_ab (delta^ab/2)^2 = 2 over the average 1/(4 * 64), times (4 pi)^2 from g_s^4 = (4 pi alpha_s)^2.
constexpr double kAverage = 16.0 * kPi * kPi * 2.0 / 256.0;

void require_positive(double v, const char* name) {
  if (!(v > 0.0) || !std::isfinite(v)) {
    throw Error(std::string("g g -> Z H: ") + name + " must be positive and finite, got " + number_text(v));
  }
}

}  // namespace

void validate(const Parameters& p) {
  require_positive(p.gf, "G_F");
  require_positive(p.mz, "MZ");
  require_positive(p.mh, "MH");
  require_positive(p.mt, "the top mass");
  require_positive(p.mb, "the bottom mass");
}

double vev(const Parameters& p) { return 1.0 / std::sqrt(std::sqrt(2.0) * p.gf); }

Kinematics kinematics(const Parameters& p, double s, double cos_theta) {
  const double mz2 = p.mz * p.mz, mh2 = p.mh * p.mh;
  const double threshold = (p.mz + p.mh) * (p.mz + p.mh);
  if (!(s > threshold) || !std::isfinite(s)) {
    throw Error("g g -> Z H: s = " + number_text(s) + " GeV^2 is not above the threshold (MZ + MH)^2 = " +
                number_text(threshold) + " GeV^2");
  }
  if (!(cos_theta >= -1.0 && cos_theta <= 1.0)) {
    throw Error("g g -> Z H: cos(theta) = " + number_text(cos_theta) + " is outside [-1, 1]");
  }
  Kinematics k;
  const double rs = std::sqrt(s);
  const double lam = (s - mz2 - mh2) * (s - mz2 - mh2) - 4.0 * mz2 * mh2;
  k.s = s;
  k.cos_theta = cos_theta;
  k.p = std::sqrt(lam) / (2.0 * rs);
  // t = MZ^2 - sqrt(s) (EZ - p cos theta), written so that t <-> u under cos -> -cos exactly.
  const double half = 0.5 * (mz2 + mh2 - s);
  k.t = half + rs * k.p * cos_theta;
  k.u = half - rs * k.p * cos_theta;
  k.pt2 = k.p * k.p * ((1.0 - cos_theta) * (1.0 + cos_theta));
  return k;
}

LoopIntegrals loop_integrals(const Parameters& p, const Kinematics& k, double m) {
  const double mz2 = p.mz * p.mz, mh2 = p.mh * p.mh, m2 = m * m;
  // Exactly at the quark-pair threshold s = 4 m^2 QCDLoop's D0st and D0su are
  // wrong (a spurious imaginary part of the size of the real one); one ulp
  // away they are right. s is moved there by a few ulps: sigma_hat is
  // continuous (a square-root cusp), so this changes it by about 1e-8.
  double s = k.s;
  if (std::abs(s - 4.0 * m2) <= 8.0 * std::numeric_limits<double>::epsilon() * s) {
    s = 4.0 * m2 * (1.0 + 16.0 * std::numeric_limits<double>::epsilon());
  }
  LoopIntegrals i;
  i.d0st = d0(0.0, 0.0, mh2, mz2, s, k.t, m2);
  i.d0su = d0(0.0, 0.0, mz2, mh2, s, k.u, m2);
  i.d0tu = d0(0.0, mz2, 0.0, mh2, k.t, k.u, m2);
  i.c0s = c0(0.0, 0.0, s, m2);
  i.c0szh = c0(s, mz2, mh2, m2);
  i.c0tz = c0(0.0, mz2, k.t, m2);
  i.c0th = c0(0.0, mh2, k.t, m2);
  i.c0uz = c0(0.0, mz2, k.u, m2);
  i.c0uh = c0(0.0, mh2, k.u, m2);
  return i;
}

std::array<Complex, 6> box_form_factors(const BoxCoefficients& c, const LoopIntegrals& i) {
  std::array<Complex, 6> g;
  for (int k = 0; k < 6; ++k) {
    g[k] = c.d[k][0] * i.d0st + c.d[k][1] * i.d0su + c.d[k][2] * i.d0tu + c.c[k][0] * i.c0s + c.c[k][1] * i.c0szh +
           c.c[k][2] * i.c0tz + c.c[k][3] * i.c0th + c.c[k][4] * i.c0uz + c.c[k][5] * i.c0uh;
  }
  return g;
}

Amplitudes box_amplitudes(const Parameters& p, const Kinematics& k, double a, double m, const LoopIntegrals& i) {
  const double v = vev(p);
  const std::array<Complex, 6> g = box_form_factors(box_coefficients(p, k, m), i);
  // A_q F_k with A_q = i a m MZ / (16 pi^2 v^2) and F_k = i eta_k G_k.
  const double a_q = a * m * p.mz / (16.0 * kPi * kPi * v * v);
  constexpr double eta[6] = {1.0, -1.0, 1.0, 1.0, 1.0, 1.0};
  const double spt = k.s * std::sqrt(k.pt2);
  const double half = 0.5 * spt;
  const double norm[6] = {spt * spt * half, half * half * half, spt * half, spt * half, spt * half, spt * half};
  Amplitudes out;
  for (int j = 0; j < 6; ++j) out[j] = (-a_q * eta[j] / norm[j]) * g[j];  // i * i = -1
  return out;
}

Amplitudes triangle_amplitudes(const Parameters& p, const Kinematics& k, Complex c0s_top, Complex c0s_bottom) {
  const double v = vev(p);
  const double mz2 = p.mz * p.mz, mh2 = p.mh * p.mh;
  const Complex sum = kAxialTop * (1.0 + 2.0 * p.mt * p.mt * c0s_top) +
                      kAxialBottom * (1.0 + 2.0 * p.mb * p.mb * c0s_bottom);
  const double pref = p.mz / (2.0 * kPi * kPi * v * v);
  const double b1q = mz2 * k.s - (mz2 - k.t) * (k.s + mz2 - mh2) / 2.0;
  const double b2q = mz2 * k.s - (mz2 - k.u) * (k.s + mz2 - mh2) / 2.0;
  return {Complex(0.0), Complex(0.0), -pref * b1q * sum, -pref * b2q * sum, pref * b1q * sum, pref * b2q * sum};
}

double polarisation_sum(const Parameters& p, const Kinematics& k, const Amplitudes& m) {
  const double mz2 = p.mz * p.mz;
  const double h11 = -mz2 * (mz2 - k.t) * (mz2 - k.t);
  const double h22 = -mz2 * (mz2 - k.u) * (mz2 - k.u);
  const double h12 = mz2 * (2.0 * mz2 * k.s - (mz2 - k.t) * (mz2 - k.u));
  // det H = 4 MZ^6 s^2 pT^2, in closed form (the difference of products cancels at small pT).
  const double det = 4.0 * mz2 * mz2 * mz2 * k.s * k.s * k.pt2;
  const double i11 = h22 / det, i22 = h11 / det, i12 = -h12 / det;
  auto plane = [&](Complex b1, Complex b2) {
    return i11 * std::norm(b1) + i22 * std::norm(b2) + 2.0 * i12 * (b1 * std::conj(b2)).real();
  };
  return std::norm(m[0]) + std::norm(m[1]) - plane(m[2], m[3]) - plane(m[4], m[5]);
}

namespace {

Amplitudes add(const Amplitudes& a, const Amplitudes& b) {
  Amplitudes r;
  for (int j = 0; j < 6; ++j) r[j] = a[j] + b[j];
  return r;
}

}  // namespace

SquaredMatrixElement squared_matrix_element_parts(const Parameters& p, const Kinematics& k) {
  const LoopIntegrals top = loop_integrals(p, k, p.mt);
  const LoopIntegrals bottom = loop_integrals(p, k, p.mb);
  const Amplitudes box_t = box_amplitudes(p, k, kAxialTop, p.mt, top);
  const Amplitudes box_b = box_amplitudes(p, k, kAxialBottom, p.mb, bottom);
  const Amplitudes tri = triangle_amplitudes(p, k, top.c0s, bottom.c0s);
  SquaredMatrixElement r;
  r.total = kAverage * polarisation_sum(p, k, add(add(box_t, box_b), tri));
  r.box_t = kAverage * polarisation_sum(p, k, box_t);
  r.box_b = kAverage * polarisation_sum(p, k, box_b);
  r.tri_tb = kAverage * polarisation_sum(p, k, tri);
  return r;
}

Kinematics frozen_kinematics(const Parameters& p, double s, double cos_theta, double frozen_pt) {
  Kinematics k = kinematics(p, s, cos_theta);
  if (k.pt2 < frozen_pt * frozen_pt) {
    if (k.p > frozen_pt) {
      const double c = std::sqrt((k.p - frozen_pt) * (k.p + frozen_pt)) / k.p;
      k = kinematics(p, s, cos_theta < 0.0 ? -c : c);
    } else {
      // s at which p = frozen_pt: sqrt(s) = E_Z + E_H with both energies at that momentum.
      const double rs = std::sqrt(p.mz * p.mz + frozen_pt * frozen_pt) + std::sqrt(p.mh * p.mh + frozen_pt * frozen_pt);
      k = kinematics(p, rs * rs, 0.0);
    }
  }
  return k;
}

double squared_matrix_element(const Parameters& p, double s, double cos_theta, double frozen_pt) {
  const Kinematics k = frozen_kinematics(p, s, cos_theta, frozen_pt);
  const LoopIntegrals top = loop_integrals(p, k, p.mt);
  const LoopIntegrals bottom = loop_integrals(p, k, p.mb);
  const Amplitudes m = add(add(box_amplitudes(p, k, kAxialTop, p.mt, top),
                               box_amplitudes(p, k, kAxialBottom, p.mb, bottom)),
                           triangle_amplitudes(p, k, top.c0s, bottom.c0s));
  return kAverage * polarisation_sum(p, k, m);
}

}  // namespace ruxa::ggzh
