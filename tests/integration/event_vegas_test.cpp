// Event VEGAS: the adaptive grid on its own, known integrals in 1, 5 and 12
// dimensions with honest errors, the gain of the adapted grid over the
// uniform one, record sums with the same digits on any thread count, wave
// size and chunk executor, and the refused settings.
#include "integration/event_vegas.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "integration/event_grid.hpp"

namespace ruxa {
namespace {

constexpr double pi = 3.141592653589793;

// ---------------------------------------------------------------- the grid

TEST(EventGrid, UniformGridMapsThePointOntoItselfWithJacobianOne) {
  const EventGrid grid(3, 10);
  const std::vector<double> u = {0.0, 0.55, 1.0 - 0x1.0p-53};
  std::vector<double> x(3);
  std::vector<int> bin(3);
  const double j = grid.map(u, x, bin);
  EXPECT_NEAR(j, 1.0, 1e-14);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(x[a], u[a], 1e-15);
  EXPECT_EQ(bin, (std::vector<int>{0, 5, 9}));
  EXPECT_LT(x[2], 1.0);
}

TEST(EventGrid, EqualWeightsKeepTheGridAndAlphaZeroKeepsItExactly) {
  EventGrid grid(2, 8);
  std::vector<double> w(16, 3.0);
  grid.refine(w, 1.5);
  for (int a = 0; a < 2; ++a)
    for (int k = 0; k <= 8; ++k) EXPECT_NEAR(grid.edges(a)[k], k / 8.0, 1e-15);
  for (int k = 0; k < 8; ++k) w[k] = k == 2 ? 100.0 : 0.0;
  EventGrid still(2, 8);
  still.refine(w, 0.0);
  for (int k = 0; k <= 8; ++k) EXPECT_EQ(still.edges(0)[k], k / 8.0);
}

// All weight in one bin: after the smoothing it covers that bin and its
// neighbours, so every interior edge moves into them and the map's
// Jacobian, point by point, is the product of the bins' bins * width.
TEST(EventGrid, ConcentratedWeightPullsTheEdgesIntoThePeakAndTheMapFollows) {
  const int nb = 10;
  EventGrid grid(2, nb);
  std::vector<double> w(2 * nb, 0.0);
  w[6] = 1.0;           // axis 0: bin [0.6, 0.7)
  w[nb + 0] = 5.0;      // axis 1: the first bin
  grid.refine(w, 1.5);
  for (int a = 0; a < 2; ++a) {
    const auto e = grid.edges(a);
    EXPECT_EQ(e[0], 0.0);
    EXPECT_EQ(e[nb], 1.0);
    for (int k = 0; k < nb; ++k) EXPECT_LE(e[k], e[k + 1]);
  }
  for (int k = 1; k < nb; ++k) {
    EXPECT_GE(grid.edges(0)[k], 0.5 - 1e-15);
    EXPECT_LE(grid.edges(0)[k], 0.8 + 1e-15);
    EXPECT_LE(grid.edges(1)[k], 0.2 + 1e-15);
  }
  std::mt19937_64 rng(7);
  std::vector<double> u(2), x(2);
  std::vector<int> bin(2);
  for (int n = 0; n < 1000; ++n) {
    for (double& v : u) v = static_cast<double>(rng() >> 11) * 0x1.0p-53;
    const double j = grid.map(u, x, bin);
    double expect = 1.0;
    for (int a = 0; a < 2; ++a) {
      const auto e = grid.edges(a);
      EXPECT_EQ(bin[a], static_cast<int>(u[a] * nb));
      EXPECT_GE(x[a], e[bin[a]]);
      EXPECT_LE(x[a], e[bin[a] + 1]);
      EXPECT_LT(x[a], 1.0);
      expect *= nb * (e[bin[a] + 1] - e[bin[a]]);
    }
    EXPECT_DOUBLE_EQ(j, expect);
  }
}

// Four bins, all weight in the last: smoothed to (0, 0, 1/8, 7/8) (shares
// r of the axis total), damped (alpha 1) to h(r) = (r - 1) / ln r, and the
// three interior edges placed at equal steps of the damped weight.
TEST(EventGrid, OneRefinementStepByHand) {
  EventGrid grid(1, 4);
  grid.refine(std::vector<double>{0.0, 0.0, 0.0, 4.0}, 1.0);
  const double h2 = -0.875 / std::log(0.125), h3 = -0.125 / std::log(0.875);
  const double share = (h2 + h3) / 4.0;
  const std::vector<double> expect = {0.0, 0.5 + 0.25 * share / h2, 0.75 + 0.25 * (2.0 * share - h2) / h3,
                                      0.75 + 0.25 * (3.0 * share - h2) / h3, 1.0};
  for (int k = 0; k <= 4; ++k) EXPECT_NEAR(grid.edges(0)[k], expect[k], 1e-15) << k;
}

// Refined on the exact bin weights of a density p, the grid goes to bins of
// equal p-content and stays there: for p = 2x, whose sum of (j f)^2 over a
// bin goes as the square of the bin's content, the edges go to
// sqrt(k / bins). A smoothing that feeds the saw-tooth of the contents
// would pair the edges up over these iterations.
TEST(EventGrid, RefinementOnExactWeightsSettlesOnEqualContentBins) {
  const int nb = 20;
  EventGrid grid(1, nb);
  std::vector<double> w(nb);
  for (int it = 0; it < 200; ++it) {
    const auto e = grid.edges(0);
    for (int k = 0; k < nb; ++k) {
      const double content = e[k + 1] * e[k + 1] - e[k] * e[k];
      w[k] = content * content;
    }
    grid.refine(w, 1.5);
  }
  for (int k = 1; k < nb; ++k) EXPECT_NEAR(grid.edges(0)[k], std::sqrt(k / double(nb)), 1e-9) << k;
}

TEST(EventGrid, AxesWithoutUsableWeightsKeepTheirEdges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const double bad : {0.0, nan, inf, -1.0}) {
    EventGrid grid(2, 4);
    std::vector<double> w = {bad, bad == 0.0 ? 0.0 : 1.0, 0.0, 0.0, /* axis 1 */ 0.0, 0.0, 0.0, 9.0};
    grid.refine(w, 1.5);
    for (int k = 0; k <= 4; ++k) EXPECT_EQ(grid.edges(0)[k], k / 4.0) << bad;
    EXPECT_GT(grid.edges(1)[1], 0.5) << bad;  // the usable axis did refine
  }
}

// A grid rebuilt from another's edges (as a rank receives it) maps every
// point to the same digits; edges that are not a grid are refused.
TEST(EventGrid, RebuiltFromItsEdgesMapsTheSame) {
  EventGrid grid(3, 6);
  std::vector<double> w(18);
  for (std::size_t k = 0; k < w.size(); ++k) w[k] = static_cast<double>((k * 7) % 5);
  grid.refine(w, 1.5);
  const EventGrid copy(3, 6, grid.edges());
  std::vector<double> x1(3), x2(3);
  std::vector<int> b1(3), b2(3);
  for (const double u : {0.01, 0.37, 0.5, 0.93}) {
    const std::vector<double> p = {u, 1.0 - u, u * u};
    EXPECT_EQ(grid.map(p, x1, b1), copy.map(p, x2, b2));
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(b1, b2);
  }
  std::vector<double> e(grid.edges().begin(), grid.edges().end());
  EXPECT_THROW(EventGrid(3, 6, std::span<const double>(e).first(20)), IntegrationError);
  e[9] = e[8] - 0.01;  // axis 1 goes back
  try {
    EventGrid bad(3, 6, e);
    ADD_FAILURE() << "accepted";
  } catch (const IntegrationError& err) {
    EXPECT_NE(std::string(err.what()).find("axis 1"), std::string::npos) << err.what();
  }
}

TEST(EventGrid, RefusesBadShapesWeightCountsAndDamping) {
  EXPECT_THROW(EventGrid(0, 10), IntegrationError);
  EXPECT_THROW(EventGrid(2, 1), IntegrationError);
  EventGrid grid(2, 4);
  try {
    grid.refine(std::vector<double>(7, 1.0), 1.0);
    ADD_FAILURE() << "7 weights accepted";
  } catch (const IntegrationError& e) {
    EXPECT_NE(std::string(e.what()).find("7 refinement weights"), std::string::npos) << e.what();
  }
  EXPECT_THROW(grid.refine(std::vector<double>(8, 1.0), -0.5), IntegrationError);
  EXPECT_THROW(grid.refine(std::vector<double>(8, 1.0), std::numeric_limits<double>::quiet_NaN()), IntegrationError);
}

// ------------------------------------------------------------ integrands

using Fn = std::function<double(std::span<const double>)>;

// An integrand from a function, recording a histogram of x[0] in `hbins`
// bins of j f, then the sum of j f and of (j f)^2 over its points.
class Recording final : public EventIntegrand {
 public:
  Recording(int dims, Fn f, int hbins = 0) : dims_(dims), hbins_(hbins), f_(std::move(f)) {}
  int dimensions() const override { return dims_; }
  std::size_t sums_size() const override { return hbins_ > 0 ? static_cast<std::size_t>(hbins_) + 2 : 0; }
  double evaluate(std::span<const double> x, double jacobian, std::span<double> sums) const override {
    const double v = f_(x);
    if (hbins_ > 0) {
      const double w = jacobian * v;
      sums[static_cast<std::size_t>(x[0] * hbins_)] += w;
      sums[static_cast<std::size_t>(hbins_)] += w;
      sums[static_cast<std::size_t>(hbins_) + 1] += w * w;
    }
    return v;
  }

