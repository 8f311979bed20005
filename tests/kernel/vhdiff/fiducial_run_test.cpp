// The fiducial event integrands and run_fiducial over analytic stand-in
// densities: point by point against the inclusive VhHadronic integrands,
// the integrated total without cuts against theirs, the record bookkeeping
// (bins + underflow + overflow = total, the events of a point combined
// before squaring), every scale pair on the same events, the branching
// ratios, and the refused requests.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include <tbb/global_control.h>

#include "common/constants.hpp"
#include "common/error.hpp"
#include "integration/parallel_evaluator.hpp"
#include "integration/random.hpp"
#include "integration/vegas.hpp"
#include "kernel/vhdiff/fiducial_integrands.hpp"
#include "kernel/vhdiff/fiducial_run.hpp"
#include "tests/kernel/fake_proton.hpp"

namespace ruxa::test {
namespace {

using namespace vhdiff;

constexpr double kSqrtS = 13600.0;

const double kVckm2[2][3] = {{0.948, 0.0503, 0.0}, {0.0488, 0.9506, 0.0017}};

// Stable V and H without cuts, the inclusive conventions (no s-channel
// width, unit branching ratio).
FiducialRequest inclusive_request(VhChannel channel) {
  FiducialRequest r;
  r.channel = channel;
  r.hadronic.sqrts = kSqrtS;
  r.hadronic.scale = ScaleChoice::dynamic;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) r.vckm2[i][j] = kVckm2[i][j];
  r.analysis.cuts.decays = false;
  r.calls = 20000;
  r.iterations = 5;
  r.warmup = 2;
  r.precision = 0.0;
  r.seed = 7;
  return r;
}

// The W(-> l nu) H fiducial region with two b jets and its histograms.
FiducialRequest wh_fiducial_request() {
  FiducialRequest r = inclusive_request(VhChannel::wplus);
  r.analysis = fiducial_preset("wlnh");
  r.analysis.cuts.ptv_min = 75.0;
  r.analysis.histograms.push_back({"pth", Observable::pth, {0.0, 50.0, 100.0, 200.0, 400.0}, std::nullopt});
  return r;
}

const auto kAlphas = [](double q) { return running_alphas(q); };

VhHadronic inclusive_integrands(const FiducialModel& m, const DensityAccess& pdf) {
  HadronicSetup s = m.setup;
  s.unit_branching = true;
  return VhHadronic(s, m.lines, pdf, kAlphas);
}

TEST(FiducialIntegrands, PointByPointTheInclusiveIntegrandsWithoutCuts) {
  const FakeProton pdf;
  for (const VhChannel ch : {VhChannel::z, VhChannel::wminus}) {
    FiducialRequest req = inclusive_request(ch);
    req.soft_power = 1.0;  // points spread evenly: few so close to the soft end that
    req.collinear_power = 1.0;  // the real and the dipoles cancel to rounding
    const FiducialModel m = fiducial_model(req);
    const VhHadronic h = inclusive_integrands(m, pdf);
    const BornLikeIntegrand born(m, pdf, kAlphas);
    const RealIntegrand real(m, pdf, kAlphas);
    ASSERT_EQ(born.dimensions(), 9);
    ASSERT_EQ(real.dimensions(), 11);
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u01(0.0, 1.0);
    std::vector<double> sums(born.sums_size());
    int nonzero = 0;
    for (int n = 0; n < 300; ++n) {
      std::array<double, 11> x{};
      for (double& v : x) v = u01(rng);
      const double jac = 0.5 + u01(rng);
      // Born-like: tau, y, V, lepton, b angles, collinear x; VhHadronic: the
      // first six and the collinear x seventh (b at fixed angles).
      const std::array<double, 7> ub{x[0], x[1], x[2], x[3], x[4], x[5], x[8]};
      std::fill(sums.begin(), sums.end(), 0.0);
      const double fb = born.evaluate(std::span<const double>(x.data(), 9), jac, sums);
      const double want_b = h.lo(ub) + h.born_like_nlo(ub);
      EXPECT_NEAR(fb, want_b, 1e-12 * std::abs(want_b)) << n;
      const RecordLayout& L = born.layout();
      EXPECT_NEAR(sums[L.index(0, 0, 0)], jac * h.lo(ub), 1e-12 * jac * std::abs(h.lo(ub)));
      EXPECT_NEAR(sums[L.index(0, 1, 0)], jac * fb, 1e-14 * std::abs(jac * fb));
      // Real: tau_Q, y, z, parton, V, lepton, b; VhHadronic: tau, y, z
      // (1 - z flat from its threshold), parton, V, lepton at the same event,
      // the weights in the ratio of the Jacobians.
      std::fill(sums.begin(), sums.end(), 0.0);
      const double fr = real.evaluate(x, jac, sums);
      const RealIntegrand::RealPoint pt = real.real_point(x);
      double want_r = 0.0;
      if (pt.valid) {
        const double tau = pt.fr.x1 * pt.fr.x2;
        const double tmin = std::pow(m.setup.ps.mv + m.setup.ps.mh, 2) / (kSqrtS * kSqrtS);
        const double zmin = tmin / tau;
        const std::array<double, 9> ur{1.0 - std::log(tau) / std::log(tmin), x[1], (1.0 - pt.z) / (1.0 - zmin),
                                       x[3], x[4], x[5], x[6], x[7], x[8]};
        const double j_had = tau * std::log(tmin) * std::log(tau) * (1.0 - zmin);
        want_r = h.real_minus_dipoles(ur) * pt.fr.jacobian * pt.dz / j_had;
      }
      EXPECT_NEAR(fr, want_r, 1e-7 * std::abs(want_r)) << n;  // the same event up to rounding
      EXPECT_EQ(sums[L.index(0, 0, 0)], 0.0);  // the real has no LO part
      EXPECT_NEAR(sums[L.index(0, 1, 0)], jac * fr, 1e-14 * std::abs(jac * fr));
      // One total per point: its square is that of the combined events.
      EXPECT_EQ(sums[L.index(0, 1, 0) + 1], sums[L.index(0, 1, 0)] * sums[L.index(0, 1, 0)]);
      nonzero += want_r != 0.0 ? 1 : 0;
    }
    EXPECT_GT(nonzero, 200);
  }
}

// Near the soft end of z the real emission and its dipoles (each event
// with its own kinematics, same bins) cancel before the square is formed.
TEST(FiducialIntegrands, SoftRealAndDipolesCancelInsideOnePointsSlots) {
  const FakeProton pdf;
  FiducialRequest r = wh_fiducial_request();
  const FiducialModel with = fiducial_model(r);
  r.hadronic.alpha_cut = 1e-12;  // dipoles switched off away from the beams
  const FiducialModel without = fiducial_model(r);
  const RealIntegrand sub(with, pdf, kAlphas), bare(without, pdf, kAlphas);
  std::vector<double> s1(sub.sums_size()), s2(bare.sums_size());
  // The first W H event inside the cuts with a gluon of 1 - z = 1e-6 (1 - z_min).
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u01(0.0, 1.0);
  std::array<double, 11> x{};
  double fs = 0.0, fb = 0.0;
  for (int n = 0; n < 100000 && fb == 0.0; ++n) {
    for (double& v : x) v = u01(rng);
    x[2] = 1e-3;  // soft_power 2
    std::fill(s1.begin(), s1.end(), 0.0);
    std::fill(s2.begin(), s2.end(), 0.0);
    fs = sub.evaluate(x, 1.0, s1);
    fb = bare.evaluate(x, 1.0, s2);
  }
  ASSERT_NE(fb, 0.0) << "no test point inside the cuts";
  EXPECT_LT(std::abs(fs), 1e-2 * std::abs(fb));
  const RecordLayout& L = sub.layout();
  for (std::size_t s = 0; s < L.slots(); ++s) {
    const std::size_t i = L.index(0, 1, s);
    EXPECT_EQ(s1[i + 1], s1[i] * s1[i]) << "slot " << s;
    EXPECT_LE(std::abs(s1[i]), 1e-2 * std::abs(fb) + 0.0) << "slot " << s;
  }
}

TEST(FiducialRun, InclusiveTotalsAsTheVhHadronicIntegrands) {
  const FakeProton pdf;
  const FiducialRequest req = inclusive_request(VhChannel::z);
  const FiducialResult res = run_fiducial(req, pdf, kAlphas);
  const FiducialModel m = fiducial_model(req);
  const VhHadronic h = inclusive_integrands(m, pdf);
  RandomGenerator rng;
  rng.rstart(12, 34, 56, 78);
  const SerialEvaluator serial;
  const auto integrate = [&](Integrand f, int ndim, int ncall) {
    std::ostringstream log;
    Vegas vegas(rng, log, serial);
    return vegas.vegasn(f, VegasSettings{0.0, ndim, ncall, 6, 0});
  };
  const auto lo = integrate([&](std::span<const double> u) { return h.lo(u); }, VhHadronic::kLoAxes, 20000);
  const auto bl = integrate([&](std::span<const double> u) { return h.born_like_nlo(u); },
                            VhHadronic::kBornLikeAxes, 40000);
  const auto re = integrate([&](std::span<const double> u) { return h.real_minus_dipoles(u); },
                            VhHadronic::kRealAxes, 60000);
  ASSERT_EQ(res.pairs.size(), 1u);
  const FiducialEstimate flo = res.pairs[0].lo, fnlo = res.pairs[0].nlo;
  EXPECT_LT(flo.error, 3e-3 * flo.value);
  EXPECT_LT(std::abs(flo.value - lo.integral), 4.0 * std::hypot(flo.error, lo.stddev))
      << flo.value << " +- " << flo.error << " vs " << lo.integral << " +- " << lo.stddev;
  const double want = lo.integral + bl.integral + re.integral;
  const double want_err = std::sqrt(lo.stddev * lo.stddev + bl.stddev * bl.stddev + re.stddev * re.stddev);
  EXPECT_LT(fnlo.error, 3e-3 * fnlo.value);
  EXPECT_LT(std::abs(fnlo.value - want), 4.0 * std::hypot(fnlo.error, want_err))
      << fnlo.value << " +- " << fnlo.error << " vs " << want << " +- " << want_err;
  EXPECT_GT(fnlo.value, 1.05 * flo.value);  // a K factor above 1 (1.12 with these densities)
  EXPECT_EQ(res.branching, 1.0);
  EXPECT_EQ(res.iterations, req.iterations);
  EXPECT_EQ(res.points, 2 * req.iterations * req.calls);
}

TEST(FiducialRun, BinsUnderflowAndOverflowAddToTheTotalOfEveryPair) {
  const FakeProton pdf;
  FiducialRequest req = wh_fiducial_request();
  req.pairs = {{1.0, 1.0}, {2.0, 2.0}, {0.5, 1.0}};
  req.calls = 4000;
  req.iterations = 2;
  const FiducialResult res = run_fiducial(req, pdf, kAlphas);
  ASSERT_EQ(res.pairs.size(), 3u);
  EXPECT_EQ(res.branching, req.analysis.cuts.br_w_lnu * req.analysis.cuts.br_h_bb);
  for (const FiducialPairResult& p : res.pairs) {
    ASSERT_EQ(p.histograms.size(), 3u);
    EXPECT_GT(p.lo.value, 0.0);
    EXPECT_GT(p.nlo.value, 0.0);
    for (const FiducialHistogramResult& h : p.histograms) {
      ASSERT_EQ(h.lo.size(), h.spec.edges.size() - 1);
      ASSERT_EQ(h.nlo.size(), h.spec.edges.size() - 1);
      double lo = h.underflow_lo.value + h.overflow_lo.value;
      double nlo = h.underflow_nlo.value + h.overflow_nlo.value;
      for (std::size_t b = 0; b < h.lo.size(); ++b) {
        lo += h.lo[b].value;
        nlo += h.nlo[b].value;
        EXPECT_TRUE(std::isfinite(h.nlo[b].error) && h.nlo[b].error >= 0.0);
      }
      EXPECT_NEAR(lo, p.lo.value, 1e-12 * p.lo.value) << h.spec.name;
      EXPECT_NEAR(nlo, p.nlo.value, 1e-12 * p.nlo.value) << h.spec.name;
    }
    // pT(V) from 75 GeV (the cut) and the bins from 150 GeV: the underflow holds events.
    EXPECT_GT(p.histograms[0].underflow_nlo.value, 0.0);
  }
}

TEST(FiducialRun, ScalePairsShareTheEventsOfTheCentralOne) {
  const FakeProton pdf;
  FiducialRequest one = wh_fiducial_request();
  one.calls = 3000;
  one.iterations = 2;
  FiducialRequest seven = one;
  seven.pairs = {{1, 1}, {2, 2}, {0.5, 0.5}, {2, 1}, {1, 2}, {0.5, 1}, {1, 0.5}};
  const FiducialResult r1 = run_fiducial(one, pdf, kAlphas);
  const FiducialResult r7 = run_fiducial(seven, pdf, kAlphas);
  ASSERT_EQ(r7.pairs.size(), 7u);
  EXPECT_EQ(r7.pairs[0].lo.value, r1.pairs[0].lo.value);
  EXPECT_EQ(r7.pairs[0].nlo.value, r1.pairs[0].nlo.value);
  EXPECT_EQ(r7.pairs[0].nlo.error, r1.pairs[0].nlo.error);
  for (std::size_t b = 0; b < r1.pairs[0].histograms[0].nlo.size(); ++b)
    EXPECT_EQ(r7.pairs[0].histograms[0].nlo[b].value, r1.pairs[0].histograms[0].nlo[b].value);
  // (2, 2) as the central pair of a run is the run of (2, 2) alone, digit
  // for digit; as the second pair of the seven it agrees within the errors.
  FiducialRequest alone = one;
  alone.pairs = {{2, 2}};
  FiducialRequest first = one;
  first.pairs = {{2, 2}, {1, 1}, {0.5, 0.5}};
  const FiducialResult ra = run_fiducial(alone, pdf, kAlphas);
  const FiducialResult rf = run_fiducial(first, pdf, kAlphas);
  EXPECT_EQ(rf.pairs[0].nlo.value, ra.pairs[0].nlo.value);
  EXPECT_EQ(rf.pairs[0].lo.value, ra.pairs[0].lo.value);
  const FiducialEstimate a = ra.pairs[0].nlo, b = r7.pairs[1].nlo;
  EXPECT_LT(std::abs(a.value - b.value), 4.0 * std::hypot(a.error, b.error));
  // The LO falls with the larger scale (alpha_s is not in the LO; the
  // densities at muF = 2 mu0 are what changes).
  EXPECT_NE(r7.pairs[1].lo.value, r7.pairs[0].lo.value);
  EXPECT_EQ(r7.pairs[3].lo.value, r7.pairs[0].lo.value);  // xi_f = 1: the same LO
}

TEST(FiducialRun, BranchingRatiosAndZDecays) {
  const FakeProton pdf;
  FiducialRequest stable = inclusive_request(VhChannel::z);
  stable.calls = 4000;
  stable.iterations = 2;
  FiducialRequest decayed = stable;
  decayed.analysis.cuts.decays = true;  // no cut is set: every event passes
  const FiducialResult rs = run_fiducial(stable, pdf, kAlphas);
  const FiducialResult rd = run_fiducial(decayed, pdf, kAlphas);
  const double br = decayed.analysis.cuts.br_z_ll * decayed.analysis.cuts.br_h_bb;
  EXPECT_EQ(rd.branching, br);
  EXPECT_NEAR(rd.pairs[0].nlo.value, br * rs.pairs[0].nlo.value, 1e-9 * br * rs.pairs[0].nlo.value);
  FiducialRequest nunu = decayed;
  nunu.z_decay = ZDecay::neutrinos;
  const FiducialResult rn = run_fiducial(nunu, pdf, kAlphas);
  const double ratio = decayed.analysis.cuts.br_z_nunu / decayed.analysis.cuts.br_z_ll;
  // Integrated over the decay angles the neutrino and charged-lepton
  // couplings differ by the width alone (other events: the grid follows
  // the angular distributions).
  EXPECT_LT(std::abs(rn.pairs[0].nlo.value - ratio * rd.pairs[0].nlo.value),
            4.0 * std::hypot(rn.pairs[0].nlo.error, ratio * rd.pairs[0].nlo.error));
  // A missing-pT cut sees the neutrinos and cuts; with charged leptons it
  // does not apply (no neutrino: MET = 0 fails a positive cut).
  nunu.analysis.cuts.met_min = 150.0;
  const FiducialResult rm = run_fiducial(nunu, pdf, kAlphas);
  EXPECT_GT(rm.pairs[0].nlo.value, 0.0);
  EXPECT_LT(rm.pairs[0].nlo.value, 0.3 * rn.pairs[0].nlo.value);
}

TEST(FiducialRun, LoRunsTheBornAlone) {
  const FakeProton pdf;
  FiducialRequest req = wh_fiducial_request();
  req.order = FiducialOrder::lo;
  req.calls = 4000;
  req.iterations = 3;
  req.precision = 0.05;
  const FiducialResult res = run_fiducial(req, pdf, kAlphas);
  EXPECT_TRUE(res.precision_reached);
  EXPECT_LT(res.pairs[0].lo.error, 0.05 * res.pairs[0].lo.value);
  EXPECT_EQ(res.pairs[0].nlo.value, 0.0);
  EXPECT_TRUE(res.pairs[0].histograms[0].nlo.empty());
  EXPECT_EQ(res.points, res.iterations * req.calls);
}

// The dipole phase-space cut alpha moves O(alpha_s) terms between the real
// minus dipoles and the K + P terms: the NLO total and bins inside the cuts
// do not change beyond the errors.
TEST(FiducialRun, TheDipoleCutMovesTermsButNotTheResult) {
  const FakeProton pdf;
  FiducialRequest full = wh_fiducial_request();
  full.calls = 20000;
  full.iterations = 4;
  FiducialRequest small = full;
  small.hadronic.alpha_cut = 0.05;
  small.seed = 5;
  const FiducialResult a = run_fiducial(full, pdf, kAlphas);
  const FiducialResult b = run_fiducial(small, pdf, kAlphas);
  const auto near = [](FiducialEstimate x, FiducialEstimate y, const char* what) {
    EXPECT_LT(std::abs(x.value - y.value), 4.0 * std::hypot(x.error, y.error))
        << what << ": " << x.value << " +- " << x.error << " vs " << y.value << " +- " << y.error;
  };
  near(a.pairs[0].nlo, b.pairs[0].nlo, "total");
  for (std::size_t k = 0; k < a.pairs[0].histograms[0].nlo.size(); ++k)
    near(a.pairs[0].histograms[0].nlo[k], b.pairs[0].histograms[0].nlo[k], "pT(V) bin");
  // ... while the split between the two integrands does change.
  EXPECT_GT(std::abs(a.central_real.value - b.central_real.value),
            10.0 * std::hypot(a.central_real.error, b.central_real.error));
}

TEST(FiducialRun, SameDigitsOnAnyThreadCount) {
  const FakeProton pdf;
  FiducialRequest req = wh_fiducial_request();
  req.calls = 3000;
  req.iterations = 2;
  req.vegas.chunk = 256;
  FiducialResult first;
  for (const int threads : {1, 3}) {
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    const FiducialResult r = run_fiducial(req, pdf, kAlphas);
    if (threads == 1) {
      first = r;
      continue;
    }
    EXPECT_EQ(r.pairs[0].nlo.value, first.pairs[0].nlo.value);
    EXPECT_EQ(r.pairs[0].nlo.error, first.pairs[0].nlo.error);
    EXPECT_EQ(r.pairs[0].histograms[0].nlo[1].value, first.pairs[0].histograms[0].nlo[1].value);
  }
}

// p pbar: W+ H and W- H are mirror images of each other (z -> -z), and the
// cuts are symmetric in rapidity; a Breit-Wigner lepton pair adds an axis.
TEST(FiducialRun, ProtonAntiprotonWPlusAndWMinusMirrorEachOther) {
  const FakeProton pdf;
  FiducialRequest plus = wh_fiducial_request();
  plus.hadronic.sqrts = 1960.0;
  plus.hadronic.collider = -1;
  plus.analysis.cuts.ptv_min = 50.0;
  plus.calls = 6000;
  plus.iterations = 3;
  FiducialRequest minus = plus;
  minus.channel = VhChannel::wminus;
  minus.seed = 99;
  const FiducialEstimate a = run_fiducial(plus, pdf, kAlphas).pairs[0].nlo;
  const FiducialEstimate b = run_fiducial(minus, pdf, kAlphas).pairs[0].nlo;
  EXPECT_GT(a.value, 0.0);
  EXPECT_LT(a.error, 0.05 * a.value);
  EXPECT_LT(std::abs(a.value - b.value), 4.0 * std::hypot(a.error, b.error)) << a.value << " vs " << b.value;
  FiducialRequest bw = plus;
  bw.hadronic.ps.narrow_width = false;
  bw.hadronic.ps.m34_min = 20.0;
  const FiducialModel m = fiducial_model(bw);
  EXPECT_EQ(BornLikeIntegrand(m, pdf, kAlphas).dimensions(), 10);
  EXPECT_EQ(RealIntegrand(m, pdf, kAlphas).dimensions(), 12);
  // A Breit-Wigner W of width/mass 2.6%: within a few per cent of the
  // narrow width, off-shell tails included.
  const FiducialEstimate c = run_fiducial(bw, pdf, kAlphas).pairs[0].nlo;
  EXPECT_NEAR(c.value, a.value, 0.08 * a.value);
}

TEST(FiducialRun, RefusesRequestsThatCannotRunNamingTheValue) {
  const FakeProton pdf;
  struct Case {
    const char* what;  // expected in the message
    void (*edit)(FiducialRequest&);
  };
  const Case cases[] = {
      {"no scale pair", [](FiducialRequest& r) { r.pairs.clear(); }},
      {"scale pairs = 10", [](FiducialRequest& r) { r.pairs.assign(10, {1.0, 1.0}); }},
      {"xi_f = -1", [](FiducialRequest& r) { r.pairs[0].xi_f = -1.0; }},
      {"jet_r = -0.4", [](FiducialRequest& r) { r.analysis.cuts.jet_r = -0.4; }},
      {"b_jets = 3", [](FiducialRequest& r) { r.analysis.cuts.b_jets = 3; }},
      {"histogram 'bad'", [](FiducialRequest& r) { r.analysis.histograms.push_back({"bad", Observable::ptv, {1.0}, {}}); }},
      {"calls = 2", [](FiducialRequest& r) { r.calls = 2; }},
      {"iterations = 0", [](FiducialRequest& r) { r.iterations = 0; }},
      {"fixed_scale = 0", [](FiducialRequest& r) { r.hadronic.scale = ScaleChoice::fixed; }},
      {"alpha_cut = 0", [](FiducialRequest& r) { r.hadronic.alpha_cut = 0.0; }},
      {"vckm2[0][0] = 2", [](FiducialRequest& r) { r.vckm2[0][0] = 2.0; }},
  };
  for (const Case& c : cases) {
    FiducialRequest r = wh_fiducial_request();
    c.edit(r);
    try {
      run_fiducial(r, pdf, kAlphas);
      ADD_FAILURE() << c.what << ": not refused";
    } catch (const SettingError& e) {
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace ruxa::test
