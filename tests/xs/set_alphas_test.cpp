// alpha_s(Q) of every LHAPDF set against the library's alphasQ in the
// reference files: knots, midpoints and points below and above the table.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "common/error.hpp"
#include "pdf/lhapdf/info.hpp"
#include "pdf/lhapdf/set_alphas.hpp"
#include "tests/support/pdfdata.hpp"

namespace ruxa {
namespace {

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class SetAlphasReference : public testing::TestWithParam<const char*> {};

TEST_P(SetAlphasReference, MatchesTheLibraryToRounding) {
  RUXA_REQUIRE_PDFDATA(dir);
  const std::string set = GetParam();
  const auto info = dir / "lhapdf" / set / (set + ".info");
  const SetAlphas a(lhagrid::parse_settings(slurp(info), info.string()), info.string());
  EXPECT_EQ(a.kind(), SetAlphas::Kind::ipol);
  std::istringstream ref(slurp(dir / "reference" / "alphas" / (set + ".txt")));
  std::string line;
  int points = 0;
  while (std::getline(ref, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    double q = 0.0, want = 0.0;
    ASSERT_TRUE(ls >> q >> want) << line;
    EXPECT_NEAR(a.alphas_q(q), want, 4e-16 * want) << set << " at Q = " << q;
    ++points;
  }
  EXPECT_GT(points, 50);
}

INSTANTIATE_TEST_SUITE_P(Sets, SetAlphasReference,
                         testing::Values("CT10nlo", "CT14nlo", "MMHT2014nlo68cl", "NNPDF30_nlo_as_0118",
                                         "NNPDF31_nnlo_as_0118_mc", "cteq6l1"));

lhagrid::Settings settings(const std::string& text) { return lhagrid::parse_settings(text, "test.info"); }

// The analytic and ODE forms have no reference set; they must agree with each
// other where both describe the same running (five flavours near MZ, 2 loops)
// and reproduce alpha_s(MZ).
TEST(SetAlphasForms, AnalyticAndOdeAgreeAtTwoLoops) {
  const SetAlphas ode(settings("AlphaS_Type: ode\nAlphaS_OrderQCD: 1\nAlphaS_MZ: 0.118\nMZ: 91.1876\n"), "ode.info");
  EXPECT_NEAR(ode.alphas_q(91.1876), 0.118, 1e-14);
  EXPECT_GT(ode.alphas_q(10.0), ode.alphas_q(91.1876));
  EXPECT_LT(ode.alphas_q(1000.0), ode.alphas_q(91.1876));
  // Lambda_5 of alpha_s(MZ) = 0.118 at two loops in the expanded form is about 0.228 GeV.
  const SetAlphas an(settings("AlphaS_Type: analytic\nAlphaS_OrderQCD: 1\nAlphaS_Lambda5: 0.228\nMBottom: 4.75\n"),
                     "an.info");
  EXPECT_NEAR(an.alphas_q(91.1876), 0.118, 0.002);
  EXPECT_NEAR(an.alphas_q(300.0) / ode.alphas_q(300.0), 1.0, 0.01);
}

TEST(SetAlphasForms, BadEntriesAreNamed) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"AlphaS_Type: spline\n", "AlphaS_Type 'spline'"},
      {"AlphaS_Type: ipol\nAlphaS_Qs: [1, 2]\nAlphaS_Vals: [0.3]\n", "AlphaS_Qs has 2 values"},
      {"AlphaS_Type: ipol\nAlphaS_Qs: [1, 2, x]\nAlphaS_Vals: [0.3, 0.2, 0.1]\n", "item 'x'"},
      {"AlphaS_Type: ipol\nAlphaS_Qs: [2, 1]\nAlphaS_Vals: [0.3, 0.2]\n", "decrease"},
      {"AlphaS_Type: analytic\n", "AlphaS_Lambda"},
      {"AlphaS_Type: ode\n", "AlphaS_MZ"},
  };
  for (const auto& c : cases) {
    try {
      SetAlphas(settings(c.text), "bad.info");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const PdfError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.info"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace ruxa
