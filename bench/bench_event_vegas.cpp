// Event VEGAS's own cost per point: a production iteration of a cheap
// 12-axis integrand with a small histogram (the integrator's overhead: the
// serial draw, the grid map, the chunk sums and the refinement) and of one
// of about a microsecond a point (an NLO point's order), on one thread and
// on all of them; the grid map and the serial draw on their own.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "integration/event_grid.hpp"
#include "integration/event_vegas.hpp"

namespace {

using namespace ruxa;

constexpr int axes = 12;
constexpr int histogram_bins = 20;

// prod_a (1 + 0.2 x_a) with, per point, `work` extra exponentials (about
// 200 a microsecond), recording j f into a histogram of x[0] and the total.
class Cheap final : public EventIntegrand {
 public:
  explicit Cheap(int work) : work_(work) {}
  int dimensions() const override { return axes; }
  std::size_t sums_size() const override { return histogram_bins + 1; }
  double evaluate(std::span<const double> x, double jacobian, std::span<double> sums) const override {
    double v = 1.0;
    for (int a = 0; a < axes; ++a) v *= 1.0 + 0.2 * x[a];
    double extra = 0.0;
    for (int k = 0; k < work_; ++k) extra += std::exp(-x[k % axes] * (1.0 + 1e-3 * k));
    v *= 1.0 + 1e-12 * extra;
    const double w = jacobian * v;
    sums[static_cast<std::size_t>(x[0] * histogram_bins)] += w;
    sums[histogram_bins] += w;
    return v;
  }

 private:
  int work_;
};

// Args: threads (0: all), extra exponentials per point.
void BM_EventVegasIteration(benchmark::State& state) {
  const int threads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : tbb::info::default_concurrency();
  const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));
  const Cheap f(static_cast<int>(state.range(1)));
  const std::int64_t calls = state.range(1) > 0 ? 1 << 18 : 1 << 20;
  EventVegas vegas(f, {.seed = 7});
  vegas.warm_up(calls);
  for (auto _ : state) {
    vegas.iterate(calls);
    benchmark::DoNotOptimize(vegas.sum());
  }
  state.SetItemsProcessed(state.iterations() * calls);
  state.counters["threads"] = threads;
}
BENCHMARK(BM_EventVegasIteration)
    ->ArgNames({"threads", "exps"})
    ->ArgsProduct({{1, 4, 8, 0}, {0, 200}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The serial part: the 12 doubles of a point from the stream.
void BM_EventDraw(benchmark::State& state) {
  std::mt19937_64 rng(7);
  std::vector<double> u(static_cast<std::size_t>(axes) << 14);
  for (auto _ : state) {
    for (double& v : u) v = static_cast<double>(rng() >> 11) * 0x1.0p-53;
    benchmark::DoNotOptimize(u.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(u.size() / axes));
}
BENCHMARK(BM_EventDraw);

// The map of a 12-axis point through a refined 50-bin grid.
void BM_EventGridMap(benchmark::State& state) {
  EventGrid grid(axes, 50);
  std::vector<double> w(static_cast<std::size_t>(axes) * 50);
  for (std::size_t k = 0; k < w.size(); ++k) w[k] = 1.0 + static_cast<double>(k % 50);
  grid.refine(w, 1.5);
  std::mt19937_64 rng(7);
  std::vector<double> u(static_cast<std::size_t>(axes) << 10), x(axes);
  for (double& v : u) v = static_cast<double>(rng() >> 11) * 0x1.0p-53;
  std::vector<int> bin(axes);
  for (auto _ : state) {
    double j = 0.0;
    for (std::size_t p = 0; p < u.size(); p += axes) j += grid.map(std::span<const double>(u).subspan(p, axes), x, bin);
    benchmark::DoNotOptimize(j);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(u.size() / axes));
}
BENCHMARK(BM_EventGridMap);

}  // namespace

BENCHMARK_MAIN();
