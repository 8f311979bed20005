// The two halves of an iteration around the integrand: the sampler takes
// the random stream in its order, the accumulator forms the sums in the
// batch's order whatever the order the integrand values were computed in,
// and the integrator gives the same digits for any evaluator.
#include "integration/vegas_batch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "integration/vegas.hpp"
#include "tests/integration/vegas_test_support.hpp"

namespace ruxa {
namespace {

using vegas_test::expect_identical;
using vegas_test::same_state;

RandomGenerator seeded() {
  RandomGenerator rng;
  rng.rstart(12, 34, 56, 78);
  return rng;
}

// A grid of nd bins on every axis with uneven widths, different per axis.
AdaptiveMap uneven_map(std::int32_t ndim, std::int32_t nd) {
  AdaptiveMap map(ndim);
  map.redivide(ndim, nd);
  BinTable sum_sq{};
  BinCounts hits{};
  for (std::size_t j = 0; j < static_cast<std::size_t>(ndim); ++j) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(nd); ++i) {
      sum_sq[j][i] = 1.0 + static_cast<double>((i * (j + 2)) % 7);
      hits[j][i] = 1;
    }
  }
  map.refine(ndim, sum_sq, hits);
  return map;
}

// A smooth, non-separable integrand of three or fewer axes.
double smooth(std::span<const double> x) {
  double s = 1.0;
  for (std::size_t j = 0; j < x.size(); ++j) s += (static_cast<double>(j) + 1.0) * x[j] * x[j];
  return std::exp(-s) / (0.01 + (x[0] - 0.3) * (x[0] - 0.3));
}

struct LayoutCase {
  const char* name;
  std::int32_t ndim;
  std::int32_t ncall;
};

const std::vector<LayoutCase> layouts = {
    {"3-D, importance sampling on the bins", 3, 2000},  // ng 10, nd 50, npg 2
    {"2-D, strata finer than the bins", 2, 10000},      // ng 70, nd 35
    {"2-D, four points per box", 2, 17},                // ng 2, npg 4
    {"1-D, strata finer than the bins", 1, 100},        // ng 50, nd 25
};

// One whole iteration of a layout case drawn from the seeded stream, the
// smooth integrand's values and their sums: the reference of the split and
// reordered draws.
struct WholeDraw {
  StageLayout g;
  AdaptiveMap map;
  Batch batch;
  std::vector<double> fx;
  IterationSums sums;
  RandomGenerator rng;  // the stream after the draw
};

WholeDraw draw_whole(const LayoutCase& lc) {
  const StageLayout g = stage_layout(lc.ndim, lc.ncall);
  WholeDraw w{g, uneven_map(lc.ndim, g.nd), Batch{}, {}, {}, seeded()};
  w.batch.draw(w.map, g, lc.ndim, w.rng);
  w.fx.resize(w.batch.size());
  for (std::size_t n = 0; n < w.batch.size(); ++n) w.fx[n] = smooth(w.batch.point(n));
  w.sums = accumulate(w.batch, w.fx, g);
  return w;
}

// Checks the points of one box, drawn by hand from `hand` (npg points, ndim
// draws each, in axis order), against the batch.
void expect_box(const Batch& batch, const AdaptiveMap& map, const StageLayout& g, RandomGenerator& hand,
                std::size_t box, const std::vector<std::int32_t>& kg) {
  const auto ndim = static_cast<std::size_t>(batch.ndim());
  for (std::size_t p = 0; p < static_cast<std::size_t>(g.npg); ++p) {
    const std::size_t n = box * static_cast<std::size_t>(g.npg) + p;
    std::vector<double> q(ndim);
    for (double& v : q) v = hand.randm();
    double weight = 1.0;
    for (std::size_t j = 0; j < ndim; ++j) {
      const double xn = (kg[j] - q[j]) * g.dxg + 1.0;
      const AdaptiveMap::Cell c = map.locate(static_cast<std::int32_t>(j), xn);
      EXPECT_EQ(batch.bin(n, static_cast<std::int32_t>(j)), c.bin) << "point " << n << " axis " << j;
      EXPECT_EQ(batch.point(n)[j], c.x) << "point " << n << " axis " << j;
      // The point lies in its box's stratum: ((kg - 1)/ng, kg/ng] in bin units.
      EXPECT_LE(xn, kg[j] * g.dxg + 1.0);
      EXPECT_GT(xn, (kg[j] - 1) * g.dxg + 1.0);
      weight = weight * c.width * g.nd;
    }
    EXPECT_EQ(batch.weight(n), weight) << "point " << n;
  }
}

