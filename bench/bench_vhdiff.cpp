// Cost of one point of the differential NLO integrands (kernel/vhdiff):
// the q qbar' -> Z H g real emission with its two dipoles alone, and the
// hadronic LO, Born-like NLO and real-minus-dipoles integrands of Z H at
// 13.6 TeV with CT14nlo (five flavour lines, every channel), on points drawn
// once from the project's generator.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "integration/random.hpp"
#include "kernel/vhdiff/dipoles.hpp"
#include "kernel/vhdiff/hadronic.hpp"
#include "kernel/vhdiff/matrix_elements.hpp"
#include "kernel/vhdiff/phase_space.hpp"
#include "xs/pdf_source.hpp"

namespace {

using namespace ruxa;
using namespace ruxa::vhdiff;

constexpr int kPoints = 1024;

std::vector<std::array<double, 10>> points() {
  RandomGenerator rng;
  rng.rstart(12, 34, 56, 78);
  std::vector<std::array<double, 10>> p(kPoints);
  for (auto& a : p) {
    for (double& x : a) x = rng.randm();
  }
  return p;
}

const xs::PdfSource& pdf() {
  static const xs::PdfSource p("CT14nlo", std::string(RUXA_DEFAULT_PDFDATA) + "/lhapdf", 91.1876);
  return p;
}

void BM_RealAndDipolesQqbar(benchmark::State& state) {
  const auto u = points();
  const Couplings c = z_couplings(ElectroweakInputs{}, kUpQuark, kChargedLepton);
  PhaseSpaceSettings s;
  const FourVector p1{250.0, 0.0, 0.0, 250.0};
  const FourVector p2{250.0, 0.0, 0.0, -250.0};
  std::vector<RealEvent> ev;
  for (const auto& a : u) ev.push_back(real_phase_space(p1, p2, a, s));
  std::size_t n = 0;
  for (auto _ : state) {
    const RealEvent& e = ev[n++ % ev.size()];
    benchmark::DoNotOptimize(real_qqbar(c, 1.48, p1, p2, e.vh, e.parton) -
                             dipoles_qqbar(c, 0.118, 1.0, p1, p2, e.vh, e.parton).sum());
  }
}
BENCHMARK(BM_RealAndDipolesQqbar);

template <int Which>
void BM_Hadronic(benchmark::State& state) {
  const auto u = points();
  const auto alphas = [](double q) { return pdf().coupling().alphas(q); };
  ElectroweakInputs ew;
  HadronicSetup s;
  s.ps.mv = ew.mz;
  s.ps.gamma_v = ew.gamma_z;
  s.scale = ScaleChoice::fixed;
  s.fixed_scale = ew.mz + ew.mh;
  const VhHadronic h(s, z_lines(ew, kChargedLepton), pdf().densities(), alphas);
  std::size_t n = 0;
  for (auto _ : state) {
    const auto& a = u[n++ % u.size()];
    if constexpr (Which == 0) benchmark::DoNotOptimize(h.lo(a));
    if constexpr (Which == 1) benchmark::DoNotOptimize(h.born_like_nlo(a));
    if constexpr (Which == 2) benchmark::DoNotOptimize(h.real_minus_dipoles(a));
  }
}
BENCHMARK_TEMPLATE(BM_Hadronic, 0)->Name("BM_HadronicLo");
BENCHMARK_TEMPLATE(BM_Hadronic, 1)->Name("BM_HadronicBornLikeNlo");
BENCHMARK_TEMPLATE(BM_Hadronic, 2)->Name("BM_HadronicRealMinusDipoles");

}  // namespace

BENCHMARK_MAIN();