 private:
  int dims_, hbins_;
  Fn f_;
};

// Unit-normalised Gaussians on every axis, centres alternating 0.3 and 0.7:
// a peak off the centre of the cube that a uniform grid samples badly.
double centre(int a) { return a % 2 == 0 ? 0.3 : 0.7; }
Fn gaussians(int dims, double s) {
  return [dims, s](std::span<const double> x) {
    double arg = 0.0;
    for (int a = 0; a < dims; ++a) arg += (x[a] - centre(a)) * (x[a] - centre(a));
    return std::exp(-arg / (2.0 * s * s)) / std::pow(s * std::sqrt(2.0 * pi), dims);
  };
}
double gaussians_exact(int dims, double s) {
  double v = 1.0;
  for (int a = 0; a < dims; ++a)
    v *= 0.5 * (std::erf((1.0 - centre(a)) / (s * std::sqrt(2.0))) + std::erf(centre(a) / (s * std::sqrt(2.0))));
  return v;
}
// prod_a (1 + (a + 2) x_a^(a + 1)) / 2: polynomials of rising degree, each
// of integral 1.
Fn polynomials(int dims) {
  return [dims](std::span<const double> x) {
    double v = 1.0;
    for (int a = 0; a < dims; ++a) v *= 0.5 * (1.0 + (a + 2) * std::pow(x[a], a + 1));
    return v;
  };
}

struct Outcome {
  EventEstimate estimate;
  double chi2 = 0.0;
};

Outcome integrate(const EventIntegrand& f, EventVegasSettings s, int warm, int iterations, std::int64_t calls) {
  EventVegas vegas(f, s);
  for (int i = 0; i < warm; ++i) vegas.warm_up(calls);
  for (int i = 0; i < iterations; ++i) vegas.iterate(calls);
  EXPECT_EQ(vegas.points(), iterations * calls);
  EXPECT_EQ(vegas.iterations(), iterations);
  return {vegas.estimate(), vegas.chi2_per_dof()};
}

struct IntegralCase {
  const char* name;
  int dims;
  Fn f;
  double exact;
  std::int64_t calls;
  double relative;  // the adapted error must be below this share of the value
};

// Over eight seeds every pull is below 4 and the mean squared pull near 1:
// the error neither hides a bias nor is blown up.
TEST(EventVegas, KnownIntegralsWithHonestErrors) {
  const std::vector<IntegralCase> cases = {
      {"1-D gaussian s=0.01", 1, gaussians(1, 0.01), gaussians_exact(1, 0.01), 4000, 0.01},
      {"5-D gaussians s=0.03", 5, gaussians(5, 0.03), gaussians_exact(5, 0.03), 10000, 0.01},
      {"12-D gaussians s=0.1", 12, gaussians(12, 0.1), gaussians_exact(12, 0.1), 20000, 0.01},
      {"1-D polynomial", 1, polynomials(1), 1.0, 2000, 0.01},
      {"5-D polynomials", 5, polynomials(5), 1.0, 10000, 0.01},
      {"12-D polynomials", 12, polynomials(12), 1.0, 20000, 0.01},
  };
  for (const auto& c : cases) {
    const Recording f(c.dims, c.f);
    double pull2 = 0.0;
    int n = 0;
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
      const Outcome r = integrate(f, {.seed = seed}, 10, 5, c.calls);
      EXPECT_LT(r.estimate.error, c.relative * c.exact) << c.name << " seed " << seed;
      const double pull = (r.estimate.value - c.exact) / r.estimate.error;
      EXPECT_LT(std::abs(pull), 4.0) << c.name << " seed " << seed << ": " << r.estimate.value << " +- "
                                     << r.estimate.error << " vs " << c.exact;
      EXPECT_LT(r.chi2, 5.0) << c.name << " seed " << seed;
      pull2 += pull * pull;
      ++n;
    }
    EXPECT_GT(pull2 / n, 0.1) << c.name;
    EXPECT_LT(pull2 / n, 3.0) << c.name;
  }
}

