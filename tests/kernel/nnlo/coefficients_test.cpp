// Every coefficient piece against the sheet's 40-digit values, the channel
// assembly against the pieces, and the limits z -> 1 and z -> 0.
#include "kernel/nnlo/coefficients.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "tests/kernel/nnlo/sheet_values.hpp"
#include "tests/support/pdfdata.hpp"

namespace {

using namespace ruxa::nnlo;
using Piece = std::function<double(const ZFunctions&, double lF, double lR)>;

constexpr int kNf = 5;
constexpr double kEps = std::numeric_limits<double>::epsilon();

const std::map<std::string, Piece>& pieces() {
  static const std::map<std::string, Piece> m = {
      {"c1_delta", [](const ZFunctions&, double lF, double) { return c1_delta(lF); }},
      {"c1_D0", [](const ZFunctions&, double lF, double) { return c1_d0(lF); }},
      {"c1_D1", [](const ZFunctions&, double, double) { return c1_d1(); }},
      {"Dns1_reg", [](const ZFunctions& p, double lF, double) { return dns1_reg(p, lF); }},
      {"Dqg1", [](const ZFunctions& p, double lF, double) { return dqg1(p, lF); }},
      {"c2_delta", [](const ZFunctions&, double lF, double lR) { return c2_delta(lF, lR, kNf); }},
      {"c2_D3", [](const ZFunctions&, double, double) { return c2_d3(); }},
      {"c2_D2", [](const ZFunctions&, double lF, double) { return c2_d2(lF, kNf); }},
      {"c2_D1", [](const ZFunctions&, double lF, double lR) { return c2_d1(lF, lR, kNf); }},
      {"c2_D0", [](const ZFunctions&, double lF, double lR) { return c2_d0(lF, lR, kNf); }},
      {"Rns_nf", [](const ZFunctions& p, double lF, double lR) { return rns_nf(p, lF, lR); }},
      {"Rns_CA", [](const ZFunctions& p, double lF, double lR) { return rns_ca(p, lF, lR); }},
      {"Rns_CF", [](const ZFunctions& p, double lF, double) { return rns_cf(p, lF); }},
      {"Rns_AC", [](const ZFunctions& p, double lF, double) { return rns_ac(p, lF); }},
      {"Rbc", [](const ZFunctions& p, double, double) { return rbc(p); }},
      {"Rnff", [](const ZFunctions& p, double, double) { return rnff(p); }},
      {"Rax1", [](const ZFunctions& p, double, double) { return rax1(p); }},
      {"Dqg_A", [](const ZFunctions& p, double, double) { return dqg_a(p); }},
      {"Hqg_A", [](const ZFunctions& p, double lF, double lR) { return hqg_a(p, lF, lR); }},
      {"Dqg_F", [](const ZFunctions& p, double, double) { return dqg_f(p); }},
      {"Hqg_F", [](const ZFunctions& p, double lF, double) { return hqg_f(p, lF); }},
      {"Nqg", [](const ZFunctions& p, double lF, double lR) { return nqg(p, lF, lR); }},
      {"Rgg_A", [](const ZFunctions& p, double, double) { return rgg_a(p); }},
      {"Rgg_F", [](const ZFunctions& p, double lF, double) { return rgg_f(p, lF); }},
      {"Rcc", [](const ZFunctions& p, double lF, double) { return rcc(p, lF); }},
      {"Rcdv", [](const ZFunctions& p, double, double) { return rcdv(p); }},
      {"Rcda", [](const ZFunctions& p, double, double) { return rcda(p); }},
      {"Rce", [](const ZFunctions& p, double lF, double) { return rce(p, lF); }},
      {"Rcf", [](const ZFunctions& p, double, double) { return rcf(p); }},
      {"corr_ns_CA", [](const ZFunctions& p, double, double) { return corr_ns_ca(p); }},
      {"corr_ns_CF", [](const ZFunctions& p, double, double) { return corr_ns_cf(p); }},
      {"corr_qg_CA", [](const ZFunctions& p, double, double) { return corr_qg_ca(p); }},
      {"corr_qg_CF", [](const ZFunctions& p, double, double) { return corr_qg_cf(p); }},
  };
  return m;
}

// Every formula at six z and two scale choices. The pieces are sums of terms
// of size up to a few hundred (coefficients times logarithms) that cancel
// where a piece is small: the distribution coefficients at lF = ln 4, the
// pieces that vanish at z = 1 (BC, NFf, gg, CF, ... at z = 0.9 and 0.99).
// Rounding in such a sum is a few eps times the terms, so the tolerance is
// 16 eps (|value| + 100). Near z = 1 the logarithms of 1 - z and the
// polylogarithms of 1 - z are taken from 1 - z's own digits: no further
// loss there (the 1/(1-z) terms of the NS parts keep full relative precision).
TEST(NnloPieces, AgreeWithTheSheetValues) {
  std::string why;
  const auto file = ruxa::test::find_sheet_values(why);
  if (!file) {
    if (ruxa::test::pdfdata_required()) FAIL() << why;
    GTEST_SKIP() << why;
  }
  const auto rows = ruxa::test::read_sheet_values(*file);
  std::set<std::string> seen;
  for (const auto& r : rows) {
    const auto it = pieces().find(r.name);
    ASSERT_NE(it, pieces().end()) << "no function for " << r.name;
    seen.insert(r.name);
    const double got = it->second(z_functions(r.z), r.lF, r.lR);
    EXPECT_NEAR(got, r.value, 16.0 * kEps * (std::abs(r.value) + 100.0))
        << r.name << " at z = " << r.z << ", lF = " << r.lF << ", lR = " << r.lR;
  }
  EXPECT_EQ(rows.size(), 12 * pieces().size()) << "six z and two scale choices of every piece";
  EXPECT_EQ(seen.size(), pieces().size()) << "a piece without tabulated values";
}

}  // namespace

