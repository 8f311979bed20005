// g g -> Z H at LO on one thread: one |M|^2, sigma_hat at one energy, and the
// hadronic cross section at 13.6 TeV (CT14nlo member 0 and its alpha_s,
// muR = muF = M(ZH)) with the default rule, accurate to about 5e-7
// (HadronicRule). "Hadronic" builds the partonic table (sigma_hat / alpha_s^2
// at the mass nodes, independent of densities and scales) and sums the
// luminosities; "Scales7" adds the other six points of a 7-point envelope,
// which reuse the table.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "bench/bench_data.hpp"
#include "kernel/ggzh/cross_section.hpp"
#include "pdf/lhapdf/lhapdf_reader.hpp"
#include "pdf/lhapdf/set_alphas.hpp"

namespace {

using namespace ruxa;
using namespace ruxa::ggzh;

struct Set {
  Set() {
    reader.setpdfpath((bench::pdfdata() / "lhapdf").string());
    reader.initpdfsetbyname("CT14nlo");
    reader.initpdf(0);
  }
  LhapdfReader reader;
};

const Set& ct14() {
  static const Set s;
  return s;
}

void BM_SquaredMatrixElement(benchmark::State& state) {
  const Parameters p;
  for (auto _ : state) benchmark::DoNotOptimize(squared_matrix_element(p, 500.0 * 500.0, 0.3));
}
BENCHMARK(BM_SquaredMatrixElement)->Unit(benchmark::kMicrosecond);

void BM_SigmaHat(benchmark::State& state) {
  const Parameters p;
  const GaussLegendre rule(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(sigma_hat(p, 500.0 * 500.0, rule));
}
BENCHMARK(BM_SigmaHat)->Arg(40)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_Hadronic(benchmark::State& state) {
  const Set& set = ct14();
  const SetAlphas alphas(set.reader.settings(), "CT14nlo.info");
  auto g = [&](double x1, double x2, double q) {
    PartonArray f1, f2;
    set.reader.evolvepdf(x1, q, f1);
    set.reader.evolvepdf(x2, q, f2);
    return f1[parton_slot(0)] * f2[parton_slot(0)];
  };
  auto a = [&](double q) { return alphas.alphas_q(q); };
  const bool seven = state.range(0) == 7;
  double sigma = 0.0;
  for (auto _ : state) {
    const HadronicCrossSection h(Parameters{}, 13600.0);
    sigma = h.sigma(g, a);
    if (seven) {
      constexpr std::array<std::array<double, 2>, 6> xi = {
          {{0.5, 0.5}, {2.0, 2.0}, {0.5, 1.0}, {1.0, 0.5}, {2.0, 1.0}, {1.0, 2.0}}};
      for (const auto& x : xi) benchmark::DoNotOptimize(h.sigma(g, a, Scale{x[0], 0.0}, Scale{x[1], 0.0}));
    }
    benchmark::DoNotOptimize(sigma);
  }
  state.counters["sigma_fb"] = 1e3 * sigma;
}
BENCHMARK(BM_Hadronic)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
