// Costs of the CTEQ6 interpolation on the CTEQ6M table: all eleven partons
// of one point at once, and the same eleven values parton by parton, over a
// fixed spread of points in the interior and in the edge cells of the grid.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "bench/bench_data.hpp"
#include "pdf/cteq6/cteq6.hpp"

namespace {

using namespace ruxa;

std::filesystem::path tables() { return ruxa::bench::cteq6_tables(); }

struct Table {
  std::istringstream no_input;
  std::ostringstream messages;
  Pause pause{no_input, messages};
  Cteq6 cteq{messages, pause, tables()};
  Table() { cteq.setctq6(1); }
};

Table& table() {
  static Table t;
  return t;
}

struct Point {
  double x, q;
};

// x evenly in ln x from 1e-7 to 1, Q evenly in ln Q from 1 GeV to 20 TeV:
// interior cells mostly, the edge cells in x and in Q in proportion.
std::vector<Point> spread(double x_low, double x_high, double q_low, double q_high) {
  std::vector<Point> points;
  const int n = 64;
  for (int i = 0; i < n; ++i) {
    const double x = x_low * std::pow(x_high / x_low, (i + 0.5) / n);
    for (int j = 0; j < 16; ++j) {
      const double q = q_low * std::pow(q_high / q_low, (j + 0.5) / 16);
      points.push_back({x, q});
    }
  }
  return points;
}

const std::vector<Point>& everywhere() {
  static const std::vector<Point> p = spread(1e-7, 1.0, 1.0, 2e4);
  return p;
}

// The interior of the grid only: no edge cell in x or in Q.
const std::vector<Point>& interior() {
  static const std::vector<Point> p = spread(1e-5, 0.9, 2.0, 3000.0);
  return p;
}

void all_partons(benchmark::State& state, const std::vector<Point>& points) {
  const Cteq6& cteq = table().cteq;
  std::array<double, 11> f{};
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = points[i];
    cteq.ctq6pdf_partons(p.x, p.q, f);
    benchmark::DoNotOptimize(f);
    if (++i == points.size()) i = 0;
  }
}

void parton_by_parton(benchmark::State& state, const std::vector<Point>& points) {
  const Cteq6& cteq = table().cteq;
  std::array<double, 11> f{};
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = points[i];
    for (int k = -5; k <= 5; ++k) f[static_cast<std::size_t>(k + 5)] = cteq.ctq6pdf(k, p.x, p.q);
    benchmark::DoNotOptimize(f);
    if (++i == points.size()) i = 0;
  }
}

void BM_cteq6_all_partons(benchmark::State& state) { all_partons(state, everywhere()); }
void BM_cteq6_all_partons_interior(benchmark::State& state) { all_partons(state, interior()); }
void BM_cteq6_parton_by_parton(benchmark::State& state) { parton_by_parton(state, everywhere()); }
BENCHMARK(BM_cteq6_all_partons);
BENCHMARK(BM_cteq6_all_partons_interior);
BENCHMARK(BM_cteq6_parton_by_parton);

// Loading a table: reading and checking the 15,360 grid values.
void BM_cteq6_load(benchmark::State& state) {
  std::istringstream no_input;
  std::ostringstream messages;
  const Pause pause(no_input, messages);
  for (auto _ : state) {
    Cteq6 cteq(messages, pause, tables());
    cteq.setctq6(1);
    benchmark::DoNotOptimize(cteq.ctqpar1().fgrid[0]);
  }
}
BENCHMARK(BM_cteq6_load)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
