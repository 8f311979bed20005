// Li2, Li3 and S12 against 40-digit values (make_polylog_values.py), and the
// relations between them that hold exactly.
#include "kernel/nnlo/polylog.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ruxa::nnlo;

constexpr double kEps = std::numeric_limits<double>::epsilon();

struct Row {
  std::string name;
  std::string arg_text;
  double arg;
  double value;
};

double parse(const std::string& s) {
  double v = 0.0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  EXPECT_TRUE(res.ec == std::errc{} && res.ptr == s.data() + s.size()) << "not a number: " << s;
  return v;
}

std::vector<Row> read_values() {
  std::ifstream in(RUXA_POLYLOG_VALUES);
  EXPECT_TRUE(in) << "cannot open " << RUXA_POLYLOG_VALUES;
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Row r;
    std::string value;
    fields >> r.name >> r.arg_text >> value;
    r.arg = parse(r.arg_text);
    r.value = parse(value);
    rows.push_back(r);
  }
  return rows;
}

const std::map<std::string, std::function<double(double)>>& functions() {
  static const std::map<std::string, std::function<double(double)>> f = {
      {"li2", li2},
      {"li3", li3},
      {"s12", s12},
      {"li2_one_minus", li2_one_minus},
      {"li3_one_minus", li3_one_minus},
      {"s12_one_minus", s12_one_minus},
      {"li3_one_minus_less_zeta3", li3_one_minus_less_zeta3},
      {"s12_one_minus_less_zeta3", s12_one_minus_less_zeta3},
  };
  return f;
}

// Every tabulated value to a few units in the last place: the series are
// summed to 1e-20; the reflection of S12 just above x = 3/4 cancels about
// two bits (zeta3 - Li3(1-x) + ...), the largest error, about 4 ulp.
TEST(Polylog, AgreesWithMultiplePrecisionValues) {
  const auto rows = read_values();
  ASSERT_GT(rows.size(), 100u);
  for (const Row& r : rows) {
    const auto it = functions().find(r.name);
    ASSERT_NE(it, functions().end()) << r.name;
    const double got = it->second(r.arg);
    EXPECT_NEAR(got, r.value, 8.0 * kEps * std::abs(r.value)) << r.name << "(" << r.arg_text << ")";
  }
}

// The two sides of the switch between series and reflection, approached from
// both forms: no jump at x = 3/4 beyond rounding.
TEST(Polylog, ContinuousAcrossTheReflectionPoint) {
  const double below = std::nextafter(0.75, 0.0);
  const double above = std::nextafter(0.75, 1.0);
  for (const auto& f : {li3, s12}) {
    EXPECT_NEAR(f(below), f(above), 1e-15);
  }
  EXPECT_NEAR(li3_one_minus(std::nextafter(0.25, 0.0)), li3_one_minus(std::nextafter(0.25, 1.0)), 1e-15);
  EXPECT_NEAR(s12_one_minus(std::nextafter(0.25, 0.0)), s12_one_minus(std::nextafter(0.25, 1.0)), 1e-15);
}

// Exact identities at points the table does not hold:
// Li3(x) + Li3(-x) = Li3(x^2)/4, the duplication formula;
// S12(x) with the inversion relation written through Li3 (Nielsen):
// S12(1-x) = -Li3(x) + ln x Li2(x) + 1/2 ln(1-x) ln^2 x + zeta3, for 0 < x < 1.
TEST(Polylog, SatisfiesFunctionalRelations) {
  for (double x : {0.05, 0.3, 0.62, 0.81, 0.93, 0.999}) {
    EXPECT_NEAR(li3(x) + li3(-x), li3(x * x) / 4.0, 2e-16 * 4.0) << x;
    const double rhs = -li3(x) + std::log(x) * li2(x) + 0.5 * std::log1p(-x) * std::log(x) * std::log(x) + kZeta3;
    EXPECT_NEAR(s12_one_minus(x), rhs, 2e-15) << x;
  }
}

}  // namespace
