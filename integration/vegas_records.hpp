// The records of the VEGAS integrator: its fixed sizes, the result read by
// the scan driver, and the grid with its accumulators.
#pragma once

#include <array>
#include <cstdint>

namespace ruxa {

inline constexpr std::int32_t vegas_ndmx = 50;   // most bins per axis
inline constexpr std::int32_t vegas_mxdim = 10;  // most axes

// Outcome of an integration (the `result` record).
struct Result {
  double integral = 0.0;  // weighted-average integral of the run
  double stddev = 0.0;    // its standard deviation
  double chi2 = 0.0;      // chi^2 per iteration of the accumulated iterations
  double itersd = 0.0;    // last iteration's standard deviation (print flag != 0) or variance (flag 0)
};

// Grid and accumulators (the `bveg2` record). The per-bin arrays are indexed
// [axis][bin] with both indices from 0, so that the bin index runs fastest:
// xgrid[j][i] is the upper edge of bin i + 1 on axis j + 1.
struct Bveg2 {
  using Table = std::array<std::array<double, vegas_ndmx>, vegas_mxdim>;
  using Counts = std::array<std::array<std::int32_t, vegas_ndmx>, vegas_mxdim>;

  std::int32_t ndold = 0;  // bins per axis of the stored grid; 1 marks a fresh grid
  std::int32_t it = 0;     // iterations since the accumulators were reset
  double wisum = 0.0;      // sum of w * I over the iterations
  double i2sum = 0.0;      // sum of I^2
  double wsum = 0.0;       // sum of w
  double wi2sum = 0.0;     // sum of w * I^2
  Table xgrid{};           // upper bin edges; the lower edge of the first bin is 0
  double callsum = 0.0;    // integrand points since the accumulators were reset
  Table convce{};          // per-bin refinement weight of the current iteration
  Table delti{};           // per-bin contribution to the current iteration's integral
  Counts nhits{};          // points of the current iteration per bin
};

}  // namespace ruxa
