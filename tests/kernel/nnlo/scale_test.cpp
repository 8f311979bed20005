// Scale dependence of the coefficient functions against the renormalisation
// group: the mu_R rule at fixed mu_F, and the mu_F logarithms against DGLAP
// with the LO splitting functions in Mellin space. Also the plus-distribution
// end-point terms against the analytic moments of D_k.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "kernel/nnlo/coefficients.hpp"
#include "tests/kernel/nnlo/mellin.hpp"

namespace {

using namespace ruxa::nnlo;
using ruxa::test::harmonic;
using ruxa::test::mellin_regular;
using ruxa::test::mellin_soft;

// ---- the mu_R rule ----------------------------------------------------------
// Delta^(2)(mu_F, mu_R) = Delta^(2)(mu_F, mu_R = mu_F) + beta0 ln(mu_R^2/mu_F^2) Delta^(1)(mu_F),
// exactly, for the distributions and regular parts of NS and for qg; no mu_R
// dependence in the channels that start at O(a^2).
struct ScalePoint {
  double LF, LR;
  int nf;
};

void PrintTo(const ScalePoint& p, std::ostream* os) {
  *os << "LF = " << p.LF << ", LR = " << p.LR << ", nf = " << p.nf;
}

class MuRRule : public ::testing::TestWithParam<ScalePoint> {};

TEST_P(MuRRule, HoldsForEveryChannel) {
  const auto [LF, LR, nf] = GetParam();
  const double shift = beta0(nf) * (LR - LF);
  const SoftParts s = ns_soft({LR, LF}, nf);
  const SoftParts s0 = ns_soft({LF, LF}, nf);
  EXPECT_NEAR(s.second.delta, s0.second.delta + shift * s.first.delta, 1e-12 * (1.0 + std::abs(s.second.delta)));
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(s.second.plus[k], s0.second.plus[k] + shift * s.first.plus[k],
                1e-12 * (1.0 + std::abs(s.second.plus[k])))
        << "D_" << k;
  }
  for (double z : {1e-4, 0.02, 0.3, 0.7, 0.95, 0.9999}) {
    const RegularParts r = regular_parts(z, {LR, LF}, nf);
    const RegularParts r0 = regular_parts(z, {LF, LF}, nf);
    for (int c = 0; c < kChannelCount; ++c) {
      const double expected = r0.second[c] + shift * r.first[c];
      EXPECT_NEAR(r.second[c], expected, 1e-12 * (1.0 + std::abs(expected)))
          << channel_name(static_cast<Channel>(c)) << " at z = " << z;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, MuRRule,
                         ::testing::Values(ScalePoint{0.0, std::log(4.0), 5}, ScalePoint{0.0, -std::log(4.0), 5},
                                           ScalePoint{std::log(4.0), -std::log(4.0), 5}, ScalePoint{-1.3, 0.4, 5},
                                           ScalePoint{0.7, -0.2, 4}, ScalePoint{-0.5, 1.1, 3}));

// ---- mu_F against DGLAP, in Mellin space --------------------------------------
// LO splitting functions (a = alpha_s/(4 pi)) at moment N.
double pqq(int N) { return kCF * (3.0 + 2.0 / (N * (N + 1.0)) - 4.0 * harmonic(1, N)); }
double pqg(int N) { return 2.0 * kTF * (N * N + N + 2.0) / (N * (N + 1.0) * (N + 2.0)); }
double pgq(int N) { return 2.0 * kCF * (N * N + N + 2.0) / ((N - 1.0) * N * (N + 1.0)); }
// Without its beta0 delta(1-z) term.
double pgg_no_beta0(int N) {
  return 4.0 * kCA * (-harmonic(1, N - 1) + 1.0 / (N - 1.0) - 2.0 / N + 1.0 / (N + 1.0) - 1.0 / (N + 2.0));
}

// With l = ln(Q^2/mu^2) at mu_R = mu_F = mu, the coefficients are polynomials
// in l; these are their l and l^2 parts by exact finite differences.
ScaleLogs at(double l) { return {-l, -l}; }

double second_difference(const std::function<double(double)>& f) { return (f(1.0) - 2.0 * f(0.0) + f(-1.0)) / 2.0; }

// Mellin moment of a channel's whole coefficient at one order (1 or 2) for
// scale log l: distributions (NS only) plus the regular part.
double moment(Channel c, int order, double l, int N) {
  double m = 0.0;
  if (c == Channel::ns) {
    const SoftParts s = ns_soft(at(l));
    m += mellin_soft(order == 1 ? s.first : s.second, N);
  }
  m += mellin_regular(
      [&](double z) {
        const RegularParts r = regular_parts(z, at(l));
        return order == 1 ? r.first[index(c)] : r.second[index(c)];
      },
      N);
  return m;
}

struct DglapCase {
  std::string name;
  Channel channel;
  int order;
  bool quadratic;  // the l^2 part (else: the l part of an O(a) coefficient)
  std::function<double(int)> expected;
};

void PrintTo(const DglapCase& c, std::ostream* os) { *os << c.name; }

class DglapLogs : public ::testing::TestWithParam<DglapCase> {};

// O(a): the l part of NS is 2 P_qq, of qg P_qg. O(a^2), l^2 parts from LO
// kernels alone: NS 2 P_qq^2 - beta0 P_qq, qg 1/2 P_qg (3 P_qq + P_gg - beta0),
// gg 2 P_qg^2, CC 1/2 P_gq P_qg (per unit of the channel's coupling factor).
TEST_P(DglapLogs, MatchLeadingOrderKernels) {
  const DglapCase& c = GetParam();
  for (int N : {2, 3, 4, 6}) {
    double got = 0.0;
    if (c.quadratic) {
      got = second_difference([&](double l) { return moment(c.channel, c.order, l, N); });
    } else {
      got = moment(c.channel, c.order, 1.0, N) - moment(c.channel, c.order, 0.0, N);
    }
    const double want = c.expected(N);
    EXPECT_NEAR(got, want, 1e-8 * (1.0 + std::abs(want))) << c.name << " at N = " << N;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Channels, DglapLogs,
    ::testing::Values(DglapCase{"NS_first", Channel::ns, 1, false, [](int N) { return 2.0 * pqq(N); }},
                      DglapCase{"qg_first", Channel::qg, 1, false, [](int N) { return pqg(N); }},
                      DglapCase{"NS_second", Channel::ns, 2, true,
                                [](int N) { return 2.0 * pqq(N) * pqq(N) - beta0(5) * pqq(N); }},
                      DglapCase{"qg_second", Channel::qg, 2, true,
                                [](int N) { return 0.5 * pqg(N) * (3.0 * pqq(N) + pgg_no_beta0(N)); }},
                      DglapCase{"gg_second", Channel::gg, 2, true, [](int N) { return 2.0 * pqg(N) * pqg(N); }},
                      DglapCase{"CC_second", Channel::cc, 2, true, [](int N) { return 0.5 * pgq(N) * pqg(N); }}),
    [](const ::testing::TestParamInfo<DglapCase>& i) { return i.param.name; });

// The channels without O(a) terms and without collinear quark or gluon
// partners at LO have no scale logarithms at all.
TEST(DglapLogs, ScaleIndependentChannels) {
  for (double z : {0.01, 0.4, 0.97}) {
    const RegularParts r0 = regular_parts(z, {});
    const RegularParts r = regular_parts(z, {0.8, -1.7});
    for (Channel c : {Channel::nff, Channel::bc, Channel::ax1, Channel::cdv, Channel::cda, Channel::cf}) {
      EXPECT_EQ(r.second[index(c)], r0.second[index(c)]) << channel_name(c) << " at z = " << z;
    }
  }
}

// ---- plus distributions from a lower limit z_min > 0 ----------------------------
// For G(z) = z^(N-1) on [z_min, 1] and zero below, the subtraction form with
// its end-point weight equals the full moment minus the part below z_min:
// int_{z_min}^1 K(z) [z^(N-1) - 1] dz + W(z_min) = M_N - int_0^{z_min} K(z) z^(N-1) dz,
// K = plus_kernel. The NNLO distributions at a non-trivial scale use all four D_k.
TEST(PlusDistributions, EndPointWeightCompletesTheSubtraction) {
  const SoftParts s = ns_soft({0.6, -0.9});
  for (const SoftCoefficients& c : {s.first, s.second}) {
    const auto kernel = [&](double z) { return plus_kernel(c, z); };
    for (int N : {1, 2, 5}) {
      for (double zmin : {1e-3, 0.3, 0.8, 0.99}) {
        const double subtracted =
            mellin_regular([&](double z) { return kernel(z) * (1.0 - std::pow(z, 1 - N)); }, N, zmin, 1.0);
        const double lhs = subtracted + endpoint_weight(c, zmin);
        const double rhs = mellin_soft(c, N) - mellin_regular(kernel, N, 0.0, zmin);
        EXPECT_NEAR(lhs, rhs, 1e-9 * (1.0 + std::abs(rhs))) << "N = " << N << ", z_min = " << zmin;
      }
    }
  }
}

}  // namespace