TEST(VegasBatch, DrawTakesTheStreamInOrder) {
  for (const LayoutCase& lc : layouts) {
    SCOPED_TRACE(lc.name);
    const StageLayout g = stage_layout(lc.ndim, lc.ncall);
    const AdaptiveMap map = uneven_map(lc.ndim, g.nd);
    RandomGenerator rng = seeded();
    RandomGenerator hand = seeded();
    Batch batch;
    batch.draw(map, g, lc.ndim, rng);
    ASSERT_EQ(batch.ndim(), lc.ndim);
    ASSERT_EQ(batch.size(), static_cast<std::size_t>(g.nbox) * static_cast<std::size_t>(g.npg));
    ASSERT_GE(g.nbox, 4);

    const auto ndim = static_cast<std::size_t>(lc.ndim);
    // The boxes run as an odometer over the strata, the last axis fastest:
    // box 0 is stratum 1 on every axis, box 1 stratum 2 on the last axis.
    std::vector<std::int32_t> kg(ndim, 1);
    expect_box(batch, map, g, hand, 0, kg);
    kg[ndim - 1] = 2;
    expect_box(batch, map, g, hand, 1, kg);
    // Skip to the last two boxes, every axis in its last stratum but the
    // last axis in the one before it in the first of them.
    const std::size_t boxes = static_cast<std::size_t>(g.nbox);
    for (std::size_t n = 0; n < (boxes - 4) * static_cast<std::size_t>(g.npg) * ndim; ++n) hand.randm();
    std::vector<std::int32_t> last(ndim, g.ng);
    last[ndim - 1] = g.ng - 1;
    expect_box(batch, map, g, hand, boxes - 2, last);
    last[ndim - 1] = g.ng;
    expect_box(batch, map, g, hand, boxes - 1, last);
    // Exactly ndim * nbox * npg numbers were taken.
    EXPECT_TRUE(same_state(rng, hand));
  }
}

TEST(VegasBatch, ReusedStorageHoldsOnlyTheNewBatch) {
  const StageLayout big = stage_layout(3, 2000);
  const StageLayout small = stage_layout(2, 17);
  const AdaptiveMap map3 = uneven_map(3, big.nd);
  const AdaptiveMap map2 = uneven_map(2, small.nd);
  RandomGenerator rng = seeded();
  Batch reused;
  reused.draw(map3, big, 3, rng);
  RandomGenerator twin = rng;
  reused.draw(map2, small, 2, rng);
  Batch fresh;
  fresh.draw(map2, small, 2, twin);
  ASSERT_EQ(reused.size(), fresh.size());
  ASSERT_EQ(reused.ndim(), 2);
  for (std::size_t n = 0; n < fresh.size(); ++n) {
    EXPECT_EQ(reused.weight(n), fresh.weight(n));
    for (std::int32_t j = 0; j < 2; ++j) {
      EXPECT_EQ(reused.point(n)[static_cast<std::size_t>(j)], fresh.point(n)[static_cast<std::size_t>(j)]);
      EXPECT_EQ(reused.bin(n, j), fresh.bin(n, j));
    }
  }
}

