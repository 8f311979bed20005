// The fixed sizes of the VEGAS integrator and its per-bin tables.
#pragma once

#include <array>
#include <cstdint>

namespace ruxa {

inline constexpr std::int32_t kVegasMaxBins = 50;   // most bins per axis
inline constexpr std::int32_t kVegasMaxAxes = 10;  // most axes

// Per-bin values indexed [axis][bin], both from 0, so that the bin index runs fastest.
using BinTable = std::array<std::array<double, kVegasMaxBins>, kVegasMaxAxes>;
using BinCounts = std::array<std::array<std::int32_t, kVegasMaxBins>, kVegasMaxAxes>;

}  // namespace ruxa
