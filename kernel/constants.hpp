// Numerical constants of the cross-section kernel.
#pragma once

namespace ruxa {

inline constexpr double kPi = 3.141592653589793;

// Vector-coupling factors of the Z: 8/3 and 4/3 as the doubles nearest to them.
inline constexpr double kEightThirds = 2.6666666666666665;
inline constexpr double kFourThirds = 1.3333333333333333;

}  // namespace ruxa
