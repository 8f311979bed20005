/*
 * Compares the extreme x and Q of a run with the edges of a density grid. Three checks share one
 * lambda, which stays silent, adds to a common warning list, or throws. A throw discards the
 * warnings gathered before it.
 */
#include "pdf/grid_reach.hpp"

#include "common/error.hpp"
#include "common/number_text.hpp"

namespace ruxa {

std::vector<std::string> check_reach(const DensityLimits& grid, const GridReach& reach, const std::string& set) {
  std::vector<std::string> warnings;
  auto judge = [&](bool outside, bool far, const std::string& from, const std::string& what, double value,
                   const std::string& limit, double at, double factor) {
    if (!outside) return;
    const std::string unit = what == "Q" ? " GeV" : "";
    const std::string said = from + " reaches " + what + " = " + number_text(value) + unit + ", " + limit +
                             " of " + set + ", " + number_text(at) + unit;
    if (far) {
      throw PdfError(said + ": more than a factor " + number_text(factor) +
                     " beyond the grid, where its extrapolation means nothing");
    }
    warnings.push_back(said + ": the densities there are the set's extrapolation beyond its grid");
  };
  // Knots recomputed from a table's variables (CTEQ6: Q from ln ln Q) may miss the written limit by a few ulps.
  const double low = 1.0 - kKnotTolerance;
  const double high = 1.0 + kKnotTolerance;
  // With a smallest knot of 1e-5, x = 2e-6 only warns (2e-5 is not below 1e-5), while x = 5e-7
  // throws (5e-6 is).
  judge(reach.x_min < low * grid.x_min, reach.x_min * kXBelow < grid.x_min, reach.x_min_from, "x", reach.x_min,
        "below the smallest x knot", grid.x_min, kXBelow);
  // q_min must be filled in by the caller: its default of 0 counts as far below any positive knot
  // and throws.
  judge(reach.q_min < low * grid.q_min, reach.q_min * kQBelow < grid.q_min, reach.q_min_from, "Q", reach.q_min,
        "below the lowest Q knot", grid.q_min, kQBelow);
  judge(reach.q_max > high * grid.q_max, reach.q_max > kQAbove * grid.q_max, reach.q_max_from, "Q", reach.q_max,
        "above the highest Q knot", grid.q_max, kQAbove);
  return warnings;
}

}  // namespace ruxa
