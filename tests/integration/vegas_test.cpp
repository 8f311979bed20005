// The VEGAS integrator: known integrals, grid adaptation, the two-stage
// entry, the guarded degenerate cases and the printed progress.
#include "integration/vegas.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/fortran_format.hpp"
#include "integration/stage_layout.hpp"
#include "tests/integration/vegas_test_support.hpp"

namespace ruxa {
namespace {

constexpr double pi = 3.141592653589793;

using Fn = std::function<double(std::span<const double>)>;

// A generator and an integrator that prints into a string.
struct Fixture {
  RandomGenerator rng;
  std::ostringstream log;
  Vegas vegas{rng, log};
  Fixture() { rng.rstart(12, 34, 56, 78); }
};

using vegas_test::expect_identical;
using vegas_test::lines_of;
using vegas_test::RecordingEvaluator;

// Normalised-free one-dimensional peaks with their integrals over [0, 1].
double gauss(double x, double c, double s) { return std::exp(-((x - c) / s) * ((x - c) / s)); }
double gauss_integral(double c, double s) {
  return 0.5 * s * std::sqrt(pi) * (std::erf((1.0 - c) / s) + std::erf(c / s));
}
double lorentz(double x, double c, double a) { return 1.0 / ((x - c) * (x - c) + a * a); }
double lorentz_integral(double c, double a) { return (std::atan((1.0 - c) / a) + std::atan(c / a)) / a; }

struct IntegralCase {
  const char* name;
  int ndim;
  int ncall;
  int itmx;
  Fn f;
  double exact;
};

TEST(Vegas, KnownIntegralsConvergeWithinTheirErrors) {
  const std::vector<IntegralCase> cases = {
      {"1-D gaussian peak", 1, 5000, 5, [](std::span<const double> x) { return gauss(x[0], 0.3, 0.02); },
       gauss_integral(0.3, 0.02)},
      {"1-D steep edge", 1, 5000, 5, [](std::span<const double> x) { return x[0] < 0.37 ? 3.0 : 0.0; }, 1.11},
      {"2-D quarter disc (edge)", 2, 10000, 5,
       [](std::span<const double> x) { return x[0] * x[0] + x[1] * x[1] < 1.0 ? 1.0 : 0.0; }, pi / 4.0},
      {"2-D product of peaks", 2, 10000, 5,
       [](std::span<const double> x) { return gauss(x[0], 0.4, 0.05) * lorentz(x[1], 0.7, 0.05); },
       gauss_integral(0.4, 0.05) * lorentz_integral(0.7, 0.05)},
      {"3-D product of peaks", 3, 20000, 5,
       [](std::span<const double> x) {
         return gauss(x[0], 0.5, 0.1) * gauss(x[1], 0.2, 0.1) * lorentz(x[2], 0.6, 0.1);
       },
       gauss_integral(0.5, 0.1) * gauss_integral(0.2, 0.1) * lorentz_integral(0.6, 0.1)},
      {"3-D smooth polynomial", 3, 20000, 5,
       [](std::span<const double> x) { return 8.0 * x[0] * x[1] * x[2] + x[0] * x[0]; }, 1.0 + 1.0 / 3.0},
      {"4-D product of peaks", 4, 20000, 5,
       [](std::span<const double> x) {
         double p = 1.0;
         for (double xi : x) p *= gauss(xi, 0.5, 0.15);
         return p;
       },
       std::pow(gauss_integral(0.5, 0.15), 4)},
  };
  for (const IntegralCase& c : cases) {
    Fixture fx;
    const VegasResult r = fx.vegas.vegasn(c.f, {.ndim = c.ndim, .ncall = c.ncall, .itmx = c.itmx});
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(std::isfinite(r.integral) && std::isfinite(r.stddev) && std::isfinite(r.chi2));
    EXPECT_GT(r.stddev, 0.0);
    EXPECT_LT(std::abs(r.integral - c.exact), 4.0 * r.stddev) << r.integral << " +- " << r.stddev << " vs " << c.exact;
    EXPECT_LT(r.stddev, 0.01 * c.exact);
    EXPECT_LT(r.chi2, 5.0);
    EXPECT_EQ(r.iterations, c.itmx);
    EXPECT_EQ(r.calls, c.itmx * stage_layout(c.ndim, c.ncall).calls);
    EXPECT_EQ(fx.log.str(), "");  // print flag 0: nothing printed
  }
}

TEST(Vegas, GridAdaptsTowardsAPeak) {
  Fixture fx;
  const Fn peak = [](std::span<const double> x) { return gauss(x[0], 0.3, 0.01); };
  fx.vegas.vegas(peak, {.ndim = 1, .ncall = 40, .itmx = 10});  // 20 strata, 50 bins
  const auto& xg = fx.vegas.map().edges(0);
  const int nd = fx.vegas.map().bins();
  ASSERT_EQ(nd, 50);
  EXPECT_EQ(xg[49], 1.0);
  double lower = 0.0;
  double width_at_peak = 0.0;
  double width_far = 0.0;
  for (int i = 0; i < nd; ++i) {
    const double upper = xg[static_cast<std::size_t>(i)];
    ASSERT_GT(upper, lower) << "bin " << i + 1;
    if (lower <= 0.3 && 0.3 < upper) width_at_peak = upper - lower;
    if (lower <= 0.9 && 0.9 < upper) width_far = upper - lower;
    lower = upper;
  }
  EXPECT_LT(width_at_peak, 0.1 / nd);  // bins crowd at the peak
  EXPECT_GT(width_far, 1.0 / nd);      // and thin out away from it
  // Half of the bins lie within a few peak widths of the centre.
  EXPECT_GT(xg[24], 0.25);
  EXPECT_LT(xg[24], 0.35);
}

TEST(Vegas, AdaptedGridIsReusedByVegas1) {
  // Adapt the grid to an integrand living on the lower half of the axis,
  // then sample another integrand: on the stored grid most points fall
  // where the first one lived, on a fresh grid about half of them.
  const Fn lower_half = [](std::span<const double> x) { return x[0] < 0.5 ? 1.0 + x[0] : 0.0; };
  int below = 0;
  int total = 0;
  const Fn counter = [&](std::span<const double> x) {
    below += x[0] < 0.5 ? 1 : 0;
    ++total;
    return 1.0;
  };
  Fixture adapted;
  adapted.vegas.vegas(lower_half, {.ndim = 1, .ncall = 40, .itmx = 5});
  const VegasResult r = adapted.vegas.vegas1(counter, {.ndim = 1, .ncall = 40, .itmx = 1});
  EXPECT_EQ(r.iterations, 1);  // fresh accumulators
  EXPECT_EQ(r.calls, 40.0);
  EXPECT_EQ(total, 40);
  EXPECT_GE(below, 36);
  below = 0;
  total = 0;
  Fixture fresh;
  fresh.vegas.vegas(counter, {.ndim = 1, .ncall = 40, .itmx = 1});
  EXPECT_EQ(below, 20);  // 20 strata of 2 points on a uniform grid
}

TEST(Vegas, TwoStageEntryBookkeeping) {
  Fixture fx;
  const Fn f = [](std::span<const double> x) { return 4.0 * x[0] * x[1]; };
  const VegasResult r = fx.vegas.vegasn(f, {.ndim = 2, .ncall = 10000, .itmx = 3});
  EXPECT_EQ(r.iterations, 3);       // only the main run's iterations
  EXPECT_EQ(r.calls, 3 * 9800);     // 2 * 70^2 points per iteration
  EXPECT_EQ(fx.vegas.map().bins(), 35);
  EXPECT_EQ(fx.vegas.map().axes(), 2);
  EXPECT_EQ(stage_layout(2, 10000).mds, -1);

  // The warm-up is vegas with a tenth of the points and twice the
  // iterations, the main run vegas1 on the grid it leaves.
  RandomGenerator rng;
  rng.rstart(12, 34, 56, 78);
  std::ostringstream log;
  Vegas by_hand(rng, log);
  by_hand.vegas(f, {.ndim = 2, .ncall = 1000, .itmx = 6});
  expect_identical(by_hand.vegas1(f, {.ndim = 2, .ncall = 10000, .itmx = 3}), r);
  EXPECT_EQ(by_hand.map(), fx.vegas.map());
}

TEST(Vegas, ZeroOrNegativeIterationsStillRunOne) {
  for (int itmx : {0, -3}) {
    Fixture fx;
    const VegasResult r = fx.vegas.vegas([](std::span<const double> x) { return x[0]; },
                                         {.ndim = 1, .ncall = 100, .itmx = itmx});
    EXPECT_EQ(r.iterations, 1) << itmx;
    EXPECT_EQ(r.calls, 100.0) << itmx;
    EXPECT_EQ(r.chi2, 0.0) << itmx;
  }
  // vegasn with no iterations asked runs one warm-up and one main iteration.
  Fixture fx;
  const VegasResult r = fx.vegas.vegasn([](std::span<const double> x) { return x[0]; },
                                        {.ndim = 1, .ncall = 100, .itmx = 0, .nprn = 10});
  EXPECT_EQ(r.iterations, 1);
  EXPECT_EQ(lines_of(fx.log.str()).size(), 2u + 2u);
}

TEST(Vegas, AccuracyGoalStopsEarly) {
  Fixture fx;
  const VegasResult r = fx.vegas.vegas([](std::span<const double> x) { return x[0] + 1.0; },
                                       {.acc = 0.05, .ndim = 1, .ncall = 100, .itmx = 50});
  EXPECT_EQ(r.iterations, 1);
  EXPECT_EQ(r.calls, 100.0);
  EXPECT_LE(r.stddev / r.integral, 0.05);
}

TEST(Vegas, SecondCallDoesNotSeeTheFirst) {
  const Fn f = [](std::span<const double> x) { return gauss(x[0], 0.5, 0.1) * (1.0 + x[1] + x[2]); };
  const Fn other = [](std::span<const double> x) { return gauss(x[0], 0.1, 0.01) * gauss(x[2], 0.9, 0.01); };
  const VegasSettings s{.ndim = 3, .ncall = 20000, .itmx = 4};
  Fixture used;
  used.vegas.vegasn(other, s);
  RandomGenerator same_stream = used.rng;
  const VegasResult second = used.vegas.vegasn(f, s);

  std::ostringstream log;
  Vegas fresh(same_stream, log);
  expect_identical(fresh.vegasn(f, s), second);
  EXPECT_EQ(fresh.map(), used.vegas.map());
}

TEST(Vegas, PrintFlagChangesNoNumber) {
  // Printing only reads; the one difference is the last iteration's error,
  // returned as a variance when silent and as a standard deviation otherwise.
  const Fn f = [](std::span<const double> x) { return std::exp(x[0] + x[1]); };
  Fixture silent;
  const VegasResult quiet = silent.vegas.vegasn(f, {.ndim = 2, .ncall = 1000, .itmx = 2});
  for (int nprn : {1, 2, 10, -1}) {
    SCOPED_TRACE(nprn);
    Fixture loud;
    const VegasResult r = loud.vegas.vegasn(f, {.ndim = 2, .ncall = 1000, .itmx = 2, .nprn = nprn});
    EXPECT_NE(loud.log.str(), "");
    EXPECT_EQ(r.integral, quiet.integral);
    EXPECT_EQ(r.stddev, quiet.stddev);
    EXPECT_EQ(r.chi2, quiet.chi2);
    EXPECT_EQ(r.iterations, quiet.iterations);
    EXPECT_EQ(r.calls, quiet.calls);
    EXPECT_EQ(std::sqrt(quiet.itersd), r.itersd);
    EXPECT_EQ(loud.vegas.map(), silent.vegas.map());
    EXPECT_TRUE(vegas_test::same_state(loud.rng, silent.rng));
  }
}

// Faults of the degenerate cases.

TEST(VegasGuards, IntegrandVanishingEverywhereGivesZeroWithoutError) {
  Fixture fx;
  const VegasResult r =
      fx.vegas.vegasn([](std::span<const double>) { return 0.0; }, {.ndim = 2, .ncall = 10000, .itmx = 5, .nprn = 1});
  EXPECT_EQ(r.integral, 0.0);
  EXPECT_EQ(r.stddev, 0.0);
  EXPECT_EQ(r.chi2, 0.0);
  EXPECT_EQ(r.itersd, 0.0);
  // sd/avg is 0/0, so the run stops after its first iteration.
  EXPECT_EQ(r.iterations, 1);
  // Every axis keeps its uniform grid.
  ASSERT_EQ(fx.vegas.map().bins(), 35);
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 35; ++i) {
      EXPECT_NEAR(fx.vegas.map().edges(j)[static_cast<std::size_t>(i)], (i + 1) / 35.0, 1e-14);
    }
  }
  EXPECT_EQ(fx.log.str().find("NaN"), std::string::npos);
  EXPECT_NE(fx.log.str().find(" ACCUMULATED RESULTS.   INTEGRAL = 0.0000000    \n"), std::string::npos);
}

