// The box from its definition: the Dirac traces of the six orderings of the
// quark loop with explicit 4x4 matrices, integrated over Feynman parameters,
//
//   F = sum_orderings int d^3x [A(x)/Delta(x)^2 + B(x)/Delta(x)],
//   A(x) = N(-P(x)),  B(x) = -1/2 sum_mu g^{mu mu} c_mumu(x),
//
// below the top threshold (Delta > 0 on the whole simplex). Against it:
// the reduction to three D0 and six C0 (F_k = i eta_k G_k), the cancellation
// of the vector coupling of the Z between the two orientations of the loop,
// and gauge invariance (a gluon polarisation replaced by its momentum gives
// zero). None of these can be seen in the reduced formulas alone.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <vector>

#include "kernel/ggzh/amplitude.hpp"
#include "kernel/ggzh/cross_section.hpp"

namespace ruxa::ggzh {
namespace {

using C = std::complex<double>;
using Vec = std::array<double, 4>;  // contravariant components a^mu
using Mat = std::array<C, 16>;      // row-major 4x4

constexpr double kMetric[4] = {1.0, -1.0, -1.0, -1.0};

Mat mul(const Mat& a, const Mat& b) {
  Mat r{};
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 4; ++k) {
      const C aik = a[4 * i + k];
      if (aik == C(0.0)) continue;
      for (int j = 0; j < 4; ++j) r[4 * i + j] += aik * b[4 * k + j];
    }
  }
  return r;
}

C trace(const Mat& a) { return a[0] + a[5] + a[10] + a[15]; }

// Dirac representation; gamma5 = i g0 g1 g2 g3.
struct Dirac {
  Dirac() {
    const C i(0.0, 1.0);
    g[0] = Mat{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1};
    g[1] = Mat{0, 0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, -1, 0, 0, 0};
    g[2] = Mat{0, 0, 0, -i, 0, 0, i, 0, 0, i, 0, 0, -i, 0, 0, 0};
    g[3] = Mat{0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, 0, 0, 1, 0, 0};
    g5 = mul(mul(mul(g[0], g[1]), g[2]), g[3]);
    for (C& v : g5) v *= i;
    one = Mat{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  }
  // a-slash = gamma^mu a_mu.
  Mat slash(const Vec& a) const {
    Mat r{};
    for (int mu = 0; mu < 4; ++mu) {
      for (int j = 0; j < 16; ++j) r[j] += kMetric[mu] * a[mu] * g[mu][j];
    }
    return r;
  }
  std::array<Mat, 4> g;
  Mat g5, one;
};

Vec add(const Vec& a, const Vec& b, double fb = 1.0) { return {a[0] + fb * b[0], a[1] + fb * b[1], a[2] + fb * b[2], a[3] + fb * b[3]}; }
Vec scale(const Vec& a, double f) { return {f * a[0], f * a[1], f * a[2], f * a[3]}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3]; }

// n^mu = eps^{mu a b c} p1_a p2_b pZ_c with eps^{0123} = +1.
Vec levi_civita(const Vec& a, const Vec& b, const Vec& c) {
  Vec al, bl, cl;
  for (int m = 0; m < 4; ++m) {
    al[m] = kMetric[m] * a[m];
    bl[m] = kMetric[m] * b[m];
    cl[m] = kMetric[m] * c[m];
  }
  auto sign = [](int i, int j, int k, int l) {
    const int p[4] = {i, j, k, l};
    int inv = 0;
    for (int x = 0; x < 4; ++x)
      for (int y = x + 1; y < 4; ++y) {
        if (p[x] == p[y]) return 0;
        if (p[x] > p[y]) ++inv;
      }
    return inv % 2 == 0 ? 1 : -1;
  };
  Vec n{};
  for (int m = 0; m < 4; ++m)
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) {
          const int e = sign(m, i, j, k);
          if (e != 0) n[m] += e * al[i] * bl[j] * cl[k];
        }
  return n;
}

enum class ZCoupling { axial, vector };

class FeynmanBox {
 public:
  FeynmanBox(const Parameters& p, double rs, double cos_theta, int nodes)
      : p_(p), k_(kinematics(p, rs * rs, cos_theta)), rule_(nodes) {
    const double e = 0.5 * rs;
    p1 = {e, 0.0, 0.0, e};
    p2 = {e, 0.0, 0.0, -e};
    const double mz2 = p.mz * p.mz;
    const double ez = (k_.s + mz2 - p.mh * p.mh) / (2.0 * rs);
    const double sn = std::sqrt((1.0 - cos_theta) * (1.0 + cos_theta));
    pz = {ez, k_.p * sn, 0.0, k_.p * cos_theta};
    ph = add(add(p1, p2), pz, -1.0);
    x = add(add(scale(pz, k_.s), p1, -(mz2 - k_.u)), p2, -(mz2 - k_.t));
    n = levi_civita(p1, p2, pz);
    b1 = add(scale(p1, 2.0 * mz2), pz, -(mz2 - k_.t));
    b2 = add(scale(p2, 2.0 * mz2), pz, -(mz2 - k_.u));
  }

