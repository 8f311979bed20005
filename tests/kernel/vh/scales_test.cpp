/*
 * Tests how ScaleSet reduces a list of (xi_r, xi_f) pairs to distinct factors. Each case gives the
 * pairs and the expected index tables; the test looks each pair's factors up through those
 * indices, then goes back from each factor to its first pair. A second test covers the limit on
 * the number of pairs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/error.hpp"
#include "kernel/vh/scales.hpp"

namespace ruxa::vh {
namespace {

struct Case {
  const char* name;
  std::vector<ScalePair> pairs;  // {xi_r, xi_f}
  // One entry per pair. In "xi_f first" the xi_f values 0.5, 1, 0.5 give f_index 0, 1, 0, while
  // the xi_r values 2, 2, 1 give r_index 0, 0, 1.
  std::vector<std::size_t> f_index, r_index;
  std::size_t nf, nr;
};

TEST(VhScaleSet, DistinctFactorsInOrderOfFirstUse) {
  const std::vector<Case> cases = {
      {"central", {{1, 1}}, {0}, {0}, 1, 1},
      {"7 pairs",
       {{1, 1}, {2, 2}, {0.5, 0.5}, {2, 1}, {1, 2}, {0.5, 1}, {1, 0.5}},
       {0, 1, 2, 0, 1, 0, 2},
       {0, 1, 2, 1, 0, 2, 0},
       3,
       3},
      {"9 pairs",
       {{1, 1}, {2, 2}, {0.5, 0.5}, {2, 1}, {1, 2}, {0.5, 1}, {1, 0.5}, {2, 0.5}, {0.5, 2}},
       {0, 1, 2, 0, 1, 0, 2, 2, 1},
       {0, 1, 2, 1, 0, 2, 0, 1, 2},
       3,
       3},
      {"xi_r only", {{1, 1}, {2, 1}, {0.5, 1}}, {0, 0, 0}, {0, 1, 2}, 1, 3},
      {"xi_f first", {{2, 0.5}, {2, 1}, {1, 0.5}}, {0, 1, 0}, {0, 0, 1}, 2, 2},
  };
  for (const Case& c : cases) {
    const ScaleSet s(c.pairs);
    // Fatal, because the loop below asks the set for every k up to c.pairs.size().
    ASSERT_EQ(s.pairs(), c.pairs.size()) << c.name;
    EXPECT_EQ(s.factorisation_count(), c.nf) << c.name;
    EXPECT_EQ(s.renormalisation_count(), c.nr) << c.name;
    for (std::size_t k = 0; k < c.pairs.size(); ++k) {
      EXPECT_EQ(s.f_index(k), c.f_index[k]) << c.name << " pair " << k;
      EXPECT_EQ(s.r_index(k), c.r_index[k]) << c.name << " pair " << k;
      EXPECT_EQ(s.xi_f(s.f_index(k)), c.pairs[k].xi_f) << c.name << " pair " << k;
      EXPECT_EQ(s.xi_r(s.r_index(k)), c.pairs[k].xi_r) << c.name << " pair " << k;
    }
    // The pair that evaluates a factor is the first one that uses it.
    for (std::size_t f = 0; f < s.factorisation_count(); ++f) {
      const std::size_t k = s.f_pair(f);
      EXPECT_EQ(s.f_index(k), f) << c.name;
      for (std::size_t j = 0; j < k; ++j) EXPECT_NE(s.f_index(j), f) << c.name;
    }
    for (std::size_t r = 0; r < s.renormalisation_count(); ++r) {
      const std::size_t k = s.r_pair(r);
      EXPECT_EQ(s.r_index(k), r) << c.name;
      for (std::size_t j = 0; j < k; ++j) EXPECT_NE(s.r_index(j), r) << c.name;
    }
    EXPECT_EQ(s.xi_f_list().size(), c.nf) << c.name;
    EXPECT_EQ(s.xi_r_list().size(), c.nr) << c.name;
  }
}

TEST(VhScaleSet, RefusesMoreThanNinePairs) {
  // Ten equal pairs hold one distinct factor each way, so the limit counts pairs, not factors.
  const std::vector<ScalePair> ten(10);
  EXPECT_THROW(ScaleSet{ten}, Error);
}

}  // namespace
}  // namespace ruxa::vh
