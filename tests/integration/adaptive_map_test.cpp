// The adaptive grid on small cases worked out by hand: moving the edges to
// equal shares of given weights, uniform redivision, refinement from
// per-bin weights, and locating a point given in bin units.
#include "integration/adaptive_map.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ruxa {
namespace {

using Axis = AdaptiveMap::Axis;

Axis axis_of(const std::vector<double>& values) {
  Axis a{};
  for (std::size_t i = 0; i < values.size(); ++i) a[i] = values[i];
  return a;
}

// A one-axis map with its edges moved to exactly {0.3125, 0.375, 0.4375, 1}:
// four uniform bins whose second one received all the weight.
AdaptiveMap narrowed_map() {
  AdaptiveMap map(1);
  map.redivide(1, 4);
  BinTable sum_sq{};
  BinCounts hits{};
  for (std::size_t i = 0; i < 4; ++i) hits[0][i] = 3;
  sum_sq[0][1] = 6.0;
  map.refine(1, sum_sq, hits);
  return map;
}

TEST(AdaptiveMapRebin, EdgesAtEqualSharesOfTheWeights) {
  // Each case: old upper edges, their weights, the new bin count, the share
  // per new bin and the new upper edges, all exact binary fractions.
  struct Case {
    const char* name;
    std::vector<double> edges;
    std::vector<double> weights;
    int nnew;
    double rc;
    std::vector<double> expected;
  };
  const std::vector<Case> cases = {
      // Bin 2 (width 3/4) holds three of four units: it is cut in thirds of
      // 1/4 each, and the map becomes uniform.
      {"2 -> 4, weights {1, 3}", {0.25, 1.0}, {1.0, 3.0}, 4, 1.0, {0.25, 0.5, 0.75, 1.0}},
      {"2 -> 2, weights {1, 3}", {0.25, 1.0}, {1.0, 3.0}, 2, 2.0, {0.5, 1.0}},
      // Equal weights and half the share: every old bin is halved.
      {"2 -> 4, equal weights", {0.5, 1.0}, {1.0, 1.0}, 4, 0.5, {0.25, 0.5, 0.75, 1.0}},
      // Weight 2 spread over [0, 1/2]: the first new bin ends at 1/4.
      {"3 -> 4, weights {2, 1, 1}", {0.5, 0.75, 1.0}, {2.0, 1.0, 1.0}, 4, 1.0, {0.25, 0.5, 0.75, 1.0}},
      // Bins without weight are swallowed by the next new bin.
      {"4 -> 2, weights {0, 0, 1, 1}", {0.25, 0.5, 0.75, 1.0}, {0.0, 0.0, 1.0, 1.0}, 2, 1.0, {0.75, 1.0}},
      // Fewer new bins: the weights {1, 1, 2, 4} halve at the edge 1/2.
      {"4 -> 2, weights {1, 1, 2, 4}", {0.125, 0.25, 0.5, 1.0}, {1.0, 1.0, 2.0, 4.0}, 2, 4.0, {0.5, 1.0}},
      // Equal weights and the same count keep the edges exactly.
      {"3 -> 3, equal weights", {0.125, 0.625, 1.0}, {0.7, 0.7, 0.7}, 3, 0.7, {0.125, 0.625, 1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Axis edges = axis_of(c.edges);
    rebin_axis(edges, axis_of(c.weights), static_cast<std::int32_t>(c.edges.size()), c.nnew, c.rc);
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(edges[i], c.expected[i]) << "edge " << i + 1;
  }
}

TEST(AdaptiveMapRebin, EveryNewBinHoldsItsShareOfUnevenWeights) {
  // 50 uneven bins with uneven weights rebinned to 50 and to 17 bins: the
  // weight below each new edge, with the weight of an old bin spread evenly
  // over it, is i * rc up to rounding.
  Axis edges{};
  Axis weights{};
  double lower = 0.0;
  double total = 0.0;
  for (std::size_t i = 0; i < 50; ++i) {
    lower += 0.5 + std::sin(0.7 * static_cast<double>(i)) * 0.45;
    edges[i] = lower;
    weights[i] = 1.0 + std::cos(1.3 * static_cast<double>(i)) * 0.9;
    if (i % 7 == 3) weights[i] = 0.0;
    total += weights[i];
  }
  for (std::size_t i = 0; i < 50; ++i) edges[i] /= lower;
  edges[49] = 1.0;
  const auto weight_below = [&](double x) {
    double w = 0.0;
    double lo = 0.0;
    for (std::size_t i = 0; i < 50; ++i) {
      const double hi = edges[i];
      if (x >= hi) {
        w += weights[i];
      } else {
        if (x > lo) w += weights[i] * (x - lo) / (hi - lo);
        break;
      }
      lo = hi;
    }
    return w;
  };
  for (int nnew : {50, 17}) {
    SCOPED_TRACE(nnew);
    Axis moved = edges;
    const double rc = total / nnew;
    rebin_axis(moved, weights, 50, nnew, rc);
    double previous = 0.0;
    for (int i = 1; i < nnew; ++i) {
      const double edge = moved[static_cast<std::size_t>(i - 1)];
      EXPECT_GT(edge, previous) << "edge " << i;
      EXPECT_NEAR(weight_below(edge), i * rc, 1e-12 * total) << "edge " << i;
      previous = edge;
    }
    EXPECT_EQ(moved[static_cast<std::size_t>(nnew - 1)], 1.0);
  }
}

TEST(AdaptiveMap, FreshMapIsOneBinPerAxis) {
  const AdaptiveMap empty;
  EXPECT_EQ(empty.axes(), 0);
  EXPECT_EQ(empty.bins(), 0);
  const AdaptiveMap map(3);
  EXPECT_EQ(map.axes(), 3);
  EXPECT_EQ(map.bins(), 1);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(map.edges(j)[0], 1.0);
}

TEST(AdaptiveMap, RedivisionOfAFreshMapIsUniform) {
  for (int nd : {2, 3, 7, 8, 32, 35, 50}) {
    SCOPED_TRACE(nd);
    AdaptiveMap map(3);
    map.redivide(3, nd);
    EXPECT_EQ(map.bins(), nd);
    EXPECT_EQ(map.axes(), 3);
    const bool power_of_two = (nd & (nd - 1)) == 0;
    for (int j = 0; j < 3; ++j) {
      const auto& e = map.edges(j);
      for (int i = 0; i < nd; ++i) {
        const double exact = static_cast<double>(i + 1) / nd;
        // With a power of two every step of the construction is exact.
        if (power_of_two) {
          EXPECT_EQ(e[static_cast<std::size_t>(i)], exact) << "axis " << j << " edge " << i + 1;
        } else {
          EXPECT_NEAR(e[static_cast<std::size_t>(i)], exact, 1e-14) << "axis " << j << " edge " << i + 1;
        }
      }
      EXPECT_EQ(e[static_cast<std::size_t>(nd - 1)], 1.0);
    }
  }
}

TEST(AdaptiveMap, RedivisionKeepsTheDensityOfPoints) {
  // {0.3125, 0.375, 0.4375, 1} redivided into 8 bins: each old bin of a
  // quarter of the points is halved.
  AdaptiveMap map = narrowed_map();
  map.redivide(1, 8);
  const std::vector<double> expected = {0.15625, 0.3125, 0.34375, 0.375, 0.40625, 0.4375, 0.71875, 1.0};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(map.edges(0)[i], expected[i]) << "edge " << i + 1;
}

TEST(AdaptiveMapRefine, AllWeightInOneBinDividesThatBin) {
  // Four uniform bins, all weight in bin 2 = [1/4, 1/2]: the three inner
  // edges cut bin 2 in quarters and the last bin takes the rest of the axis.
  const AdaptiveMap map = narrowed_map();
  const std::vector<double> expected = {0.3125, 0.375, 0.4375, 1.0};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(map.edges(0)[i], expected[i]) << "edge " << i + 1;
  EXPECT_EQ(map.bins(), 4);
}

TEST(AdaptiveMapRefine, DampedWeightsOfTwoBins) {
  // Two uniform bins with mean weights 1 and 3 (sums over 2 and 4 hits):
  // t = 4 and 4/3, damped weights r = ((t - 1)/t/ln t)^1.5. The edge moves
  // into the heavier bin, but less far than the undamped share 1/4 : 3/4
  // would put it (at 2/3).
  AdaptiveMap map(1);
  map.redivide(1, 2);
  BinTable sum_sq{};
  BinCounts hits{};
  sum_sq[0][0] = 2.0;
  hits[0][0] = 2;
  sum_sq[0][1] = 12.0;
  hits[0][1] = 4;
  map.refine(1, sum_sq, hits);
  const double r1 = std::pow(0.75 / std::log(4.0), 1.5);
  const double r2 = std::pow(0.25 / std::log(4.0 / 3.0), 1.5);
  const double rc = (r1 + r2) / 2.0;
  ASSERT_LT(r1, rc);  // the new edge lies in bin 2
  EXPECT_NEAR(map.edges(0)[0], 1.0 - 0.5 * rc / r2, 1e-15);
  EXPECT_GT(map.edges(0)[0], 0.5);
  EXPECT_LT(map.edges(0)[0], 2.0 / 3.0);
  EXPECT_EQ(map.edges(0)[1], 1.0);
}

TEST(AdaptiveMapRefine, EqualWeightsKeepTheEdges) {
  // Equal mean weights in every bin (different sums over different hits):
  // every bin already holds its share, so the edges stay, up to the
  // rounding of the summed weights.
  AdaptiveMap map = narrowed_map();
  const AdaptiveMap before = map;
  BinTable sum_sq{};
  BinCounts hits{};
  for (std::size_t i = 0; i < 4; ++i) {
    sum_sq[0][i] = 0.375 * static_cast<double>(i + 1);
    hits[0][i] = static_cast<std::int32_t>(i + 1);
  }
  map.refine(1, sum_sq, hits);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(map.edges(0)[i], before.edges(0)[i], 1e-15) << "edge " << i + 1;
  EXPECT_EQ(map.edges(0)[3], 1.0);

  // With two bins the summed weight is exactly twice the share: exact.
  AdaptiveMap two(1);
  two.redivide(1, 2);
  BinTable first{};
  BinCounts all_hit{};
  first[0][0] = 1.0;
  all_hit[0][0] = all_hit[0][1] = 1;
  two.refine(1, first, all_hit);
  ASSERT_EQ(two.edges(0)[0], 0.25);
  const AdaptiveMap two_before = two;
  BinTable equal{};
  equal[0][0] = equal[0][1] = 0.5;
  two.refine(1, equal, all_hit);
  EXPECT_EQ(two, two_before);
}

TEST(AdaptiveMapRefine, AxesWithoutUsableWeightKeepTheirGrid) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<double> weights;
  };
  const std::vector<Case> cases = {
      {"all zero", {0.0, 0.0, 0.0, 0.0}},
      {"negative", {-1.0, 0.0, -2.0, 0.0}},
      {"one NaN", {1.0, nan, 2.0, 1.0}},
      {"one infinite", {1.0, inf, 2.0, 1.0}},
      {"all infinite", {inf, inf, inf, inf}},
      // Rounding can leave a box variance slightly negative; here the sum of
      // the weights nearly cancels, so t = 1e-300 in bin 1 and its damped
      // weight overflows to infinity.
      {"damped weight overflows", {1.0, -1.0, 1e-300, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Axis 1 carries the bad weights on a non-uniform grid, axis 2 weight in
    // its first bin only, to show the axes are refined independently.
    AdaptiveMap map(2);
    map.redivide(2, 4);
    BinTable sum_sq{};
    BinCounts hits{};
    for (std::size_t i = 0; i < 4; ++i) hits[0][i] = hits[1][i] = 3;
    sum_sq[0][1] = 6.0;
    sum_sq[1][1] = 6.0;
    map.refine(2, sum_sq, hits);  // both axes now {0.3125, 0.375, 0.4375, 1}
    const Axis narrowed = map.edges(0);
    ASSERT_EQ(narrowed[0], 0.3125);
    for (std::size_t i = 0; i < 4; ++i) sum_sq[0][i] = c.weights[i];
    sum_sq[1] = BinTable::value_type{};
    sum_sq[1][0] = 1.0;
    map.refine(2, sum_sq, hits);
    EXPECT_EQ(map.edges(0), narrowed);
    // Axis 2: the first bin [0, 0.3125] is cut in quarters.
    EXPECT_EQ(map.edges(1)[0], 0.078125);
    EXPECT_EQ(map.edges(1)[1], 0.15625);
    EXPECT_EQ(map.edges(1)[2], 0.234375);
    EXPECT_EQ(map.edges(1)[3], 1.0);
  }
}

TEST(AdaptiveMap, LocateInBinUnits) {
  const AdaptiveMap map = narrowed_map();  // {0.3125, 0.375, 0.4375, 1}
  struct Case {
    double xn;
    int bin;
    double x, width;
  };
  const std::vector<Case> cases = {
      {1.0, 1, 0.0, 0.3125},      // lower end of the axis
      {1.5, 1, 0.15625, 0.3125},
      {2.0, 2, 0.3125, 0.0625},   // a bin's lower edge belongs to it
      {2.5, 2, 0.34375, 0.0625},
      {4.25, 4, 0.578125, 0.5625},
      {5.0, 4, 1.0, 0.5625},      // upper end: a draw of 0 in the last stratum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xn);
    const AdaptiveMap::Cell cell = map.locate(0, c.xn);
    EXPECT_EQ(cell.bin, c.bin);
    EXPECT_EQ(cell.x, c.x);
    EXPECT_EQ(cell.width, c.width);
  }
  // One bin: the whole axis.
  const AdaptiveMap one(1);
  EXPECT_EQ(one.locate(0, 2.0).bin, 1);
  EXPECT_EQ(one.locate(0, 2.0).x, 1.0);
  EXPECT_EQ(one.locate(0, 1.25).x, 0.25);
  // A uniform map of 50 bins: the upper end is the last bin at x = 1.
  AdaptiveMap fifty(2);
  fifty.redivide(2, 50);
  for (int j = 0; j < 2; ++j) {
    const AdaptiveMap::Cell top = fifty.locate(j, 51.0);
    EXPECT_EQ(top.bin, 50);
    EXPECT_EQ(top.x, 1.0);
    EXPECT_EQ(top.width, 1.0 - fifty.edges(j)[48]);
  }
}

}  // namespace
}  // namespace ruxa
