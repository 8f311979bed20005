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

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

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
    fx.vegas.vegasn(c.f, 0.0, c.ndim, c.ncall, c.itmx, 0, 0);
    const Result& r = fx.vegas.result();
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(std::isfinite(r.integral) && std::isfinite(r.stddev) && std::isfinite(r.chi2));
    EXPECT_GT(r.stddev, 0.0);
    EXPECT_LT(std::abs(r.integral - c.exact), 4.0 * r.stddev) << r.integral << " +- " << r.stddev << " vs " << c.exact;
    EXPECT_LT(r.stddev, 0.01 * c.exact);
    EXPECT_LT(r.chi2, 5.0);
    EXPECT_EQ(fx.vegas.bveg2().it, c.itmx);
    EXPECT_EQ(fx.log.str(), "");  // print flag 0: nothing printed
  }
}

TEST(Vegas, GridAdaptsTowardsAPeak) {
  Fixture fx;
  const Fn peak = [](std::span<const double> x) { return gauss(x[0], 0.3, 0.01); };
  fx.vegas.vegas(peak, 0.0, 1, 40, 10, 0, 0);  // 20 strata, 50 bins
  const auto& xg = fx.vegas.bveg2().xgrid[0];
  const int nd = fx.vegas.bveg2().ndold;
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
  adapted.vegas.vegas(lower_half, 0.0, 1, 40, 5, 0, 0);
  adapted.vegas.vegas1(counter, 0.0, 1, 40, 1, 0, 0);
  EXPECT_EQ(adapted.vegas.bveg2().it, 1);  // fresh accumulators
  EXPECT_EQ(adapted.vegas.bveg2().callsum, 40.0);
  EXPECT_EQ(total, 40);
  EXPECT_GE(below, 36);
  below = 0;
  total = 0;
  Fixture fresh;
  fresh.vegas.vegas(counter, 0.0, 1, 40, 1, 0, 0);
  EXPECT_EQ(below, 20);  // 20 strata of 2 points on a uniform grid
}

TEST(Vegas, TwoStageEntryBookkeeping) {
  Fixture fx;
  const Fn f = [](std::span<const double> x) { return 4.0 * x[0] * x[1]; };
  fx.vegas.vegasn(f, 0.0, 2, 10000, 3, 0, 0);
  const Bveg2& b = fx.vegas.bveg2();
  EXPECT_EQ(b.it, 3);              // only the main run's iterations
  EXPECT_EQ(b.callsum, 3 * 9800);  // 2 * 70^2 points per iteration
  EXPECT_EQ(b.ndold, 35);
  EXPECT_EQ(fx.vegas.mds(), -1);
  EXPECT_EQ(fx.vegas.vegout(), 0);
  EXPECT_EQ(fx.vegas.resu(), 0.0);  // not updated with the print flag 0
}

TEST(Vegas, ZeroIterationsStillRunOne) {
  Fixture fx;
  fx.vegas.vegas([](std::span<const double> x) { return x[0]; }, 0.0, 1, 100, 0, 0, 0);
  EXPECT_EQ(fx.vegas.bveg2().it, 1);
  EXPECT_EQ(fx.vegas.bveg2().callsum, 100.0);
  EXPECT_EQ(fx.vegas.result().chi2, 0.0);
}

TEST(Vegas, AccuracyGoalStopsEarly) {
  Fixture fx;
  fx.vegas.vegas([](std::span<const double> x) { return x[0] + 1.0; }, 0.05, 1, 100, 50, 0, 0);
  EXPECT_EQ(fx.vegas.bveg2().it, 1);
  EXPECT_LE(fx.vegas.result().stddev / fx.vegas.result().integral, 0.05);
}

