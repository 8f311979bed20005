// How a stage divides its points: strata, bins, boxes and points per box.
#include "integration/stage_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/error.hpp"

namespace ruxa {
namespace {

struct LayoutCase {
  int ndim;
  int ncall;
  int ng, nd, nbox, npg, mds;
  double calls;
};

TEST(StageLayout, StrataAndCallCounts) {
  const std::vector<LayoutCase> cases = {
      {2, 1000, 22, 50, 484, 2, 1, 968},          // warm-up of ncall 10^4 in 2-D
      {2, 10000, 70, 35, 4900, 2, -1, 9800},      // its main run: strata finer than the bins
      {3, 2000, 10, 50, 1000, 2, 1, 2000},        // single-precision cube root of 1000 is just above 10
      {3, 20000, 21, 50, 9261, 2, 1, 18522},
      {2, 50000, 156, 39, 24336, 2, -1, 48672},   // ng 158 -> m 4, nd 39, ng 156
      {2, 20, 3, 50, 9, 2, 1, 18},
      {3, 20, 2, 50, 8, 2, 1, 16},
      {2, 2, 1, 50, 1, 2, 1, 2},                  // warm-up of vegasn with ncall 20: one box of 2 points
      {3, 2, 1, 50, 1, 2, 1, 2},
      {4, 10000, 8, 50, 4096, 2, 1, 8192},
      {1, 100, 50, 25, 50, 2, -1, 100},
      {2, 17, 2, 50, 4, 4, 1, 16},                // more than two points per box
      {10, 100, 1, 50, 1, 100, 1, 100},
  };
  for (const LayoutCase& c : cases) {
    const StageLayout g = stage_layout(c.ndim, c.ncall);
    const std::string label = "ndim " + std::to_string(c.ndim) + " ncall " + std::to_string(c.ncall);
    EXPECT_EQ(g.ng, c.ng) << label;
    EXPECT_EQ(g.nd, c.nd) << label;
    EXPECT_EQ(g.nbox, c.nbox) << label;
    EXPECT_EQ(g.npg, c.npg) << label;
    EXPECT_EQ(g.mds, c.mds) << label;
    EXPECT_EQ(g.calls, c.calls) << label;
    EXPECT_EQ(g.dxg, 1.0 / c.ng * c.nd) << label;
    EXPECT_DOUBLE_EQ(g.dv2g, std::pow(1.0 / c.ng, 2 * c.ndim) / c.npg / c.npg / (c.npg - 1)) << label;
  }
}

TEST(StageLayout, DoublePrecisionRootWouldGiveFewerStrata) {
  // The strata count depends on the single-precision power: the double
  // cube root of 1000 truncates to 9.
  EXPECT_EQ(static_cast<int>(std::pow(1000.0, 1.0 / 3.0)), 9);
  EXPECT_EQ(stage_layout(3, 2000).ng, 10);
}

TEST(StageLayout, CallerErrorsAreRejected) {
  struct Bad {
    int ndim, ncall;
    const char* fragment;
  };
  for (const Bad& b : std::vector<Bad>{{0, 1000, "ndim = 0"},
                                       {11, 1000, "ndim = 11"},
                                       {-1, 1000, "ndim = -1"},
                                       {2, 1, "ncall = 1"},
                                       {2, 0, "ncall = 0"},
                                       {3, -100, "ncall = -100"}}) {
    try {
      static_cast<void>(stage_layout(b.ndim, b.ncall));
      ADD_FAILURE() << b.fragment << " accepted";
    } catch (const IntegrationError& e) {
      EXPECT_NE(std::string(e.what()).find(b.fragment), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace ruxa