TEST(VegasBatch, SumsDoNotDependOnTheEvaluationOrder) {
  for (const LayoutCase& lc : layouts) {
    SCOPED_TRACE(lc.name);
    const StageLayout g = stage_layout(lc.ndim, lc.ncall);
    const AdaptiveMap map = uneven_map(lc.ndim, g.nd);
    RandomGenerator rng = seeded();
    Batch batch;
    batch.draw(map, g, lc.ndim, rng);
    const std::size_t size = batch.size();

    std::vector<double> forward(size);
    for (std::size_t n = 0; n < size; ++n) forward[n] = smooth(batch.point(n));
    const IterationSums reference = accumulate(batch, forward, g);

    std::vector<std::vector<std::size_t>> orders;
    std::vector<std::size_t> reversed(size);
    std::iota(reversed.rbegin(), reversed.rend(), std::size_t{0});
    orders.push_back(reversed);
    // A shuffle: a stride coprime to the size visits every point once.
    std::size_t stride = 7919;
    while (std::gcd(stride, size) != 1) stride += 2;
    std::vector<std::size_t> shuffled(size);
    for (std::size_t n = 0; n < size; ++n) shuffled[n] = (n * stride + 3) % size;
    orders.push_back(shuffled);
    // Odd points first, then even ones from the back.
    std::vector<std::size_t> interleaved;
    for (std::size_t n = 1; n < size; n += 2) interleaved.push_back(n);
    for (std::size_t n = size; n-- > 0;) {
      if (n % 2 == 0) interleaved.push_back(n);
    }
    orders.push_back(interleaved);

    for (const auto& order : orders) {
      std::vector<double> fx(size, std::nan(""));
      for (std::size_t n : order) fx[n] = smooth(batch.point(n));
      expect_identical(accumulate(batch, fx, g), reference);
    }
  }
}

TEST(VegasBatch, SumsAgreeWithTheirDefinitions) {
  for (const LayoutCase& lc : layouts) {
    SCOPED_TRACE(lc.name);
    const WholeDraw w = draw_whole(lc);
    const StageLayout& g = w.g;
    const Batch& batch = w.batch;
    const std::vector<double>& fx = w.fx;
    const IterationSums& s = w.sums;

    // The same sums point by point and box by box, in any association.
    double sum_f = 0.0;
    double sum_f2 = 0.0;
    double box_variances = 0.0;
    const auto npg = static_cast<std::size_t>(g.npg);
    for (std::size_t box = 0; box < static_cast<std::size_t>(g.nbox); ++box) {
      double fb = 0.0;
      double f2b = 0.0;
      for (std::size_t n = box * npg; n < (box + 1) * npg; ++n) {
        const double f = fx[n] * batch.weight(n);
        fb += f;
        f2b += f * f;
      }
      sum_f += fb;
      sum_f2 += f2b;
      box_variances += g.npg * f2b - fb * fb;
    }
    EXPECT_NEAR(s.ti, sum_f, 1e-12 * std::abs(sum_f));
    EXPECT_NEAR(s.tsi, box_variances, 1e-9 * sum_f2 * g.npg);
    EXPECT_GT(s.tsi, 0.0);
    for (std::size_t j = 0; j < static_cast<std::size_t>(lc.ndim); ++j) {
      SCOPED_TRACE(j);
      std::int64_t hits = 0;
      double delti = 0.0;
      double convce = 0.0;
      for (std::size_t i = 0; i < static_cast<std::size_t>(g.nd); ++i) {
        hits += s.nhits[j][i];
        delti += s.delti[j][i];
        convce += s.convce[j][i];
      }
      // Nothing lands beyond the bins of the stage.
      for (std::size_t i = static_cast<std::size_t>(g.nd); i < static_cast<std::size_t>(kVegasMaxBins); ++i) {
        EXPECT_EQ(s.nhits[j][i], 0);
        EXPECT_EQ(s.delti[j][i], 0.0);
        EXPECT_EQ(s.convce[j][i], 0.0);
      }
      EXPECT_EQ(static_cast<double>(hits), g.calls);
      EXPECT_NEAR(delti, s.ti / g.calls, 1e-12 * std::abs(s.ti / g.calls));
      // Refinement weights: f^2 per point on the bins, or the box variances
      // when the strata are finer than the bins.
      if (g.mds >= 0) {
        EXPECT_NEAR(convce, sum_f2, 1e-12 * sum_f2);
      } else {
        EXPECT_NEAR(convce, s.tsi, 1e-12 * sum_f2 * g.npg);
      }
    }
  }
}