// The same points and iterations with the grid held uniform (alpha 0) and
// adapted: on the off-centre peaks the uniform grid's miss or its stated
// error (which in 12 dimensions, where it hardly ever finds the peak, is
// the smaller) is many times the adapted error.
TEST(EventVegas, TheAdaptedGridBeatsTheUniformOneOnAPeak) {
  struct Case {
    int dims;
    double s;
    double gain;
  };
  for (const Case c : {Case{1, 0.01, 5.0}, Case{5, 0.03, 20.0}, Case{12, 0.1, 50.0}}) {
    const Recording f(c.dims, gaussians(c.dims, c.s));
    const double exact = gaussians_exact(c.dims, c.s);
    const Outcome uniform = integrate(f, {.alpha = 0.0, .seed = 3}, 10, 5, 20000);
    const Outcome adapted = integrate(f, {.alpha = 1.5, .seed = 3}, 10, 5, 20000);
    const double uniform_miss = std::max(uniform.estimate.error, std::abs(uniform.estimate.value - exact));
    EXPECT_LT(adapted.estimate.error * c.gain, uniform_miss) << c.dims << "-D";
    EXPECT_LT(std::abs(adapted.estimate.value - exact), 4.0 * adapted.estimate.error) << c.dims << "-D";
  }
}

