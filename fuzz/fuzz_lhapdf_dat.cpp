// libFuzzer target: an LHAPDF member file (.dat, lhagrid1) parsed from the
// bytes; when it parses, the densities are evaluated with every
// extrapolation rule and positivity rule at points inside, on the edges of
// and outside the grid. The same bytes also go through the set reader as
// member 0 of a small set, so that the header settings choose the rules.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "pdf/lhapdf/grid.hpp"
#include "pdf/lhapdf/lhapdf_reader.hpp"

namespace {

using ruxa::lhagrid::Extrapolation;
using ruxa::lhagrid::Grid;

std::vector<double> x_points(const Grid& g) {
  const double lo = g.x_min();
  const double hi = g.x_max();
  return {lo, hi, std::sqrt(lo * hi), 0.5 * (lo + hi), lo * 0.5, std::nextafter(hi, 2.0), 1e-12, 0.1, 1.0,
          0.0, -0.5, std::numeric_limits<double>::quiet_NaN()};
}

std::vector<double> q_points(const Grid& g) {
  const double lo = std::sqrt(g.q2_min());
  const double hi = std::sqrt(g.q2_max());
  const double inf = std::numeric_limits<double>::infinity();
  return {lo, hi, std::sqrt(lo * hi), 0.5 * (lo + hi), 0.5 * lo, 2.0 * hi, 0.0, -10.0, 91.1876, 1e300, inf,
          std::numeric_limits<double>::quiet_NaN()};
}

void evaluate(const Grid& g, const std::vector<double>& xs, const std::vector<double>& qs) {
  ruxa::PartonArray f{};
  double sum = 0.0;
  for (double x : xs) {
    for (double q : qs) {
      ruxa::fuzz::expect_own_errors([&] {
        g.xfxq(x, q, f);
        for (double v : f) sum += v;
      });
    }
  }
  volatile double sink = sum;  // non-finite values are allowed; only crashes count
  (void)sink;
}

const char* const info_text =
    "SetDesc: \"fuzzed member\"\nFormat: lhagrid1\nNumMembers: 1\nFlavors: [-1, 21, 1, 2]\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = ruxa::fuzz::as_text(data, size);

  ruxa::fuzz::expect_own_errors([&] {
    Grid g = Grid::parse(text, "fuzz_0000.dat");
    const std::vector<double> xs = x_points(g);
    const std::vector<double> qs = q_points(g);
    for (Extrapolation mode : {Extrapolation::continuation, Extrapolation::nearest, Extrapolation::error}) {
      for (int force_positive = 0; force_positive <= 2; ++force_positive) {
        g.set_rules(mode, force_positive);
        evaluate(g, xs, qs);
      }
    }
    for (int slot = -1; slot <= 13; ++slot) (void)g.has_slot(slot);
  });

  // Through the set reader: NAME/NAME.info fixed, NAME/NAME_0000.dat the input.
  const auto& root = ruxa::fuzz::ProcessDir::path();
  const std::filesystem::path set = root / "fuzzset";
  std::filesystem::create_directories(set);
  ruxa::fuzz::write_file(set / "fuzzset.info", info_text);
  ruxa::fuzz::write_file(set / "fuzzset_0000.dat", text);
  ruxa::fuzz::expect_own_errors([&] {
    ruxa::LhapdfReader reader;
    reader.setpdfpath(root.string());
    reader.initpdfsetbyname("fuzzset");
    reader.initpdf(0);
    ruxa::PartonArray f{};
    const Grid* g = reader.grid();
    if (g == nullptr) __builtin_trap();  // initpdf returned without a member
    for (double x : {g->x_min(), 0.01, 0.3}) {
      for (double q : {std::sqrt(g->q2_min()), 10.0, 1000.0}) {
        ruxa::fuzz::expect_own_errors([&] { reader.evolvepdf(x, q, f); });
      }
    }
  });
  return 0;
}