TEST(VegasBatch, DrawingInRunsOfBoxesGivesTheWholeIteration) {
  // The sampler cut into runs of boxes, each run accumulated as it comes:
  // the same stream use and bit for bit the same sums as one whole draw.
  for (const LayoutCase& lc : layouts) {
    SCOPED_TRACE(lc.name);
    const WholeDraw w = draw_whole(lc);
    const StageLayout& g = w.g;
    const AdaptiveMap& map = w.map;
    const Batch& whole = w.batch;
    const std::vector<double>& whole_fx = w.fx;
    const RandomGenerator& whole_rng = w.rng;
    const IterationSums& reference = w.sums;

    for (std::int64_t run : {std::int64_t{1}, std::int64_t{3}, std::int64_t{7}, std::int64_t{g.nbox - 1},
                             std::int64_t{g.nbox}, std::int64_t{g.nbox + 5}}) {
      SCOPED_TRACE("runs of " + std::to_string(run) + " boxes");
      RandomGenerator rng = seeded();
      Sampler sampler(map, g, lc.ndim, rng);
      EXPECT_EQ(sampler.points_per_box(), g.npg);
      Accumulator acc(g);
      Batch batch;
      std::vector<double> fx;
      std::size_t first = 0;  // index of the batch's first point in the whole draw
      while (sampler.boxes_left() > 0) {
        const std::int64_t left = sampler.boxes_left();
        sampler.draw(run, batch);
        const std::int64_t taken = std::min(run, left);
        ASSERT_EQ(sampler.boxes_left(), left - taken);
        ASSERT_EQ(batch.size(), static_cast<std::size_t>(taken * g.npg));
        fx.assign(batch.size(), 0.0);
        for (std::size_t n = batch.size(); n-- > 0;) fx[n] = smooth(batch.point(n));
        for (std::size_t n = 0; n < batch.size(); ++n) {
          ASSERT_EQ(batch.weight(n), whole.weight(first + n)) << "point " << first + n;
          for (std::int32_t j = 0; j < lc.ndim; ++j) {
            ASSERT_EQ(batch.bin(n, j), whole.bin(first + n, j)) << "point " << first + n;
            ASSERT_EQ(batch.point(n)[static_cast<std::size_t>(j)], whole.point(first + n)[static_cast<std::size_t>(j)])
                << "point " << first + n;
          }
        }
        acc.add(batch, fx);
        first += batch.size();
      }
      EXPECT_EQ(first, whole.size());
      expect_identical(acc.sums(), reference);
      EXPECT_TRUE(same_state(rng, whole_rng));
      // A spent sampler draws nothing more.
      sampler.draw(4, batch);
      EXPECT_EQ(batch.size(), 0u);
      EXPECT_TRUE(same_state(rng, whole_rng));
    }
  }
}

// Expects points first.. of `part` to be those of `whole` from point `offset` on.
void expect_points(const Batch& part, std::size_t first, std::size_t count, const Batch& whole, std::size_t offset) {
  for (std::size_t n = first; n < first + count; ++n) {
    ASSERT_EQ(vegas_test::bits(part.weight(n)), vegas_test::bits(whole.weight(offset + n))) << "point " << n;
    for (std::int32_t j = 0; j < part.ndim(); ++j) {
      ASSERT_EQ(part.bin(n, j), whole.bin(offset + n, j)) << "point " << n << " axis " << j;
      ASSERT_EQ(vegas_test::bits(part.point(n)[static_cast<std::size_t>(j)]),
                vegas_test::bits(whole.point(offset + n)[static_cast<std::size_t>(j)]))
          << "point " << n << " axis " << j;
    }
  }
}

