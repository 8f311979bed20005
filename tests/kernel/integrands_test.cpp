// The LO integrand and the two NLO corrections against an independent
// deterministic integration of the same cross sections in the physical
// variables tau, y and z, with the plus distributions of the quark-antiquark
// channel integrated analytically at their end point; fake analytic densities,
// the real running coupling.
#include "kernel/integrands.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>

#include "tests/kernel/fake_proton.hpp"
#include "tests/kernel/quadrature.hpp"
#include "tests/kernel/reference_integrals.hpp"

namespace ruxa {
namespace {

using test::Case;
using test::FakeProton;
using test::over_cube;
using test::Reference;
using test::Rule;

class IntegrandVsReference : public ::testing::TestWithParam<Case> {
 protected:
  IntegrandVsReference()
      : collision_(test::collision_of(GetParam())),
        point_(test::point_of(GetParam())),
        as_(test::coupling()),
        kernel_(collision_, pdf_, as_),
        reference_(collision_, point_, pdf_, as_) {}

  // The reference at two refinements must agree to `stable`; the kernel's
  // integrand over the cube, with the same rule for tau and z as the coarse
  // reference, must reproduce it to nearly the last digits.
  template <std::size_t D, class Ref, class Integrand>
  void check(Ref ref, Integrand integrand, double stable) {
    const Rule coarse(4, 12), fine(5, 16);
    const double r1 = ref(coarse);
    const double r2 = ref(fine);
    const double k = over_cube<D>(coarse, collision_.eps, integrand);
    ASSERT_TRUE(std::isfinite(r1));
    ASSERT_GT(std::abs(r1), 0.0);
    EXPECT_NEAR(r1 / r2, 1.0, stable) << "reference not stable under refinement: " << r1 << " vs " << r2;
    EXPECT_NEAR(k / r1, 1.0, 1e-10) << "integrand " << k << " vs reference " << r1;
  }

  Collision collision_;
  Point point_;
  FakeProton pdf_;
  StrongCoupling as_;
  Kernel kernel_;
  Reference reference_;
};

TEST_P(IntegrandVsReference, LeadingOrder) {
  check<2>([&](const Rule& r) { return reference_.lo(r); }, [&](std::span<const double> r) { return kernel_.sig(point_, r); },
           1e-8);
}

TEST_P(IntegrandVsReference, QuarkAntiquarkCorrection) {
  check<3>([&](const Rule& r) { return reference_.qq(r); },
           [&](std::span<const double> x) { return kernel_.dsigqq(point_, x); }, 1e-7);
}

TEST_P(IntegrandVsReference, GluonQuarkCorrection) {
  check<3>([&](const Rule& r) { return reference_.gq(r); },
           [&](std::span<const double> x) { return kernel_.dsiggq(point_, x); }, 5e-7);
}

// The last two cases separate the renormalisation from the factorisation scale.
INSTANTIATE_TEST_SUITE_P(Colliders, IntegrandVsReference,
                         ::testing::Values(Case{"LhcHz", 13600.0, 1, 1, 1.0, 1.0, 125.0, 1e-6},
                                           Case{"TevatronHw", 1960.0, 2, -1, 2.0, 2.0, 125.0, 1e-6},
                                           Case{"LhcHwHeavy", 13600.0, 2, 1, 0.5, 0.5, 300.0, 1e-6},
                                           Case{"TevatronHzNoCut", 1960.0, 1, -1, 1.0, 1.0, 150.0, 0.0},
                                           Case{"LhcHzWideCut", 13600.0, 1, 1, 1.5, 1.5, 125.0, 1e-3},
                                           Case{"LhcHwSplitScales", 13600.0, 2, 1, 2.0, 0.5, 125.0, 1e-6},
                                           Case{"TevatronHzSplitScales", 1960.0, 1, -1, 0.5, 2.0, 200.0, 1e-6}),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace ruxa
