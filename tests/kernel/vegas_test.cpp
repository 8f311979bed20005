// The integrands integrated by VEGAS as the scan driver does it, against the
// deterministic cross sections: agreement within three standard deviations.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <span>
#include <string>

#include "integration/random.hpp"
#include "integration/vegas.hpp"
#include "kernel/integrands.hpp"
#include "tests/kernel/fake_proton.hpp"
#include "tests/kernel/quadrature.hpp"
#include "tests/kernel/reference_integrals.hpp"

namespace ruxa {
namespace {

using test::Case;

// Integrates three kernel integrands by Monte Carlo and checks each result against a deterministic
// quadrature of the same quantity. The kernel and the reference are built from the same collision,
// proton and coupling, and both are evaluated at the same point, so a difference comes from the
// integration or the formulas and not from the inputs. One generator, seeded in the constructor,
// serves the integrations in turn, so their order decides which random numbers each integrand
// sees.
class VegasVsReference : public ::testing::TestWithParam<Case> {
 protected:
  VegasVsReference()
      : collision_(test::collision_of(GetParam())),
        point_(test::point_of(GetParam())),
        as_(test::coupling()),
        kernel_(collision_, pdf_, as_),
        reference_(collision_, point_, pdf_, as_) {
    // The fixed seed makes the outcome repeatable; with a fresh seed a three-sigma bound would
    // fail now and then by chance.
    rng_.rstart(12, 34, 56, 78);
  }

  // vegasn with the driver's acc = 0, silent.
  VegasResult integrate(Integrand f, std::int32_t ndim) {
    std::ostringstream log;
    Vegas vegas(rng_, log);
    return vegas.vegasn(f, VegasSettings{0.0, ndim, 20000, 5, 0});
  }

  void expect_agreement(const VegasResult& r, double exact, const char* what) {
    // ASSERT leaves only this helper, so the caller still goes on to its next integrand.
    ASSERT_TRUE(std::isfinite(r.integral)) << what;
    // A meaningful comparison: the Monte Carlo error is small but not zero.
    EXPECT_GT(r.stddev, 0.0) << what;
    // With the check below, this keeps the deviation under 3 percent of the exact value.
    EXPECT_LT(r.stddev, 0.01 * std::abs(exact)) << what;
    EXPECT_LT(std::abs(r.integral - exact), 3.0 * r.stddev)
        << what << ": VEGAS " << r.integral << " +- " << r.stddev << ", deterministic " << exact;
  }

  // Members are initialised in declaration order, so the inputs must stay above kernel_ and
  // reference_, which are built from them.
  Collision collision_;
  Point point_;
  test::FakeProton pdf_;
  StrongCoupling as_;
  Kernel kernel_;
  test::Reference reference_;
  RandomGenerator rng_;
};

TEST_P(VegasVsReference, AllThreeIntegrandsFromOneRandomStream) {
  const test::Rule rule(5, 16);
  const auto sig = [&](std::span<const double> r) { return kernel_.sig(point_, r); };
  const auto qq = [&](std::span<const double> x) { return kernel_.dsigqq(point_, x); };
  const auto gq = [&](std::span<const double> x) { return kernel_.dsiggq(point_, x); };
  expect_agreement(integrate(sig, 2), reference_.lo(rule), "LO");
  expect_agreement(integrate(qq, 3), reference_.qq(rule), "q qbar");
  expect_agreement(integrate(gq, 3), reference_.gq(rule), "g q");
}

INSTANTIATE_TEST_SUITE_P(Colliders, VegasVsReference,
                         ::testing::Values(Case{"LhcHz", 13600.0, 1, 1, 1.0, 1.0, 125.0, 1e-6},
                                           Case{"TevatronHw", 1960.0, 2, -1, 1.0, 1.0, 125.0, 1e-6},
                                           Case{"LhcHwScaleTwo", 13600.0, 2, 1, 2.0, 2.0, 200.0, 1e-8}),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace ruxa
