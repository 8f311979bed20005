// Cost of the Drell-Yan coefficient functions to O(alpha_s^2): the functions
// of z (logarithms and eight polylogarithms), the regular parts of all
// channels at both orders from them, and the whole evaluation at one z with
// the quark-antiquark distributions, at a non-trivial scale choice.
#include <benchmark/benchmark.h>

#include "kernel/nnlo/coefficients.hpp"

namespace {

using namespace ruxa::nnlo;

constexpr ScaleLogs kScales{0.6931471805599453, -0.6931471805599453};  // mu_R = 2^(1/2) Q, mu_F = Q / 2^(1/2)

// z in per mille, so that both sides of the polylogarithms' reflection show.
double z_of(const benchmark::State& state) { return static_cast<double>(state.range(0)) / 1000.0; }

void BM_ZFunctions(benchmark::State& state) {
  const double z = z_of(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(z_functions(z));
  }
}
BENCHMARK(BM_ZFunctions)->Arg(50)->Arg(300)->Arg(900);

void BM_RegularPartsFromZFunctions(benchmark::State& state) {
  const ZFunctions p = z_functions(z_of(state));
  for (auto _ : state) {
    benchmark::DoNotOptimize(regular_parts(p, kScales));
  }
}
BENCHMARK(BM_RegularPartsFromZFunctions)->Arg(300);

void BM_AllChannelsAtOneZ(benchmark::State& state) {
  const double z = z_of(state);
  for (auto _ : state) {
    const SoftParts soft = ns_soft(kScales);
    const RegularParts reg = regular_parts(z, kScales);
    benchmark::DoNotOptimize(soft);
    benchmark::DoNotOptimize(reg);
    benchmark::DoNotOptimize(plus_kernel(soft.second, z));
  }
}
BENCHMARK(BM_AllChannelsAtOneZ)->Arg(50)->Arg(300)->Arg(900);

}  // namespace

BENCHMARK_MAIN();
