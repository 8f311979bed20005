// The panel integration of ruxa-xs: the property of the
// density interpolation it is built on (cubic in the scale variable between
// neighbouring Q knots), and its results against the nested adaptive levels
// and against itself at a much tighter precision.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include <tbb/global_control.h>

#include "tests/support/pdfdata.hpp"
#include "xs/integrate.hpp"
#include "xs/integrate_panels.hpp"
#include "xs/pdf_source.hpp"

namespace ruxa::xs {
namespace {

struct Source {
  const char* name;
  const char* folder;  // below the data folder
};
void PrintTo(const Source& s, std::ostream* os) { *os << s.name; }

class XsPanelsData : public testing::TestWithParam<Source> {
 protected:
  void SetUp() override {
    RUXA_REQUIRE_PDFDATA(dir);
    pdf_ = std::make_unique<PdfSource>(GetParam().name, (dir / GetParam().folder).string(), 91.1876);
  }
  std::unique_ptr<PdfSource> pdf_;
};

// What the panels rely on: between neighbouring Q knots a density at fixed x
// is a cubic in the scale variable (four values fix it anywhere inside), and
// at a knot it is not one cubic on both sides (the kink the panels avoid).
TEST_P(XsPanelsData, DensitiesAreCubicInTheScaleVariableBetweenQKnots) {
  const DensityKnots& k = pdf_->info().knots;
  ASSERT_GT(k.x.size(), 20u);
  ASSERT_GT(k.q.size(), 10u);
  auto var = [&](double q) { return k.loglog ? std::log(std::log(q / k.lambda)) : std::log(q * q); };
  auto mu = [&](double v) { return k.loglog ? k.lambda * std::exp(std::exp(v)) : std::exp(v / 2.0); };
  // Lagrange value at v from four nodes vn with values fn.
  auto cubic = [](const double* vn, const double* fn, double v) {
    double s = 0.0;
    for (int j = 0; j < 4; ++j) {
      double l = 1.0;
      for (int i = 0; i < 4; ++i)
        if (i != j) l *= (v - vn[i]) / (vn[j] - vn[i]);
      s += l * fn[j];
    }
    return s;
  };
  const DensityAccess& f = pdf_->densities();
  double worst_inside = 0.0, kink = 0.0;
  for (std::size_t p = 0; p + 1 < k.q.size(); ++p) {
    if (k.q[p] < 20.0 || k.q[p + 1] > 5e4) continue;  // the scales of these cross sections
    const double v0 = var(k.q[p]), v1 = var(k.q[p + 1]);
    const double vn[4] = {v0, v0 + 0.3 * (v1 - v0), v0 + 0.7 * (v1 - v0), v1};
    const double vq[2] = {v0 + 0.13 * (v1 - v0), v0 + 0.91 * (v1 - v0)};
    for (double x : {3e-4, 0.004, 0.05, 0.3}) {
      PartonArray a[4], b{};
      for (int j = 0; j < 4; ++j) f.struc(x, mu(vn[j]), a[j]);
      for (double v : vq) {
        f.struc(x, mu(v), b);
        for (int id : {0, 1, 2, -1, -2}) {  // gluon, d, u and their antiquarks
          const auto s = static_cast<std::size_t>(parton_slot(id));
          const double fn[4] = {a[0][s], a[1][s], a[2][s], a[3][s]};
          const double scale = std::fabs(b[s]) + 1e-300;
          worst_inside = std::max(worst_inside, std::fabs(cubic(vn, fn, v) - b[s]) / scale);
        }
      }
      // The cubic of this panel continued past its upper knot into the next panel.
      if (p + 2 < k.q.size()) {
        const double v2 = var(k.q[p + 2]);
        f.struc(x, mu(v1 + 0.5 * (v2 - v1)), b);
        const auto s = static_cast<std::size_t>(parton_slot(0));
        const double fn[4] = {a[0][s], a[1][s], a[2][s], a[3][s]};
        kink = std::max(kink, std::fabs(cubic(vn, fn, v1 + 0.5 * (v2 - v1)) - b[s]) / b[s]);
      }
    }
  }
  EXPECT_LT(worst_inside, 1e-11) << GetParam().name;
  EXPECT_GT(kink, 1e-7) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Sets, XsPanelsData,
                         testing::Values(Source{"CT14nlo", "lhapdf"}, Source{"MMHT2014nlo68cl", "lhapdf"},
                                         Source{"cteq6m", "."}),
                         [](const testing::TestParamInfo<Source>& i) { return std::string(i.param.name); });

struct Case {
  const char* label;
  const char* set;
  const char* folder;
  std::vector<Process> processes;
  double sqrts;
  bool ppbar;
  ScaleChoice choice;
  int scales;  // 1 or 7
  bool nlo;
};

std::vector<ScalePair> seven() {
  std::vector<ScalePair> s;
  for (double a : {0.5, 1.0, 2.0})
    for (double b : {0.5, 1.0, 2.0})
      if (!((a == 0.5 && b == 2.0) || (a == 2.0 && b == 0.5))) s.push_back({a, b});
  return s;
}

PointSpec spec_of(const Case& c) {
  PointSpec s;
  s.sqrts = c.sqrts;
  s.ppbar = c.ppbar;
  s.mh = 125.0;
  s.ew.sw2 = 1.0 - (s.ew.mw * s.ew.mw) / (s.ew.mz * s.ew.mz);
  s.processes = c.processes;
  s.mv = boson_mass(c.processes.front(), s.ew);
  s.choice = c.choice;
  if (c.scales == 7) s.scales = seven();
  s.nlo = c.nlo;
  return s;
}

// The highest order's component of process p at the central scale.
std::size_t top(const PointModel& m, std::size_t p) { return m.index(p, 0, kNlo); }
std::size_t top(const NnloPointModel& m, std::size_t p) { return m.index(p, 0, NnloPointModel::kNnlo); }

// Two independent integrations of the same point: the panels on the knots
// and the nested plain adaptive levels (no knots) agree within their errors,
// on every channel and scale pair; and the panels' error is honest: their true
// error, against a run `tighter` times tighter, is below the estimate (and,
// where asked, that run's estimate below its own request).
template <class Model>
void compare(const Case& c, const std::filesystem::path& dir, double precision, double tighter,
             bool tight_meets_request) {
  const PdfSource pdf(c.set, (dir / c.folder).string(), 91.1876);
  PointSpec s = spec_of(c);
  const Model nested(s, pdf.densities(), pdf.coupling());
  s.knots = pdf.info().knots;
  const Model panels(s, pdf.densities(), pdf.coupling());
  ASSERT_TRUE(PanelIntegrator(panels).applies()) << c.label;
  const PointResult rn = integrate_adaptive(nested, 10.0 * precision);
  const PointResult coarse = integrate_adaptive(panels, precision);
  const PointResult tight = integrate_adaptive(panels, precision / tighter);
  EXPECT_TRUE(coarse.converged && tight.converged) << c.label;
  // what ran, as the JSON's integrator.method names it
  EXPECT_TRUE(coarse.knot_panels && tight.knot_panels) << c.label;
  EXPECT_FALSE(rn.knot_panels) << c.label;
  for (std::size_t i = 0; i < panels.components(); ++i) {
    EXPECT_NEAR(coarse.value[i], rn.value[i], coarse.error[i] + rn.error[i]) << c.label << " component " << i;
    EXPECT_LE(std::fabs(coarse.value[i] - tight.value[i]), coarse.error[i]) << c.label << " component " << i;
    EXPECT_LE(tight.error[i], coarse.error[i]) << c.label << " component " << i;
  }
  for (std::size_t p = 0; p < c.processes.size(); ++p) {
    const double v = coarse.value[top(panels, p)], err = coarse.error[top(panels, p)];
    EXPECT_LT(err, precision * std::fabs(v)) << c.label;
    // the fixed z rule's estimate, added to the adaptive levels', stays below a tight request too
    if (tight_meets_request) {
      EXPECT_LT(tight.error[top(panels, p)], precision / tighter * std::fabs(tight.value[top(panels, p)])) << c.label;
    }
  }
}

TEST(XsPanels, AgreeWithNestedLevelsAndTheirErrorsAreHonest) {
  RUXA_REQUIRE_PDFDATA(dir);
  const Case cases[] = {
      {"W+H W-H dynamic 13 TeV", "CT14nlo", "lhapdf", {Process::wplus, Process::wminus}, 13000.0, false,
       ScaleChoice::dynamic, 1, true},
      {"ZH classic 13.6 TeV", "CT14nlo", "lhapdf", {Process::z}, 13600.0, false, ScaleChoice::classic, 1, true},
      {"ZH fixed 7 scales", "MMHT2014nlo68cl", "lhapdf", {Process::z}, 13600.0, false, ScaleChoice::fixed, 7, true},
      {"WH ppbar dynamic 7 scales", "CT14nlo", "lhapdf", {Process::wsum}, 1960.0, true, ScaleChoice::dynamic, 7,
       true},
      {"W+H ppbar CTEQ6 table", "cteq6m", ".", {Process::wplus}, 1960.0, true, ScaleChoice::dynamic, 1, true},
      // scales above the table's last Q knot: its last panel continued
      {"W+H CTEQ6 table 13 TeV", "cteq6m", ".", {Process::wplus}, 13000.0, false, ScaleChoice::dynamic, 1, true},
      {"ZH LO", "CT14nlo", "lhapdf", {Process::z}, 13600.0, false, ScaleChoice::dynamic, 1, false},
  };
  for (const Case& c : cases) compare<PointModel>(c, dir, 1e-4, 300.0, false);
}

// The same at NNLO: the O(a^2) channels (the Z-only ones for ZH), the fixed
// scale whose logarithms vary with z, and the continued last Q panel.
TEST(XsPanels, NnloAgreesWithNestedLevelsAndItsErrorsAreHonest) {
  RUXA_REQUIRE_PDFDATA(dir);
  const Case cases[] = {
      {"NNLO W+H W-H dynamic 13 TeV", "NNPDF31_nnlo_as_0118_mc", "lhapdf", {Process::wplus, Process::wminus}, 13000.0,
       false, ScaleChoice::dynamic, 1, true},
      {"NNLO ZH fixed 7 scales", "NNPDF31_nnlo_as_0118_mc", "lhapdf", {Process::z}, 13600.0, false,
       ScaleChoice::fixed, 7, true},
      {"NNLO WH ppbar dynamic 7 scales", "CT14nlo", "lhapdf", {Process::wsum}, 1960.0, true, ScaleChoice::dynamic, 7,
       true},
      {"NNLO W+H CTEQ6 table 13 TeV", "cteq6m", ".", {Process::wplus}, 13000.0, false, ScaleChoice::dynamic, 1, true},
  };
  for (const Case& c : cases) compare<NnloPointModel>(c, dir, 1e-4, 100.0, true);
}

// The tau nodes run in parallel: the same digits (values, errors, the count
// of evaluations) on one thread, on three and on every core, at NLO and NNLO.
TEST(XsPanels, SameDigitsOnAnyNumberOfThreads) {
  RUXA_REQUIRE_PDFDATA(dir);
  const Case c{"W+H W-H dynamic 7 scales", "CT14nlo", "lhapdf", {Process::wplus, Process::wminus}, 13000.0, false,
               ScaleChoice::dynamic, 7, true};
  const PdfSource pdf(c.set, (dir / c.folder).string(), 91.1876);
  PointSpec s = spec_of(c);
  s.knots = pdf.info().knots;
  const PointModel nlo(s, pdf.densities(), pdf.coupling());
  const NnloPointModel nnlo(s, pdf.densities(), pdf.coupling());
  auto both = [&] { return std::make_pair(integrate_adaptive(nlo, 1e-5), integrate_adaptive(nnlo, 1e-5)); };
  const auto all = both();
  for (const std::size_t threads : {std::size_t{1}, std::size_t{3}}) {
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    const auto few = both();
    EXPECT_EQ(few.first.value, all.first.value) << threads << " threads";
    EXPECT_EQ(few.first.error, all.first.error) << threads << " threads";
    EXPECT_EQ(few.first.evaluations, all.first.evaluations) << threads << " threads";
    EXPECT_EQ(few.second.value, all.second.value) << threads << " threads";
    EXPECT_EQ(few.second.error, all.second.error) << threads << " threads";
    EXPECT_EQ(few.second.evaluations, all.second.evaluations) << threads << " threads";
  }
}

}  // namespace
}  // namespace ruxa::xs