TEST(VegasBatch, SplitDrawGivesTheDraw) {
  // The numbers taken in runs of one size, the boxes placed in runs of
  // another and in reverse, the sums added in runs of a third: the same
  // points, the same stream use and the same sums as one whole draw. A
  // split may also start after part of the iteration was drawn whole.
  for (const LayoutCase& lc : layouts) {
    SCOPED_TRACE(lc.name);
    const WholeDraw w = draw_whole(lc);
    const StageLayout& g = w.g;
    const AdaptiveMap& map = w.map;
    const Batch& whole = w.batch;
    const std::vector<double>& whole_fx = w.fx;
    const RandomGenerator& whole_rng = w.rng;
    const IterationSums& reference = w.sums;
    const std::int64_t npg = g.npg;

    struct Runs {
      std::int64_t numbers, place, add, drawn_first;
    };
    for (const Runs& r : {Runs{1, 1, 1, 0}, Runs{5, 3, 7, 0}, Runs{g.nbox, 2, g.nbox, 0}, Runs{3, g.nbox + 1, 2, 0},
                          Runs{4, 3, 5, 1}, Runs{2, 5, 3, g.nbox / 2}, Runs{1, 1, 1, g.nbox}}) {
      SCOPED_TRACE("numbers in runs of " + std::to_string(r.numbers) + ", placed in runs of " +
                   std::to_string(r.place) + ", added in runs of " + std::to_string(r.add) + ", after " +
                   std::to_string(r.drawn_first) + " boxes drawn whole");
      RandomGenerator rng = seeded();
      Sampler sampler(map, g, lc.ndim, rng);
      Accumulator acc(g);
      Batch head;
      std::vector<double> fx;
      sampler.draw(r.drawn_first, head);
      fx.resize(head.size());
      for (std::size_t n = 0; n < head.size(); ++n) fx[n] = smooth(head.point(n));
      acc.add(head, fx);

      Batch batch;
      sampler.begin_split(batch);
      const std::int64_t boxes = g.nbox - r.drawn_first;
      ASSERT_EQ(sampler.boxes_left(), boxes);
      ASSERT_EQ(batch.size(), static_cast<std::size_t>(boxes * npg));
      while (sampler.boxes_left() > 0) {
        const std::int64_t left = sampler.boxes_left();
        sampler.take_numbers(r.numbers, batch);
        ASSERT_EQ(sampler.boxes_left(), std::max<std::int64_t>(0, left - r.numbers));
      }
      EXPECT_TRUE(same_state(rng, whole_rng));
      const std::int64_t runs = (boxes + r.place - 1) / r.place;
      for (std::int64_t k = runs; k-- > 0;) {
        const std::int64_t first = k * r.place;
        sampler.place(batch, first, std::min(r.place, boxes - first));
      }
      const auto offset = static_cast<std::size_t>(r.drawn_first * npg);
      expect_points(batch, 0, batch.size(), whole, offset);

      fx.assign(batch.size(), 0.0);
      for (std::size_t n = 0; n < batch.size(); ++n) fx[n] = whole_fx[offset + n];
      for (std::int64_t first = 0; first < boxes; first += r.add) acc.add(batch, fx, first, std::min(r.add, boxes - first));
      expect_identical(acc.sums(), reference);
    }
  }
}

