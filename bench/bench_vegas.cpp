// The serial share of a threaded VEGAS iteration and the team's overhead,
// without densities: the random draw one by one and a block at a time, the
// draw of a whole iteration (numbers, boxes and bins), the sums, and whole
// vegasn calls on a synthetic integrand of about a microsecond a point (the
// cost of an NLO point) for one thread and for teams.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

#include "integration/parallel_evaluator.hpp"
#include "integration/random.hpp"
#include "integration/vegas.hpp"
#include "integration/vegas_batch.hpp"

namespace {

using namespace ruxa;

RandomGenerator seeded() {
  RandomGenerator rng;
  rng.rstart(12, 34, 56, 78);
  return rng;
}

void BM_RandomOneByOne(benchmark::State& state) {
  RandomGenerator rng = seeded();
  std::vector<double> out(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    for (double& v : out) v = rng.randm();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RandomOneByOne)->Arg(180000);

void BM_RandomFill(benchmark::State& state) {
  RandomGenerator rng = seeded();
  std::vector<double> out(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    rng.fill(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RandomFill)->Arg(384)->Arg(180000);  // one small chunk, one iteration

// A grid refined once from uneven weights, as after a first iteration.
AdaptiveMap refined_map(std::int32_t ndim, std::int32_t nd) {
  AdaptiveMap map(ndim);
  map.redivide(ndim, nd);
  BinTable sum_sq{};
  BinCounts hits{};
  for (std::size_t j = 0; j < static_cast<std::size_t>(ndim); ++j) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(nd); ++i) {
      sum_sq[j][i] = 1.0 + static_cast<double>((i * (j + 2)) % 7);
      hits[j][i] = 1;
    }
  }
  map.refine(ndim, sum_sq, hits);
  return map;
}

// One main iteration of the long scan's NLO integrands: 3-D, ncall 60000.
void BM_DrawIteration(benchmark::State& state) {
  const StageLayout g = stage_layout(3, 60000);
  const AdaptiveMap map = refined_map(3, g.nd);
  RandomGenerator rng = seeded();
  Batch batch;
  for (auto _ : state) {
    batch.draw(map, g, 3, rng);
    benchmark::DoNotOptimize(batch.weight(0));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(g.calls));
}
BENCHMARK(BM_DrawIteration);

void BM_AccumulateIteration(benchmark::State& state) {
  const StageLayout g = stage_layout(3, 60000);
  const AdaptiveMap map = refined_map(3, g.nd);
  RandomGenerator rng = seeded();
  Batch batch;
  batch.draw(map, g, 3, rng);
  std::vector<double> fx(batch.size());
  for (std::size_t n = 0; n < fx.size(); ++n) fx[n] = batch.point(n)[0];
  for (auto _ : state) {
    IterationSums s = accumulate(batch, fx, g);
    benchmark::DoNotOptimize(s.ti);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(g.calls));
}
BENCHMARK(BM_AccumulateIteration);

// About a microsecond of arithmetic that depends on the point.
double microsecond_integrand(std::span<const double> x) {
  double s = x[0] + 0.5 * x[1] + 0.25 * x[2];
  for (int k = 0; k < 60; ++k) s = std::sqrt(s + 1.0) + 1e-3 * std::sin(s);
  return s * x[0];
}

// vegasn(ncall 60000, itmx 5) in 3-D, as one NLO channel of one mass of the
// long scan; the argument is the thread count.
void BM_VegasnSynthetic(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const std::unique_ptr<BatchEvaluator> evaluator = make_evaluator(threads);
  const VegasSettings s{.acc = 0.0, .ndim = 3, .ncall = 60000, .itmx = 5, .nprn = 0};
  const auto f = [](std::span<const double> x) { return microsecond_integrand(x); };
  std::int64_t points = 0;
  for (auto _ : state) {
    RandomGenerator rng = seeded();
    std::ostringstream log;
    Vegas vegas(rng, log, *evaluator);
    const VegasResult r = vegas.vegasn(f, s);
    benchmark::DoNotOptimize(r.integral);
    points += 2 * 5 * 2744 * 2 + static_cast<std::int64_t>(r.calls);
  }
  state.SetItemsProcessed(points);
}
BENCHMARK(BM_VegasnSynthetic)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
