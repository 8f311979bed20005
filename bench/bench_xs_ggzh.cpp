// ruxa-xs with the loop-induced g g -> Z H, as a user runs it (xs::run on the
// parsed options): one ZH NNLO point at 13.6 TeV (NNPDF31_nnlo_as_0118_mc,
// MH 125) to relative precision 1e-5 on one thread, with g g -> Z H (Arg 1)
// and without it (Arg 0); a 21-mass ZH NNLO scan (MH 115 ... 135) with its
// 7-point envelope on every usable core (wall-clock time). Pin the process
// with taskset on a shared machine and take the best of several repetitions.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "xs/config.hpp"
#include "xs/pdf_source.hpp"
#include "xs/run.hpp"

namespace {

using namespace ruxa::xs;

RunConfig config(std::vector<std::string> words) {
  words.insert(words.begin(), "ruxa-xs");
  for (const char* w : {"--order", "NNLO", "--process", "ZH", "--pdf", "NNPDF31_nnlo_as_0118_mc", "--pdf-path"}) {
    words.emplace_back(w);
  }
  words.push_back(std::string(RUXA_DEFAULT_PDFDATA) + "/lhapdf");
  std::vector<const char*> argv;
  for (const auto& w : words) argv.push_back(w.c_str());
  return parse_args(static_cast<int>(argv.size()), argv.data()).config;
}

const PdfSource& pdf() {
  static const PdfSource p("NNPDF31_nnlo_as_0118_mc", std::string(RUXA_DEFAULT_PDFDATA) + "/lhapdf", 91.1876);
  return p;
}

void BM_ZhNnloPoint(benchmark::State& state) {
  const RunConfig c = config({"--precision", "1e-5", "--threads", "1", "--ggzh", state.range(0) ? "on" : "off"});
  double sigma = 0.0, gg = 0.0;
  for (auto _ : state) {
    const RunResults r = run(c, pdf(), {});
    sigma = r.rows[0].nnlo[0];
    gg = r.rows[0].ggzh.empty() ? 0.0 : r.rows[0].ggzh[0];
  }
  state.counters["sigma_nnlo_fb"] = 1e3 * sigma;
  state.counters["sigma_ggzh_fb"] = 1e3 * gg;
}
BENCHMARK(BM_ZhNnloPoint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZhNnloScan21SevenPoints(benchmark::State& state) {
  const RunConfig c = config({"--mh", "115:135:21", "--scales", "7", "--ggzh", state.range(0) ? "on" : "off"});
  int threads = 0;
  for (auto _ : state) threads = run(c, pdf(), {}).threads;
  state.counters["threads"] = threads;
}
BENCHMARK(BM_ZhNnloScan21SevenPoints)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
