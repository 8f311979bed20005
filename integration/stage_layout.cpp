#include "integration/stage_layout.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include "common/error.hpp"
#include "integration/vegas_records.hpp"

namespace ruxa {

StageLayout stage_layout(std::int32_t ndim, std::int32_t ncall) {
  if (ndim < 1 || ndim > kVegasMaxAxes) {
    throw IntegrationError("VEGAS: ndim = " + std::to_string(ndim) + " is outside the supported range 1 to " +
                           std::to_string(kVegasMaxAxes));
  }
  if (ncall < 2) {
    throw IntegrationError("VEGAS: ncall = " + std::to_string(ncall) +
                           " leaves no stratum; every stage needs ncall >= 2");
  }
  StageLayout g;
  g.nd = kVegasMaxBins;
  g.mds = 1;
  const float half_calls = static_cast<float>(ncall) * 0.5f;
  const float inverse_dim = 1.0f / static_cast<float>(ndim);
  g.ng = static_cast<std::int32_t>(std::pow(half_calls, inverse_dim));  // single-precision power
  if (2 * g.ng >= kVegasMaxBins) {
    // More strata than bins can follow: sample each box uniformly and make
    // the strata a whole multiple of the bins.
    g.mds = -1;
    const std::int32_t m = g.ng / kVegasMaxBins + 1;
    g.nd = g.ng / m;
    g.ng = m * g.nd;
  }
  std::int64_t nbox = 1;
  for (std::int32_t j = 0; j < ndim; ++j) nbox *= g.ng;
  // ng^ndim never exceeds ncall/2 by more than the rounding of the power.
  g.nbox = static_cast<std::int32_t>(nbox);
  g.npg = ncall / g.nbox;
  if (g.npg < 2) g.npg = 2;
  g.calls = static_cast<double>(g.npg) * static_cast<double>(g.nbox);
  const double one = 1.0;
  g.dxg = one / g.ng;
  g.dv2g = std::pow(g.dxg, static_cast<double>(2 * ndim)) / g.npg / g.npg / (g.npg - 1);
  g.dxg = g.dxg * g.nd;
  return g;
}

}  // namespace ruxa
