// The PDF uncertainty of one W+H point at NLO and at NNLO (13 TeV, CT14nlo,
// MH 125, central dynamic scale, relative precision 1e-4, one thread, on the
// knot panels as ruxa-xs integrates): the 57 members on the central value's
// integration points against the central value alone.
#include <benchmark/benchmark.h>

#include <string>

#include "pdf/lhapdf/member_set.hpp"
#include "xs/members.hpp"
#include "xs/pdf_source.hpp"

namespace {

using namespace ruxa;
using namespace ruxa::xs;

const std::string& folder() {
  static const std::string f = std::string(RUXA_DEFAULT_PDFDATA) + "/lhapdf";
  return f;
}

const PdfSource& central() {
  static const PdfSource p("CT14nlo", folder(), 91.1876);
  return p;
}

const lhagrid::MemberSet& members() {
  static const lhagrid::MemberSet s = lhagrid::MemberSet::open("CT14nlo", folder());
  return s;
}

PointSpec wplus() {
  PointSpec s;
  s.sqrts = 13000.0;
  s.mh = 125.0;
  s.ew.sw2 = 1.0 - (s.ew.mw * s.ew.mw) / (s.ew.mz * s.ew.mz);
  s.mv = s.ew.mw;
  s.processes = {Process::wplus};
  s.knots = central().info().knots;  // the knot panels, as ruxa-xs integrates
  return s;
}

void BM_CentralOnly(benchmark::State& state) {
  const PointModel m(wplus(), central().densities(), central().coupling());
  for (auto _ : state) benchmark::DoNotOptimize(integrate_adaptive(m, 1e-4));
}
BENCHMARK(BM_CentralOnly)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_AllMembers(benchmark::State& state) {
  const MemberPointModel m(wplus(), members(), central().coupling());
  for (auto _ : state) benchmark::DoNotOptimize(integrate_members(m, 1e-4));
}
BENCHMARK(BM_AllMembers)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same at NNLO: the members ride on the NNLO integration.
void BM_CentralOnlyNnlo(benchmark::State& state) {
  const NnloPointModel m(wplus(), central().densities(), central().coupling());
  for (auto _ : state) benchmark::DoNotOptimize(integrate_adaptive(m, 1e-4));
}
BENCHMARK(BM_CentralOnlyNnlo)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_AllMembersNnlo(benchmark::State& state) {
  const MemberPointModel m(wplus(), members(), central().coupling());
  for (auto _ : state) benchmark::DoNotOptimize(integrate_members_nnlo(m, 1e-4));
}
BENCHMARK(BM_AllMembersNnlo)->Unit(benchmark::kMillisecond)->Iterations(10);

// One density look-up of all 57 members against one of the central member.
void BM_DensityCentral(benchmark::State& state) {
  PartonArray f{};
  double x = 1e-3;
  for (auto _ : state) {
    central().densities().struc(x, 125.0, f);
    benchmark::DoNotOptimize(f);
    x = x < 0.5 ? x * state.range(0) / 1000.0 : 1e-3;
  }
}
BENCHMARK(BM_DensityCentral)->Arg(1000)->Arg(1010);

void BM_DensityAllMembers(benchmark::State& state) {
  std::vector<PartonArray> f(members().size());
  double x = 1e-3;
  for (auto _ : state) {
    members().xfxq(x, 125.0, f);
    benchmark::DoNotOptimize(f.data());
    x = x < 0.5 ? x * state.range(0) / 1000.0 : 1e-3;
  }
}
BENCHMARK(BM_DensityAllMembers)->Arg(1000)->Arg(1010);

}  // namespace

BENCHMARK_MAIN();
