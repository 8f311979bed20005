/*
 * Computes Mellin moments in two ways: closed forms in harmonic sums for the plus distributions,
 * and adaptive GSL quadrature for regular functions. mellin_soft adds the delta coefficient, whose
 * moment is 1 at any N, to the weighted closed forms.
 */
#include "tests/kernel/nnlo/mellin.hpp"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace ruxa::test {

// Sums from the smallest term up to limit rounding; n = 0 gives 0.
double harmonic(int j, int n) {
  double s = 0.0;
  for (int k = n; k >= 1; --k) s += 1.0 / std::pow(static_cast<double>(k), j);
  return s;
}

// The sums run to N - 1, so every moment vanishes at N = 1. For N = 2, k = 1 both s1 and s2 are 1,
// giving 0.5 * (1 + 1) = 1.
double mellin_plus(int k, int N) {
  const int n = N - 1;
  const double s1 = harmonic(1, n), s2 = harmonic(2, n), s3 = harmonic(3, n), s4 = harmonic(4, n);
  switch (k) {
    case 0:
      return -s1;
    case 1:
      return 0.5 * (s1 * s1 + s2);
    case 2:
      return -(s1 * s1 * s1 + 3.0 * s1 * s2 + 2.0 * s3) / 3.0;
    case 3:
      return 0.25 * (s1 * s1 * s1 * s1 + 6.0 * s1 * s1 * s2 + 3.0 * s2 * s2 + 8.0 * s1 * s3 + 6.0 * s4);
    default:
      throw std::invalid_argument("mellin_plus: k = " + std::to_string(k));
  }
}

double mellin_soft(const nnlo::SoftCoefficients& c, int N) {
  double m = c.delta;
  for (int k = 0; k < 4; ++k) m += c.plus[k] * mellin_plus(k, N);
  return m;
}

namespace {

struct Call {
  const std::function<double(double)>* f;
  int N;
};

double integrand(double z, void* params) {
  const auto* c = static_cast<const Call*>(params);
  return std::pow(z, c->N - 1) * (*c->f)(z);
}

}  // namespace

double mellin_regular(const std::function<double(double)>& f, int N, double a, double b) {
  // GSL's default handler aborts the process; with it off, failures come back as a status.
  gsl_set_error_handler_off();
  constexpr size_t kLimit = 2000;
  std::unique_ptr<gsl_integration_workspace, decltype(&gsl_integration_workspace_free)> w(
      gsl_integration_workspace_alloc(kLimit), gsl_integration_workspace_free);
  Call call{&f, N};
  gsl_function g{integrand, &call};
  double result = 0.0, error = 0.0;
  const int status = gsl_integration_qags(&g, a, b, 0.0, 1e-12, kLimit, w.get(), &result, &error);
  // A non-success status is tolerated while the error estimate stays within 1e-10 of the result,
  // looser than the 1e-12 requested.
  if (status != GSL_SUCCESS && std::abs(error) > 1e-10 * std::abs(result)) {
    throw std::runtime_error(std::string("Mellin quadrature: ") + gsl_strerror(status));
  }
  return result;
}

}  // namespace ruxa::test
