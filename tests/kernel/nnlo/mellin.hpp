// Mellin moments M_N[f] = int_0^1 z^(N-1) f(z) dz of coefficient functions:
// distributions analytically, regular parts by adaptive quadrature (GSL).
#pragma once

#include <functional>

#include "kernel/nnlo/coefficients.hpp"

namespace ruxa::test {

// Harmonic sum S_j(n) = sum_{k=1}^n 1/k^j.
double harmonic(int j, int n);

// M_N[D_k] = int_0^1 (z^(N-1) - 1) ln^k(1-z)/(1-z) dz, k = 0..3, from the
// expansion of the Beta function B(N, eps) - 1/eps in eps.
double mellin_plus(int k, int N);

// delta + sum_k plus[k] M_N[D_k].
double mellin_soft(const nnlo::SoftCoefficients& c, int N);

// int_a^b z^(N-1) f(z) dz to relative 1e-12; throws std::runtime_error if
// the quadrature does not converge.
double mellin_regular(const std::function<double(double)>& f, int N, double a = 0.0, double b = 1.0);

}  // namespace ruxa::test