TEST(VegasGuards, ConstantIntegrandStaysFinite) {
  for (int ndim : {1, 2, 3}) {
    Fixture fx;
    const VegasResult r = fx.vegas.vegasn([](std::span<const double>) { return 2.5; },
                                          {.ndim = ndim, .ncall = 2000, .itmx = 3});
    EXPECT_TRUE(std::isfinite(r.integral) && std::isfinite(r.stddev) && std::isfinite(r.chi2)) << ndim;
    // With few points per bin the warm-up leaves a non-uniform grid, on
    // which the constant has a genuine spread.
    EXPECT_LE(std::abs(r.integral - 2.5), 4.0 * r.stddev + 1e-12) << ndim;
    EXPECT_LT(r.stddev, 1e-3) << ndim;
  }
}

TEST(VegasGuards, AllWeightInOneBinSubdividesThatBin) {
  RandomGenerator rng;
  rng.rstart(12, 34, 56, 78);
  std::ostringstream log;
  const RecordingEvaluator recorder;
  Vegas vegas(rng, log, recorder);
  // On the uniform 50-bin grid the integrand lives in the first bin of axis 1 only.
  const Fn f = [](std::span<const double> x) { return x[0] <= 0.02 ? 1.0 + x[1] : 0.0; };
  vegas.vegas(f, {.ndim = 2, .ncall = 1000, .itmx = 1});
  const IterationSums& sums = recorder.last();
  ASSERT_GT(sums.convce[0][0], 0.0);
  for (int i = 1; i < 50; ++i) ASSERT_EQ(sums.convce[0][static_cast<std::size_t>(i)], 0.0);
  const auto& xg = vegas.map().edges(0);
  double lower = 0.0;
  for (int i = 0; i < 49; ++i) {
    const double edge = xg[static_cast<std::size_t>(i)];
    EXPECT_TRUE(std::isfinite(edge));
    EXPECT_GT(edge, lower);
    EXPECT_LE(edge, 0.02 * (1.0 + 1e-12));
    lower = edge;
  }
  EXPECT_EQ(xg[49], 1.0);
  const VegasResult r = vegas.vegas1(f, {.ndim = 2, .ncall = 1000, .itmx = 3});
  EXPECT_TRUE(std::isfinite(r.integral) && std::isfinite(r.stddev));
  // All bins but the last now lie below the edge at 0.02 and the last bin
  // samples the rest of the edge sparsely, so the estimate is rough.
  EXPECT_LT(std::abs(r.integral - 0.03), 0.1 * 0.03);
}