// alpha = 0 is plain Monte Carlo on the stream: point after point, axis after
// axis, doubles from the top 53 bits; the grid stays exactly uniform.
TEST(EventVegas, AlphaZeroIsPlainMonteCarloOnTheStream) {
  const int dims = 3;
  const Fn fn = [](std::span<const double> x) { return std::exp(x[0]) * (1.0 + x[1] * x[2]) + x[2]; };
  const Recording f(dims, fn);
  EventVegas vegas(f, {.bins = 7, .alpha = 0.0, .seed = 42, .chunk = 10});
  vegas.warm_up(100);
  vegas.iterate(1000);
  vegas.iterate(333);
  std::mt19937_64 rng(42);
  std::vector<double> u(dims);
  for (int n = 0; n < 100 * dims; ++n) rng();
  double s1 = 0.0, s2 = 0.0;
  for (int n = 0; n < 1333; ++n) {
    for (double& v : u) v = static_cast<double>(rng() >> 11) * 0x1.0p-53;
    const double v = fn(u);
    s1 += v;
    s2 += v * v;
  }
  EXPECT_NEAR(vegas.sum(), s1, 1e-12 * s1);
  EXPECT_NEAR(vegas.sum_squares(), s2, 1e-12 * s2);
  for (int a = 0; a < dims; ++a)
    for (int k = 0; k <= 7; ++k) EXPECT_EQ(vegas.grid().edges(a)[k], k / 7.0);
}

// The grid of a long run stays as good as after a short warm-up: the
// refinement does not build up a saw-tooth of the bins from the noise of
// the weights over many iterations.
TEST(EventVegas, LongRunsKeepTheGridsEfficiency) {
  const Recording f(2, [](std::span<const double> x) { return 4.0 * x[0] * x[1]; });
  const auto error_after = [&](int warm) {
    EventVegas vegas(f, {.bins = 20, .seed = 9});
    for (int i = 0; i < warm; ++i) vegas.warm_up(10000);
    vegas.iterate(100000);
    return vegas.estimate().error;
  };
  const double shortrun = error_after(8);
  EXPECT_LT(error_after(100), 1.2 * shortrun);
}

