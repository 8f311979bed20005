// The integrands allocate nothing: after a thread's first call (which sets up
// its QCDLoop objects), |M|^2, sigma_hat and the hadronic sum make no call of
// operator new. This executable replaces the global operator new to count.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "kernel/ggzh/cross_section.hpp"

namespace {
std::atomic<long> allocations{0};
}

// The replacements pair malloc with free; GCC cannot see that they replace
// the global operators and warns about the mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace ruxa::ggzh {
namespace {

TEST(GgzhAllocation, IntegrandsAllocateNothing) {
  const Parameters p;
  const GaussLegendre rule(40);
  auto gluons = [](double x1, double x2, double) { return std::pow(x1 * x2, -0.3) * std::pow((1 - x1) * (1 - x2), 5); };
  auto alphas = [](double) { return 0.1; };
  const HadronicCrossSection h(p, 13600.0);
  (void)squared_matrix_element(p, 500.0 * 500.0, 0.3);  // the thread's first call
  const long before = allocations.load();
  double sum = squared_matrix_element(p, 400.0 * 400.0, -0.4);
  sum += squared_matrix_element(p, 230.0 * 230.0, 0.9999999);  // frozen region
  sum += sigma_hat(p, 800.0 * 800.0, rule);
  sum += h.sigma(gluons, alphas, Scale{0.5, 0.0}, Scale{2.0, 0.0});
  sum += h.dsigma_dm(500.0, gluons, alphas);
  EXPECT_EQ(allocations.load() - before, 0);
  EXPECT_GT(sum, 0.0);
}

}  // namespace
}  // namespace ruxa::ggzh
