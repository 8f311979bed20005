// g g -> Z H as the added process of a fiducial ZH run (analytic stand-in
// densities, one-loop alpha_s): the Born-like and real integrators are
// untouched by it, so the run's NLO total and bins are those of the run
// without it plus its own share; without cuts and with stable Z and H its
// share is the hadronic g g -> Z H cross section within the Monte Carlo
// error; with decays it carries the branching ratios of the cuts; a W H run
// refuses it.
#include <gtest/gtest.h>

#include <cmath>

#include "common/constants.hpp"
#include "common/error.hpp"
#include "kernel/ggzh/cross_section.hpp"
#include "kernel/ggzh/fiducial_added.hpp"
#include "tests/kernel/fake_proton.hpp"

namespace ruxa::ggzh {
namespace {

using namespace vhdiff;

using test::running_alphas;

const auto kAlphas = [](double q) { return running_alphas(q); };

FiducialRequest zh_request() {
  FiducialRequest r;
  r.channel = VhChannel::z;
  r.hadronic.sqrts = 13600.0;
  r.hadronic.scale = ScaleChoice::dynamic;
  r.analysis.cuts.decays = false;
  r.analysis.histograms.push_back({"ptv", Observable::ptv, {0.0, 100.0, 200.0, 400.0}, std::nullopt});
  r.pairs = {{1.0, 1.0}, {2.0, 2.0}};
  r.calls = 8000;
  r.iterations = 4;
  r.warmup = 2;
  r.precision = 0.0;
  r.seed = 3;
  return r;
}

TEST(GgzhAddedProcess, AddsItsShareToTheHighestOrderAndLeavesTheRestAlone) {
  const test::FakeProton pdf;
  FiducialRequest r = zh_request();
  const FiducialResult without = run_fiducial(r, pdf, kAlphas);
  const GgzhAddedProcess gg(r, 172.5, 4.75, pdf, kAlphas);
  r.added = &gg;
  const FiducialResult with = run_fiducial(r, pdf, kAlphas);
  ASSERT_TRUE(with.has_added);
  for (std::size_t k = 0; k < r.pairs.size(); ++k) {
    const FiducialPairResult& a = with.pairs[k];
    const FiducialPairResult& b = without.pairs[k];
    EXPECT_EQ(a.lo.value, b.lo.value) << "pair " << k << ": the LO of an NLO run stays without g g -> Z H";
    EXPECT_GT(a.added.value, 0.0);
    EXPECT_NEAR(a.nlo.value, b.nlo.value + a.added.value, 1e-13 * a.nlo.value) << "pair " << k;
    EXPECT_NEAR(a.nlo.error, std::hypot(b.nlo.error, a.added.error), 1e-12 * a.nlo.error);
    double bins = 0.0;
    for (const FiducialEstimate& e : a.histograms[0].nlo) bins += e.value;
    bins += a.histograms[0].underflow_nlo.value + a.histograms[0].overflow_nlo.value;
    EXPECT_NEAR(bins, a.nlo.value, 1e-12 * a.nlo.value) << "pair " << k << ": bins add up to the total";
  }
}

TEST(GgzhAddedProcess, StableShareIsTheHadronicCrossSection) {
  const test::FakeProton pdf;
  FiducialRequest r = zh_request();
  r.order = FiducialOrder::lo;
  r.pairs = {{1.0, 1.0}};
  r.calls = 20000;
  const GgzhAddedProcess gg(r, 172.5, 4.75, pdf, kAlphas);
  r.added = &gg;
  const FiducialResult res = run_fiducial(r, pdf, kAlphas);
  const Parameters p{r.ew.gf, r.ew.mz, r.ew.mh, 172.5, 4.75};
  const double want = HadronicCrossSection(p, r.hadronic.sqrts).sigma(DensityGluons{pdf}, kAlphas);
  const FiducialEstimate& got = res.pairs[0].added;
  EXPECT_LT(std::abs(got.value - want), 4.0 * got.error + 2e-3 * want)
      << got.value << " +- " << got.error << " pb against " << want << " pb";
  EXPECT_LT(got.error, 0.02 * want);
}

TEST(GgzhAddedProcess, DecayedShareCarriesTheBranchingRatiosOfTheCuts) {
  const test::FakeProton pdf;
  FiducialRequest r = zh_request();
  r.order = FiducialOrder::lo;
  r.pairs = {{1.0, 1.0}};
  const GgzhAddedProcess stable(r, 172.5, 4.75, pdf, kAlphas);
  r.added = &stable;
  const double s = run_fiducial(r, pdf, kAlphas).pairs[0].added.value;
  r.analysis.cuts.decays = true;
  r.analysis.cuts.br_z_ll = 0.03;
  r.analysis.cuts.br_h_bb = 0.5;
  const GgzhAddedProcess decayed(r, 172.5, 4.75, pdf, kAlphas);
  r.added = &decayed;
  const double d = run_fiducial(r, pdf, kAlphas).pairs[0].added.value;
  // No cut reads the decay products: the same points, the same weights
  // times the two branching ratios.
  EXPECT_NEAR(d / s, 0.03 * 0.5, 1e-12);
}

TEST(GgzhAddedProcess, RefusesAWhRun) {
  const test::FakeProton pdf;
  FiducialRequest r = zh_request();
  r.channel = VhChannel::wplus;
  EXPECT_THROW(GgzhAddedProcess(r, 172.5, 4.75, pdf, kAlphas), SettingError);
}

}  // namespace
}  // namespace ruxa::ggzh
