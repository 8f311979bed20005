// g g -> Z H -> l l H with the spin correlations of the Z decay: the lepton
// average gives back the undecayed |M|^2 (times BR in the narrow-width
// form), the angular distribution against traces of explicit Dirac matrices
// with the Z vector built independently from the six amplitudes and the Gram
// matrix, the handedness of the current against a Z of known helicity, and
// the symmetries of the final state (Lorentz invariance, Bose symmetry of
// the gluons, l- <-> l+ with cL <-> cR).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "common/constants.hpp"
#include "common/error.hpp"
#include "kernel/ggzh/cross_section.hpp"
#include "kernel/ggzh/decayed.hpp"
#include "kernel/ggzh/loop_integrals.hpp"
#include "kernel/vhdiff/couplings.hpp"

namespace ruxa::ggzh {
namespace {

using vhdiff::FourVector;

constexpr double kAverage = 16.0 * kPi * kPi * 2.0 / 256.0;

struct PointCase {
  double rs, cos_theta;
};
// Below and above the top threshold, just above it, forward, central, backward and at high energy.
const PointCase kPoints[] = {{250.0, 0.3}, {300.0, -0.7}, {346.0, 0.99}, {500.0, 0.1},
                             {800.0, -0.95}, {1500.0, 0.6}, {3000.0, 0.2}};

ZLeptonCouplings electron() { return z_lepton_couplings(vhdiff::ElectroweakInputs{}, vhdiff::kChargedLepton); }
ZLeptonCouplings neutrino() { return z_lepton_couplings(vhdiff::ElectroweakInputs{}, vhdiff::kNeutrino); }

// (1/4 pi) int dOmega f(cos, phi): Gauss-Legendre in cos, the trapezoid in phi.
template <class F>
double sphere_average(F&& f, int n_cos = 12, int n_phi = 12) {
  const GaussLegendre g(n_cos);
  double sum = 0.0;
  for (std::size_t i = 0; i < g.x.size(); ++i) {
    for (int j = 0; j < n_phi; ++j) sum += g.w[i] * f(g.x[i], 2.0 * kPi * (j + 0.5) / n_phi);
  }
  return sum / (2.0 * n_phi);
}

TEST(GgzhDecayed, CouplingsAreThoseOfTheVhdiffZLine) {
  const vhdiff::ElectroweakInputs ew;
  for (const vhdiff::Fermion f : {vhdiff::kChargedLepton, vhdiff::kNeutrino}) {
    const ZLeptonCouplings c = z_lepton_couplings(ew, f);
    const vhdiff::Couplings z = vhdiff::z_couplings(ew, vhdiff::kUpQuark, f);
    EXPECT_NEAR((c.cl * c.cl + c.cr * c.cr) / z.cl2_lepton, 1.0, 1e-14);
  }
  EXPECT_EQ(neutrino().cr, 0.0);
  const double sw2 = 1.0 - ew.mw * ew.mw / (ew.mz * ew.mz);
  EXPECT_NEAR(electron().cl / electron().cr, (-0.5 + sw2) / sw2, 1e-14);
}

// The orthonormal components (closed-form dual basis) against the Gram-matrix sum of amplitude.hpp.
TEST(GgzhDecayed, AmplitudeVectorsCarryThePolarisationSum) {
  const Parameters p;
  for (const PointCase& c : kPoints) {
    const Kinematics k = kinematics(p, c.rs * c.rs, c.cos_theta);
    const ZAmplitudeVectors v = z_amplitude_vectors(p, k);
    double sum = 0.0;
    for (const auto& a : v.a) sum += std::norm(a[0]) + std::norm(a[1]) + std::norm(a[2]);
    EXPECT_NEAR(kAverage * sum / squared_matrix_element(p, k.s, k.cos_theta), 1.0, 1e-11)
        << c.rs << " GeV, cos = " << c.cos_theta;
  }
}

TEST(GgzhDecayed, LeptonAverageIsTheUndecayedSquaredMatrixElementTimesBranching) {
  const Parameters p;
  const vhdiff::ElectroweakInputs ew;
  for (const vhdiff::Fermion f : {vhdiff::kChargedLepton, vhdiff::kNeutrino}) {
    const ZLeptonCouplings c = z_lepton_couplings(ew, f);
    const double br = vhdiff::lepton_branching_ratio(vhdiff::z_couplings(ew, vhdiff::kDownQuark, f));
    const ZDecay unit{c, ZDecayNormalisation::unit_branching, ew.gamma_z};
    const ZDecay narrow{c, ZDecayNormalisation::narrow_width, ew.gamma_z};
    for (const PointCase& pc : kPoints) {
      const double s = pc.rs * pc.rs;
      const double undecayed = squared_matrix_element(p, s, pc.cos_theta);
      const double avg_unit = sphere_average([&](double cl, double phi) {
        return decayed_squared_matrix_element(p, s, pc.cos_theta, {cl, phi}, unit);
      });
      const double avg_narrow = sphere_average([&](double cl, double phi) {
        return decayed_squared_matrix_element(p, s, pc.cos_theta, {cl, phi}, narrow);
      });
      EXPECT_NEAR(avg_unit / undecayed, 1.0, 1e-10) << pc.rs << " GeV, cos = " << pc.cos_theta;
      // int dPhi_2(l l) (MZ GammaZ / 2) |M|^2, dPhi_2 = dOmega/(32 pi^2).
      const double integral = avg_narrow * 4.0 * kPi / (32.0 * kPi * kPi) * 0.5 * p.mz * ew.gamma_z;
      EXPECT_NEAR(integral / (undecayed * br), 1.0, 1e-10) << pc.rs << " GeV, cos = " << pc.cos_theta;
    }
  }
}

// The spin correlations matter: the distribution of the lepton is far from
// flat and, with cL != cR and the absorptive parts of the loops, not even
// symmetric under n -> -n; its average is flat (previous test).
TEST(GgzhDecayed, LeptonDistributionIsNotIsotropic) {
  const Parameters p;
  const ZDecay d{electron()};
  for (const PointCase& pc : {PointCase{300.0, 0.3}, PointCase{500.0, -0.4}, PointCase{1500.0, 0.6}}) {
    const double s = pc.rs * pc.rs;
    const double flat = squared_matrix_element(p, s, pc.cos_theta);
    double lo = 1e300, hi = 0.0, odd = 0.0;
    for (int i = 0; i <= 10; ++i) {
      for (int j = 0; j < 12; ++j) {
        const HelicityAngles a{-1.0 + 0.2 * i, 2.0 * kPi * j / 12.0};
        const double v = decayed_squared_matrix_element(p, s, pc.cos_theta, a, d);
        const double w = decayed_squared_matrix_element(p, s, pc.cos_theta, {-a.cos_theta, a.phi + kPi}, d);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        odd = std::max(odd, std::abs(v - w) / flat);
      }
    }
    EXPECT_GT((hi - lo) / flat, 0.3) << pc.rs;
    EXPECT_GT(odd, 1e-3) << pc.rs;
    // The second moment <P2(cos theta_l)> = (1/4pi) int P2 f / <f> is not zero.
    const double p2 = sphere_average([&](double cl, double phi) {
      return 0.5 * (3.0 * cl * cl - 1.0) * decayed_squared_matrix_element(p, s, pc.cos_theta, {cl, phi}, d);
    });
    EXPECT_GT(std::abs(p2 / flat), 1e-2) << pc.rs;
  }
}

// A Z of helicity +1 along z' (A = eps_+ = -(x' + i y')/sqrt2): the left-handed
// fermion goes backwards, (1 - cos)^2, the right-handed one forwards.
TEST(GgzhDecayed, HandednessOfTheCurrent) {
  ZAmplitudeVectors v;
  const double r = 1.0 / std::sqrt(2.0);
  v.a[0] = {Complex(-r, 0.0), Complex(0.0, -r), Complex(0.0)};
  for (const double c : {-0.9, -0.3, 0.0, 0.5, 0.8}) {
    for (const double phi : {0.0, 1.1, 4.0}) {
      // Unit-branching density with only the left (right) coupling: (3/2) |A.(theta^ +- i phi^)|^2.
      EXPECT_NEAR(decay_density(v, {c, phi}, {1.0, 0.0}), 0.75 * (1.0 - c) * (1.0 - c), 1e-14);
      EXPECT_NEAR(decay_density(v, {c, phi}, {0.0, 1.0}), 0.75 * (1.0 + c) * (1.0 + c), 1e-14);
    }
  }
  // A longitudinal Z: sin^2 for either helicity.
  v.a[0] = {Complex(0.0), Complex(0.0), Complex(0.0, 1.0)};
  EXPECT_NEAR(decay_density(v, {0.6, 2.0}, {0.3, 0.7}), 1.5 * 0.64, 1e-14);
}

// --- The lepton current from Dirac traces, with four-vectors in the c.m. frame of amplitude.hpp.

struct Cm {
  FourVector p1, p2, pz, ph;
};
Cm cm_frame(const Parameters& p, const Kinematics& k) {
  const double rs = std::sqrt(k.s);
  const double ez = (k.s + p.mz * p.mz - p.mh * p.mh) / (2.0 * rs);
  const double st = std::sqrt(k.pt2) / k.p;
  Cm f;
  f.p1 = {0.5 * rs, 0.0, 0.0, 0.5 * rs};
  f.p2 = {0.5 * rs, 0.0, 0.0, -0.5 * rs};
  f.pz = {ez, k.p * st, 0.0, k.p * k.cos_theta};
  f.ph = f.p1 + f.p2 - f.pz;
  return f;
}

// The leptons of the rest-frame direction n (components on the c.m. axes).
std::pair<FourVector, FourVector> leptons(const Parameters& p, FourVector pz, double nx, double ny, double nz) {
  const double h = 0.5 * p.mz;
  return {vhdiff::boost_from_rest({h, h * nx, h * ny, h * nz}, pz),
          vhdiff::boost_from_rest({h, -h * nx, -h * ny, -h * nz}, pz)};
}

using C4 = std::array<Complex, 4>;
using Matrix = std::array<std::array<Complex, 4>, 4>;

Matrix product(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

// Dirac matrices in the Dirac representation and gamma5 = i gamma0 gamma1 gamma2 gamma3.
struct Dirac {
  Matrix g[4]{};
  Matrix g5{};
  Dirac() {
    const Complex i(0.0, 1.0);
    // sigma_k as 2x2 blocks.
    const Complex sig[3][2][2] = {{{0.0, 1.0}, {1.0, 0.0}}, {{0.0, -i}, {i, 0.0}}, {{1.0, 0.0}, {0.0, -1.0}}};
    for (int a = 0; a < 2; ++a) {
      g[0][a][a] = 1.0;
      g[0][a + 2][a + 2] = -1.0;
    }
    for (int k = 0; k < 3; ++k)
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
          g[k + 1][a][b + 2] = sig[k][a][b];
          g[k + 1][a + 2][b] = -sig[k][a][b];
        }
    g5 = product(product(g[0], g[1]), product(g[2], g[3]));
    for (auto& row : g5)
      for (Complex& x : row) x *= i;
  }
  Matrix slash(const C4& a) const {
    Matrix r{};
    const double metric[4] = {1.0, -1.0, -1.0, -1.0};
    for (int m = 0; m < 4; ++m)
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r[i][j] += metric[m] * a[m] * g[m][i][j];
    return r;
  }
  // (1 -+ gamma5)/2 for the left (right) chirality.
  Matrix chiral(double sign) const {
    Matrix r{};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) r[i][j] = 0.5 * ((i == j ? 1.0 : 0.0) - sign * g5[i][j]);
    return r;
  }
};

C4 complex_vector(FourVector v) { return {v.e, v.x, v.y, v.z}; }

// sum_pairs sum_h c_h^2 sum_spins |ubar(k1) M-slash P_h v(k2)|^2 = c_h^2 Tr[k1 M k2 M* P_h], traces of
// explicit Dirac matrices, with M^mu = -m_y y^mu + sum_ij (H^-1)_ij m_j B_i^mu from the Gram matrix.
double trace_sum(const Parameters& p, const Kinematics& k, const Amplitudes& m, FourVector k1, FourVector k2,
                 ZLeptonCouplings c) {
  static const Dirac d;
  const Cm f = cm_frame(p, k);
  const double mz2 = p.mz * p.mz;
  const FourVector b1 = 2.0 * mz2 * f.p1 - (mz2 - k.t) * f.pz;
  const FourVector b2 = 2.0 * mz2 * f.p2 - (mz2 - k.u) * f.pz;
  const double h11 = vhdiff::dot(b1, b1), h22 = vhdiff::dot(b2, b2), h12 = vhdiff::dot(b1, b2);
  const double det = h11 * h22 - h12 * h12;
  const double i11 = h22 / det, i22 = h11 / det, i12 = -h12 / det;
  auto plane = [&](Complex m1, Complex m2) {
    const Complex c1 = i11 * m1 + i12 * m2, c2 = i12 * m1 + i22 * m2;
    return C4{c1 * b1.e + c2 * b2.e, c1 * b1.x + c2 * b2.x, c1 * b1.y + c2 * b2.y, c1 * b1.z + c2 * b2.z};
  };
  auto normal = [](Complex my) { return C4{Complex(0.0), Complex(0.0), -my, Complex(0.0)}; };
  const C4 vecs[4] = {normal(m[0]), normal(m[1]), plane(m[2], m[3]), plane(m[4], m[5])};
  const Matrix s1 = d.slash(complex_vector(k1)), s2 = d.slash(complex_vector(k2));
  const Matrix pl = d.chiral(1.0), pr = d.chiral(-1.0);
  double sum = 0.0;
  for (const C4& v : vecs) {
    const C4 vc = {std::conj(v[0]), std::conj(v[1]), std::conj(v[2]), std::conj(v[3])};
    const Matrix core = product(product(s1, d.slash(v)), product(s2, d.slash(vc)));
    Complex tl = 0.0, tr = 0.0;
    const Matrix ml = product(core, pl), mr = product(core, pr);
    for (int i = 0; i < 4; ++i) {
      tl += ml[i][i];
      tr += mr[i][i];
    }
    sum += c.cl * c.cl * tl.real() + c.cr * c.cr * tr.real();
  }
  return sum;
}

Amplitudes total_amplitudes(const Parameters& p, const Kinematics& k) {
  const LoopIntegrals top = loop_integrals(p, k, p.mt);
  const LoopIntegrals bottom = loop_integrals(p, k, p.mb);
  const Amplitudes bt = box_amplitudes(p, k, 0.5, p.mt, top);
  const Amplitudes bb = box_amplitudes(p, k, -0.5, p.mb, bottom);
  const Amplitudes tri = triangle_amplitudes(p, k, top.c0s, bottom.c0s);
  Amplitudes m;
  for (int j = 0; j < 6; ++j) m[j] = bt[j] + bb[j] + tri[j];
  return m;
}

TEST(GgzhDecayed, AngularDistributionMatchesTheDiracTraces) {
  const Parameters p;
  const ZLeptonCouplings e = electron();
  const double dirs[][3] = {{0.0, 0.0, 1.0}, {0.6, 0.0, 0.8}, {0.0, -1.0, 0.0}, {0.48, 0.6, -0.64}, {-0.8, 0.36, 0.48}};
  for (const ZLeptonCouplings c : {e, ZLeptonCouplings{1.0, 0.0}, ZLeptonCouplings{0.0, 1.0}}) {
    for (const PointCase& pc : kPoints) {
      const Kinematics k = kinematics(p, pc.rs * pc.rs, pc.cos_theta);
      const Cm f = cm_frame(p, k);
      const Amplitudes m = total_amplitudes(p, k);
      for (const auto& n : dirs) {
        const auto [k1, k2] = leptons(p, f.pz, n[0], n[1], n[2]);
        const double want =
            kAverage * 1.5 / ((c.cl * c.cl + c.cr * c.cr) * p.mz * p.mz) * trace_sum(p, k, m, k1, k2, c);
        const double got = decayed_squared_matrix_element(p, f.p1, f.p2, k1, k2, ZDecay{c});
        EXPECT_NEAR(got / want, 1.0, 1e-9) << "cL = " << c.cl << ", cR = " << c.cr << ", " << pc.rs
                                           << " GeV, cos = " << pc.cos_theta << ", n = " << n[0] << " " << n[1]
                                           << " " << n[2];
      }
    }
  }
}

// --- Symmetries of the final state.

FourVector rotate_boost(FourVector v) {
  // A rotation about an oblique axis, then a boost with a transverse component.
  const double a = 0.7, ca = std::cos(a), sa = std::sin(a);
  FourVector r{v.e, ca * v.x - sa * v.y, sa * v.x + ca * v.y, v.z};
  const double b = 0.4, cb = std::cos(b), sb = std::sin(b);
  r = {r.e, r.x, cb * r.y - sb * r.z, sb * r.y + cb * r.z};
  return vhdiff::boost_from_rest(r, FourVector{500.0, 120.0, -80.0, 300.0});
}

TEST(GgzhDecayed, SymmetriesOfTheFinalState) {
  const Parameters p;
  const ZLeptonCouplings e = electron();
  const ZDecay d{e};
  const ZDecay swapped{{e.cr, e.cl}};
  const double dirs[][3] = {{0.6, 0.0, 0.8}, {0.48, 0.6, -0.64}, {-0.8, 0.36, 0.48}};
  for (const PointCase& pc : kPoints) {
    const Kinematics k = kinematics(p, pc.rs * pc.rs, pc.cos_theta);
    const Cm f = cm_frame(p, k);
    for (const auto& n : dirs) {
      const auto [k1, k2] = leptons(p, f.pz, n[0], n[1], n[2]);
      const double ref = decayed_squared_matrix_element(p, f.p1, f.p2, k1, k2, d);
      const auto where = testing::Message() << pc.rs << " GeV, cos = " << pc.cos_theta << ", n = " << n[0];
      // Lorentz invariance.
      EXPECT_NEAR(decayed_squared_matrix_element(p, rotate_boost(f.p1), rotate_boost(f.p2), rotate_boost(k1),
                                                 rotate_boost(k2), d) / ref, 1.0, 1e-9) << where;
      // Bose symmetry: the gluons exchanged (t <-> u, the helicity axes x', y' reversed).
      EXPECT_NEAR(decayed_squared_matrix_element(p, f.p2, f.p1, k1, k2, d) / ref, 1.0, 2e-9) << where;
      // The lepton and the antilepton exchanged with their couplings.
      EXPECT_NEAR(decayed_squared_matrix_element(p, f.p1, f.p2, k2, k1, swapped) / ref, 1.0, 1e-12) << where;
    }
  }
}

// The Z along the beam (pT = 0): finite, and its lepton average the frozen undecayed |M|^2.
TEST(GgzhDecayed, ForwardZIsFrozenAsTheUndecayed) {
  const Parameters p;
  const ZDecay d{electron()};
  const double s = 500.0 * 500.0;
  const double avg = sphere_average([&](double cl, double phi) {
    return decayed_squared_matrix_element(p, s, 1.0, {cl, phi}, d);
  });
  EXPECT_NEAR(avg / squared_matrix_element(p, s, 1.0), 1.0, 1e-10);
  const Kinematics k = kinematics(p, s, 1.0);
  const Cm f = cm_frame(p, k);
  const auto [k1, k2] = leptons(p, f.pz, 0.6, 0.0, 0.8);
  EXPECT_TRUE(std::isfinite(decayed_squared_matrix_element(p, f.p1, f.p2, k1, k2, d)));
  EXPECT_GT(decayed_squared_matrix_element(p, f.p1, f.p2, k1, k2, d), 0.0);
}

TEST(GgzhDecayed, RefusesCouplingsAndWidthsThatCannotNormalise) {
  const Parameters p;
  EXPECT_THROW(decayed_squared_matrix_element(p, 9e4, 0.1, {0.2, 0.3}, ZDecay{{0.0, 0.0}}), Error);
  EXPECT_THROW(decayed_squared_matrix_element(p, 9e4, 0.1, {0.2, 0.3},
                                              ZDecay{electron(), ZDecayNormalisation::narrow_width, 0.0}),
               Error);
  EXPECT_THROW(decayed_squared_matrix_element(p, 100.0, 0.1, {0.2, 0.3}, ZDecay{electron()}), Error);
}

}  // namespace
}  // namespace ruxa::ggzh
