// The direct look-up of the x bracket against bisection on grids of every
// shape the reader accepts.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/cteq6/node_lookup.hpp"
#include "tests/pdf/cteq6/cteq6_test_support.hpp"
#include "tests/support/pdfdata.hpp"

namespace ruxa {
namespace {

void expect_same_as_bisection(const std::vector<double>& nodes, const char* what) {
  const auto n = static_cast<std::int32_t>(nodes.size()) - 1;
  const NodeLookup lookup(nodes, n);
  std::vector<double> values = {0.0, -0.0, -1e-300, -0.5, 1.0, 1.5, 1e300,
                                std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    for (double v : {nodes[i], std::nextafter(nodes[i], -1.0), std::nextafter(nodes[i], 2.0)}) values.push_back(v);
    if (i + 1 < nodes.size()) values.push_back(0.5 * (nodes[i] + nodes[i + 1]));
  }
  for (double e = -320.0; e <= 1.0; e += 0.013) values.push_back(std::pow(10.0, e));
  for (double v : values) {
    ASSERT_EQ(lookup.find(v), highest_node_not_above(nodes, n, v)) << what << ": value " << test::text_of(v);
  }
}

TEST(NodeLookup, FindsTheBisectionIndexOnEveryGridShape) {
  // The grid of the small test tables; a first node above 0; a grid over
  // three hundred decades (more buckets than the look-up holds); nodes a
  // few ulps apart; the largest grid; the smallest.
  std::vector<double> wide = {0.0};
  for (int i = 0; i <= 60; ++i) wide.push_back(std::pow(10.0, -300.0 + 5.0 * i));
  std::vector<double> dense = {0.0};
  for (int i = 0; i < 40; ++i) dense.push_back(0.5 + i * 1e-15);
  std::vector<double> largest = {0.0};
  for (int i = 1; i <= 96; ++i) largest.push_back(std::pow(1e-6, 1.0 - i / 96.0));
  expect_same_as_bisection({0.0, 0.01, 0.05, 0.1, 0.3, 0.6, 1.0}, "small");
  expect_same_as_bisection({0.001, 0.01, 0.05, 0.1, 0.3, 0.6, 1.0}, "first node above 0");
  expect_same_as_bisection(wide, "wide");
  expect_same_as_bisection(dense, "dense");
  expect_same_as_bisection(largest, "largest");
  expect_same_as_bisection({0.0, 0.5}, "one bin");
}

TEST(NodeLookup, FindsTheBisectionIndexOnTheRealXGrid) {
  RUXA_REQUIRE_PDFDATA(dir);
  expect_same_as_bisection(test::read_real_table(dir / "cteq6" / "cteq6m.tbl").xv, "cteq6m");
}

}  // namespace
}  // namespace ruxa
