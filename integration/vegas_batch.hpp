// One VEGAS iteration in two halves around the integrand: the sampler draws
// the iteration's points, their bins and weights from the random stream into
// a batch, in the stream's order (box by box, an odometer over the strata
// with the last axis turning fastest); the accumulator takes the integrand
// values of the batch and forms every sum of the iteration in that same
// order. Between the two, the integrand values may be computed in any order
// and on any thread: the arithmetic of the sums does not depend on it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "integration/adaptive_map.hpp"
#include "integration/random.hpp"
#include "integration/stage_layout.hpp"
#include "integration/vegas_records.hpp"

namespace ruxa {

// The points of one iteration: coordinates, bins (1..nd) and weights of the
// map's Jacobian times the number of bins per axis, npg points per box.
class Batch {
 public:
  std::int32_t ndim() const { return ndim_; }
  std::size_t size() const { return points_; }
  std::span<const double> point(std::size_t n) const {
    return {x_.data() + n * static_cast<std::size_t>(ndim_), static_cast<std::size_t>(ndim_)};
  }
  double weight(std::size_t n) const { return weight_[n]; }
  std::int32_t bin(std::size_t n, std::int32_t axis) const {
    return bin_[n * static_cast<std::size_t>(ndim_) + static_cast<std::size_t>(axis)];
  }

  // Draws the nbox * npg points of one whole iteration of `layout` on `map`
  // from `rng`, ndim random numbers per point. The batch's storage is reused.
  void draw(const AdaptiveMap& map, const StageLayout& layout, std::int32_t ndim, RandomGenerator& rng);

 private:
  friend class Sampler;
  // Makes the batch hold `points` points of ndim coordinates. The storage
  // only grows, so that the small warm-up iterations and the large main ones
  // reuse it without filling it anew with zeros each time.
  void hold(std::int32_t ndim, std::size_t points);

  std::int32_t ndim_ = 0;
  std::size_t points_ = 0;
  std::vector<double> x_;
  std::vector<double> weight_;
  std::vector<std::int32_t> bin_;
};

// Draws one iteration's boxes in order, a run of boxes at a time: the points
// of consecutive draws are those of one whole-iteration draw, cut at box
// boundaries. Holds references to the map, layout and generator, which must
// not change while it draws.
class Sampler {
 public:
  Sampler(const AdaptiveMap& map, const StageLayout& layout, std::int32_t ndim, RandomGenerator& rng);

  // Boxes of the iteration not drawn yet, and points per box.
  std::int64_t boxes_left() const { return boxes_left_; }
  std::int64_t points_per_box() const { return g_.npg; }

  // Draws the next min(boxes, boxes_left()) boxes into `batch` (its storage is reused).
  void draw(std::int64_t boxes, Batch& batch);

  // The same draw in two halves, so that several threads can share it with
  // the same digits. Only the random numbers depend on the stream's order,
  // and taking them is the cheap part; placing a point in its box, bins and
  // weight needs only its numbers and its box's position in the odometer.
  // So one thread takes the numbers of the boxes in the stream's order
  // (take_numbers), and any thread then places any run of boxes whose numbers
  // are taken (place): the points, bins and weights are bit for bit those of
  // draw.
  //
  // Sizes `batch` for every box left (its storage is reused); box 0 of the
  // batch is the sampler's next box.
  void begin_split(Batch& batch);
  // Takes the ndim random numbers of every point of the next
  // min(boxes, boxes_left()) boxes into the batch of begin_split, where the
  // coordinates of those points go. Advances the sampler as draw does.
  void take_numbers(std::int64_t boxes, Batch& batch);
  // Turns the numbers of boxes [first, first + count) of the batch of
  // begin_split (numbered from its box 0) into their points, bins and
  // weights. Reads only the map, the layout and those boxes of the batch, so
  // disjoint runs may be placed on several threads at once, and while
  // take_numbers goes on with later boxes.
  void place(Batch& batch, std::int64_t first, std::int64_t count) const;

 private:
  using Strata = std::array<std::int32_t, kVegasMaxAxes>;
  // The point n of `batch` from its random numbers q in the box of strata kg.
  void place_point(Batch& batch, std::size_t n, const std::array<double, kVegasMaxAxes>& q,
                   const Strata& kg) const;
  // Moves the stratum counters to the next box.
  void next_box(Strata& kg) const;
  void place_run(Batch& batch, std::size_t n0, std::int64_t count, Strata& kg) const;

  const AdaptiveMap& map_;
  const StageLayout& g_;
  std::int32_t ndim_;
  RandomGenerator& rng_;
  std::int64_t boxes_left_;
  Strata kg_{};                 // stratum counters of the next box, 1..ng
  std::int64_t split_first_ = 0;  // box of the iteration that is box 0 of the split batch
};

// The sums of one iteration: the integral and variance sums over the boxes
// and, per bin, the hits, the contributions to the integral and the raw
// refinement weights.
struct IterationSums {
  double ti = 0.0;   // sum of f over all points
  double tsi = 0.0;  // sum over the boxes of npg sum f^2 - (sum f)^2
  BinTable delti{};
  BinTable convce{};
  BinCounts nhits{};
};

// Forms the sums of one iteration from its batches, taken in the order they
// were drawn, and their integrand values fx[n] (without the batch weights):
// exactly the additions, in exactly the order, of a point-by-point loop.
class Accumulator {
 public:
  explicit Accumulator(const StageLayout& layout) : g_(layout) {}
  void add(const Batch& batch, std::span<const double> fx);
  // The same for the boxes [first, first + count) of a batch (numbered from
  // its box 0) and the values fx of the whole batch.
  void add(const Batch& batch, std::span<const double> fx, std::int64_t first, std::int64_t count);
  const IterationSums& sums() const { return sums_; }
  // Takes over sums formed elsewhere (by the process that drew the
  // iteration, when the points were evaluated by several processes).
  void adopt(const IterationSums& sums) { sums_ = sums; }

 private:
  const StageLayout& g_;
  IterationSums sums_;
};

// The sums of one batch holding a whole iteration.
IterationSums accumulate(const Batch& batch, std::span<const double> fx, const StageLayout& layout);

}  // namespace ruxa