TEST(Vegas, SecondCallDoesNotSeeTheFirst) {
  const Fn f = [](std::span<const double> x) { return gauss(x[0], 0.5, 0.1) * (1.0 + x[1] + x[2]); };
  const Fn other = [](std::span<const double> x) { return gauss(x[0], 0.1, 0.01) * gauss(x[2], 0.9, 0.01); };
  Fixture used;
  used.vegas.vegasn(other, 0.0, 3, 20000, 4, 0, 0);
  RandomGenerator same_stream = used.rng;
  used.vegas.vegasn(f, 0.0, 3, 20000, 4, 0, 0);

  std::ostringstream log;
  Vegas fresh(same_stream, log);
  fresh.vegasn(f, 0.0, 3, 20000, 4, 0, 0);
  EXPECT_EQ(fresh.result().integral, used.vegas.result().integral);
  EXPECT_EQ(fresh.result().stddev, used.vegas.result().stddev);
  EXPECT_EQ(fresh.result().chi2, used.vegas.result().chi2);
  EXPECT_EQ(fresh.result().itersd, used.vegas.result().itersd);
  EXPECT_EQ(fresh.bveg2().xgrid, used.vegas.bveg2().xgrid);
}

TEST(Vegas, PrintFlagDecidesBetweenVarianceAndStandardDeviation) {
  const Fn f = [](std::span<const double> x) { return std::exp(x[0] + x[1]); };
  Fixture silent;
  silent.vegas.vegasn(f, 0.0, 2, 1000, 2, 0, 0);
  Fixture loud;
  loud.vegas.vegasn(f, 0.0, 2, 1000, 2, 1, 0);
  EXPECT_EQ(silent.vegas.result().integral, loud.vegas.result().integral);
  EXPECT_EQ(std::sqrt(silent.vegas.result().itersd), loud.vegas.result().itersd);
  EXPECT_EQ(loud.vegas.resu(), loud.vegas.result().integral);
  EXPECT_EQ(silent.vegas.resu(), 0.0);
}

// Faults of the degenerate cases.

TEST(VegasGuards, IntegrandVanishingEverywhereGivesZeroWithoutError) {
  Fixture fx;
  fx.vegas.vegasn([](std::span<const double>) { return 0.0; }, 0.0, 2, 10000, 5, 1, 0);
  const Result& r = fx.vegas.result();
  EXPECT_EQ(r.integral, 0.0);
  EXPECT_EQ(r.stddev, 0.0);
  EXPECT_EQ(r.chi2, 0.0);
  EXPECT_EQ(r.itersd, 0.0);
  // sd/avg is 0/0, so the run stops after its first iteration.
  EXPECT_EQ(fx.vegas.bveg2().it, 1);
  // Every axis keeps its uniform grid.
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 35; ++i) {
      EXPECT_NEAR(fx.vegas.bveg2().xgrid[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)], (i + 1) / 35.0,
                  1e-14);
    }
  }
  EXPECT_EQ(fx.log.str().find("NaN"), std::string::npos);
  EXPECT_NE(fx.log.str().find(" ACCUMULATED RESULTS.   INTEGRAL = 0.0000000    \n"), std::string::npos);
}

TEST(VegasGuards, ConstantIntegrandStaysFinite) {
  for (int ndim : {1, 2, 3}) {
    Fixture fx;
    fx.vegas.vegasn([](std::span<const double>) { return 2.5; }, 0.0, ndim, 2000, 3, 0, 0);
    const Result& r = fx.vegas.result();
    EXPECT_TRUE(std::isfinite(r.integral) && std::isfinite(r.stddev) && std::isfinite(r.chi2)) << ndim;
    // With few points per bin the warm-up leaves a non-uniform grid, on
    // which the constant has a genuine spread.
    EXPECT_LE(std::abs(r.integral - 2.5), 4.0 * r.stddev + 1e-12) << ndim;
    EXPECT_LT(r.stddev, 1e-3) << ndim;
  }
}

