// VEGAS on a team of threads: the same run, bit for bit, as one thread, for
// any number of threads and any size of iteration (fewer boxes than threads
// included), and the error of the first failing point in the drawing order.
#include "integration/parallel_evaluator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>

#include "integration/vegas.hpp"
#include "tests/integration/vegas_test_support.hpp"

namespace ruxa {
namespace {

using vegas_test::expect_identical;
using vegas_test::same_state;

// A peaked, non-separable integrand of one to three axes.
double peaked(std::span<const double> x) {
  double s = 0.0;
  for (std::size_t j = 0; j < x.size(); ++j) s += (static_cast<double>(j) + 1.0) * (x[j] - 0.4) * (x[j] - 0.4);
  return std::exp(-30.0 * s) + 0.1 * x[0];
}

struct Outcome {
  VegasResult result;
  std::string log;
  AdaptiveMap map;
  RandomGenerator rng;
  std::optional<std::string> error;  // the message of an exception that ended the run
};

template <class F>
Outcome run_vegasn(const BatchEvaluator& evaluator, const VegasSettings& s, F f) {
  Outcome out;
  out.rng.rstart(12, 34, 56, 78);
  std::ostringstream log;
  Vegas vegas(out.rng, log, evaluator);
  try {
    out.result = vegas.vegasn(f, s);
  } catch (const std::exception& e) {
    out.error = e.what();
  }
  out.map = vegas.map();
  out.log = log.str();
  return out;
}

void expect_same_run(const Outcome& a, const Outcome& b) {
  expect_identical(a.result, b.result);
  EXPECT_EQ(a.log, b.log);
  EXPECT_EQ(a.map, b.map);
  EXPECT_TRUE(same_state(a.rng, b.rng));
  EXPECT_EQ(a.error, b.error);
}

struct RunCase {
  const char* name;
  VegasSettings settings;
};

const RunCase run_cases[] = {
    // Warm-up on 12 strata of the bins, main run with strata finer than the bins.
    {"3-D, ncall 40000", {.acc = 0.0, .ndim = 3, .ncall = 40000, .itmx = 3, .nprn = -1}},
    {"2-D, ncall 5000, short lines", {.acc = 0.0, .ndim = 2, .ncall = 5000, .itmx = 4, .nprn = 10}},
    // Warm-up of one box of two points, main run of ten boxes: fewer boxes than threads.
    {"1-D, ncall 20", {.acc = 0.0, .ndim = 1, .ncall = 20, .itmx = 3, .nprn = 1}},
    // Stops at the accuracy asked for before the last iteration.
    {"2-D, accuracy reached", {.acc = 0.02, .ndim = 2, .ncall = 2000, .itmx = 50, .nprn = 10}},
};

TEST(ParallelEvaluator, SameRunAsOneThreadForAnyTeam) {
  const SerialEvaluator serial;
  for (const RunCase& c : run_cases) {
    SCOPED_TRACE(c.name);
    const Outcome reference = run_vegasn(serial, c.settings, peaked);
    ASSERT_FALSE(reference.error.has_value());
    ASSERT_GT(reference.result.stddev, 0.0);
    for (const int threads : {2, 3, 7, 16}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      const std::unique_ptr<BatchEvaluator> team = make_evaluator(threads);
      ASSERT_NE(dynamic_cast<const ParallelEvaluator*>(team.get()), nullptr);
      expect_same_run(run_vegasn(*team, c.settings, peaked), reference);
      // The evaluator keeps nothing from one run to the next.
      expect_same_run(run_vegasn(*team, c.settings, peaked), reference);
    }
  }
  EXPECT_NE(dynamic_cast<const SerialEvaluator*>(make_evaluator(1).get()), nullptr);
}

TEST(ParallelEvaluator, FirstFailureInDrawingOrderEndsTheRun) {
  // The integrand fails on every point in a band of the first axis, each
  // failure naming its point: the run ends with the error of the first such
  // point that one thread meets, whatever the thread count, and the stream
  // is left where one thread leaves it (the whole iteration drawn).
  const auto failing = [](std::span<const double> x) {
    if (x[0] > 0.7 && x[0] < 0.75) throw std::domain_error("no value at x = " + std::to_string(x[0]) + ", " + std::to_string(x[1]));
    return peaked(x);
  };
  const VegasSettings s{.acc = 0.0, .ndim = 2, .ncall = 20000, .itmx = 3, .nprn = 10};
  const Outcome reference = run_vegasn(SerialEvaluator{}, s, failing);
  ASSERT_TRUE(reference.error.has_value());
  EXPECT_EQ(reference.error->rfind("no value at x = 0.7", 0), 0u) << *reference.error;
  for (const int threads : {2, 5, 16}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    expect_same_run(run_vegasn(ParallelEvaluator(threads), s, failing), reference);
  }
}

}  // namespace
}  // namespace ruxa
