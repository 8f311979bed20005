// ruxa-xs speed: one NLO W+H point (13 TeV, CT14nlo, MH 125, central dynamic
// scale) to relative precision 1e-6 on one thread, and the 7-point envelope of
// one scan mass (a 21-mass scan runs 21 such W points and 21 Z points in parallel);
// the same for NNLO. The tau nodes of a point run in parallel: "one thread"
// runs are held to one by tbb::global_control, the envelopes use every core
// (wall-clock time).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <tbb/global_control.h>

#include "xs/distribution.hpp"
#include "xs/integrate.hpp"
#include "xs/pdf_source.hpp"

namespace {

using namespace ruxa::xs;

const PdfSource& pdf() {
  static const PdfSource p("CT14nlo", std::string(RUXA_DEFAULT_PDFDATA) + "/lhapdf", 91.1876);
  return p;
}

PointSpec wplus(int scales) {
  PointSpec s;
  s.sqrts = 13000.0;
  s.mh = 125.0;
  s.ew.sw2 = 1.0 - (s.ew.mw * s.ew.mw) / (s.ew.mz * s.ew.mz);
  s.mv = s.ew.mw;
  s.processes = {Process::wplus};
  s.knots = pdf().info().knots;
  if (scales == 7) {
    s.scales.clear();
    for (double a : {0.5, 1.0, 2.0})
      for (double b : {0.5, 1.0, 2.0})
        if (!((a == 0.5 && b == 2.0) || (a == 2.0 && b == 0.5))) s.scales.push_back({a, b});
  }
  return s;
}

void BM_NloWplusPoint(benchmark::State& state) {
  const double precision = 1.0 / static_cast<double>(state.range(0));
  const PointModel m(wplus(1), pdf().densities(), pdf().coupling());
  const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
  for (auto _ : state) benchmark::DoNotOptimize(integrate_adaptive(m, precision));
}
BENCHMARK(BM_NloWplusPoint)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SevenPointEnvelope(benchmark::State& state) {
  const PointModel m(wplus(7), pdf().densities(), pdf().coupling());
  for (auto _ : state) benchmark::DoNotOptimize(integrate_adaptive(m, 1e-4));
}
BENCHMARK(BM_SevenPointEnvelope)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// NNLO: one W+H point (13 TeV, NNPDF31_nnlo_as_0118_mc member 0 and its
// alpha_s, MH 125, central dynamic scale) at the relative precision 1/Arg on
// one thread, and its 7-point envelope on every core (Arg 500000: 2e-6).
const PdfSource& nnlo_pdf() {
  static const PdfSource p("NNPDF31_nnlo_as_0118_mc", std::string(RUXA_DEFAULT_PDFDATA) + "/lhapdf", 91.1876);
  return p;
}

void BM_NnloWplusPoint(benchmark::State& state) {
  const double precision = 1.0 / static_cast<double>(state.range(0));
  const NnloPointModel m(wplus(1), nnlo_pdf().densities(), nnlo_pdf().coupling());
  const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
  for (auto _ : state) benchmark::DoNotOptimize(integrate_adaptive(m, precision));
}
BENCHMARK(BM_NnloWplusPoint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NnloSevenPointEnvelope(benchmark::State& state) {
  const double precision = 1.0 / static_cast<double>(state.range(0));
  const NnloPointModel m(wplus(7), nnlo_pdf().densities(), nnlo_pdf().coupling());
  for (auto _ : state) benchmark::DoNotOptimize(integrate_adaptive(m, precision));
}
BENCHMARK(BM_NnloSevenPointEnvelope)->Arg(1000)->Arg(10000)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// dsigma/dM(VH) of the same W+H point: 56 bins of 50 GeV from 200 to 3000 GeV
// at relative precision 1e-4 on one thread (compare BM_NloWplusPoint/10000).
void BM_MvhDistribution56(benchmark::State& state) {
  std::vector<double> edges;
  for (int i = 0; i <= 56; ++i) edges.push_back(200.0 + 50.0 * i);
  const DistributionModel m(wplus(1), pdf().densities(), pdf().coupling(), edges);
  const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
  for (auto _ : state) benchmark::DoNotOptimize(integrate_distribution(m, 1e-4));
}
BENCHMARK(BM_MvhDistribution56)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
