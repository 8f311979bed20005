#include "integration/vegas_batch.hpp"

#include <array>
#include <cmath>

namespace ruxa {

void Batch::draw(const AdaptiveMap& map, const StageLayout& g, std::int32_t ndim, RandomGenerator& rng) {
  ndim_ = ndim;
  const auto axes = static_cast<std::size_t>(ndim);
  const auto points = static_cast<std::size_t>(g.nbox) * static_cast<std::size_t>(g.npg);
  x_.resize(points * axes);
  weight_.resize(points);
  bin_.resize(points * axes);
  const double xnd = g.nd;
  std::array<std::int32_t, vegas_mxdim> kg{};  // stratum counters, 1..ng
  std::array<double, vegas_mxdim> q{};
  kg.fill(1);

  std::size_t n = 0;
  for (;;) {
    for (std::int32_t p = 0; p < g.npg; ++p, ++n) {
      for (std::size_t j = 0; j < axes; ++j) q[j] = rng.randm();
      double weight = 1.0;  // times the Jacobian of the region, 1
      for (std::size_t j = 0; j < axes; ++j) {
        const double xn = (kg[j] - q[j]) * g.dxg + 1.0;
        const AdaptiveMap::Cell c = map.locate(static_cast<std::int32_t>(j), xn);
        bin_[n * axes + j] = c.bin;
        x_[n * axes + j] = c.x;
        // Evaluated left to right: (weight * width) * nd.
        weight = weight * c.width * xnd;
      }
      weight_[n] = weight;
    }
    // Next box: an odometer over the strata with the last axis turning fastest.
    std::int32_t k = ndim - 1;
    for (; k >= 0; --k) {
      const auto kk = static_cast<std::size_t>(k);
      kg[kk] = kg[kk] % g.ng + 1;
      if (kg[kk] != 1) break;
    }
    if (k < 0) return;
  }
}

IterationSums accumulate(const Batch& batch, std::span<const double> fx, const StageLayout& g) {
  IterationSums s;
  const std::int32_t ndim = batch.ndim();
  const auto axes = static_cast<std::size_t>(ndim);
  const std::size_t boxes = static_cast<std::size_t>(g.nbox);
  const auto npg = static_cast<std::size_t>(g.npg);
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
  return s;
}

}  // namespace ruxa
