// The range of a density grid: its smallest x knot and its first and last Q knots.
#pragma once

namespace ruxa {

struct DensityLimits {
  double x_min = 0.0;  // smallest x knot above 0
  double q_min = 0.0;  // GeV, lowest Q knot
  double q_max = 0.0;  // GeV, highest Q knot
};

}  // namespace ruxa