  // F(e1, e2, eZ): the six orderings, Z vertex eZ-slash gamma5 (axial) or eZ-slash (vector).
  C operator()(const Vec& e1, const Vec& e2, const Vec& ez, ZCoupling z) const {
    // Vertices and incoming momenta: 0 = g1, 1 = g2, 2 = Z, 3 = H.
    std::array<Mat, 4> v = {d_.slash(e1), d_.slash(e2), d_.slash(ez), d_.one};
    if (z == ZCoupling::axial) v[2] = mul(v[2], d_.g5);
    const std::array<Vec, 4> kin = {p1, p2, scale(pz, -1.0), scale(ph, -1.0)};
    const int orders[6][3] = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
    const double m2 = p_.mt * p_.mt;
    C total = 0.0;
    for (const auto& o : orders) {
      const int e[4] = {0, o[0], o[1], o[2]};
      std::array<Vec, 4> r;
      r[0] = {0, 0, 0, 0};
      for (int j = 1; j < 4; ++j) r[j] = add(r[j - 1], kin[e[j - 1]]);
      for (std::size_t a = 0; a < rule_.x.size(); ++a) {
        for (std::size_t b = 0; b < rule_.x.size(); ++b) {
          for (std::size_t c = 0; c < rule_.x.size(); ++c) {
            const double u1 = 0.5 * (rule_.x[a] + 1.0), u2 = 0.5 * (rule_.x[b] + 1.0), u3 = 0.5 * (rule_.x[c] + 1.0);
            const double w = 0.125 * rule_.w[a] * rule_.w[b] * rule_.w[c] * (1.0 - u1) * (1.0 - u1) * (1.0 - u2);
            const double xs[4] = {0.0, u1, (1.0 - u1) * u2, (1.0 - u1) * (1.0 - u2) * u3};
            const double x0 = 1.0 - xs[1] - xs[2] - xs[3];
            const double xx[4] = {x0, xs[1], xs[2], xs[3]};
            Vec pp{};
            for (int j = 1; j < 4; ++j) pp = add(pp, r[j], xx[j]);
            double delta = m2;
            for (int i = 0; i < 4; ++i)
              for (int j = i + 1; j < 4; ++j) {
                const Vec d = add(r[i], r[j], -1.0);
                delta -= xx[i] * xx[j] * dot(d, d);
              }
            const Vec k0 = scale(pp, -1.0);
            const C a0 = numerator(v, e, r, k0);
            C bsum = 0.0;
            for (int mu = 0; mu < 4; ++mu) {
              Vec up = k0, dn = k0;
              up[mu] += 1.0;
              dn[mu] -= 1.0;
              const C cmm = 0.5 * (numerator(v, e, r, up) + numerator(v, e, r, dn) - 2.0 * a0);
              bsum += kMetric[mu] * cmm;
            }
            total += w * (a0 / (delta * delta) - 0.5 * bsum / delta);
          }
        }
      }
    }
    return total;
  }

  Vec p1, p2, pz, ph, x, n, b1, b2;
  const Kinematics& kin() const { return k_; }

 private:
  // Tr[V_e4 S(k+r3) V_e3 S(k+r2) V_e2 S(k+r1) V_e1 S(k)], S(l) = i(l-slash + m).
  C numerator(const std::array<Mat, 4>& v, const int e[4], const std::array<Vec, 4>& r, const Vec& k) const {
    auto prop = [&](const Vec& l) {
      Mat s = d_.slash(l);
      for (int j = 0; j < 16; j += 5) s[j] += p_.mt;
      for (C& z : s) z *= C(0.0, 1.0);
      return s;
    };
    Mat chain = mul(v[e[3]], prop(add(k, r[3])));
    chain = mul(chain, v[e[2]]);
    chain = mul(chain, prop(add(k, r[2])));
    chain = mul(chain, v[e[1]]);
    chain = mul(chain, prop(add(k, r[1])));
    chain = mul(chain, v[e[0]]);
    chain = mul(chain, prop(k));
    return trace(chain);
  }

  Dirac d_;
  Parameters p_;
  Kinematics k_;
  GaussLegendre rule_;
};

