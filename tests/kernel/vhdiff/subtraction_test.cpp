// The subtraction as a whole: the real emission minus its dipoles,
// integrated over the radiation and decay angles at fixed z = Q^2/s, plus
// the integrated dipoles (K, P) and the virtual with I, reproduces the
// O(alpha_s) Drell-Yan coefficient functions of the inclusive calculation
// (kernel/nnlo), channel by channel, for several dipole cuts alpha; and the
// pieces of V + I and of the collinear convolution on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "kernel/nnlo/coefficients.hpp"
#include "kernel/vhdiff/dipoles.hpp"
#include "kernel/vhdiff/integrated.hpp"
#include "kernel/vhdiff/matrix_elements.hpp"
#include "kernel/vhdiff/phase_space.hpp"
#include "tests/kernel/quadrature.hpp"
#include "tests/kernel/vhdiff/common.hpp"

namespace ruxa::test {
namespace {

using namespace vhdiff;

enum class Channel { qqbar, qg };

struct DecayRule {
  Rule polar{1, 4};
  int azimuths = 5;
};

// (1/2s) int |M_B|^2 dPhi_B at s = Q^2, all decay angles by an exact rule.
double born_rate(const Couplings& c, double q) {
  const FourVector p1{0.5 * q, 0.0, 0.0, 0.5 * q};
  const FourVector p2{0.5 * q, 0.0, 0.0, -0.5 * q};
  PhaseSpaceSettings s;
  s.mv = c.mv;
  s.gamma_v = c.gamma_v;
  const DecayRule d;
  std::array<double, kBornDimensions> u{0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
  double sum = 0.0;
  for (std::size_t i = 0; i < d.polar.size(); ++i) {
    u[0] = d.polar.node[i];
    for (int j = 0; j < d.azimuths; ++j) {
      u[1] = (j + 0.5) / d.azimuths;
      for (std::size_t k = 0; k < d.polar.size(); ++k) {
        u[2] = d.polar.node[k];
        for (int m = 0; m < d.azimuths; ++m) {
          u[3] = (m + 0.5) / d.azimuths;
          const BornEvent ev = born_phase_space(p1, p2, u, s);
          sum += d.polar.weight[i] * d.polar.weight[k] / (d.azimuths * d.azimuths) * ev.weight *
                 born(c, p1, p2, ev.vh);
        }
      }
    }
  }
  return sum / (2.0 * q * q);
}

// dsigma/dz of (real - dipoles) at s = Q^2/z over sigma_B(Q^2), in units of
// alpha_s/2pi: the regular O(alpha_s) coefficient of the real channel before
// the collinear counterterms. The parton's polar coordinate is cut at the
// alpha boundaries of the two dipoles, where the subtracted integrand jumps.
double real_minus_dipoles(Channel ch, const Couplings& c, double q, double z, double alpha) {
  const double sqrt_s = q / std::sqrt(z);
  const FourVector p1{0.5 * sqrt_s, 0.0, 0.0, 0.5 * sqrt_s};
  const FourVector p2{0.5 * sqrt_s, 0.0, 0.0, -0.5 * sqrt_s};
  PhaseSpaceSettings s;
  s.mv = c.mv;
  s.gamma_v = c.gamma_v;
  const double zmin = (s.mv + s.mh) * (s.mv + s.mh) / (sqrt_s * sqrt_s);
  std::array<double, kRealDimensions> u{};
  u.fill(0.5);
  u[0] = (1.0 - z) / (1.0 - zmin);
  // v~ = (1 - z)(1 -+ cos theta)/2 = alpha at cos theta = +-(1 - 2 alpha/(1 - z));
  // the polar coordinate is u with cos theta = -cos(pi u).
  std::vector<double> cuts{0.0, 1.0};
  const double cc = 1.0 - 2.0 * alpha / (1.0 - z);
  // (A cut within 1e-6 of an end, where the measure vanishes like sin theta,
  // is left out: the integrand's jump there weighs nothing.)
  const double ucut = std::acos(std::clamp(cc, -1.0, 1.0)) / kPi;
  if (ucut > 1e-6 && ucut < 1.0 - 1e-6) {
    cuts.push_back(ucut);
    cuts.push_back(1.0 - ucut);
  }
  std::sort(cuts.begin(), cuts.end());
  const Rule radiation(4, 16);
  const DecayRule d;
  const int nphi6 = 2;
  double sum = 0.0;
  for (std::size_t piece = 0; piece + 1 < cuts.size(); ++piece) {
    const double a = cuts[piece], b = cuts[piece + 1];
    if (!(b > a)) continue;
    for (std::size_t r = 0; r < radiation.size(); ++r) {
      u[1] = a + (b - a) * radiation.node[r];
      const double wr = (b - a) * radiation.weight[r];
      for (int f6 = 0; f6 < nphi6; ++f6) {
        u[2] = (f6 + 0.5) / nphi6;
        for (std::size_t i = 0; i < d.polar.size(); ++i) {
          u[3] = d.polar.node[i];
          for (int j = 0; j < d.azimuths; ++j) {
            u[4] = (j + 0.5) / d.azimuths;
            for (std::size_t k = 0; k < d.polar.size(); ++k) {
              u[5] = d.polar.node[k];
              for (int m = 0; m < d.azimuths; ++m) {
                u[6] = (m + 0.5) / d.azimuths;
                const RealEvent ev = real_phase_space(p1, p2, u, s);
                double rmd = 0.0;
                if (ch == Channel::qqbar) {
                  rmd = real_qqbar(c, kGs2, p1, p2, ev.vh, ev.parton) -
                        dipoles_qqbar(c, kAlphas, alpha, p1, p2, ev.vh, ev.parton).sum();
                } else {
                  rmd = real_qg(c, kGs2, p1, p2, ev.vh, ev.parton) -
                        dipole_qg(c, kAlphas, alpha, p1, p2, ev.vh, ev.parton).value;
                }
                sum += wr * d.polar.weight[i] * d.polar.weight[k] /
                       (nphi6 * d.azimuths * d.azimuths) * ev.weight * rmd;
              }
            }
          }
        }
      }
    }
  }
  // The weight holds dz/du0 = 1 - z_min; dsigma/dz is the rest.
  const double dsigma_dz = sum / (1.0 - zmin) / (2.0 * sqrt_s * sqrt_s);
  return dsigma_dz / born_rate(c, q) / (kAlphas / (2.0 * kPi));
}

struct SubtractionCase {
  const char* name;
  const char* boson;
  Channel channel;
  double alpha;
};

const SubtractionCase kCases[] = {
    {"Z_qqbar", "Z_ee", Channel::qqbar, 1.0},       {"Z_qg", "Z_ee", Channel::qg, 1.0},
    {"W_qqbar", "W", Channel::qqbar, 1.0},          {"W_qg", "W", Channel::qg, 1.0},
    {"Z_qqbar_alpha0p1", "Z_ee", Channel::qqbar, 0.1}, {"Z_qg_alpha0p1", "Z_ee", Channel::qg, 0.1},
    {"W_qqbar_alpha0p01", "W", Channel::qqbar, 0.01},  {"Znn_qg_alpha0p01", "Z_nn", Channel::qg, 0.01},
};

class SubtractionAtFixedZ : public ::testing::TestWithParam<SubtractionCase> {};

// Real - dipoles + the collinear terms of both legs (q qbar') or of the
// gluon leg (q g) = Delta^(1)_reg / 2 of the inclusive coefficient functions
// at muF = Q, for every alpha (the alpha term of K compensates the cut).
TEST_P(SubtractionAtFixedZ, ReproducesTheDrellYanCoefficientFunctions) {
  const SubtractionCase& sc = GetParam();
  const Couplings c = couplings_of(sc.boson, 'u');
  const double q = 300.0;
  for (const double z : {0.05, 0.2, 0.4, 0.6, 0.8, 0.95, 0.99}) {
    const double rmd = real_minus_dipoles(sc.channel, c, q, z, sc.alpha);
    const auto reg = nnlo::regular_parts(z, nnlo::ScaleLogs{0.0, 0.0});
    double got = 0.0, want = 0.0, closed = 0.0;
    if (sc.channel == Channel::qqbar) {
      got = rmd + 2.0 * kp_qq_regular(z, 0.0, sc.alpha);
      want = 0.5 * reg.first[nnlo::index(nnlo::Channel::ns)];
      closed = -2.0 * kCf * (1.0 - z);
    } else {
      got = rmd + kp_gq(z, 0.0, sc.alpha);
      want = 0.5 * reg.first[nnlo::index(nnlo::Channel::qg)];
      closed = kTr * (1.0 - z) * (1.0 + 3.0 * z) / 2.0;
    }
    // The cancellation between R and D grows like 1/(1 - z) towards z = 1.
    const double tol = z <= 0.8 ? 1e-12 : (z <= 0.95 ? 2e-11 : 5e-10);
    EXPECT_NEAR(got, want, tol * std::max(1.0, std::abs(want))) << sc.name << " z = " << z;
    if (sc.alpha == 1.0) {
      EXPECT_NEAR(rmd, closed, tol * std::max(1.0, std::abs(closed))) << sc.name << " z = " << z;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Channels, SubtractionAtFixedZ, ::testing::ValuesIn(kCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

// The delta(1-z), D0 and D1 parts and the muF dependence: V + I plus the
// K + P of both legs against the inclusive distributions, at several
// ln(Q^2/muF^2).
TEST(IntegratedDipoles, DistributionsAndFactorisationScaleAsInclusive) {
  for (const double lf : {0.0, 0.7, -1.3}) {
    const nnlo::ScaleLogs logs{0.0, -lf};
    const auto soft = nnlo::ns_soft(logs).first;
    EXPECT_NEAR(virtual_plus_i() + 2.0 * kp_qq_delta(lf), 0.5 * soft.delta, 1e-14) << lf;
    EXPECT_NEAR(2.0 * kp_qq_d0(lf), 0.5 * soft.plus[0], 1e-14) << lf;
    EXPECT_NEAR(2.0 * kp_qq_d1(), 0.5 * soft.plus[1], 1e-14) << lf;
    for (const double z : {0.1, 0.5, 0.9}) {
      const auto reg = nnlo::regular_parts(z, logs);
      const auto reg0 = nnlo::regular_parts(z, nnlo::ScaleLogs{});
      const auto ns = nnlo::index(nnlo::Channel::ns);
      const auto qg = nnlo::index(nnlo::Channel::qg);
      EXPECT_NEAR(2.0 * (kp_qq_regular(z, lf, 1.0) - kp_qq_regular(z, 0.0, 1.0)),
                  0.5 * (reg.first[ns] - reg0.first[ns]), 1e-13) << lf << " " << z;
      EXPECT_NEAR(kp_gq(z, lf, 1.0) - kp_gq(z, 0.0, 1.0), 0.5 * (reg.first[qg] - reg0.first[qg]), 1e-13)
          << lf << " " << z;
    }
  }
}

TEST(IntegratedDipoles, VirtualPolesCancelAgainstI) {
  for (const double lr : {0.0, 1.2, -2.5}) {
    const Laurent v = virtual_form_factor(lr);
    const Laurent i = i_operator(lr);
    EXPECT_NEAR(v.pole2 + i.pole2, 0.0, 1e-15) << lr;
    EXPECT_NEAR(v.pole1 + i.pole1, 0.0, 1e-14) << lr;
    EXPECT_NEAR(v.finite + i.finite, virtual_plus_i(), 1e-13) << lr;
  }
  // The form factor's own finite part at muR^2 = s: CF (pi^2 - 8).
  EXPECT_NEAR(virtual_form_factor(0.0).finite, kCf * (kPi * kPi - 8.0), 1e-14);
}

// The convolution integrand of one leg over [xi, 1) against closed forms
// for G(x) = x^2: int_0^1 D0 G = ln(1-xi) - (1-xi) - (1-xi^2)/2 and
// int_0^1 D1 G = ln^2(1-xi)/2 - int_0^(1-xi) ln t (2 - t) dt.
TEST(IntegratedDipoles, CollinearConvolutionHandlesThePlusDistributions) {
  for (const double xi : {0.02, 0.3, 0.85}) {
    for (const double lf : {0.0, 0.9}) {
      const double t = 1.0 - xi;
      const double lt = std::log(t);
      const double d0 = lt - t - (1.0 - xi * xi) / 2.0;
      const double d1 = 0.5 * lt * lt - (2.0 * (t * lt - t) - (0.5 * t * t * lt - 0.25 * t * t));
      // The regular part with the same (smooth) map and many points.
      const Rule rule(50, 16);
      double regular = 0.0, convolution = 0.0;
      for (std::size_t i = 0; i < rule.size(); ++i) {
        const double x = xi + t * smooth_step(rule.node[i]);
        const double w = rule.weight[i] * t * smooth_step_slope(rule.node[i]);
        regular += w * kp_qq_regular(x, lf, 1.0) * x * x;
        convolution += w * collinear_qq(x, xi, x * x, 1.0, lf, 1.0);
      }
      const double want = regular + kp_qq_d0(lf) * d0 + kp_qq_d1() * d1 + kp_qq_delta(lf);
      EXPECT_NEAR(convolution, want, 1e-10 * std::abs(want)) << xi << " " << lf;
    }
  }
}

}  // namespace
}  // namespace ruxa::test
