// Real polylogarithms on [-1, 1]: the dilogarithm Li2, the trilogarithm Li3
// and the Nielsen function S12,
//
//   Li2(x) = -int_0^x ln(1-t)/t dt,  Li3(x) = int_0^x Li2(t)/t dt,
//   S12(x) = 1/2 int_0^x ln^2(1-t)/t dt.
//
// Li2 comes from GSL. Li3 and S12 are Bernoulli series in u = -ln(1-x) on
// [-1, 3/4] (terms fall like (u / 2 pi)^k, |u| <= ln 4) and reflection
// relations onto that interval above 3/4; relative error below 1e-15.
//
// The `_one_minus` forms take y and return f(1 - y): near x = 1 the
// argument is known only through its distance y from 1 (y = 1 - z of a
// partonic momentum fraction z), and forming 1 - y first would lose the
// digits of y that the logarithms ln(1 - x) = ln y need.
//
// No allocation, no state; safe to call from any thread. Arguments outside
// the stated intervals give unspecified values.
#pragma once

namespace ruxa::nnlo {

inline constexpr double kZeta2 = 1.6449340668482264;  // pi^2 / 6
inline constexpr double kZeta3 = 1.2020569031595943;

double li2(double x);  // x in [-1, 1]
double li3(double x);  // x in [-1, 1]
double s12(double x);  // x in [-1, 1]

double li2_one_minus(double y);  // Li2(1 - y), y in [0, 2]
double li3_one_minus(double y);  // Li3(1 - y), y in [0, 2]
double s12_one_minus(double y);  // S12(1 - y), y in [0, 2]

// Li3(1 - y) - zeta3 and S12(1 - y) - zeta3, y in [0, 2]: for small y the
// difference, of order y ln y, without the cancellation against zeta3.
double li3_one_minus_less_zeta3(double y);
double s12_one_minus_less_zeta3(double y);

}  // namespace ruxa::nnlo
