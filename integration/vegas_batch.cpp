#include "integration/vegas_batch.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace ruxa {

Sampler::Sampler(const AdaptiveMap& map, const StageLayout& layout, std::int32_t ndim, RandomGenerator& rng)
    : map_(map), g_(layout), ndim_(ndim), rng_(rng), boxes_left_(layout.nbox) {
  kg_.fill(1);
}

inline void Sampler::place_point(Batch& batch, std::size_t n, const std::array<double, kVegasMaxAxes>& q,
                                 const Strata& kg) const {
  const StageLayout& g = g_;
  const auto axes = static_cast<std::size_t>(ndim_);
  const double xnd = g.nd;
  double weight = 1.0;  // times the Jacobian of the region, 1
  for (std::size_t j = 0; j < axes; ++j) {
    const double xn = (kg[j] - q[j]) * g.dxg + 1.0;
    const AdaptiveMap::Cell c = map_.locate(static_cast<std::int32_t>(j), xn);
    batch.bin_[n * axes + j] = c.bin;
    batch.x_[n * axes + j] = c.x;
    // Evaluated left to right: (weight * width) * nd.
    weight = weight * c.width * xnd;
  }
  batch.weight_[n] = weight;
}

inline void Sampler::next_box(Strata& kg) const {
  // An odometer over the strata with the last axis turning fastest.
  for (std::int32_t k = ndim_ - 1; k >= 0; --k) {
    const auto kk = static_cast<std::size_t>(k);
    kg[kk] = kg[kk] % g_.ng + 1;
    if (kg[kk] != 1) break;
  }
}

void Batch::hold(std::int32_t ndim, std::size_t points) {
  const std::size_t values = points * static_cast<std::size_t>(ndim);
  if (x_.size() < values) x_.resize(values);
  if (bin_.size() < values) bin_.resize(values);
  if (weight_.size() < points) weight_.resize(points);
  ndim_ = ndim;
  points_ = points;
}

// Places the `count` boxes from point n0 of the batch, whose random numbers
// are in place, the first box with stratum counters kg (left at the box
// after the run).
inline void Sampler::place_run(Batch& batch, std::size_t n0, std::int64_t count, Strata& kg) const {
  const auto axes = static_cast<std::size_t>(ndim_);
  const auto npg = static_cast<std::size_t>(g_.npg);
  std::array<double, kVegasMaxAxes> q{};
  std::size_t n = n0;
  for (std::int64_t box = 0; box < count; ++box) {
    for (std::size_t p = 0; p < npg; ++p, ++n) {
      for (std::size_t j = 0; j < axes; ++j) q[j] = batch.x_[n * axes + j];
      place_point(batch, n, q, kg);
    }
    next_box(kg);
  }
}

void Sampler::draw(std::int64_t boxes, Batch& batch) {
  const std::int64_t take = boxes < boxes_left_ ? boxes : boxes_left_;
  const auto axes = static_cast<std::size_t>(ndim_);
  const auto npg = static_cast<std::size_t>(g_.npg);
  const auto points = static_cast<std::size_t>(take) * npg;
  batch.hold(ndim_, points);
  // A run of boxes at a time, so that its numbers are still in the cache
  // when they are placed.
  constexpr std::int64_t kRunPoints = 512;
  const std::int64_t run = std::max<std::int64_t>(1, kRunPoints / g_.npg);
  for (std::int64_t first = 0; first < take; first += run) {
    const std::int64_t count = std::min(run, take - first);
    const std::size_t n0 = static_cast<std::size_t>(first) * npg;
    rng_.fill({batch.x_.data() + n0 * axes, static_cast<std::size_t>(count) * npg * axes});
    place_run(batch, n0, count, kg_);
  }
  boxes_left_ -= take;
}

void Sampler::begin_split(Batch& batch) {
  const auto points = static_cast<std::size_t>(boxes_left_) * static_cast<std::size_t>(g_.npg);
  batch.hold(ndim_, points);
  split_first_ = g_.nbox - boxes_left_;
}

void Sampler::take_numbers(std::int64_t boxes, Batch& batch) {
  const std::int64_t take = boxes < boxes_left_ ? boxes : boxes_left_;
  const auto axes = static_cast<std::size_t>(ndim_);
  const auto first = static_cast<std::size_t>(g_.nbox - boxes_left_ - split_first_);
  const auto npg = static_cast<std::size_t>(g_.npg);
  rng_.fill({batch.x_.data() + first * npg * axes, static_cast<std::size_t>(take) * npg * axes});
  for (std::int64_t box = 0; box < take; ++box) next_box(kg_);
  boxes_left_ -= take;
}

void Sampler::place(Batch& batch, std::int64_t first, std::int64_t count) const {
  // The stratum counters of the run's first box: its position in the
  // iteration written in base ng, the last axis as the lowest digit.
  Strata kg{};
  std::int64_t position = split_first_ + first;
  for (std::int32_t k = ndim_ - 1; k >= 0; --k) {
    kg[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(position % g_.ng) + 1;
    position /= g_.ng;
  }
  place_run(batch, static_cast<std::size_t>(first) * static_cast<std::size_t>(g_.npg), count, kg);
}

void Batch::draw(const AdaptiveMap& map, const StageLayout& g, std::int32_t ndim, RandomGenerator& rng) {
  Sampler sampler(map, g, ndim, rng);
  sampler.draw(g.nbox, *this);
}

void Accumulator::add(const Batch& batch, std::span<const double> fx) {
  add(batch, fx, 0, static_cast<std::int64_t>(batch.size() / static_cast<std::size_t>(g_.npg)));
}

void Accumulator::add(const Batch& batch, std::span<const double> fx, std::int64_t first, std::int64_t count) {
  const StageLayout& g = g_;
  IterationSums& s = sums_;
  const std::int32_t ndim = batch.ndim();
  const auto axes = static_cast<std::size_t>(ndim);
  const auto npg = static_cast<std::size_t>(g.npg);
  const auto boxes = static_cast<std::size_t>(count);
  std::size_t n = static_cast<std::size_t>(first) * npg;
  for (std::size_t box = 0; box < boxes; ++box) {
    double fb = 0.0;
    double f2b = 0.0;
    for (std::size_t p = 0; p < npg; ++p, ++n) {
      const double f = fx[n] * batch.weight(n);
      fb = fb + f;
      f2b = f2b + f * f;
      for (std::size_t j = 0; j < axes; ++j) {
        const auto i = static_cast<std::size_t>(batch.bin(n, static_cast<std::int32_t>(j)) - 1);
        s.nhits[j][i] += 1;
        s.delti[j][i] = s.delti[j][i] + f / g.calls;
        if (g.mds >= 0) s.convce[j][i] = s.convce[j][i] + f * f;
      }
    }
    // npg * sum f^2 - (sum f)^2 of the box, as a product of sum and difference.
    f2b = std::sqrt(f2b * g.npg);
    f2b = (f2b + fb) * (f2b - fb);
    s.ti = s.ti + fb;
    s.tsi = s.tsi + f2b;
    if (g.mds < 0) {
      // Strata finer than the bins: the box variance goes to the bins of the
      // box's last point (a box lies within one bin per axis).
      for (std::size_t j = 0; j < axes; ++j) {
        const auto i = static_cast<std::size_t>(batch.bin(n - 1, static_cast<std::int32_t>(j)) - 1);
        s.convce[j][i] = s.convce[j][i] + f2b;
      }
    }
  }
}

IterationSums accumulate(const Batch& batch, std::span<const double> fx, const StageLayout& g) {
  Accumulator a(g);
  a.add(batch, fx);
  return a.sums();
}

}  // namespace ruxa
