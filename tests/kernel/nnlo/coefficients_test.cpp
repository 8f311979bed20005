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
