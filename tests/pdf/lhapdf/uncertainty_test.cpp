// The combination of a set's members into a PDF uncertainty: the LHAPDF
// library's own combination of the 57 CT14nlo members at both confidence
// levels, the three error types on values worked out by hand, the rescaling
// between levels, the alpha_s error in quadrature, and the refused rules.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/error.hpp"
#include "pdf/lhapdf/member_set.hpp"
#include "pdf/lhapdf/uncertainty.hpp"
#include "tests/support/pdfdata.hpp"

namespace ruxa {
namespace {

using namespace lhagrid;

Settings info(const std::string& text) { return parse_settings(text, "@/set.info"); }

ErrorRule rule_of(const std::string& type, std::size_t members, const std::string& extra = "") {
  return error_rule(info("ErrorType: " + type + "\n" + extra), members, "set");
}

// The reference combination: central, errplus, errminus and errsymm at 68 %
// and at the set's 90 %, for x, Q and parton id, against our densities of the
// 57 members combined here.
TEST(PdfUncertainty, Ct14nloMatchesTheLibrarysCombinationAtBothLevels) {
  RUXA_REQUIRE_PDFDATA(data);
  const MemberSet set = MemberSet::open("CT14nlo", (data / "lhapdf").string());
  const ErrorRule rule = error_rule(set.settings(), set.size(), set.name());
  ASSERT_EQ(rule.kind, ErrorKind::hessian);
  ASSERT_EQ(rule.conf_level, 90.0);
  std::ifstream in(data / "reference" / "uncertainty" / "CT14nlo.txt");
  ASSERT_TRUE(in) << "reference/uncertainty/CT14nlo.txt";
  std::vector<PartonArray> f(set.size());
  std::vector<double> values(set.size());
  int points = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    double x, q, want[7];
    int pid;
    ASSERT_TRUE(ls >> x >> q >> pid) << line;
    for (double& w : want) ASSERT_TRUE(ls >> w) << line;
    set.xfxq(x, q, f);
    const int slot = pid == 21 ? parton_slot(0) : parton_slot(pid);
    for (std::size_t m = 0; m < set.size(); ++m) values[m] = f[m][static_cast<std::size_t>(slot)];
    const Uncertainty u68 = uncertainty(values, rule);
    const Uncertainty u90 = uncertainty(values, rule, {.native_level = true});
    const double got[7] = {u68.central, u68.errplus, u68.errminus, u68.errsymm, u90.errplus, u90.errminus, u90.errsymm};
    // Member densities agree with the library's to about 1e-14 relative; the
    // errors are differences of them, so they are compared on the scale of the central value.
    const double scale = std::fabs(want[0]) + want[4];
    for (int i = 0; i < 7; ++i) {
      const double diff = std::fabs(got[i] - want[i]);
      EXPECT_LE(diff, 1e-12 * scale + 1e-300) << "x " << x << " Q " << q << " pid " << pid << " column " << i + 4
                                              << ": " << got[i] << " here, " << want[i] << " by the library";
    }
    EXPECT_EQ(u68.conf_level, kOneSigmaPercent);
    EXPECT_EQ(u90.conf_level, 90.0);
    ++points;
  }
  EXPECT_GT(points, 500);
}

TEST(PdfUncertainty, ErrorTypesOnValuesWorkedOutByHand) {
  struct Case {
    const char* what;
    std::string type;
    std::vector<double> v;
    UncertaintyOptions options;
    double central, plus, minus, symm;
  };
  // Two eigenvector pairs around 10: (+3, -1) and (+1, +2) give d+ = sqrt(9 + 4),
  // d- = 1, symmetric their mean. A pair on one side counts only its larger shift.
  const std::vector<Case> cases{
      {"hessian", "hessian", {10, 13, 9, 11, 12}, {}, 10, std::sqrt(13.0), 1, (std::sqrt(13.0) + 1) / 2},
      {"symmhessian", "symmhessian", {10, 13, 9, 12}, {}, 10, std::sqrt(14.0), std::sqrt(14.0), std::sqrt(14.0)},
      // replicas 1..4 = 1, 2, 3, 6: mean 3, sample variance (4 + 1 + 0 + 9) / 3
      {"replicas", "replicas", {99, 1, 2, 3, 6}, {}, 3, std::sqrt(14.0 / 3), std::sqrt(14.0 / 3), std::sqrt(14.0 / 3)},
      // with +as the last two members are left out of the PDF error
      {"hessian+as", "hessian+as", {10, 13, 9, 11, 12, 7, 15}, {}, 10, std::sqrt(13.0), 1, (std::sqrt(13.0) + 1) / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Uncertainty u = uncertainty(c.v, rule_of(c.type, c.v.size(), "ErrorConfLevel: 68.268949213708581\n"), c.options);
    EXPECT_DOUBLE_EQ(u.central, c.central);
    EXPECT_DOUBLE_EQ(u.errplus, c.plus);
    EXPECT_DOUBLE_EQ(u.errminus, c.minus);
    EXPECT_DOUBLE_EQ(u.errsymm, c.symm);
    EXPECT_EQ(u.scale, 1.0);
  }
  const Uncertainty as = uncertainty(std::vector<double>{10, 13, 9, 11, 12, 7, 15}, rule_of("hessian+as", 7));
  EXPECT_DOUBLE_EQ(as.alphas, 4.0);
}

// 100 replicas 1..100 in shuffled order: median 50.5, and the central 68 of
// them run from 17 to 84 (16 left out at each end).
TEST(PdfUncertainty, ReplicaIntervalLeavesOutTheTailsOfTheDistribution) {
  std::vector<double> v{0.0};
  for (int i = 0; i < 100; ++i) v.push_back(static_cast<double>((i * 37) % 100 + 1));
  const Uncertainty u = uncertainty(v, rule_of("replicas", v.size()), {.replica_interval = true});
  EXPECT_EQ(u.central, 50.5);
  EXPECT_EQ(u.errplus, 84 - 50.5);
  EXPECT_EQ(u.errminus, 50.5 - 17);
  EXPECT_EQ(u.errsymm, (84 - 17) / 2.0);
  const Uncertainty sd = uncertainty(v, rule_of("replicas", v.size()));
  EXPECT_DOUBLE_EQ(sd.central, 50.5);
  EXPECT_NEAR(sd.errsymm, std::sqrt(100.0 * 101.0 / 12.0), 1e-12);
}

TEST(PdfUncertainty, NinetyPercentSetsRescaledToOneSigmaUnlessKept) {
  EXPECT_NEAR(two_sided_quantile(90.0), 1.6448536269514722, 1e-15);
  EXPECT_NEAR(two_sided_quantile(kOneSigmaPercent), 1.0, 1e-15);
  EXPECT_NEAR(two_sided_quantile(95.0), 1.959963984540054, 1e-15);
  const std::vector<double> v{10, 13, 9};
  const ErrorRule r = rule_of("hessian", 3, "ErrorConfLevel: 90\n");
  const Uncertainty one = uncertainty(v, r);
  const Uncertainty native = uncertainty(v, r, {.native_level = true});
  EXPECT_DOUBLE_EQ(native.errplus, 3.0);
  EXPECT_DOUBLE_EQ(one.errplus, 3.0 / 1.6448536269514722);
  EXPECT_DOUBLE_EQ(one.errminus, 1.0 / 1.6448536269514722);
  EXPECT_EQ(native.conf_level, 90.0);
  // a set without ErrorConfLevel is at one sigma already
  EXPECT_EQ(uncertainty(v, rule_of("hessian", 3)).scale, 1.0);
  // replicas are not rescaled
  EXPECT_EQ(uncertainty(std::vector<double>{0, 1, 2, 3}, rule_of("replicas", 4, "ErrorConfLevel: 90\n")).scale, 1.0);
}

TEST(PdfUncertainty, AlphasErrorAddsInQuadrature) {
  Uncertainty pdf;
  pdf.errplus = 3.0;
  pdf.errminus = 1.0;
  pdf.errsymm = 2.0;
  const double as = alphas_error(10.0, 18.0);
  EXPECT_EQ(as, 4.0);
  const TotalError t = in_quadrature(pdf, as);
  EXPECT_DOUBLE_EQ(t.plus, 5.0);
  EXPECT_DOUBLE_EQ(t.minus, std::sqrt(17.0));
  EXPECT_DOUBLE_EQ(t.symm, std::sqrt(20.0));
  EXPECT_DOUBLE_EQ(in_quadrature(pdf, -as).plus, 5.0);  // the sign of the shift does not matter
}

TEST(PdfUncertainty, RefusesRulesItCannotApply) {
  struct Case {
    const char* what;
    std::string info;
    std::size_t members;
    std::vector<std::string> expect;
  };
  const std::vector<Case> cases{
      {"unknown type", "ErrorType: bootstrap\n", 5, {"set", "ErrorType 'bootstrap'", "@/set.info line 1", "hessian, symmhessian, replicas"}},
      {"no type", "SetDesc: x\n", 5, {"no ErrorType"}},
      {"even hessian", "ErrorType: hessian\n", 4, {"odd number", "4 members"}},
      {"hessian+as without pairs", "ErrorType: hessian+as\n", 3, {"3 members (2 of them alpha_s"}},
      {"one member", "ErrorType: symmhessian\n", 1, {"at least one eigenvector"}},
      {"one replica", "ErrorType: replicas\n", 2, {"at least two replicas"}},
      {"bad level", "ErrorType: hessian\nErrorConfLevel: 190\n", 5, {"ErrorConfLevel '190'", "line 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      error_rule(info(c.info), c.members, "set");
      FAIL() << "no error";
    } catch (const PdfError& e) {
      for (const auto& part : c.expect) EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(uncertainty(std::vector<double>{1, 2}, rule_of("hessian", 3)), PdfError);
}

}  // namespace
}  // namespace ruxa
