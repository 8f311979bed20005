// How one VEGAS stage divides its points: strata per axis, bins per axis,
// boxes, points per box and the normalisations derived from them.
#pragma once

#include <cstdint>

namespace ruxa {

struct StageLayout {
  std::int32_t ng = 0;    // strata per axis
  std::int32_t nd = 0;    // bins per axis
  std::int32_t nbox = 0;  // boxes, ng^ndim
  std::int32_t npg = 0;   // points per box, at least 2
  std::int32_t mds = 0;   // +1: importance sampling on the bins; -1: strata finer than the bins
  double calls = 0.0;     // points per iteration, npg * nbox
  double dxg = 0.0;       // width of a stratum measured in bins, nd / ng
  double dv2g = 0.0;      // variance normalisation (1/ng)^(2 ndim) / npg / npg / (npg - 1)
};

// The layout for ndim axes (1..10) and ncall requested points (>= 2); throws
// IntegrationError outside these limits. The strata count is the integer
// part of (ncall/2)^(1/ndim) computed in single precision throughout, so that
// e.g. ncall 2000 in three dimensions gives 10 strata (the single-precision
// cube root of 1000 lies just above 10).
StageLayout stage_layout(std::int32_t ndim, std::int32_t ncall);

}  // namespace ruxa
