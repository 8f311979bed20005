// The weighted events of a fiducial run over analytic stand-in densities:
// the flavour channels of a point add up to what evaluate records, the events
// of each channel carry its weights over its probability and conserve
// momentum, the pass over the final grids sums to the run's totals, and the
// refused calls.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "common/constants.hpp"
#include "common/error.hpp"
#include "kernel/vhdiff/fiducial_events.hpp"
#include "kernel/vhdiff/fiducial_integrands.hpp"
#include "kernel/vhdiff/fiducial_run.hpp"
#include "tests/kernel/fake_proton.hpp"

namespace ruxa::test {
namespace {

using namespace vhdiff;

const auto kAlphas = [](double q) { return running_alphas(q); };

// A fiducial NLO request with three scale pairs (two factorisation scales).
FiducialRequest request(VhChannel channel, const char* preset) {
  FiducialRequest r;
  r.channel = channel;
  r.hadronic.sqrts = 13600.0;
  const double v[2][3] = {{0.948, 0.0503, 0.0}, {0.0488, 0.9506, 0.0017}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) r.vckm2[i][j] = v[i][j];
  r.pairs = {{1.0, 1.0}, {2.0, 1.0}, {1.0, 0.5}};
  r.analysis = fiducial_preset(preset);
  r.analysis.cuts.ptv_min = 75.0;
  r.calls = 4000;
  r.iterations = 4;
  r.warmup = 2;
  r.precision = 0.0;
  r.seed = 11;
  return r;
}

// Electric charge in units of e/3 of the partons and bosons of an event.
int charge3(int pdg) {
  const int a = std::abs(pdg), s = pdg < 0 ? -1 : 1;
  if (a >= 1 && a <= 5) return s * (a % 2 == 1 ? -1 : 2);
  if (a == 24) return 3 * s;
  return 0;
}

FourVector sum_out(const WeightedEvent& e) {
  FourVector s = e.decayed ? e.lepton.p + e.antilepton.p + e.b.p + e.bbar.p : e.v.p + e.h.p;
  if (e.has_parton) s = s + e.parton.p;
  return s;
}

// For every point with an event inside the cuts: the channels' weights add
// up to the records of evaluate (every pair, both orders), and r in the
// middle of channel c's share of sum |w| gives c's events with weights
// w_c / p_c, p_c = a_c / A.
template <class Integrand>
int check_points(const Integrand& f, const FiducialModel& m, std::uint64_t seed) {
  const RecordLayout& L = f.layout();
  std::vector<double> sums(f.sums_size());
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u01(0.0, 1.0);
  const std::size_t np = m.pairs.size();
  int checked = 0;
  for (int n = 0; n < 400; ++n) {
    std::vector<double> x(static_cast<std::size_t>(f.dimensions()));
    for (double& v : x) v = u01(rng);
    const double jac = 0.5 + u01(rng);
    std::fill(sums.begin(), sums.end(), 0.0);
    f.evaluate(x, jac, sums);
    ChannelSplit split;
    if (!f.channel_split(x, jac, split)) {
      for (double s : sums) EXPECT_EQ(s, 0.0);
      continue;
    }
    ++checked;
    std::vector<double> a(split.n, 0.0);
    double total_abs = 0.0;
    for (std::size_t c = 0; c < split.n; ++c) {
      for (std::size_t k = 0; k < np; ++k)
        for (int e = 0; e < kMaxEvents; ++e) a[c] += std::fabs(split.c[c].w.lo[k][e]) + std::fabs(split.c[c].w.nlo[k][e]);
      total_abs += a[c];
    }
    for (std::size_t k = 0; k < np; ++k) {
      double lo = 0.0, nlo = 0.0;
      for (std::size_t c = 0; c < split.n; ++c)
        for (int e = 0; e < kMaxEvents; ++e) {
          lo += split.c[c].w.lo[k][e];
          nlo += split.c[c].w.nlo[k][e];
        }
      EXPECT_NEAR(lo, sums[L.index(k, 0, 0)], 1e-12 * total_abs) << n << " pair " << k;
      EXPECT_NEAR(nlo, sums[L.index(k, 1, 0)], 1e-12 * total_abs) << n << " pair " << k;
    }
    double before = 0.0;
    for (std::size_t c = 0; c < split.n; ++c) {
      if (a[c] == 0.0) continue;
      const double r = (before + 0.5 * a[c]) / total_abs;
      before += a[c];
      EventGroup g;
      f.events(x, jac, r, g);
      EXPECT_GT(g.n, 0) << n;
      const double inverse_p = total_abs / a[c];
      int e_in = 0;
      for (int i = 0; i < g.n; ++i) {
        const WeightedEvent& ev = g.events[static_cast<std::size_t>(i)];
        // Which of the point's events this is: the Born-like one, or the real and its dipoles in order.
        const int slot = ev.term == EventTerm::dipole_a ? 1 : ev.term == EventTerm::dipole_b ? 2 : 0;
        EXPECT_GE(slot, e_in);
        e_in = slot + 1;
        EXPECT_EQ(ev.incoming[0].pdg, split.c[c].incoming[static_cast<std::size_t>(slot)][0]);
        EXPECT_EQ(ev.incoming[1].pdg, split.c[c].incoming[static_cast<std::size_t>(slot)][1]);
        for (std::size_t k = 0; k < np; ++k) {
          EXPECT_NEAR(ev.lo[k], split.c[c].w.lo[k][slot] * inverse_p, 1e-13 * total_abs * inverse_p);
          EXPECT_NEAR(ev.nlo[k], split.c[c].w.nlo[k][slot] * inverse_p, 1e-13 * total_abs * inverse_p);
        }
        EXPECT_EQ(charge3(ev.incoming[0].pdg) + charge3(ev.incoming[1].pdg),
                  charge3(ev.v.pdg) + (ev.has_parton ? charge3(ev.parton.pdg) : 0))
            << ev.incoming[0].pdg << " " << ev.incoming[1].pdg << " -> " << ev.v.pdg << " " << ev.parton.pdg;
        EXPECT_EQ(ev.has_parton, ev.term == EventTerm::real);
        const FourVector in = ev.incoming[0].p + ev.incoming[1].p, out = sum_out(ev);
        const double tol = 1e-10 * in.e;
        EXPECT_NEAR(in.e, out.e, tol);
        EXPECT_NEAR(in.x, out.x, tol);
        EXPECT_NEAR(in.y, out.y, tol);
        EXPECT_NEAR(in.z, out.z, tol);
        EXPECT_NEAR(ev.incoming[0].p.e, 0.5 * 13600.0 * ev.x[0], 1e-9 * ev.incoming[0].p.e);
        EXPECT_NEAR(ev.incoming[1].p.e, 0.5 * 13600.0 * ev.x[1], 1e-9 * ev.incoming[1].p.e);
      }
    }
  }
  return checked;
}

TEST(FiducialEvents, ChannelsAddUpToTheRecordsAndEachIsChosenWithItsShare) {
  const FakeProton pdf;
  for (const auto& [ch, preset] : {std::pair{VhChannel::z, "zllh"}, std::pair{VhChannel::wplus, "wlnh"},
                                   std::pair{VhChannel::wminus, "wlnh"}}) {
    const FiducialModel m = fiducial_model(request(ch, preset));
    const BornLikeIntegrand born(m, pdf, kAlphas);
    const RealIntegrand real(m, pdf, kAlphas);
    EXPECT_GT(check_points(born, m, 5), 10) << preset;
    EXPECT_GT(check_points(real, m, 6), 10) << preset;
  }
}

// With the parton close to hadron A's beam, each channel's real emission is
// cancelled by its own dipoles (the quark's gluon emission in q qbar, the
// gluon's splitting in g q and g qbar; the channels with the gluon from B
// are not singular there and small): a weight given to the wrong channel
// leaves a residual of the size of the real.
TEST(FiducialEvents, RealAndDipolesCancelChannelByChannelAlongABeam) {
  const FakeProton pdf;
  for (const auto& [ch, preset] : {std::pair{VhChannel::z, "zllh"}, std::pair{VhChannel::wminus, "wlnh"}}) {
    const FiducialModel m = fiducial_model(request(ch, preset));
    const RealIntegrand real(m, pdf, kAlphas);
    std::mt19937_64 rng(21);
    std::uniform_real_distribution<double> u01(0.0, 1.0);
    int checked = 0;
    for (int n = 0; n < 20000 && checked < 30; ++n) {
      std::vector<double> x(static_cast<std::size_t>(real.dimensions()));
      for (double& v : x) v = u01(rng);
      x[3] = 1.0 - 1e-2;  // theta ~ 3e-4 from hadron A's direction (collinear_power 2)
      ChannelSplit split;
      if (!real.channel_split(x, 1.0, split)) continue;
      double r_abs = 0.0, residual = 0.0;
      for (std::size_t c = 0; c < split.n; ++c) {
        const auto& w = split.c[c].w.nlo[0];
        r_abs += std::fabs(w[0]);
        residual += std::fabs(w[0] + w[1] + w[2]);
      }
      if (r_abs == 0.0) continue;  // the real event outside the cuts
      ++checked;
      EXPECT_LT(residual, 1e-2 * r_abs) << preset << " point " << n;
    }
    EXPECT_GE(checked, 30) << preset;
  }
}

// The group variance of a pass: per point the squared sum of its events.
struct PassSums final : FiducialEventSink {
  std::size_t np = 0;
  std::vector<double> lo, nlo, var_lo, var_nlo;
  long long groups = 0, last = -1;
  explicit PassSums(std::size_t pairs) : np(pairs), lo(pairs), nlo(pairs), var_lo(pairs), var_nlo(pairs) {}
  void group(const EventGroup& g) override {
    EXPECT_GT(g.point, last);
    last = g.point;
    ++groups;
    for (std::size_t k = 0; k < np; ++k) {
      double t = 0.0, u = 0.0;
      for (int e = 0; e < g.n; ++e) {
        u += g.events[static_cast<std::size_t>(e)].lo[k];
        t += g.events[static_cast<std::size_t>(e)].nlo[k];
      }
      lo[k] += u;
      nlo[k] += t;
      var_lo[k] += u * u;
      var_nlo[k] += t * t;
    }
  }
};

TEST(FiducialEvents, PassOverTheFinalGridsSumsToTheRunsTotals) {
  const FakeProton pdf;
  const FiducialRequest req = request(VhChannel::wplus, "wlnh");
  FiducialGrids grids;
  const FiducialResult res = run_fiducial(req, pdf, kAlphas, &grids);
  ASSERT_TRUE(grids.born && grids.real && !grids.added);
  // The grids do not change the run: the same numbers without them.
  const FiducialResult again = run_fiducial(req, pdf, kAlphas);
  EXPECT_EQ(again.pairs[0].nlo.value, res.pairs[0].nlo.value);
  PassSums sums(req.pairs.size());
  EXPECT_EQ(fiducial_events(req, grids, pdf, kAlphas, 20000, sums), 40000);
  EXPECT_GT(sums.groups, 1000);
  for (std::size_t k = 0; k < req.pairs.size(); ++k) {
    const double s = std::sqrt(sums.var_nlo[k] + res.pairs[k].nlo.error * res.pairs[k].nlo.error);
    EXPECT_NEAR(sums.nlo[k], res.pairs[k].nlo.value, 5.0 * s) << k;
    const double sl = std::sqrt(sums.var_lo[k] + res.pairs[k].lo.error * res.pairs[k].lo.error);
    EXPECT_NEAR(sums.lo[k], res.pairs[k].lo.value, 5.0 * sl) << k;
  }
  // The same stream gives the same events.
  PassSums twice(req.pairs.size());
  fiducial_events(req, grids, pdf, kAlphas, 20000, twice);
  EXPECT_EQ(twice.nlo, sums.nlo);
}

TEST(FiducialEvents, RefusesNoPointsAndGridsOfAnotherRun) {
  const FakeProton pdf;
  FiducialRequest req = request(VhChannel::z, "zllh");
  req.calls = 100;
  req.iterations = 1;
  req.warmup = 0;
  FiducialGrids grids;
  run_fiducial(req, pdf, kAlphas, &grids);
  PassSums sums(req.pairs.size());
  EXPECT_THROW(fiducial_events(req, grids, pdf, kAlphas, 0, sums), SettingError);
  FiducialGrids no_real = grids;
  no_real.real.reset();
  EXPECT_THROW(fiducial_events(req, no_real, pdf, kAlphas, 10, sums), SettingError);
  FiducialGrids swapped = grids;
  std::swap(swapped.born, swapped.real);
  EXPECT_THROW(fiducial_events(req, swapped, pdf, kAlphas, 10, sums), SettingError);
}

}  // namespace
}  // namespace ruxa::test
