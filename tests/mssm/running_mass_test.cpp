// Running quark masses: the anchors, the transport through the flavour
// intervals, continuity at the thresholds and the rejected flavours.
#include "mssm/running_mass.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "common/error.hpp"
#include "tests/mssm/run_inputs.hpp"

namespace ruxa {
namespace {

constexpr double pi = 3.141592653589793;

double rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }
double above(double x) { return std::nextafter(x, std::numeric_limits<double>::infinity()); }
double below(double x) { return std::nextafter(x, 0.0); }

// A run as the driver sets it up (tests/mssm/run_inputs.hpp).
class RunningMass : public ::testing::Test {
 protected:
  RunningMass() : as_(test::run_als(masses_), 1e-10) {}

  double x(double mu) const { return as_.alphas(mu, 2) / pi; }
  double run(double q, std::int32_t nf) const { return runm(q, nf, masses_, strange_, as_); }

  Masses masses_ = test::run_masses();
  Strange strange_{0.19};
  StrongCoupling as_;
};

TEST_F(RunningMass, HeavyQuarksAtTheirPoleMassGiveTheAnchor) {
  // Top: down to Mb and back up within the five-flavour interval.
  EXPECT_LT(rel(run(masses_.amt, 6), masses_.amt / (1.0 + (4.0 / 3.0) * x(masses_.amt))), 1e-15);
  // Bottom: Q = Mb belongs to the four-flavour interval, reached from Mc.
  EXPECT_LT(rel(run(masses_.amb, 5), masses_.amb / (1.0 + (4.0 / 3.0) * x(masses_.amb))), 1e-15);
  // Charm at its own threshold.
  EXPECT_LT(rel(run(masses_.amc, 4), masses_.amc / (1.0 + (4.0 / 3.0) * x(masses_.amc))), 1e-15);
}

TEST_F(RunningMass, StrangeAtOneGevIsTheInput) {
  ASSERT_GT(masses_.amc, 1.0);
  EXPECT_LT(rel(run(1.0, 3), strange_.ams), 1e-15);
}

// No jump where the active flavour number of the running changes: Mc (all
// flavours; for 4 to 6 by the continuation below Mc), Mb and Mt.
TEST_F(RunningMass, ContinuousAtTheThresholds) {
  for (std::int32_t nf = 3; nf <= 6; ++nf) {
    SCOPED_TRACE(nf);
    EXPECT_LT(rel(run(below(masses_.amc), nf), run(masses_.amc, nf)), 1e-9);
    EXPECT_LT(rel(run(masses_.amb, nf), run(above(masses_.amb), nf)), 1e-9);
    EXPECT_LT(rel(run(masses_.amt, nf), run(above(masses_.amt), nf)), 1e-9);
  }
}

TEST_F(RunningMass, MassesFallWithTheScale) {
  for (std::int32_t nf = 3; nf <= 6; ++nf) {
    double last = run(1.0, nf);
    for (double q : {1.2, 2.0, 4.62, 10.0, 91.187, 175.0, 500.0, 2000.0}) {
      const double m = run(q, nf);
      EXPECT_LT(m, last) << nf << " " << q;
      last = m;
    }
  }
  // The Yukawa inputs of the MSSM Higgs sector lie near their familiar values.
  EXPECT_NEAR(run(175.0, 6), 167.3, 1.0);
  EXPECT_NEAR(run(175.0, 5), 2.9, 0.3);
}

TEST_F(RunningMass, RejectsFlavoursOutsideStrangeToTop) {
  for (std::int32_t nf : {-1, 0, 1, 2, 7}) {
    try {
      run(10.0, nf);
      FAIL() << "no Error for nf = " << nf;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("nf = " + std::to_string(nf)), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace ruxa