// 16 Gauss-Legendre nodes per dimension: the reduction is reproduced to
// about 1e-8 there; the quantities that vanish fall by a factor of about 100
// from 12 to 16 nodes (cubature error, not a physical remainder).
class GgzhFeynmanParameters : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    box_ = new FeynmanBox(Parameters{}, 300.0, 0.3, 16);
    const FeynmanBox& f = *box_;
    f_ = {f(f.x, f.x, f.n, ZCoupling::axial),  f(f.n, f.n, f.n, ZCoupling::axial),
          f(f.x, f.n, f.b1, ZCoupling::axial), f(f.x, f.n, f.b2, ZCoupling::axial),
          f(f.n, f.x, f.b1, ZCoupling::axial), f(f.n, f.x, f.b2, ZCoupling::axial)};
  }
  static void TearDownTestSuite() {
    delete box_;
    box_ = nullptr;
  }
  static FeynmanBox* box_;
  static std::array<C, 6> f_;  // F_1 ... F_6 from the definition
};
FeynmanBox* GgzhFeynmanParameters::box_ = nullptr;
std::array<C, 6> GgzhFeynmanParameters::f_{};

TEST_F(GgzhFeynmanParameters, PolarisationVectorsAreThoseOfTheBasis) {
  const FeynmanBox& f = *box_;
  const double spt = f.kin().s * std::sqrt(f.kin().pt2);
  const Vec want_x = {0.0, spt, 0.0, 0.0}, want_n = {0.0, 0.0, 0.5 * spt, 0.0};
  for (int mu = 0; mu < 4; ++mu) {
    EXPECT_NEAR(f.x[mu], want_x[mu], 1e-12 * spt) << mu;
    EXPECT_NEAR(f.n[mu], want_n[mu], 1e-12 * spt) << mu;
  }
  EXPECT_NEAR(dot(f.b1, f.pz), 0.0, 1e-9 * std::abs(dot(f.b1, f.b1)));
  EXPECT_NEAR(dot(f.b2, f.pz), 0.0, 1e-9 * std::abs(dot(f.b2, f.b2)));
}

TEST_F(GgzhFeynmanParameters, ReductionReproducesTheDefinition) {
  const FeynmanBox& f = *box_;
  const Parameters p;
  const auto g = box_form_factors(box_coefficients(p, f.kin(), p.mt), loop_integrals(p, f.kin(), p.mt));
  const double eta[6] = {1, -1, 1, 1, 1, 1};
  for (int k = 0; k < 6; ++k) {
    const C want = C(0.0, eta[k]) * g[k];
    EXPECT_NEAR(std::abs(f_[k] - want) / std::abs(want), 0.0, 1e-7) << "F" << k + 1 << " " << f_[k] << " vs " << want;
  }
  // Parity: an even number of out-of-plane vectors gives nothing.
  EXPECT_LT(std::abs(f(f.x, f.x, f.b1, ZCoupling::axial)), 1e-6 * std::abs(f_[0]));
}

// C parity: with the vector coupling the two orientations of each loop
// cancel, for every polarisation (also those the axial coupling leaves zero).
TEST_F(GgzhFeynmanParameters, VectorCouplingCancels) {
  const FeynmanBox& f = *box_;
  const double scale = std::abs(f_[0]);
  EXPECT_LT(std::abs(f(f.x, f.x, f.n, ZCoupling::vector)), 1e-5 * scale);
  EXPECT_LT(std::abs(f(f.n, f.n, f.n, ZCoupling::vector)), 1e-5 * scale);
  EXPECT_LT(std::abs(f(f.x, f.n, f.b1, ZCoupling::vector)), 1e-5 * scale);
  EXPECT_LT(std::abs(f(f.x, f.x, f.b1, ZCoupling::vector)), 1e-5 * scale);
}

// Gauge invariance: epsilon(p1) -> p1 (or epsilon(p2) -> p2) gives zero,
// against the same amplitude with the polarisation x-hat scaled to the
// gluon energy (F is linear in each polarisation, X = s pT x-hat).
TEST_F(GgzhFeynmanParameters, GaugeInvariance) {
  const FeynmanBox& f = *box_;
  const double ratio = f.p1[0] / (f.kin().s * std::sqrt(f.kin().pt2));
  EXPECT_LT(std::abs(f(f.p1, f.x, f.n, ZCoupling::axial)), 1e-5 * ratio * std::abs(f_[0]));
  EXPECT_LT(std::abs(f(f.p1, f.n, f.b1, ZCoupling::axial)), 1e-5 * ratio * std::abs(f_[2]));
  EXPECT_LT(std::abs(f(f.x, f.p2, f.n, ZCoupling::axial)), 1e-5 * ratio * std::abs(f_[0]));
  EXPECT_LT(std::abs(f(f.n, f.p2, f.b1, ZCoupling::axial)), 1e-5 * ratio * std::abs(f_[4]));
}

}  // namespace
}  // namespace ruxa::ggzh
