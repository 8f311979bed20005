// Numerical constants of the cross-section kernel.
#pragma once

#include "common/constants.hpp"

namespace ruxa {

// Vector-coupling factors of the Z: 8/3 and 4/3 as the doubles nearest to them.
inline constexpr double kEightThirds = 2.6666666666666665;
inline constexpr double kFourThirds = 1.3333333333333333;

}  // namespace ruxa
