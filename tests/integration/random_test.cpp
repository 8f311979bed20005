// The universal random number generator: seed checks, the table built from
// the seeds, and the stream, checked against an independent integer
// formulation and against published values.
#include "integration/random.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "common/error.hpp"

namespace ruxa {
namespace {

constexpr double two24 = 16777216.0;

// The generator in integer arithmetic: every value scaled by 2^24, the table
// built one bit at a time into an integer, the sequence term reduced modulo
// 16777213 and the lags kept 0-based.
class IntegerUniversal {
 public:
  IntegerUniversal(int i, int j, int k, int l) {
    for (auto& entry : table_) {
      std::int64_t bits = 0;
      for (int b = 0; b < 24; ++b) {
        const int m = (i * j % 179) * k % 179;
        i = j;
        j = k;
        k = m;
        l = (53 * l + 1) % 169;
        bits = 2 * bits + ((l * m) % 64 >= 32 ? 1 : 0);
      }
      entry = bits;
    }
  }
  std::int64_t next() {
    std::int64_t u = table_[static_cast<std::size_t>(p_)] - table_[static_cast<std::size_t>(q_)];
    if (u < 0) u += 16777216;
    table_[static_cast<std::size_t>(p_)] = u;
    p_ = p_ == 0 ? 96 : p_ - 1;
    q_ = q_ == 0 ? 96 : q_ - 1;
    c_ -= 7654321;
    if (c_ < 0) c_ += 16777213;
    u -= c_;
    if (u < 0) u += 16777216;
    return u;
  }
  std::int64_t entry(int n) const { return table_[static_cast<std::size_t>(n - 1)]; }