// ---------------------------------------------------- digits and records

struct Digits {
  std::vector<double> sums;
  double s1, s2, value, error, chi2;
  std::vector<double> edges;
  bool operator==(const Digits&) const = default;
};

// A serial executor that evaluates the chunks of a wave last to first: the
// order is free, the arrays are fixed.
class Backwards final : public EventChunkExecutor {
 public:
  void evaluate(const EventWave& wave, std::span<double> results) override {
    const std::size_t size = wave.result_size();
    for (int c = wave.chunks() - 1; c >= 0; --c) evaluate_event_chunk(wave, c, results.subspan(c * size, size));
    ++waves;
  }
  int concurrency() const override { return 1; }
  int waves = 0;
};

Digits digits(const EventIntegrand& f, EventVegasSettings s) {
  EventVegas vegas(f, s);
  vegas.warm_up(5000);
  vegas.iterate(7001);
  vegas.iterate(6000);
  Digits d{{vegas.sums().begin(), vegas.sums().end()},
           vegas.sum(),
           vegas.sum_squares(),
           vegas.estimate().value,
           vegas.estimate().error,
           vegas.chi2_per_dof(),
           {}};
  for (int a = 0; a < f.dimensions(); ++a)
    d.edges.insert(d.edges.end(), vegas.grid().edges(a).begin(), vegas.grid().edges(a).end());
  return d;
}

TEST(EventVegas, RecordsHaveTheSameDigitsOnAnyThreadsWavesAndExecutor) {
  const int hbins = 8;
  const Recording f(5, gaussians(5, 0.1), hbins);
  const EventVegasSettings base{.seed = 11, .chunk = 256};
  Digits reference;
  {
    const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    reference = digits(f, base);
  }
  // The records: a histogram of x[0] that adds up to its total, and the total
  // and square sum of j f bit for bit S1 and S2.
  EXPECT_EQ(reference.sums[hbins], reference.s1);
  EXPECT_EQ(reference.sums[hbins + 1], reference.s2);
  double histogram = 0.0;
  for (int k = 0; k < hbins; ++k) histogram += reference.sums[k];
  EXPECT_NEAR(histogram, reference.s1, 1e-12 * reference.s1);
  EXPECT_GT(reference.sums[2], 10.0 * reference.sums[7]);  // the peak at 0.3

  for (const int threads : {1, 2, 8}) {
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    for (const int wave : {0, 1, 3, 1000}) {
      EventVegasSettings s = base;
      s.wave = wave;
      EXPECT_TRUE(digits(f, s) == reference) << threads << " threads, wave " << wave;
    }
  }
  {
    tbb::task_arena arena(3);
    Digits in_arena;
    arena.execute([&] { in_arena = digits(f, base); });
    EXPECT_TRUE(in_arena == reference) << "arena of 3";
  }
  Backwards backwards;
  EventVegasSettings s = base;
  s.executor = &backwards;
  s.wave = 5;
  EXPECT_TRUE(digits(f, s) == reference);
  // 5000 + 7001 + 6000 points in chunks of 256 and waves of 5 chunks.
  EXPECT_EQ(backwards.waves, 4 + 6 + 5);
}

// Another chunk length adds the same points in another order: the digits
// may move, the value only at rounding level (the points, their bins and
// hence the grid are the same up to rounding).
TEST(EventVegas, ChunkLengthMovesOnlyRoundingDigits) {
  const Recording f(5, gaussians(5, 0.1), 8);
  const Digits a = digits(f, {.seed = 5, .chunk = 1});
  for (const std::int64_t chunk : {std::int64_t{7}, std::int64_t{1024}, std::numeric_limits<std::int64_t>::max()}) {
    const Digits b = digits(f, {.seed = 5, .chunk = chunk});
    EXPECT_NEAR(b.value, a.value, 1e-9 * a.value) << chunk;
    EXPECT_NEAR(b.error, a.error, 1e-7 * a.error) << chunk;
    for (std::size_t k = 0; k < a.sums.size(); ++k) EXPECT_NEAR(b.sums[k], a.sums[k], 1e-9 * std::abs(a.sums[k]) + 1e-300);
  }
}