TEST(VegasGuards, ZeroDrawInTheLastStratumStaysInTheLastBin) {
  // Place the first exact zero of the stream at the first draw of the last
  // box: one axis, ncall 20 gives 10 strata of 2 points on 50 bins.
  RandomGenerator probe;
  probe.rstart(12, 34, 56, 78);
  long zero_at = 0;
  for (long n = 1; n < 100000000L; ++n) {
    if (probe.univ() == 0.0f) {
      zero_at = n;
      break;
    }
  }
  ASSERT_GT(zero_at, 19);
  RandomGenerator rng;
  rng.rstart(12, 34, 56, 78);
  for (long n = 0; n < zero_at - 19; ++n) rng.univ();
  std::ostringstream log;
  const RecordingEvaluator recorder;
  Vegas vegas(rng, log, recorder);
  double largest = 0.0;
  int calls = 0;
  const Fn f = [&](std::span<const double> x) {
    largest = std::max(largest, x[0]);
    ++calls;
    return 1.0 + x[0];
  };
  const VegasResult r = vegas.vegas(f, {.ndim = 1, .ncall = 20, .itmx = 1});
  EXPECT_EQ(calls, 20);
  EXPECT_EQ(largest, 1.0);  // the point sits on the upper end of the axis
  const IterationSums& sums = recorder.last();
  int hits = 0;
  for (int i = 0; i < 50; ++i) hits += sums.nhits[0][static_cast<std::size_t>(i)];
  EXPECT_EQ(hits, 20);
  EXPECT_GE(sums.nhits[0][49], 1);
  EXPECT_TRUE(std::isfinite(r.integral));
  EXPECT_TRUE(std::isfinite(r.stddev));
}