 private:
  std::array<std::int64_t, 97> table_{};
  int p_ = 96;  // entry 97
  int q_ = 32;  // entry 33
  std::int64_t c_ = 362436;
};

struct SeedCase {
  int i, j, k, l;
  const char* message;  // nullptr: accepted
};

TEST(RandomGenerator, SeedChecksInOrder) {
  const std::vector<SeedCase> cases = {
      {0, 0, 0, 0, nullptr},
      {178, 178, 178, 168, nullptr},
      {1, 1, 2, 5, nullptr},
      {12, 34, 56, 78, nullptr},
      {-1, 34, 56, 78, "FIRST SEED .LT.0 OR .GT.178"},
      {179, 34, 56, 78, "FIRST SEED .LT.0 OR .GT.178"},
      {12, 179, 56, 78, "SECOND SEED .LT.0 OR .GT.178"},
      {12, -1, 56, 78, "SECOND SEED .LT.0 OR .GT.178"},
      {12, 34, 179, 78, "THIRD SEED .LT.0 OR .GT.178"},
      {12, 34, 56, 169, "FOURTH SEED .LT.0 OR .GT.168"},
      {12, 34, 56, -1, "FOURTH SEED .LT.0 OR .GT.168"},
      {179, 179, 179, 169, "FIRST SEED .LT.0 OR .GT.178"},  // only the first failure counts
      {12, 200, -5, 169, "SECOND SEED .LT.0 OR .GT.178"},
      {1, 1, 1, 0, "FIRST, SECOND AND THIRD SEEDS ARE ALL EQUAL TO 1"},
      {1, 1, 1, 168, "FIRST, SECOND AND THIRD SEEDS ARE ALL EQUAL TO 1"},
      {1, 1, 1, 169, "FOURTH SEED .LT.0 OR .GT.168"},
  };
  for (const SeedCase& c : cases) {
    RandomGenerator g;
    g.rstart(12, 34, 56, 78);
    g.univ();
    const Set1 before = g.set1();
    if (c.message == nullptr) {
      EXPECT_NO_THROW(g.rstart(c.i, c.j, c.k, c.l)) << c.i << " " << c.j << " " << c.k << " " << c.l;
      continue;
    }
    try {
      g.rstart(c.i, c.j, c.k, c.l);
      ADD_FAILURE() << "seeds " << c.i << " " << c.j << " " << c.k << " " << c.l << " accepted";
    } catch (const StopError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // A refused seed leaves the generator where it was.
    EXPECT_EQ(g.set1().lagtab, before.lagtab);
    EXPECT_EQ(g.set1().cseq, before.cseq);
    EXPECT_EQ(g.set1().ilag, before.ilag);
    EXPECT_EQ(g.set1().jlag, before.jlag);
  }
}

TEST(RandomGenerator, FirstTableEntryFromTheBitSequences) {
  // Entry 1 for seeds 12, 34, 56, 78, worked out bit by bit:
  //   m1 = (12*34 mod 179)*56 mod 179 = 50*56 mod 179 = 115, l1 = 53*78+1 mod 169 = 79,
  //   l1*m1 = 9085, 9085 mod 64 = 61 >= 32: the first bit is 1;
  //   m2 = (34*56 mod 179)*115 mod 179 = 114*115 mod 179 = 43, l2 = 53*79+1 mod 169 = 132,
  //   l2*m2 = 5676, 5676 mod 64 = 44 >= 32: the second bit is 1.
  RandomGenerator g;
  g.rstart(12, 34, 56, 78);
  const IntegerUniversal ref(12, 34, 56, 78);
  const double first = static_cast<double>(g.set1().lagtab[0]) * two24;
  EXPECT_EQ(first, static_cast<double>(ref.entry(1)));
  EXPECT_EQ(ref.entry(1) >> 22, 3);  // bits 1 1
  EXPECT_GE(first, 0.75 * two24);  // s starts 0.5 + 0.25
  for (int n = 1; n <= 97; ++n) {
    EXPECT_EQ(static_cast<double>(g.set1().lagtab[static_cast<std::size_t>(n - 1)]) * two24,
              static_cast<double>(ref.entry(n)))
        << "entry " << n;
  }
  EXPECT_EQ(g.set1().ilag, 97);
  EXPECT_EQ(g.set1().jlag, 33);
  EXPECT_EQ(g.set1().cseq, 362436.0f / 16777216.0f);
  EXPECT_EQ(static_cast<double>(g.set1().cdec), 0.45623308420181274);
  EXPECT_EQ(static_cast<double>(g.set1().cmod), 0.9999998211860657);
}

TEST(RandomGenerator, FirstStepCombinesEntries97And33) {
  RandomGenerator g;
  g.rstart(12, 34, 56, 78);
  const IntegerUniversal ref(12, 34, 56, 78);
  std::int64_t u = ref.entry(97) - ref.entry(33);
  if (u < 0) u += 16777216;
  const std::int64_t table97 = u;
  // 362436 - 7654321 < 0, so the sequence term wraps: 362436 - 7654321 + 16777213.
  u -= 9485328;
  if (u < 0) u += 16777216;
  EXPECT_EQ(static_cast<double>(g.univ()) * two24, static_cast<double>(u));
  EXPECT_EQ(static_cast<double>(g.set1().lagtab[96]) * two24, static_cast<double>(table97));
  EXPECT_EQ(g.set1().ilag, 96);
  EXPECT_EQ(g.set1().jlag, 32);
  for (int n = 0; n < 31; ++n) g.univ();
  EXPECT_EQ(g.set1().jlag, 1);
  g.univ();
  EXPECT_EQ(g.set1().jlag, 97);  // the lags wrap from 1 to 97
}

TEST(RandomGenerator, StreamMatchesIntegerFormulation) {
  for (const auto& seeds : std::vector<std::array<int, 4>>{{12, 34, 56, 78}, {0, 0, 0, 0}, {178, 1, 1, 168}}) {
    RandomGenerator g;
    g.rstart(seeds[0], seeds[1], seeds[2], seeds[3]);
    IntegerUniversal ref(seeds[0], seeds[1], seeds[2], seeds[3]);
    for (int n = 1; n <= 20000; ++n) {
      const double r = g.randm();
      ASSERT_EQ(r * two24, static_cast<double>(ref.next())) << "draw " << n;
      ASSERT_GE(r, 0.0);
      ASSERT_LT(r, 1.0);
    }
  }
}

TEST(RandomGenerator, PublishedTestValues) {
  // The generator's published check: after seeding with 12, 34, 56, 78,
  // draws 20001 to 20006 times 2^24 are these integers.
  RandomGenerator g;
  g.rstart(12, 34, 56, 78);
  for (int n = 0; n < 20000; ++n) g.univ();
  for (const double expected : {6533892.0, 14220222.0, 7275067.0, 6172232.0, 8354498.0, 10633180.0}) {
    EXPECT_EQ(static_cast<double>(g.univ()) * two24, expected);
  }
}

// The whole state, bit for bit.
void expect_same_state(const Set1& a, const Set1& b) {
  for (std::size_t n = 0; n < a.lagtab.size(); ++n) {
    ASSERT_EQ(std::bit_cast<std::uint32_t>(a.lagtab[n]), std::bit_cast<std::uint32_t>(b.lagtab[n])) << "entry " << n + 1;
  }
  EXPECT_EQ(std::bit_cast<std::uint32_t>(a.cseq), std::bit_cast<std::uint32_t>(b.cseq));
  EXPECT_EQ(a.ilag, b.ilag);
  EXPECT_EQ(a.jlag, b.jlag);
}

TEST(RandomGenerator, FillGivesTheDrawsOneByOne) {
  // Block fills of every length around the lags (33, 97), the sequence
  // stride (8) and the block (1024), started at every phase of the lags by
  // the single draws in between: the same values and the same state as the
  // draws one by one.
  const std::vector<std::size_t> lengths = {0,  1,  2,   7,   8,   9,    31,   32,   33,   34,  64,
                                            65, 96, 97,  98,  194, 1023, 1024, 1025, 2048, 2049, 5003};
  for (const auto& seeds : std::vector<std::array<int, 4>>{{12, 34, 56, 78}, {0, 0, 0, 0}, {178, 1, 1, 168}}) {
    SCOPED_TRACE("seeds " + std::to_string(seeds[0]) + " " + std::to_string(seeds[1]) + " " +
                 std::to_string(seeds[2]) + " " + std::to_string(seeds[3]));
    RandomGenerator block;
    block.rstart(seeds[0], seeds[1], seeds[2], seeds[3]);
    RandomGenerator single = block;
    std::vector<double> out;
    for (int round = 0; round < 3; ++round) {
      for (const std::size_t length : lengths) {
        SCOPED_TRACE("round " + std::to_string(round) + ", fill of " + std::to_string(length));
        out.assign(length + 1, -1.0);
        block.fill({out.data(), length});
        for (std::size_t n = 0; n < length; ++n) {
          const double r = single.randm();
          ASSERT_EQ(std::bit_cast<std::uint64_t>(out[n]), std::bit_cast<std::uint64_t>(r)) << "draw " << n + 1;
        }
        EXPECT_EQ(out[length], -1.0);  // nothing written beyond the span
        expect_same_state(block.set1(), single.set1());
        // One single draw more on both: the next fill starts at another phase.
        ASSERT_EQ(block.univ(), single.univ());
      }
    }
  }
}

TEST(RandomGenerator, FillMatchesThePublishedTestValues) {
  RandomGenerator g;
  g.rstart(12, 34, 56, 78);
  std::vector<double> draws(20006);
  g.fill(draws);
  const std::vector<double> expected = {6533892.0, 14220222.0, 7275067.0, 6172232.0, 8354498.0, 10633180.0};
  for (std::size_t n = 0; n < expected.size(); ++n) EXPECT_EQ(draws[20000 + n] * two24, expected[n]);
}

TEST(RandomGenerator, SeedingAgainRestartsTheStream) {
  RandomGenerator a;
  a.rstart(12, 34, 56, 78);
  const float first = a.univ();
  a.univ();
  a.rstart(12, 34, 56, 78);
  EXPECT_EQ(a.univ(), first);
}

}  // namespace
}  // namespace ruxa
