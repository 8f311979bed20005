#include "integration/adaptive_map.hpp"

#include <cmath>

namespace ruxa {
namespace {

constexpr double kOne = 1.0;
constexpr double kDamping = 1.5;  // damping exponent of the grid refinement

}  // namespace

// In exact arithmetic the search never passes the last old bin; the bound on
// k only keeps rounding from reading beyond the table.
void rebin_axis(AdaptiveMap::Axis& xgrid, const AdaptiveMap::Axis& r, std::int32_t nold, std::int32_t nnew,
                double rc) {
  AdaptiveMap::Axis xin{};
  std::int32_t k = 0;
  double xn = 0.0;
  double xo = 0.0;
  double dr = 0.0;
  for (std::int32_t i = 1; i < nnew; ++i) {
    while (rc > dr && k < nold) {
      k = k + 1;
      dr = dr + r[static_cast<std::size_t>(k - 1)];
      xo = xn;
      xn = xgrid[static_cast<std::size_t>(k - 1)];
    }
    dr = dr - rc;
    xin[static_cast<std::size_t>(i - 1)] = xn - (xn - xo) * dr / r[static_cast<std::size_t>(k - 1)];
  }
  for (std::int32_t i = 1; i < nnew; ++i) xgrid[static_cast<std::size_t>(i - 1)] = xin[static_cast<std::size_t>(i - 1)];
  xgrid[static_cast<std::size_t>(nnew - 1)] = kOne;
}

AdaptiveMap::AdaptiveMap(std::int32_t axes) : axes_(axes), bins_(1) {
  for (std::size_t j = 0; j < static_cast<std::size_t>(axes); ++j) edges_[j][0] = kOne;
}

AdaptiveMap::Cell AdaptiveMap::locate(std::int32_t axis, double xn) const {
  std::int32_t bin = static_cast<std::int32_t>(xn);
  if (bin > bins_) bin = bins_;
  const Axis& xg = edges_[static_cast<std::size_t>(axis)];
  Cell c{bin, 0.0, 0.0};
  if (bin <= 1) {
    c.width = xg[0];
    c.x = (xn - bin) * c.width;
  } else {
    const auto i = static_cast<std::size_t>(bin - 1);
    c.width = xg[i] - xg[i - 1];
    c.x = xg[i - 1] + (xn - bin) * c.width;
  }
  return c;
}

void AdaptiveMap::redivide(std::int32_t axes, std::int32_t nd) {
  Axis ones;
  ones.fill(kOne);
  const double rc = static_cast<double>(bins_) / nd;
  for (std::size_t j = 0; j < static_cast<std::size_t>(axes); ++j) rebin_axis(edges_[j], ones, bins_, nd, rc);
  bins_ = nd;
  axes_ = axes;  // axes beyond `axes` keep the old bin count
}

void AdaptiveMap::refine(std::int32_t axes, const BinTable& sum_sq, const BinCounts& hits) {
  const std::int32_t nd = bins_;
  const auto bins = static_cast<std::size_t>(nd);
  for (std::size_t j = 0; j < static_cast<std::size_t>(axes); ++j) {
    Axis cv = sum_sq[j];
    for (std::size_t i = 0; i < bins; ++i) {
      if (hits[j][i] > 0) cv[i] = cv[i] / hits[j][i];
    }
    double dt = 0.0;
    for (std::size_t i = 0; i < bins; ++i) dt = dt + cv[i];
    Axis r{};
    double rsum = 0.0;
    for (std::size_t i = 0; i < bins; ++i) {
      r[i] = 0.0;
      if (cv[i] > 0.0) {
        const double t = dt / cv[i];
        // t = 1: the bin holds all the weight of the axis; the damped weight
        // tends to 1 there (the formula itself gives 0/0).
        r[i] = t == kOne ? kOne : std::pow((t - kOne) / t / std::log(t), kDamping);
      }
      rsum = rsum + r[i];
    }
    const double rc = rsum / nd;
    // No positive finite weight on the axis (the integrand vanished at every
    // point of it, or its weights are not finite): the axis keeps its grid.
    if (!(rc > 0.0) || !std::isfinite(rc)) continue;
    rebin_axis(edges_[j], r, nd, nd, rc);
  }
}

}  // namespace ruxa
