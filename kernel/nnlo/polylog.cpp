#include "kernel/nnlo/polylog.hpp"

#include <gsl/gsl_sf_dilog.h>

#include <array>
#include <cmath>

namespace ruxa::nnlo {

namespace {

// Highest power kept in the Bernoulli series: the next terms are below
// (ln 4 / 2 pi)^31 ~ 1e-20 of the first.
constexpr int kTerms = 31;

// Bernoulli numbers B_0 ... B_30 with B_1 = -1/2, as num / den.
constexpr std::array<long double, kTerms> bernoulli() {
  constexpr std::array<std::array<long double, 2>, 16> even = {{
      {1.0L, 1.0L},
      {1.0L, 6.0L},
      {-1.0L, 30.0L},
      {1.0L, 42.0L},
      {-1.0L, 30.0L},
      {5.0L, 66.0L},
      {-691.0L, 2730.0L},
      {7.0L, 6.0L},
      {-3617.0L, 510.0L},
      {43867.0L, 798.0L},
      {-174611.0L, 330.0L},
      {854513.0L, 138.0L},
      {-236364091.0L, 2730.0L},
      {8553103.0L, 6.0L},
      {-23749461029.0L, 870.0L},
      {8615841276005.0L, 14322.0L},
  }};
  std::array<long double, kTerms> b{};
  for (int k = 0; k < kTerms; k += 2) b[k] = even[k / 2][0] / even[k / 2][1];
  b[1] = -0.5L;
  return b;
}

constexpr std::array<long double, kTerms + 2> factorials() {
  std::array<long double, kTerms + 2> f{};
  f[0] = 1.0L;
  for (int k = 1; k < kTerms + 2; ++k) f[k] = f[k - 1] * k;
  return f;
}

// Li3(1 - e^-u) = sum_n c_n u^(n+1) / (n+1), c_n = sum_{j+k=n} B_j B_k / ((j+1)! k!),
// from dt/t = sum_k B_k u^(k-1)/k! du and Li2(1 - e^-u) = sum_j B_j u^(j+1)/(j+1)!.
// Entry n is the coefficient of u^(n+1).
constexpr std::array<double, kTerms> li3_coefficients() {
  const auto b = bernoulli();
  const auto f = factorials();
  std::array<double, kTerms> c{};
  for (int n = 0; n < kTerms; ++n) {
    long double s = 0.0L;
    for (int j = 0; j <= n; ++j) s += b[j] * b[n - j] / (f[j + 1] * f[n - j]);
    c[n] = static_cast<double>(s / (n + 1));
  }
  return c;
}

// S12(1 - e^-u) = 1/2 sum_k B_k u^(k+2) / ((k+2) k!); entry k is the
// coefficient of u^(k+2).
constexpr std::array<double, kTerms> s12_coefficients() {
  const auto b = bernoulli();
  const auto f = factorials();
  std::array<double, kTerms> c{};
  for (int k = 0; k < kTerms; ++k) c[k] = static_cast<double>(b[k] / (2.0L * (k + 2) * f[k]));
  return c;
}

constexpr auto kLi3 = li3_coefficients();
constexpr auto kS12 = s12_coefficients();

// sum_k c[k] u^k by Horner's rule.
double horner(const std::array<double, kTerms>& c, double u) {
  double s = c[kTerms - 1];
  for (int k = kTerms - 2; k >= 0; --k) s = s * u + c[k];
  return s;
}

// Li3 and S12 at x = 1 - e^-u, for |u| <= ln 4.
double li3_series(double u) { return u * horner(kLi3, u); }
double s12_series(double u) { return (u * u) * horner(kS12, u); }

// The boundary between the series and the reflections.
constexpr double kSplit = 0.75;

// Li3(x) for x in (3/4, 1], from lx = ln x and ly = ln(1 - x):
// Li3(x) = zeta3 + zeta2 ln x + ln^3 x / 6 - ln^2 x ln(1-x) / 2 - Li3(1-x) - Li3(1-1/x),
// with 1 - x = 1 - e^(-(-lx)) and 1 - 1/x = 1 - e^(-lx).
double li3_reflected_less_zeta3(double lx, double ly) {
  return kZeta2 * lx + lx * lx * lx / 6.0 - 0.5 * (lx * lx) * ly - li3_series(-lx) - li3_series(lx);
}

double li3_reflected(double lx, double ly) { return kZeta3 + li3_reflected_less_zeta3(lx, ly); }

// S12(x) for x in (3/4, 1] with y = 1 - x, lx = ln x, ly = ln y:
// S12(x) = zeta3 - Li3(1-x) + ln(1-x) Li2(1-x) + ln x ln^2(1-x) / 2.
double s12_reflected_less_zeta3(double y, double lx, double ly) {
  return -li3_series(-lx) + ly * gsl_sf_dilog(y) + 0.5 * lx * (ly * ly);
}

double s12_reflected(double y, double lx, double ly) { return kZeta3 + s12_reflected_less_zeta3(y, lx, ly); }

}  // namespace

double li2(double x) { return gsl_sf_dilog(x); }

double li2_one_minus(double y) {
  if (y >= 1.0 - kSplit) return gsl_sf_dilog(1.0 - y);
  if (y == 0.0) return kZeta2;
  // Li2(1-y) = zeta2 - ln(1-y) ln y - Li2(y).
  return kZeta2 - std::log1p(-y) * std::log(y) - gsl_sf_dilog(y);
}

double li3(double x) {
  if (x <= kSplit) return li3_series(-std::log1p(-x));
  if (x == 1.0) return kZeta3;
  return li3_reflected(std::log(x), std::log1p(-x));
}

double li3_one_minus(double y) {
  if (y >= 1.0 - kSplit) return li3_series(-std::log(y));
  if (y == 0.0) return kZeta3;
  return li3_reflected(std::log1p(-y), std::log(y));
}

double s12(double x) {
  if (x <= kSplit) return s12_series(-std::log1p(-x));
  if (x == 1.0) return kZeta3;
  return s12_reflected(1.0 - x, std::log(x), std::log1p(-x));
}

double s12_one_minus(double y) {
  if (y >= 1.0 - kSplit) return s12_series(-std::log(y));
  if (y == 0.0) return kZeta3;
  return s12_reflected(y, std::log1p(-y), std::log(y));
}

double li3_one_minus_less_zeta3(double y) {
  if (y >= 1.0 - kSplit) return li3_series(-std::log(y)) - kZeta3;
  if (y == 0.0) return 0.0;
  return li3_reflected_less_zeta3(std::log1p(-y), std::log(y));
}

double s12_one_minus_less_zeta3(double y) {
  if (y >= 1.0 - kSplit) return s12_series(-std::log(y)) - kZeta3;
  if (y == 0.0) return 0.0;
  return s12_reflected_less_zeta3(y, std::log1p(-y), std::log(y));
}

}  // namespace ruxa::nnlo
