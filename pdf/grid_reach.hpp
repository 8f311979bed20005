// Whether a run's momentum fractions and factorisation scales lie on the
// density grid, and what to say when they do not.
//
// Outside its grid a set is extrapolated (LHAPDF's continuation, the CTEQ6
// polynomials beyond their last nodes). Close to the grid that is the set's
// own, documented continuation and the run goes on with a warning; far from
// it the numbers mean nothing and the run stops with an error naming the
// limit:
//
//   x below the smallest x knot      warning within a factor kXBelow, else error
//   Q below the lowest Q knot        warning within a factor kQBelow, else error
//                                    (below the evolution's starting scale the
//                                    densities are not determined at all)
//   Q above the highest Q knot       warning within a factor kQAbove, else error
#pragma once

#include <string>
#include <vector>

#include "pdf/density_limits.hpp"

namespace ruxa {

inline constexpr double kXBelow = 10.0;
inline constexpr double kQBelow = 2.0;
inline constexpr double kQAbove = 10.0;
// A reach within this relative distance of a limit counts as on the grid.
inline constexpr double kKnotTolerance = 1e-9;

// The extremes a run asks for, each with the words that say where it comes from
// ("--sqrts 1e+09 with MH = 125 GeV: x = (MH + MZ)^2/s", say).
struct GridReach {
  double x_min = 1.0;
  std::string x_min_from;
  double q_min = 0.0;
  std::string q_min_from;
  double q_max = 0.0;
  std::string q_max_from;
};

// The warnings for a reach the set's extrapolation covers (empty when all lies
// on the grid). Throws PdfError for a reach far outside; `set` names the
// densities in the messages.
std::vector<std::string> check_reach(const DensityLimits& grid, const GridReach& reach, const std::string& set);

}  // namespace ruxa
