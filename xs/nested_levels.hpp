// The settings shared by the nested plain adaptive levels (cubature's
// hcubature, one dimension per level) of the points and of the distribution.
#pragma once

#include <cstddef>

namespace ruxa::xs::nested {

// Components that only ride along (channel pieces, the propagated inner
// errors) are scaled by 2^-300 inside the integrands, so that they always
// pass the absolute tolerance and only the steering components refine. A
// power of two: the scaling and its undoing are exact.
inline constexpr double kPassive = 0x1p-300;
inline constexpr double kUnscale = 0x1p300;
inline constexpr double kAbsTolerance = 1e-80;
// Evaluations per level: 4000 and 8000 Gauss-Kronrod 15-point rules.
inline constexpr std::size_t kMaxEvalInner = 15 * 4000;
inline constexpr std::size_t kMaxEvalOuter = 15 * 8000;

}  // namespace ruxa::xs::nested