TEST(VegasGuards, AllWeightInOneBinSubdividesThatBin) {
  Fixture fx;
  // On the uniform 50-bin grid the integrand lives in the first bin of axis 1 only.
  const Fn f = [](std::span<const double> x) { return x[0] <= 0.02 ? 1.0 + x[1] : 0.0; };
  fx.vegas.vegas(f, 0.0, 2, 1000, 1, 0, 0);
  const Bveg2& b = fx.vegas.bveg2();
  ASSERT_GT(b.convce[0][0], 0.0);
  for (int i = 1; i < 50; ++i) ASSERT_EQ(b.convce[0][static_cast<std::size_t>(i)], 0.0);
  double lower = 0.0;
  for (int i = 0; i < 49; ++i) {
    const double edge = b.xgrid[0][static_cast<std::size_t>(i)];
    EXPECT_TRUE(std::isfinite(edge));
    EXPECT_GT(edge, lower);
    EXPECT_LE(edge, 0.02 * (1.0 + 1e-12));
    lower = edge;
  }
  EXPECT_EQ(b.xgrid[0][49], 1.0);
  fx.vegas.vegas1(f, 0.0, 2, 1000, 3, 0, 0);
  const Result& r = fx.vegas.result();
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
  Fixture fx;
  for (long n = 0; n < zero_at - 19; ++n) fx.rng.univ();
  double largest = 0.0;
  int calls = 0;
  const Fn f = [&](std::span<const double> x) {
    largest = std::max(largest, x[0]);
    ++calls;
    return 1.0 + x[0];
  };
  fx.vegas.vegas(f, 0.0, 1, 20, 1, 0, 0);
  EXPECT_EQ(calls, 20);
  EXPECT_EQ(largest, 1.0);  // the point sits on the upper end of the axis
  const Bveg2& b = fx.vegas.bveg2();
  int hits = 0;
  for (int i = 0; i < 50; ++i) hits += b.nhits[0][static_cast<std::size_t>(i)];
  EXPECT_EQ(hits, 20);
  EXPECT_GE(b.nhits[0][49], 1);
  EXPECT_TRUE(std::isfinite(fx.vegas.result().integral));
}