TEST(VegasBatch, APlacedRunStartsInTheStrataOfItsBox) {
  // The counters of a run's first box come from its position alone: a run
  // placed on its own, with every other box of the batch left as numbers,
  // gives the points of the whole draw; its neighbours stay untouched.
  const StageLayout g = stage_layout(3, 2000);  // 10 strata per axis
  const AdaptiveMap map = uneven_map(3, g.nd);
  RandomGenerator whole_rng = seeded();
  Batch whole;
  whole.draw(map, g, 3, whole_rng);
  for (const std::int64_t first : {std::int64_t{0}, std::int64_t{9}, std::int64_t{10}, std::int64_t{99},
                                   std::int64_t{100}, std::int64_t{555}, std::int64_t{g.nbox - 1}}) {
    SCOPED_TRACE("box " + std::to_string(first));
    RandomGenerator rng = seeded();
    Sampler sampler(map, g, 3, rng);
    Batch batch;
    sampler.begin_split(batch);
    sampler.take_numbers(g.nbox, batch);
    const Batch numbers = batch;
    const std::int64_t count = std::min<std::int64_t>(3, g.nbox - first);
    sampler.place(batch, first, count);
    const auto npg = static_cast<std::size_t>(g.npg);
    const auto begin = static_cast<std::size_t>(first) * npg;
    const auto end = begin + static_cast<std::size_t>(count) * npg;
    expect_points(batch, begin, end - begin, whole, 0);
    for (const std::size_t n : {begin - 1, end}) {
      if (n >= batch.size()) continue;  // no neighbour on that side
      for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(batch.point(n)[j], numbers.point(n)[j]) << "point " << n;
    }
  }
}

TEST(VegasBatch, ABoxAcrossTwoBinsGivesItsVarianceToTheBinsOfItsLastPoint) {
  // One axis, ncall 100: 50 strata of 2 points on 25 bins, two strata per
  // bin. A draw of exactly 0 puts a point of stratum 2 on the upper edge of
  // its stratum, xn = 2: bin 2, while the box's other point lies in bin 1.
  // Place the stream's first exact zero at the last point of that box
  // (draw 4) so that the box's variance goes to bin 2.
  RandomGenerator probe = seeded();
  long zero_at = 0;
  for (long n = 1; n < 100000000L; ++n) {
    if (probe.univ() == 0.0f) {
      zero_at = n;
      break;
    }
  }
  ASSERT_GE(zero_at, 4);
  RandomGenerator rng = seeded();
  for (long n = 0; n < zero_at - 4; ++n) rng.univ();
  const StageLayout g = stage_layout(1, 100);
  ASSERT_EQ(g.mds, -1);
  AdaptiveMap map(1);
  map.redivide(1, g.nd);
  Batch batch;
  batch.draw(map, g, 1, rng);
  ASSERT_EQ(batch.bin(2, 0), 1);
  ASSERT_EQ(batch.bin(3, 0), 2);
  EXPECT_EQ(batch.point(3)[0], map.edges(0)[0]);

  std::vector<double> fx(batch.size());
  for (std::size_t n = 0; n < batch.size(); ++n) fx[n] = smooth(batch.point(n));
  const IterationSums s = accumulate(batch, fx, g);
  EXPECT_EQ(s.nhits[0][0], 3);
  EXPECT_EQ(s.nhits[0][1], 5);
  // Bin 1 holds the variance of the first box alone; that of the second
  // box goes to bin 2 with those of the third and fourth.
  const auto box_variance = [&](std::size_t box) {
    const double f0 = fx[2 * box] * batch.weight(2 * box);
    const double f1 = fx[2 * box + 1] * batch.weight(2 * box + 1);
    return 2.0 * (f0 * f0 + f1 * f1) - (f0 + f1) * (f0 + f1);
  };
  const double v0 = box_variance(0);
  const double v1 = box_variance(1);
  ASSERT_GT(v1, 1e-6 * v0);  // the two assignments are distinguishable
  EXPECT_NEAR(s.convce[0][0], v0, 1e-9 * (v0 + v1));
  EXPECT_NEAR(s.convce[0][1], v1 + box_variance(2) + box_variance(3), 1e-9 * (v0 + v1));
}

// Evaluates the batch from its last point to its first.
class ReversedEvaluator final : public BatchEvaluator {
 public:
  void evaluate(Integrand f, const Batch& batch, std::span<double> fx) const override {
    for (std::size_t n = batch.size(); n-- > 0;) fx[n] = f(batch.point(n));
  }
};

