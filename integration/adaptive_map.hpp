// The adaptive grid of VEGAS as a value: on each axis of the unit hypercube a
// division into bins whose widths follow the integrand, so that sampling
// uniformly in bin number concentrates the points where |f| is large.
//
// A map is refined from the weights one iteration accumulated per bin, and
// redivided uniformly when a stage asks for another bin count. It knows
// nothing of random numbers or integrands.
#pragma once

#include <array>
#include <cstdint>

#include "integration/vegas_records.hpp"

namespace ruxa {

class AdaptiveMap {
 public:
  using Axis = std::array<double, kVegasMaxBins>;

  // A map without axes (no grid stored yet).
  AdaptiveMap() = default;

  // A fresh map of `axes` axes (1..vegas_mxdim), each one bin [0, 1].
  explicit AdaptiveMap(std::int32_t axes);

  std::int32_t axes() const { return axes_; }
  std::int32_t bins() const { return bins_; }

  // Upper bin edges of one axis (from 0); the lower edge of the first bin is 0.
  const Axis& edges(std::int32_t axis) const { return edges_[static_cast<std::size_t>(axis)]; }

  // A point of one axis at the position xn measured in bins, 1 <= xn <= nd + 1:
  // its bin (1..nd), its coordinate in [0, 1] and the width of its bin. A
  // position of exactly nd + 1 (a draw of 0 in the last stratum) belongs to
  // the last bin, at its upper edge.
  struct Cell {
    std::int32_t bin;
    double x;
    double width;
  };
  Cell locate(std::int32_t axis, double xn) const;

  // Redivides the first `axes` axes into nd bins, each new bin holding the
  // same share of the old bins (the density of points stays as it was); the
  // map then has `axes` axes.
  void redivide(std::int32_t axes, std::int32_t nd);

  // Refines the first `axes` axes from one iteration's per-bin weights:
  // sum_sq[j][i] is the sum of f^2 (or of the box variances) of the points of
  // bin i on axis j, hits[j][i] their number. Each bin's damped weight
  // ((t - 1)/t/ln t)^1.5, t = total/mean weight, is spread over the new bins
  // in equal shares. An axis without positive finite weight keeps its bins;
  // one bin holding all the weight is divided into all the bins.
  void refine(std::int32_t axes, const BinTable& sum_sq, const BinCounts& hits);

  bool operator==(const AdaptiveMap&) const = default;

 private:
  std::int32_t axes_ = 0;
  std::int32_t bins_ = 0;
  std::array<Axis, kVegasMaxAxes> edges_{};
};

// Moves the inner edges of one axis so that each of the nnew new bins holds
// the same share rc of the weights r of the nold old bins, the weight of an
// old bin being spread evenly over its width. Exposed for exact tests.
void rebin_axis(AdaptiveMap::Axis& edges, const AdaptiveMap::Axis& r, std::int32_t nold, std::int32_t nnew,
                double rc);

}  // namespace ruxa
