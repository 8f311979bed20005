// Costs of the hot path: one density evaluation, one evaluation of each
// integrand, and one whole two-stage VEGAS integration of each integrand at
// the settings of the example cards (ncall 20000, itmx 5), on the CTEQ6M table.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "alphas/strong_coupling.hpp"
#include "integration/random.hpp"
#include "integration/vegas.hpp"
#include "kernel/integrands.hpp"
#include "bench/bench_data.hpp"
#include "pdf/cteq6/cteq6.hpp"
#include "pdf/struc.hpp"
#include "model/records.hpp"

namespace {

using namespace ruxa;

std::filesystem::path tables() { return ruxa::bench::cteq6_tables(); }

// One LHC H Z set-up: 13.6 TeV, MH = 125 GeV, scale factor 1, CTEQ6M.
struct Setup {
  Collision collision;
  Point point{125.0, 1.0, 1.0, 1.0};
  DensitySource pdflib;
  // Declaration order matters from here on: pause is built from the two streams, and cteq from
  // messages and pause, so each must follow what it uses.
  std::istringstream no_input;
  std::ostringstream messages;
  Pause pause{no_input, messages};
  Cteq6 cteq{messages, pause, tables()};
  // Held by pointer because these three can be built only in the constructor body, after the
  // inputs they take have been filled in.
  std::unique_ptr<PartonDensities> densities;
  std::unique_ptr<StrongCoupling> coupling;
  std::unique_ptr<Kernel> kernel;

  Setup() {
    collision.ecm2 = 13600.0 * 13600.0;
    collision.eps = 1e-8;
    collision.ew = Electroweak{1.1663787e-5, 80.379, 91.1876, 0.2312};
    collision.iproc = 1;
    pdflib.ngroup = 1;
    pdflib.nset = 1;
    // Loads the table before the densities that read from cteq are put to use.
    cteq.setctq6(1);
    densities = std::make_unique<PartonDensities>(pdflib, &cteq, nullptr);
    Als als;
    als.thc = 1.3;
    als.thb = 4.5;
    // The same scaling as kTopThresholdScale: 1.725e10 GeV, so a sixth flavour never enters at
    // 13.6 TeV.
    als.tht = 1e8 * 172.5;
    als.nflam = 5;
    // Two loops, matching NLO running; ew.mz must already be set, as it is the scale at which
    // 0.118 holds.
    als.lam = xitla(2, 0.118, 1e-10, collision.ew.mz);
    coupling = std::make_unique<StrongCoupling>(als, 1e-10);
    kernel = std::make_unique<Kernel>(collision, *densities, *coupling);
  }
};

// Built on the first call and shared by all benchmarks in the process, so the table is read and
// Lambda solved only once.
Setup& setup() {
  static Setup s;
  return s;
}

void BM_struc(benchmark::State& state) {
  // Fetched ahead of the loop, which keeps the one-time construction out of the timing.
  auto& s = setup();
  PartonArray f{};
  double x = 1e-3;
  for (auto _ : state) {
    s.densities->struc(x, 100.0, f);
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_struc);

// N is how many random numbers the integrand takes per point: 2 for sig, 3 for dsigqq and dsiggq.
// The measured time includes drawing them.
template <int N, class F>
void run_integrand(benchmark::State& state, F f) {
  RandomGenerator rng;
  // Fixed seeds make every run start from the same sequence of points.
  rng.rstart(12, 34, 56, 78);
  std::array<double, N> x{};
  for (auto _ : state) {
    for (auto& v : x) v = rng.randm();
    benchmark::DoNotOptimize(f(std::span<const double>(x)));
  }
}

void BM_sig(benchmark::State& state) {
  run_integrand<2>(state, [](std::span<const double> r) { return setup().kernel->sig(setup().point, r); });
}
void BM_dsigqq(benchmark::State& state) {
  run_integrand<3>(state, [](std::span<const double> r) { return setup().kernel->dsigqq(setup().point, r); });
}
void BM_dsiggq(benchmark::State& state) {
  run_integrand<3>(state, [](std::span<const double> r) { return setup().kernel->dsiggq(setup().point, r); });
}
BENCHMARK(BM_sig);
BENCHMARK(BM_dsigqq);
BENCHMARK(BM_dsiggq);

// Ndim sizes the integration and must match what f reads from its span. Generator and integrator
// are created once, outside the loop, so setting them up is not timed and repeated integrations go
// on from the generator's current state instead of reseeding.
template <int Ndim, class F>
void run_vegasn(benchmark::State& state, F f) {
  RandomGenerator rng;
  rng.rstart(12, 34, 56, 78);
  // Takes the integrator's text output in memory, so no terminal writes enter the timing.
  std::ostringstream log;
  Vegas vegas(rng, log);
  for (auto _ : state) {
    const VegasResult r = vegas.vegasn(f, VegasSettings{0.0, Ndim, 20000, 5, 0});
    benchmark::DoNotOptimize(r.integral);
  }
}

void BM_vegasn_sig(benchmark::State& state) {
  run_vegasn<2>(state, [](std::span<const double> r) { return setup().kernel->sig(setup().point, r); });
}
void BM_vegasn_dsigqq(benchmark::State& state) {
  run_vegasn<3>(state, [](std::span<const double> r) { return setup().kernel->dsigqq(setup().point, r); });
}
void BM_vegasn_dsiggq(benchmark::State& state) {
  run_vegasn<3>(state, [](std::span<const double> r) { return setup().kernel->dsiggq(setup().point, r); });
}
BENCHMARK(BM_vegasn_sig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vegasn_dsigqq)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vegasn_dsiggq)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