namespace {

// ---- limits -------------------------------------------------------------------
// z -> 1 with L = ln(1 - z): the NS regular part grows like -128 CF^2 L^3 (from
// (1 + z)(-64 L^3) of its CF^2 piece) plus lower powers of L; qg also like L^3.
// Near 1 - z ~ 1e-13 the power corrections ~ (1 - z) L^3 are far below
// rounding, so the coefficient is a polynomial in L there: its third divided
// difference is the L^3 coefficient and its fourth vanishes.
struct LogPoint {
  double L;
  double value;
};

LogPoint at_log(Channel c, double target) {
  const double z = -std::expm1(target);  // the double nearest 1 - e^target
  return {std::log1p(-z), regular_parts(z, {}).second[index(c)]};
}

// Newton divided difference f[x0, ..., xn].
double divided_difference(std::vector<LogPoint> p) {
  for (std::size_t order = 1; order < p.size(); ++order) {
    for (std::size_t i = 0; i + order < p.size(); ++i) {
      p[i].value = (p[i + 1].value - p[i].value) / (p[i + order].L - p[i].L);
    }
  }
  return p[0].value;
}

TEST(NnloLimits, LeadingLogarithmsAtThreshold) {
  const auto points = [](Channel c, int n) {
    std::vector<LogPoint> p;
    for (int i = 0; i < n; ++i) p.push_back(at_log(c, -26.0 - 2.0 * i));
    return p;
  };
  EXPECT_NEAR(divided_difference(points(Channel::ns, 4)), -128.0 * kCF * kCF, 1e-5);
  for (Channel c : {Channel::ns, Channel::qg}) {
    const double cubic = divided_difference(points(c, 4));
    EXPECT_GT(std::abs(cubic), 1.0) << channel_name(c);
    EXPECT_NEAR(divided_difference(points(c, 5)), 0.0, 1e-5 * std::abs(cubic)) << channel_name(c);
  }
}

// The interference channels and the gluon-gluon CA part vanish at z = 1, at
// least like (1 - z) (CE is the slowest, -4/9 (1 - z)); far from z = 1 they are
// of order one to a hundred. Rounding leaves an absolute 1e-14.
TEST(NnloLimits, InterferencePiecesVanishAtThreshold) {
  for (double d : {1e-4, 1e-8}) {
    const ZFunctions p = z_functions(1.0 - d);
    const double values[] = {rbc(p), rnff(p), rax1(p), rcdv(p), rcda(p), rce(p, 0.0), rcf(p), rgg_a(p)};
    for (double v : values) EXPECT_LT(std::abs(v), d + 1e-13) << "at 1 - z = " << d;
  }
  EXPECT_NEAR(rce(z_functions(1.0 - 1e-8), 0.0) / 1e-8, -4.0 / 9.0, 1e-5);
}

// z -> 0: qg and CC grow like 1/z (the high-energy limit, with finite
// z Delta). The other channels grow only like powers of ln z: gg and the
// quark-antiquark pieces have no 1/z terms, and those of CDV cancel (their
// zeta3/z), so z Delta -> 0. At z = 1e-9 the corrections to the limit of
// z Delta are of order z ln^3 z ~ 1e-5.
TEST(NnloLimits, HighEnergyBehaviour) {
  const RegularParts a = regular_parts(1e-9, {});
  const RegularParts b = regular_parts(1e-11, {});
  for (Channel c : {Channel::qg, Channel::cc}) {
    const double za = 1e-9 * a.second[index(c)];
    const double zb = 1e-11 * b.second[index(c)];
    EXPECT_GT(std::abs(zb), 0.1) << channel_name(c);
    EXPECT_NEAR(za, zb, 1e-4 * std::abs(zb)) << channel_name(c);
  }
  for (Channel c : {Channel::ns, Channel::gg, Channel::cdv, Channel::nff, Channel::bc, Channel::ax1, Channel::cda,
                    Channel::ce, Channel::cf}) {
    const double za = 1e-9 * a.second[index(c)];
    const double zb = 1e-11 * b.second[index(c)];
    EXPECT_LT(std::abs(za), 1e-3) << channel_name(c);
    EXPECT_LT(std::abs(zb), 0.1 * std::abs(za)) << channel_name(c);
  }
}

// ---- domain ---------------------------------------------------------------------
TEST(NnloPieces, RefuseMomentumFractionsOutsideTheOpenUnitInterval) {
  for (double z : {0.0, 1.0, -0.25, 1.5, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW((void)z_functions(z), ruxa::Error) << z;
  }
  try {
    (void)regular_parts(1.0, {});
    FAIL() << "z = 1 accepted";
  } catch (const ruxa::Error& e) {
    EXPECT_NE(std::string(e.what()).find("z = 1 outside the open interval (0, 1)"), std::string::npos) << e.what();
  }
}

}  // namespace