// Evaluates the batch in contiguous chunks, one thread per chunk.
class ChunkedThreadEvaluator final : public BatchEvaluator {
 public:
  explicit ChunkedThreadEvaluator(std::size_t chunks) : chunks_(chunks) {}
  void evaluate(Integrand f, const Batch& batch, std::span<double> fx) const override {
    const std::size_t size = batch.size();
    std::vector<std::thread> threads;
    threads.reserve(chunks_);
    for (std::size_t c = chunks_; c-- > 0;) {
      const std::size_t lo = size * c / chunks_;
      const std::size_t hi = size * (c + 1) / chunks_;
      threads.emplace_back([f, &batch, fx, lo, hi] {
        for (std::size_t n = lo; n < hi; ++n) fx[n] = f(batch.point(n));
      });
    }
    for (std::thread& t : threads) t.join();
  }

 private:
  std::size_t chunks_;
};

// Draws and evaluates an iteration in runs of a few boxes, each run's points
// spread over threads.
class RunsOfBoxesEvaluator final : public BatchEvaluator {
 public:
  void evaluate(Integrand f, const Batch& batch, std::span<double> fx) const override {
    ChunkedThreadEvaluator(3).evaluate(f, batch, fx);
  }
  void run_iteration(Integrand f, Sampler& sampler, Accumulator& acc, Batch& batch,
                     std::vector<double>& fx) const override {
    while (sampler.boxes_left() > 0) {
      sampler.draw(37, batch);
      fx.resize(batch.size());
      evaluate(f, batch, fx);
      acc.add(batch, fx);
    }
  }
};

struct RunOutcome {
  VegasResult result;
  std::string log;
  AdaptiveMap map;
  RandomGenerator rng;
};

// vegasn of a 3-D integrand: the warm-up samples on the bins (ncall 4000,
// 12 strata), the main run with strata finer than the bins (ncall 40000,
// 27 strata on 27 bins).
RunOutcome run_vegasn(const BatchEvaluator* evaluator, std::int32_t nprn) {
  RandomGenerator rng = seeded();
  std::ostringstream log;
  const VegasSettings s{.ndim = 3, .ncall = 40000, .itmx = 3, .nprn = nprn};
  const auto f = [](std::span<const double> x) { return smooth(x); };
  RunOutcome out;
  if (evaluator == nullptr) {
    Vegas vegas(rng, log);
    out.result = vegas.vegasn(f, s);
    out.map = vegas.map();
  } else {
    Vegas vegas(rng, log, *evaluator);
    out.result = vegas.vegasn(f, s);
    out.map = vegas.map();
  }
  out.log = log.str();
  out.rng = rng;
  return out;
}

TEST(VegasEvaluators, AnyEvaluationOrderGivesTheSameRun) {
  ASSERT_EQ(stage_layout(3, 4000).mds, 1);
  ASSERT_EQ(stage_layout(3, 40000).mds, -1);
  const SerialEvaluator serial;
  const ReversedEvaluator reversed;
  const ChunkedThreadEvaluator two(2);
  const ChunkedThreadEvaluator seven(7);
  const RunsOfBoxesEvaluator runs;
  const struct {
    const char* name;
    const BatchEvaluator* evaluator;
  } evaluators[] = {{"serial, given", &serial},
                    {"reversed", &reversed},
                    {"two threads", &two},
                    {"seven threads", &seven},
                    {"runs of 37 boxes on three threads", &runs}};
  for (std::int32_t nprn : {0, 1, 10, -1}) {
    SCOPED_TRACE("nprn " + std::to_string(nprn));
    const RunOutcome reference = run_vegasn(nullptr, nprn);  // the default evaluator
    ASSERT_TRUE(std::isfinite(reference.result.integral));
    ASSERT_GT(reference.result.stddev, 0.0);
    EXPECT_EQ(reference.log.empty(), nprn == 0);
    for (const auto& e : evaluators) {
      SCOPED_TRACE(e.name);
      const RunOutcome r = run_vegasn(e.evaluator, nprn);
      expect_identical(r.result, reference.result);
      EXPECT_EQ(r.log, reference.log);
      EXPECT_EQ(r.map, reference.map);
      EXPECT_TRUE(same_state(r.rng, reference.rng));
    }
  }
}

}  // namespace
}  // namespace ruxa
