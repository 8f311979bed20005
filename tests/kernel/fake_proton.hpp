// Analytic stand-ins for the proton densities and an independent, flavour by
// flavour writing of the parton luminosities, for the kernel tests.
#pragma once

#include <array>
#include <cstddef>
#include <cmath>
#include <limits>

#include "common/constants.hpp"
#include "pdf/density_access.hpp"
#include "pdf/parton_array.hpp"
#include "model/records.hpp"

namespace ruxa::test {

// x f(x, q) = norm x^a (1 - x)^b (1 + slope ln(q / 10 GeV)) for the partons -5..5.
struct Shape {
  double norm = 0.0;
  double a = 0.0;
  double b = 0.0;
  double slope = 0.0;
};

// Distinct shapes for every parton, so that a wrong index changes the result.
// Slot k + 6 holds parton k; the top slots are not used.
inline std::array<Shape, 13> default_shapes() {
  std::array<Shape, 13> s{};
  s[parton_slot(-5)] = {0.065, -0.23, 7.0, 0.058};  // anti-bottom
  s[parton_slot(-4)] = {0.11, -0.21, 6.0, 0.049};   // anti-charm
  s[parton_slot(-3)] = {0.22, -0.16, 6.0, 0.021};   // anti-strange
  s[parton_slot(-2)] = {0.27, -0.19, 7.0, 0.012};   // anti-up
  s[parton_slot(-1)] = {0.30, -0.18, 6.0, 0.015};   // anti-down
  s[parton_slot(0)] = {1.7, -0.30, 5.0, 0.040};     // gluon
  s[parton_slot(1)] = {0.9, 0.20, 4.0, -0.020};     // down
  s[parton_slot(2)] = {1.6, 0.50, 3.0, -0.030};     // up
  s[parton_slot(3)] = {0.25, -0.15, 6.0, 0.020};    // strange
  s[parton_slot(4)] = {0.12, -0.20, 6.0, 0.050};    // charm
  s[parton_slot(5)] = {0.07, -0.22, 7.0, 0.060};    // bottom
  return s;
}

// Fills the top slots with `top` (by default a NaN, which poisons any sum it enters).
class FakeProton final : public DensityAccess {
 public:
  explicit FakeProton(std::array<Shape, 13> shapes = default_shapes(),
                      double top = std::numeric_limits<double>::quiet_NaN())
      : shapes_(shapes), top_(top) {}

  void xfxq(double x, double q, PartonArray& f) const override {
    const double lq = std::log(q / 10.0);
    for (int k = -5; k <= 5; ++k) {
      const Shape& s = shapes_[parton_slot(k)];
      f[parton_slot(k)] = s.norm * std::pow(x, s.a) * std::pow(1.0 - x, s.b) * (1.0 + s.slope * lq);
    }
    f[parton_slot(-6)] = top_;
    f[parton_slot(6)] = top_;
  }

  // A copy with only the listed partons (indices -5..5) kept.
  template <class... K>
  static FakeProton only(K... kept) {
    std::array<Shape, 13> s{};
    const auto all = default_shapes();
    ((s[parton_slot(kept)] = all[parton_slot(kept)]), ...);
    return FakeProton(s);
  }

 private:
  std::array<Shape, 13> shapes_;
  double top_;
};

// Records the first momentum fractions and scales it is asked for (test use only;
// not safe for concurrent calls).
class RecordingProton final : public DensityAccess {
 public:
  explicit RecordingProton(FakeProton inner = FakeProton()) : inner_(inner) {}
  struct Call {
    double x, q;
  };
  void xfxq(double x, double q, PartonArray& f) const override {
    if (n_ < calls_.size()) calls_[n_] = {x, q};
    ++n_;
    inner_.struc(x, q, f);
  }
  std::size_t count() const { return n_; }
  Call call(std::size_t i) const { return calls_.at(i); }

 private:
  FakeProton inner_;
  mutable std::array<Call, 8> calls_{};
  mutable std::size_t n_ = 0;
};

// Couplings of the quark of flavour k = 1..5 (d, u, s, c, b) to the Z,
// v^2 + a^2 with a = 1 and v = 1 - 4 |e_q| sw2.
inline double z_coupling(int k, double sw2) {
  const bool up = k % 2 == 0;
  const double v = 1.0 - 4.0 * (up ? 2.0 / 3.0 : 1.0 / 3.0) * sw2;
  return v * v + 1.0;
}

// A stand-in for alpha_s at the scale q (GeV): one-loop running from
// alpha_s(MZ) = 0.118, five flavours.
inline double running_alphas(double q) {
  const double b0 = (33.0 - 2.0 * 5.0) / (12.0 * kPi);
  return 0.118 / (1.0 + 0.118 * b0 * std::log(q * q / (91.1876 * 91.1876)));
}

struct Densities {
  PartonArray h1{};
  PartonArray h2{};  // hadron 2 as seen by the collision: antiproton read charge-conjugated
  double tau = 0.0;
  double q1(int k) const { return h1[parton_slot(k)]; }
  double q2(int k) const { return h2[parton_slot(k)]; }
};

inline Densities densities(double tau, double y, double q, int collider, const DensityAccess& pdf) {
  Densities d;
  d.tau = tau;
  const double x1 = std::exp(-y);
  pdf.struc(x1, q, d.h1);
  PartonArray p2{};
  pdf.struc(tau / x1, q, p2);
  for (int k = -6; k <= 6; ++k) d.h2[parton_slot(k)] = p2[parton_slot(collider * k)];
  return d;
}

// q qbar luminosity over f(x1) f(x2): each quark flavour with its own antiquark (Z),
// or the d-u and s-c pairs in both charge states (W, factor 4); hadron 2 as the
// collider of the collision has it.
inline double reference_qq(double tau, double y, double q, const Collision& c, const DensityAccess& pdf) {
  const Densities d = densities(tau, y, q, c.collider.c, pdf);
  double sum = 0.0;
  if (c.iproc == 1) {
    for (int k = 1; k <= 5; ++k) sum += z_coupling(k, c.ew.sw2) * (d.q1(k) * d.q2(-k) + d.q1(-k) * d.q2(k));
  } else {
    for (const auto& [dn, up] : {std::pair{1, 2}, std::pair{3, 4}}) {
      sum += 4.0 * (d.q1(dn) * d.q2(-up) + d.q1(-up) * d.q2(dn) + d.q1(up) * d.q2(-dn) + d.q1(-dn) * d.q2(up));
    }
  }
  return sum / tau;
}

// g q luminosity: quark plus antiquark of each flavour with the gluon of the other
// hadron; the Z couples d, u, s, c, b, the W (factor 4) d, u, s, c.
inline double reference_gq(double tau, double y, double q, const Collision& c, const DensityAccess& pdf) {
  const Densities d = densities(tau, y, q, c.collider.c, pdf);
  double sum = 0.0;
  const int nf = c.iproc == 1 ? 5 : 4;
  for (int k = 1; k <= nf; ++k) {
    const double v = c.iproc == 1 ? z_coupling(k, c.ew.sw2) : 4.0;
    sum += v * (d.q1(0) * (d.q2(k) + d.q2(-k)) + d.q2(0) * (d.q1(k) + d.q1(-k)));
  }
  return sum / tau;
}

}  // namespace ruxa::test
