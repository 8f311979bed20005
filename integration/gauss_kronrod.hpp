// The Gauss-Kronrod 7-15 pair on [0, 1], with product weights for an end-point
// logarithm: the rule of every level of the knot-panel integration.
#pragma once

#include <array>
#include <cstddef>

namespace ruxa {

// Gauss-Kronrod 7-15 on [0, 1] (Boost.Math's nodes mapped from [-1, 1]):
// nodes t, Kronrod weights, Gauss weights (0 off the seven Gauss nodes), and
// the product weights of ln(1 - t) on both node sets:
//   sum_i log_kronrod_i g(t_i) = int_0^1 g(t) ln(1 - t) dt
// for polynomials g of degree up to 14 (log_gauss: degree 6, on the Gauss
// nodes). The difference of the two sums is the rule's error estimate.
struct GaussKronrod15 {
  static constexpr std::size_t kNodes = 15;
  std::array<double, kNodes> t{}, kronrod{}, gauss{}, log_kronrod{}, log_gauss{};
};

// The rule, computed once (the product weights in long double, on dyadic
// pieces of 1 - t where the logarithm is smooth).
const GaussKronrod15& gauss_kronrod15();

}  // namespace ruxa
