// dsigma/dM(VH) in bins: summed over bins that cover the whole mass range it
// is the total cross section of the point integration within the errors (LO
// and NLO, every scale pair, both colliders, every scale choice); a bin split
// in two gives the same integral; nothing below the threshold MH + MV.
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "tests/support/pdfdata.hpp"
#include "tests/xs/test_point.hpp"
#include "xs/config.hpp"
#include "xs/distribution.hpp"
#include "xs/integrate.hpp"
#include "xs/pdf_source.hpp"

namespace ruxa::xs {
namespace {

std::vector<double> edges(double from, double to, int count) {
  std::vector<double> e;
  for (int i = 0; i <= count; ++i) e.push_back(i == count ? to : from + (to - from) * i / count);
  return e;
}

constexpr double kPrecision = 2e-3;

TEST(XsDistribution, BinsCoveringEveryMassSumToTheTotal) {
  RUXA_REQUIRE_PDFDATA(data);
  const PdfSource pdf("CT14nlo", (data / "lhapdf").string(), 91.1876);
  const struct {
    PointSpec point;
    std::vector<double> edges;
  } cases[] = {
      {test_point({Process::wplus, Process::wminus}, 1960.0, true, ScaleChoice::dynamic, 1), edges(200.0, 1960.0, 11)},
      {test_point({Process::z}, 700.0, false, ScaleChoice::fixed, 7), edges(150.0, 700.0, 5)},
      {test_point({Process::wsum}, 900.0, false, ScaleChoice::classic, 1), edges(205.0, 900.0, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(process_name(c.point.processes.front())) + " at " + std::to_string(c.point.sqrts));
    const PointModel whole(c.point, pdf.densities(), pdf.coupling());
    const PointResult total = integrate_adaptive(whole, kPrecision);
    const DistributionModel model(c.point, pdf.densities(), pdf.coupling(), c.edges);
    const DistributionResult d = integrate_distribution(model, kPrecision);
    ASSERT_TRUE(d.converged);
    for (std::size_t p = 0; p < c.point.processes.size(); ++p) {
      for (std::size_t k = 0; k < c.point.scales.size(); ++k) {
        for (auto [order, channel] : {std::pair{DistributionModel::kBinLo, kLo}, std::pair{DistributionModel::kBinNlo, kNlo}}) {
          double sum = 0.0, err = 0.0;
          for (std::size_t b = 0; b < model.bins(); ++b) {
            const double width = c.edges[b + 1] - c.edges[b];
            const double v = d.value[model.index(p, k, b, order)];
            EXPECT_GE(v, 0.0) << "bin " << b;
            sum += v * width;
            err += d.error[model.index(p, k, b, order)] * width;
          }
          const std::size_t i = whole.index(p, k, channel);
          EXPECT_NEAR(sum, total.value[i], err + total.error[i])
              << "process " << p << " scale pair " << k << (channel == kLo ? " LO" : " NLO");
          // the errors are honest but not inflated: of the size asked for
          EXPECT_LT(err, 3.0 * kPrecision * total.value[i]);
        }
      }
    }
  }
}

TEST(XsDistribution, SplitBinsAddUpAndNothingLiesBelowThreshold) {
  RUXA_REQUIRE_PDFDATA(data);
  const PdfSource pdf("CT14nlo", (data / "lhapdf").string(), 91.1876);
  const PointSpec s = test_point({Process::z}, 13600.0, false, ScaleChoice::dynamic, 1);
  const DistributionModel one(s, pdf.densities(), pdf.coupling(), {100.0, 200.0, 300.0, 500.0});
  const DistributionModel split(s, pdf.densities(), pdf.coupling(), {300.0, 350.0, 420.0, 500.0});
  const DistributionResult a = integrate_distribution(one, kPrecision);
  const DistributionResult b = integrate_distribution(split, kPrecision);
  for (auto order : {DistributionModel::kBinLo, DistributionModel::kBinNlo}) {
    // MH + MZ = 216 GeV: the first bin is empty, the second holds the peak.
    EXPECT_EQ(a.value[one.index(0, 0, 0, order)], 0.0);
    EXPECT_GT(a.value[one.index(0, 0, 1, order)], a.value[one.index(0, 0, 2, order)]);
    double sum = 0.0, err = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
      const double w = split.edges()[i + 1] - split.edges()[i];
      sum += b.value[split.index(0, 0, i, order)] * w;
      err += b.error[split.index(0, 0, i, order)] * w;
    }
    EXPECT_NEAR(sum, 200.0 * a.value[one.index(0, 0, 2, order)], err + 200.0 * a.error[one.index(0, 0, 2, order)]);
  }
  // The NLO correction raises every bin by a K factor of the usual size.
  for (std::size_t i = 1; i < 3; ++i) {
    const double k = a.value[one.index(0, 0, i, DistributionModel::kBinNlo)] / a.value[one.index(0, 0, i, DistributionModel::kBinLo)];
    EXPECT_GT(k, 1.05);
    EXPECT_LT(k, 1.5);
  }
}

// On the knot panels (the spec holds the set's knots): bins that cover every
// mass add up to the panel total of the same point, to far below the
// precision, at LO and NLO, every scale pair, both colliders and every scale
// choice; and the digits do not depend on the number of threads.
TEST(XsDistribution, PanelBinsAddUpToThePanelTotal) {
  RUXA_REQUIRE_PDFDATA(data);
  const PdfSource pdf("CT14nlo", (data / "lhapdf").string(), 91.1876);
  struct Case {
    PointSpec point;
    std::vector<double> edges;
  };
  std::vector<Case> cases = {
      {test_point({Process::wplus, Process::wminus}, 1960.0, true, ScaleChoice::dynamic, 1), edges(200.0, 1960.0, 11)},
      {test_point({Process::z}, 13000.0, false, ScaleChoice::dynamic, 7), edges(200.0, 13000.0, 40)},
      {test_point({Process::wsum}, 900.0, false, ScaleChoice::classic, 1), edges(205.0, 900.0, 3)},
      {test_point({Process::z}, 7000.0, false, ScaleChoice::fixed, 1), edges(150.0, 7000.0, 9)},
  };
  cases[3].point.nlo = false;
  for (Case& c : cases) {
    c.point.knots = pdf.info().knots;
    SCOPED_TRACE(std::string(process_name(c.point.processes.front())) + " at " + std::to_string(c.point.sqrts));
    const PointModel whole(c.point, pdf.densities(), pdf.coupling());
    const PointResult total = integrate_adaptive(whole, 1e-7);
    const DistributionModel model(c.point, pdf.densities(), pdf.coupling(), c.edges);
    const std::optional<DistributionResult> d = integrate_distribution_panels(model, 1e-6);
    ASSERT_TRUE(d.has_value());
    ASSERT_TRUE(d->converged);
    for (std::size_t p = 0; p < c.point.processes.size(); ++p) {
      for (std::size_t k = 0; k < c.point.scales.size(); ++k) {
        for (auto [order, channel] : {std::pair{DistributionModel::kBinLo, kLo}, std::pair{DistributionModel::kBinNlo, kNlo}}) {
          double sum = 0.0;
          for (std::size_t b = 0; b < model.bins(); ++b) {
            const double v = d->value[model.index(p, k, b, order)];
            EXPECT_GE(v, 0.0) << "bin " << b;
            sum += v * (c.edges[b + 1] - c.edges[b]);
          }
          const double t = total.value[whole.index(p, k, channel)];
          EXPECT_NEAR(sum / t, 1.0, 1e-6) << "process " << p << " scale pair " << k << (channel == kLo ? " LO" : " NLO");
        }
      }
    }
  }
  // The same digits on one thread and on four.
  const Case& c = cases[0];
  const DistributionModel model(c.point, pdf.densities(), pdf.coupling(), c.edges);
  std::optional<DistributionResult> one, four;
  {
    const tbb::global_control g(tbb::global_control::max_allowed_parallelism, 1);
    one = integrate_distribution_panels(model, 1e-4);
  }
  {
    const tbb::global_control g(tbb::global_control::max_allowed_parallelism, 4);
    four = integrate_distribution_panels(model, 1e-4);
  }
  ASSERT_TRUE(one && four);
  EXPECT_EQ(one->value, four->value);
  EXPECT_EQ(one->error, four->error);
}

// A panel bin's error covers its true error, taken against a run a hundred
// times tighter: W+H at 13 TeV in 50 GeV bins from 1.2 to 1.7 TeV, where the
// rapidity level's absolute tolerance governs and one region over the whole
// range (every x knot down to sqrt(tau)) has a Kronrod - Gauss difference far
// below its error (those LO bins were off by up to 8 times their estimate).
TEST(XsDistribution, PanelBinErrorsCoverTheirTrueError) {
  RUXA_REQUIRE_PDFDATA(data);
  const PdfSource pdf("CT14nlo", (data / "lhapdf").string(), 91.1876);
  PointSpec point = test_point({Process::wplus}, 13000.0, false, ScaleChoice::dynamic, 1);
  point.knots = pdf.info().knots;
  const DistributionModel model(point, pdf.densities(), pdf.coupling(), edges(1200.0, 1700.0, 10));
  const std::optional<DistributionResult> coarse = integrate_distribution_panels(model, 1e-4);
  const std::optional<DistributionResult> tight = integrate_distribution_panels(model, 1e-6);
  ASSERT_TRUE(coarse && tight);
  for (std::size_t i = 0; i < model.components(); ++i) {
    EXPECT_LE(std::fabs(coarse->value[i] - tight->value[i]), coarse->error[i]) << "component " << i;
    EXPECT_LE(tight->error[i], coarse->error[i]) << "component " << i;
  }
}

// The knot panels and the nested levels agree bin by bin within their errors,
// the bins around the threshold and far in the tail included; without knots
// the panels do not apply and integrate_distribution takes the levels.
TEST(XsDistribution, PanelBinsAgreeWithTheNestedLevels) {
  RUXA_REQUIRE_PDFDATA(data);
  const PdfSource pdf("CT14nlo", (data / "lhapdf").string(), 91.1876);
  const struct {
    PointSpec point;
    std::vector<double> edges;
  } cases[] = {
      {test_point({Process::z}, 13000.0, false, ScaleChoice::dynamic, 1), {150.0, 220.0, 250.0, 400.0, 900.0, 3000.0}},
      {test_point({Process::wplus}, 1960.0, true, ScaleChoice::dynamic, 7), edges(200.0, 1200.0, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(process_name(c.point.processes.front())) + " at " + std::to_string(c.point.sqrts));
    const DistributionModel plain(c.point, pdf.densities(), pdf.coupling(), c.edges);
    EXPECT_FALSE(integrate_distribution_panels(plain, 1e-3).has_value());
    PointSpec with_knots = c.point;
    with_knots.knots = pdf.info().knots;
    const DistributionModel model(with_knots, pdf.densities(), pdf.coupling(), c.edges);
    const DistributionResult levels = integrate_distribution_levels(model, 1e-3);
    const DistributionResult panels = integrate_distribution(model, 1e-3);
    const std::optional<DistributionResult> direct = integrate_distribution_panels(model, 1e-3);
    ASSERT_TRUE(direct.has_value());
    EXPECT_EQ(panels.value, direct->value);
    ASSERT_EQ(panels.value.size(), levels.value.size());
    for (std::size_t i = 0; i < panels.value.size(); ++i) {
      EXPECT_NEAR(panels.value[i], levels.value[i], panels.error[i] + levels.error[i]) << "component " << i;
      // the panel errors are of the size asked for, not inflated
      EXPECT_LE(panels.error[i], 1e-3 * std::fabs(panels.value[i]) + 1e-12) << "component " << i;
    }
  }
}

}  // namespace
}  // namespace ruxa::xs