TEST(VegasGuards, CallerErrorsAreRejectedBeforeAnythingChanges) {
  Fixture fx;
  Fixture twin;  // the same calls without the rejected ones
  const Fn f = [](std::span<const double> x) { return x[0]; };
  // No stored grid yet.
  EXPECT_THROW(fx.vegas.vegas1(f, {.ndim = 1, .ncall = 100, .itmx = 1}), IntegrationError);
  EXPECT_TRUE(vegas_test::same_state(fx.rng, twin.rng));
  fx.vegas.vegas(f, {.ndim = 2, .ncall = 1000, .itmx = 2});
  twin.vegas.vegas(f, {.ndim = 2, .ncall = 1000, .itmx = 2});
  const AdaptiveMap before = fx.vegas.map();
  struct Bad {
    std::function<void()> call;
    const char* fragment;
  };
  const std::vector<Bad> bad = {
      {[&] { fx.vegas.vegas(f, {.ndim = 0, .ncall = 1000, .itmx = 1}); }, "ndim = 0"},
      {[&] { fx.vegas.vegas(f, {.ndim = 11, .ncall = 1000, .itmx = 1}); }, "ndim = 11"},
      {[&] { fx.vegas.vegas(f, {.ndim = 2, .ncall = 1, .itmx = 1}); }, "ncall = 1"},
      {[&] { fx.vegas.vegas1(f, {.ndim = 2, .ncall = 0, .itmx = 1}); }, "ncall = 0"},
      {[&] { fx.vegas.vegas1(f, {.ndim = 3, .ncall = 1000, .itmx = 1}); }, "stored grid covers 2"},
      {[&] { fx.vegas.vegasn(f, {.ndim = 2, .ncall = 19, .itmx = 1}); }, "ncall >= 20"},
      {[&] { fx.vegas.vegasn(f, {.ndim = 12, .ncall = 1000, .itmx = 1}); }, "ndim = 12"},
      {[&] { fx.vegas.vegasn(f, {.ndim = 2, .ncall = 1000, .itmx = std::numeric_limits<int>::max()}); }, "itmx"},
  };
  for (const Bad& b : bad) {
    try {
      b.call();
      ADD_FAILURE() << b.fragment << ": accepted";
    } catch (const IntegrationError& e) {
      EXPECT_NE(std::string(e.what()).find(b.fragment), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(fx.vegas.map(), before);
  EXPECT_TRUE(vegas_test::same_state(fx.rng, twin.rng));  // nothing drawn
  // A call that redivides fewer axes leaves the others on the old bin count:
  // they no longer count as a stored grid.
  Fixture shrunk;
  shrunk.vegas.vegas(f, {.ndim = 2, .ncall = 1000, .itmx = 1});
  shrunk.vegas.vegas1(f, {.ndim = 1, .ncall = 100, .itmx = 1});  // 25 bins
  ASSERT_EQ(shrunk.vegas.map().bins(), 25);
  EXPECT_EQ(shrunk.vegas.map().axes(), 1);
  try {
    shrunk.vegas.vegas1(f, {.ndim = 2, .ncall = 1000, .itmx = 1});
    ADD_FAILURE() << "vegas1 on a grid of fewer axes: accepted";
  } catch (const IntegrationError& e) {
    EXPECT_NE(std::string(e.what()).find("stored grid covers 1"), std::string::npos) << e.what();
  }
  // The next call continues as if the rejected ones had never been made.
  const VegasSettings next{.ndim = 2, .ncall = 1000, .itmx = 2};
  expect_identical(fx.vegas.vegas1(f, next), twin.vegas.vegas1(f, next));
  EXPECT_EQ(fx.vegas.map(), twin.vegas.map());
}

// The printed progress of each print mode.

const std::string b28(28, ' ');

TEST(VegasPrinting, BlocksAtBothStagesWhenTheMainRunRebins) {
  Fixture fx;
  const VegasResult r = fx.vegas.vegasn([](std::span<const double> x) { return 4.0 * x[0] * x[1]; },
                                        {.ndim = 2, .ncall = 10000, .itmx = 2, .nprn = 1});
  const auto l = lines_of(fx.log.str());
  // 6 lines of input parameters, 4 warm-up iterations of 7 lines, again 6 and 2 x 7.
  ASSERT_EQ(l.size(), 6u + 4 * 7 + 6 + 2 * 7);
  EXPECT_EQ(l[0], "0INPUT PARAMETERS FOR VEGAS   NDIM=  2  NCALL=    968.");
  EXPECT_EQ(l[1], b28 + "  IT=    0  ITMX =    4");
  EXPECT_EQ(l[2], b28 + "  ACC= 0.00    ");
  EXPECT_EQ(l[3], b28 + "  MDS=  1   ND=  50");
  EXPECT_EQ(l[4] + l[5], "");
  const std::size_t main = 6 + 4 * 7;
  EXPECT_EQ(l[main], "0INPUT PARAMETERS FOR VEGAS   NDIM=  2  NCALL=   9800.");
  EXPECT_EQ(l[main + 1], b28 + "  IT=    0  ITMX =    2");
  EXPECT_EQ(l[main + 3], b28 + "  MDS= -1   ND=  35");
  for (int k = 0; k < 4; ++k) {
    const std::size_t at = 6 + 7 * static_cast<std::size_t>(k);
    EXPECT_EQ(l[at], "");
    EXPECT_EQ(l[at + 1], "0INTEGRATION BY VEGAS");
    EXPECT_EQ(l[at + 2].substr(0, 30), "0ITERATION NO" + fortran::int_field(k + 1, 3) + ".   INTEGRAL =");
    EXPECT_EQ(l[at + 2].size(), 44u);
    EXPECT_EQ(l[at + 3].substr(0, 30), std::string(20, ' ') + "STD DEV  =");
    EXPECT_EQ(l[at + 4].substr(0, 34), " ACCUMULATED RESULTS.   INTEGRAL =");
    EXPECT_EQ(l[at + 5].substr(0, 34), std::string(24, ' ') + "STD DEV  =");
    EXPECT_EQ(l[at + 6].substr(0, 42), std::string(24, ' ') + "CHI**2 PER ITN   =");
  }
  // The last block shows the returned result.
  const std::size_t last = l.size() - 7;
  EXPECT_EQ(l[last + 2].substr(0, 16), "0ITERATION NO  2");
  EXPECT_EQ(l[last + 3].substr(30), fortran::general_field(r.itersd, 10, 4));
  EXPECT_EQ(l[last + 4].substr(34), fortran::general_field(r.integral, 14, 8));
  EXPECT_EQ(l[last + 5].substr(34), fortran::general_field(r.stddev, 10, 4));
  EXPECT_EQ(l[last + 6].substr(42), fortran::general_field(r.chi2, 10, 4));
  EXPECT_NEAR(std::stod(l[last + 4].substr(34)), 1.0, 0.01);
}

TEST(VegasPrinting, NoSecondBlockWhenTheMainRunKeepsTheBinCount) {
  Fixture fx;
  fx.vegas.vegasn([](std::span<const double> x) { return x[0] + x[1] + x[2]; },
                  {.ndim = 3, .ncall = 20000, .itmx = 1, .nprn = 2});
  const auto l = lines_of(fx.log.str());
  ASSERT_EQ(l.size(), 6u + 2 * 7 + 7);
  EXPECT_EQ(l[0], "0INPUT PARAMETERS FOR VEGAS   NDIM=  3  NCALL=   2000.");
  EXPECT_EQ(l[1], b28 + "  IT=    0  ITMX =    2");
  EXPECT_EQ(l[3], b28 + "  MDS=  1   ND=  50");
  EXPECT_EQ(l[6 + 2 * 7 + 2].substr(0, 16), "0ITERATION NO  1");
}

TEST(VegasPrinting, ShortLinesWithPrintFlagTen) {
  Fixture fx;
  const VegasResult r = fx.vegas.vegasn([](std::span<const double> x) { return 4.0 * x[0] * x[1]; },
                                        {.ndim = 2, .ncall = 10000, .itmx = 3, .nprn = 10});
  const auto l = lines_of(fx.log.str());
  ASSERT_EQ(l.size(), 1u + 6 + 1 + 3);
  EXPECT_EQ(l[0], "0VEGAS  NDIM=  2  NCALL=    968.  ITMX =    6  ACC= 0.00      MDS=  1   ND=  50");
  EXPECT_EQ(l[7], "0VEGAS  NDIM=  2  NCALL=   9800.  ITMX =    3  ACC= 0.00      MDS= -1   ND=  35");
  for (std::size_t k = 1; k <= 6; ++k) {
    EXPECT_EQ(l[k].size(), 80u);
    EXPECT_EQ(l[k].substr(0, 4), " " + fortran::int_field(static_cast<int>(k), 3));
  }
  const std::string& last = l[10];
  EXPECT_EQ(last.substr(0, 4), "   3");
  EXPECT_EQ(last.substr(24, 12), fortran::general_field(r.itersd, 12, 4));
  EXPECT_EQ(last.substr(36, 20), fortran::general_field(r.integral, 20, 8));
  EXPECT_EQ(last.substr(56, 12), fortran::general_field(r.stddev, 12, 4));
  EXPECT_EQ(last.substr(68, 12), fortran::general_field(r.chi2, 12, 4));
  EXPECT_NEAR(std::stod(last.substr(4, 20)), 1.0, 0.01);
}

TEST(VegasPrinting, ShortLineOnEveryCallEvenWithoutRebinning) {
  Fixture fx;
  const Fn f = [](std::span<const double> x) { return x[0]; };
  fx.vegas.vegas(f, {.ndim = 1, .ncall = 40, .itmx = 1, .nprn = 10});
  fx.vegas.vegas1(f, {.ndim = 1, .ncall = 40, .itmx = 1, .nprn = 10});
  const auto l = lines_of(fx.log.str());
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], l[2]);
  EXPECT_EQ(l[0], "0VEGAS  NDIM=  1  NCALL=     40.  ITMX =    1  ACC= 0.00      MDS=  1   ND=  50");
}

TEST(VegasPrinting, GridDumpWithNegativePrintFlag) {
  RandomGenerator rng;
  rng.rstart(12, 34, 56, 78);
  std::ostringstream log;
  const RecordingEvaluator recorder;
  Vegas vegas(rng, log, recorder);
  vegas.vegas([](std::span<const double> x) { return 1.0 + x[0] * x[1]; },
              {.ndim = 2, .ncall = 1000, .itmx = 1, .nprn = -1});
  const auto l = lines_of(log.str());
  // Parameters, one iteration block, and per axis 3 lines and 17 rows for 50 bins.
  ASSERT_EQ(l.size(), 6u + 7 + 2 * (3 + 17));
  EXPECT_EQ(l[7], "1INTEGRATION BY VEGAS");
  const IterationSums& sums = recorder.last();
  for (int axis = 1; axis <= 2; ++axis) {
    const std::size_t at = 13 + 20 * static_cast<std::size_t>(axis - 1);
    EXPECT_EQ(l[at], "0DATA FOR AXIS" + fortran::int_field(axis, 2));
    EXPECT_EQ(l[at + 1].substr(0, 38), "       X         DELT I     CONVCE    ");
    EXPECT_EQ(l[at + 2], "");
    for (std::size_t row = 0; row < 16; ++row) EXPECT_EQ(l[at + 3 + row].size(), 1u + 3 * 36 + 2 * 5);
    const std::string& tail = l[at + 19];
    ASSERT_EQ(tail.size(), 1u + 2 * 36 + 5);
    // The first iteration runs on the uniform grid (the dump shows the grid
    // the iteration sampled, before it is refined): bin 50 ends at 1, and the
    // contributions and raw refinement weights are the iteration's sums.
    const auto j = static_cast<std::size_t>(axis - 1);
    EXPECT_EQ(tail.substr(42, 12), "   1.000    ");
    EXPECT_EQ(tail.substr(54, 12), fortran::general_field(sums.delti[j][49], 12, 4));
    EXPECT_EQ(tail.substr(66, 12), fortran::general_field(sums.convce[j][49], 12, 4));
    EXPECT_EQ(l[at + 3].substr(1, 12), "  0.2000E-01");
    EXPECT_EQ(l[at + 3].substr(13, 12), fortran::general_field(sums.delti[j][0], 12, 4));
    EXPECT_EQ(l[at + 3].substr(25, 12), fortran::general_field(sums.convce[j][0], 12, 4));
  }
  EXPECT_NE(vegas.map().edges(0)[0], 0.02);  // the grid did move after the dump
}

}  // namespace
}  // namespace ruxa