TEST(EventVegas, WarmUpAdaptsButKeepsNothing) {
  const Recording f(2, gaussians(2, 0.05), 4);
  EventVegas vegas(f, {.seed = 2});
  EXPECT_EQ(vegas.estimate().value, 0.0);
  EXPECT_EQ(vegas.estimate().error, 0.0);
  vegas.warm_up(2000);
  EXPECT_EQ(vegas.points(), 0);
  EXPECT_EQ(vegas.iterations(), 0);
  EXPECT_EQ(vegas.sum(), 0.0);
  for (const double v : vegas.sums()) EXPECT_EQ(v, 0.0);
  EXPECT_LT(vegas.grid().edges(0)[26] - vegas.grid().edges(0)[24], 0.04 / 2.0);  // narrowed at the peak
  vegas.iterate(2000);
  EXPECT_EQ(vegas.points(), 2000);
  EXPECT_EQ(vegas.chi2_per_dof(), 0.0);  // one iteration
}

// ---------------------------------------------------------------- errors

TEST(EventVegas, RefusesBadSettingsNamingTheValue) {
  const Recording zero_axes(0, [](std::span<const double>) { return 1.0; });
  const Recording f(2, [](std::span<const double>) { return 1.0; });
  struct Case {
    const char* name;
    std::function<void()> run;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"0 axes", [&] { EventVegas v(zero_axes, {}); }, "0 axes"},
      {"1 bin", [&] { EventVegas v(f, {.bins = 1}); }, "1 grid bins"},
      {"chunk 0", [&] { EventVegas v(f, {.chunk = 0}); }, "chunk of 0"},
      {"wave -1", [&] { EventVegas v(f, {.wave = -1}); }, "wave of -1"},
      {"alpha -1", [&] { EventVegas v(f, {.alpha = -1.0}); }, "alpha -1"},
      {"alpha nan", [&] { EventVegas v(f, {.alpha = std::numeric_limits<double>::quiet_NaN()}); }, "alpha nan"},
      {"warm-up of 1", [&] { EventVegas v(f, {}); v.warm_up(1); }, "1 points"},
      {"iteration of 0", [&] { EventVegas v(f, {}); v.iterate(0); }, "0 points"},
  };
  for (const auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.name << " accepted";
    } catch (const IntegrationError& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

TEST(EventVegas, ANonFiniteIterationThrowsAndKeepsNothing) {
  const Recording f(1, [](std::span<const double> x) {
    return x[0] < 0.5 ? 1.0 : std::numeric_limits<double>::infinity();
  });
  EventVegas vegas(f, {});
  try {
    vegas.iterate(100);
    ADD_FAILURE() << "accepted";
  } catch (const IntegrationError& e) {
    EXPECT_NE(std::string(e.what()).find("non-finite"), std::string::npos) << e.what();
  }
  EXPECT_EQ(vegas.points(), 0);
  EXPECT_EQ(vegas.iterations(), 0);
  for (int k = 0; k <= 50; ++k) EXPECT_EQ(vegas.grid().edges(0)[k], k / 50.0);
}

// An error thrown by the integrand on a worker thread reaches the caller
// with its type, from the pipelined waves as from a single one, and the
// production totals keep only the iterations before it.
TEST(EventVegas, TheIntegrandsErrorsReachTheCaller) {
  for (const int threads : {1, 4}) {
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    bool armed = false;
    const Recording f(2, [&armed](std::span<const double> x) {
      if (armed && x[0] > 0.999) throw PdfError("x = " + std::to_string(x[0]) + " beyond the table");
      return 1.0 + x[1];
    });
    EventVegas vegas(f, {.chunk = 16, .wave = 2});
    vegas.iterate(1000);
    armed = true;
    EXPECT_THROW(vegas.iterate(20000), PdfError) << threads << " threads";
    EXPECT_EQ(vegas.points(), 1000);
    EXPECT_EQ(vegas.iterations(), 1);
  }
}

}  // namespace
}  // namespace ruxa
