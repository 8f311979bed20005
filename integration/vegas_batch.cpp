#include "integration/vegas_batch.hpp"

#include <array>
#include <cmath>

namespace ruxa {

Sampler::Sampler(const AdaptiveMap& map, const StageLayout& layout, std::int32_t ndim, RandomGenerator& rng)
    : map_(map), g_(layout), ndim_(ndim), rng_(rng), boxes_left_(layout.nbox) {
  kg_.fill(1);
}

void Sampler::draw(std::int64_t boxes, Batch& batch) {
  const StageLayout& g = g_;
  const std::int64_t take = boxes < boxes_left_ ? boxes : boxes_left_;
  const auto axes = static_cast<std::size_t>(ndim_);
  const auto points = static_cast<std::size_t>(take) * static_cast<std::size_t>(g.npg);
  batch.ndim_ = ndim_;
  batch.x_.resize(points * axes);
  batch.weight_.resize(points);
  batch.bin_.resize(points * axes);
  const double xnd = g.nd;
  std::array<double, kVegasMaxAxes> q{};

  std::size_t n = 0;
  for (std::int64_t box = 0; box < take; ++box) {
    for (std::int32_t p = 0; p < g.npg; ++p, ++n) {
      for (std::size_t j = 0; j < axes; ++j) q[j] = rng_.randm();
      double weight = 1.0;  // times the Jacobian of the region, 1
      for (std::size_t j = 0; j < axes; ++j) {
        const double xn = (kg_[j] - q[j]) * g.dxg + 1.0;
        const AdaptiveMap::Cell c = map_.locate(static_cast<std::int32_t>(j), xn);
        batch.bin_[n * axes + j] = c.bin;
        batch.x_[n * axes + j] = c.x;
        // Evaluated left to right: (weight * width) * nd.
        weight = weight * c.width * xnd;
      }
      batch.weight_[n] = weight;
    }
    // Next box: an odometer over the strata with the last axis turning fastest.
    for (std::int32_t k = ndim_ - 1; k >= 0; --k) {
      const auto kk = static_cast<std::size_t>(k);
      kg_[kk] = kg_[kk] % g.ng + 1;
      if (kg_[kk] != 1) break;
    }
  }
  boxes_left_ -= take;
}

void Batch::draw(const AdaptiveMap& map, const StageLayout& g, std::int32_t ndim, RandomGenerator& rng) {
  Sampler sampler(map, g, ndim, rng);
  sampler.draw(g.nbox, *this);
}

void Accumulator::add(const Batch& batch, std::span<const double> fx) {
  const StageLayout& g = g_;
  IterationSums& s = sums_;
  const std::int32_t ndim = batch.ndim();
  const auto axes = static_cast<std::size_t>(ndim);
  const auto npg = static_cast<std::size_t>(g.npg);
  const std::size_t boxes = batch.size() / npg;
  std::size_t n = 0;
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
