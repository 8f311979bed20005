// The hadronic sigma(p p -> g g -> Z H) at LO against the sheet's numbers
// (NNPDF31_nnlo_as_0118_mc member 0 with the set's own alpha_s, muR = muF =
// xi M(ZH), top and bottom loops, no widths), and the quadrature's own
// convergence: the sheet's numbers are accurate to about 3e-5.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "kernel/ggzh/cross_section.hpp"
#include "pdf/lhapdf/lhapdf_reader.hpp"
#include "pdf/lhapdf/set_alphas.hpp"
#include "tests/support/pdfdata.hpp"

namespace ruxa::ggzh {
namespace {

class GgzhHadronic : public testing::Test {
 protected:
  void load(const std::filesystem::path& dir) {
    reader_.setpdfpath((dir / "lhapdf").string());
    reader_.initpdfsetbyname("NNPDF31_nnlo_as_0118_mc");
    reader_.initpdf(0);
    alphas_.emplace(reader_.settings(), "NNPDF31_nnlo_as_0118_mc.info");
  }
  double gluons(double x1, double x2, double q) const {
    PartonArray f1, f2;
    reader_.evolvepdf(x1, q, f1);
    reader_.evolvepdf(x2, q, f2);
    return f1[parton_slot(0)] * f2[parton_slot(0)];
  }
  double sigma_fb(const HadronicCrossSection& h, double xi) const {
    auto g = [this](double x1, double x2, double q) { return gluons(x1, x2, q); };
    auto a = [this](double q) { return alphas_->alphas_q(q); };
    return 1e3 * h.sigma(g, a, Scale{xi, 0.0}, Scale{xi, 0.0});
  }
  LhapdfReader reader_;
  std::optional<SetAlphas> alphas_;
};

TEST_F(GgzhHadronic, SheetNumbersAtThirteenAndThirteenSixTeV) {
  RUXA_REQUIRE_PDFDATA(dir);
  load(dir);
  const struct {
    double rs, xi, fb;
  } rows[] = {
      {13000, 0.5, 63.926}, {13000, 1.0, 50.976}, {13000, 2.0, 41.191},
      {13600, 0.5, 70.605}, {13600, 1.0, 56.479}, {13600, 2.0, 45.765},
  };
  const Parameters p;
  for (const double rs : {13000.0, 13600.0}) {
    const HadronicCrossSection h(p, rs);
    for (const auto& r : rows) {
      if (r.rs != rs) continue;
      // The sheet's integration is accurate to about 3e-5 and printed to 5 digits.
      EXPECT_NEAR(sigma_fb(h, r.xi) / r.fb, 1.0, 5e-5) << rs << " GeV, xi = " << r.xi;
    }
  }
}

// The contributions of the M(ZH) intervals at 13 TeV, xi = 1, as the sheet
// lists them (14.31, 18.00, 16.66, 1.935, 0.0663, 3.6e-4, 6e-7 fb).
TEST_F(GgzhHadronic, ContributionsPerMassInterval) {
  RUXA_REQUIRE_PDFDATA(dir);
  load(dir);
  const HadronicCrossSection h(Parameters{}, 13000.0);
  auto g = [this](double x1, double x2, double q) { return gluons(x1, x2, q); };
  auto a = [this](double q) { return alphas_->alphas_q(q); };
  const std::vector<double> parts = h.sigma_by_interval(g, a);
  const std::vector<double> bounds = h.interval_bounds();
  const std::vector<double> want_bounds = {216.1876, 345.0, 400.0, 600.0, 1000.0, 2000.0, 4000.0, 8000.0};
  ASSERT_EQ(bounds.size(), want_bounds.size());
  for (std::size_t i = 0; i < bounds.size(); ++i) EXPECT_NEAR(bounds[i], want_bounds[i], 1e-9);
  const double want[] = {14.31, 18.00, 16.66, 1.935, 0.0663, 3.6e-4, 6e-7};
  const double digits[] = {5e-3, 5e-3, 5e-3, 5e-3, 5e-3, 0.15, 0.5};
  ASSERT_EQ(parts.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_NEAR(1e3 * parts[i] / want[i], 1.0, digits[i]) << "interval " << i;
  EXPECT_NEAR(std::accumulate(parts.begin(), parts.end(), 0.0) / h.sigma(g, a), 1.0, 1e-14);
}

// The default rule against one with twice the nodes in every direction: the
// claim that the default reaches 1e-5.
TEST_F(GgzhHadronic, DefaultRuleConvergedToOneInTenThousandth) {
  RUXA_REQUIRE_PDFDATA(dir);
  load(dir);
  const Parameters p;
  const HadronicCrossSection coarse(p, 13600.0);
  HadronicRule fine_rule;
  fine_rule.mass_nodes = 64;
  fine_rule.angle_nodes = 128;
  fine_rule.lumi_nodes = 160;
  const HadronicCrossSection fine(p, 13600.0, fine_rule);
  for (const double xi : {0.5, 1.0, 2.0}) {
    EXPECT_NEAR(sigma_fb(coarse, xi) / sigma_fb(fine, xi), 1.0, 1e-5) << "xi = " << xi;
  }
}

}  // namespace
}  // namespace ruxa::ggzh