TEST(VegasGuards, CallerErrorsAreRejectedBeforeAnythingChanges) {
  Fixture fx;
  const Fn f = [](std::span<const double> x) { return x[0]; };
  // No stored grid yet.
  EXPECT_THROW(fx.vegas.vegas1(f, 0.0, 1, 100, 1, 0, 0), IntegrationError);
  fx.vegas.vegas(f, 0.0, 2, 1000, 2, 0, 0);
  const Bveg2 before = fx.vegas.bveg2();
  const Result result_before = fx.vegas.result();
  struct Bad {
    std::function<void()> call;
    const char* fragment;
  };
  const std::vector<Bad> bad = {
      {[&] { fx.vegas.vegas(f, 0.0, 0, 1000, 1, 0, 0); }, "ndim = 0"},
      {[&] { fx.vegas.vegas(f, 0.0, 11, 1000, 1, 0, 0); }, "ndim = 11"},
      {[&] { fx.vegas.vegas(f, 0.0, 2, 1, 1, 0, 0); }, "ncall = 1"},
      {[&] { fx.vegas.vegas1(f, 0.0, 2, 0, 1, 0, 0); }, "ncall = 0"},
      {[&] { fx.vegas.vegas1(f, 0.0, 3, 1000, 1, 0, 0); }, "stored grid covers 2"},
      {[&] { fx.vegas.vegasn(f, 0.0, 2, 19, 1, 0, 0); }, "ncall >= 20"},
      {[&] { fx.vegas.vegasn(f, 0.0, 12, 1000, 1, 0, 0); }, "ndim = 12"},
      {[&] { fx.vegas.vegasn(f, 0.0, 2, 1000, std::numeric_limits<int>::max(), 0, 0); }, "itmx"},
  };
  for (const Bad& b : bad) {
    try {
      b.call();
      ADD_FAILURE() << b.fragment << ": accepted";
    } catch (const IntegrationError& e) {
      EXPECT_NE(std::string(e.what()).find(b.fragment), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(fx.vegas.bveg2().xgrid, before.xgrid);
  EXPECT_EQ(fx.vegas.bveg2().ndold, before.ndold);
  EXPECT_EQ(fx.vegas.bveg2().it, before.it);
  EXPECT_EQ(fx.vegas.result().integral, result_before.integral);
}

// The printed progress of each print mode.

const std::string b28(28, ' ');

TEST(VegasPrinting, BlocksAtBothStagesWhenTheMainRunRebins) {
  Fixture fx;
  fx.vegas.vegasn([](std::span<const double> x) { return 4.0 * x[0] * x[1]; }, 0.0, 2, 10000, 2, 1, 0);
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
  const Result& r = fx.vegas.result();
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
  fx.vegas.vegasn([](std::span<const double> x) { return x[0] + x[1] + x[2]; }, 0.0, 3, 20000, 1, 2, 0);
  const auto l = lines_of(fx.log.str());
  ASSERT_EQ(l.size(), 6u + 2 * 7 + 7);
  EXPECT_EQ(l[0], "0INPUT PARAMETERS FOR VEGAS   NDIM=  3  NCALL=   2000.");
  EXPECT_EQ(l[1], b28 + "  IT=    0  ITMX =    2");
  EXPECT_EQ(l[3], b28 + "  MDS=  1   ND=  50");
  EXPECT_EQ(l[6 + 2 * 7 + 2].substr(0, 16), "0ITERATION NO  1");
}

TEST(VegasPrinting, ShortLinesWithPrintFlagTen) {
  Fixture fx;
  fx.vegas.vegasn([](std::span<const double> x) { return 4.0 * x[0] * x[1]; }, 0.0, 2, 10000, 3, 10, 0);
  const auto l = lines_of(fx.log.str());
  ASSERT_EQ(l.size(), 1u + 6 + 1 + 3);
  EXPECT_EQ(l[0], "0VEGAS  NDIM=  2  NCALL=    968.  ITMX =    6  ACC= 0.00      MDS=  1   ND=  50");
  EXPECT_EQ(l[7], "0VEGAS  NDIM=  2  NCALL=   9800.  ITMX =    3  ACC= 0.00      MDS= -1   ND=  35");
  for (std::size_t k = 1; k <= 6; ++k) {
    EXPECT_EQ(l[k].size(), 80u);
    EXPECT_EQ(l[k].substr(0, 4), " " + fortran::int_field(static_cast<int>(k), 3));
  }
  const Result& r = fx.vegas.result();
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
  fx.vegas.vegas(f, 0.0, 1, 40, 1, 10, 0);
  fx.vegas.vegas1(f, 0.0, 1, 40, 1, 10, 0);
  const auto l = lines_of(fx.log.str());
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], l[2]);
  EXPECT_EQ(l[0], "0VEGAS  NDIM=  1  NCALL=     40.  ITMX =    1  ACC= 0.00      MDS=  1   ND=  50");
}

TEST(VegasPrinting, GridDumpWithNegativePrintFlag) {
  Fixture fx;
  fx.vegas.vegas([](std::span<const double> x) { return 1.0 + x[0] * x[1]; }, 0.0, 2, 1000, 1, -1, 0);
  const auto l = lines_of(fx.log.str());
  // Parameters, one iteration block, and per axis 3 lines and 17 rows for 50 bins.
  ASSERT_EQ(l.size(), 6u + 7 + 2 * (3 + 17));
  EXPECT_EQ(l[7], "1INTEGRATION BY VEGAS");
  for (int axis = 1; axis <= 2; ++axis) {
    const std::size_t at = 13 + 20 * static_cast<std::size_t>(axis - 1);
    EXPECT_EQ(l[at], "0DATA FOR AXIS" + fortran::int_field(axis, 2));
    EXPECT_EQ(l[at + 1].substr(0, 38), "       X         DELT I     CONVCE    ");
    EXPECT_EQ(l[at + 2], "");
    for (std::size_t row = 0; row < 16; ++row) EXPECT_EQ(l[at + 3 + row].size(), 1u + 3 * 36 + 2 * 5);
    const std::string& tail = l[at + 19];
    ASSERT_EQ(tail.size(), 1u + 2 * 36 + 5);
    // The first iteration runs on the uniform grid: bin 50 ends at 1, and the
    // contributions are the ones left in the record.
    const auto& b = fx.vegas.bveg2();
    const auto j = static_cast<std::size_t>(axis - 1);
    EXPECT_EQ(tail.substr(42, 12), "   1.000    ");
    EXPECT_EQ(tail.substr(54, 12), fortran::general_field(b.delti[j][49], 12, 4));
    EXPECT_EQ(l[at + 3].substr(1, 12), "  0.2000E-01");
    EXPECT_EQ(l[at + 3].substr(13, 12), fortran::general_field(b.delti[j][0], 12, 4));
    EXPECT_EQ(l[at + 3].substr(25, 12),
              fortran::general_field(b.convce[j][0] * b.nhits[j][0], 12, 4));  // printed before normalising
  }
}

}  // namespace
}  // namespace ruxa
