// The separable adaptive map of VEGAS over the unit hypercube, apart from any
// integrator: every axis is cut into `bins` bins of adjustable width; a point u
// of the unit cube falls into bin i = floor(bins u) of each axis and is placed
// at the same fraction of that bin's width on the x side, so that
//   x = e_i + (bins u - i) (e_{i+1} - e_i),   dx/du = bins (e_{i+1} - e_i),
// and the Jacobian of the point is the product of the axes' bins * width. A
// uniform u then samples x with the density 1 / Jacobian, which the refinement
// shapes after the integrand: from the sum of (j f)^2 of the points of every
// bin it moves the edges so that each bin holds an equal share of the
// (smoothed, damped) weight, hence narrow bins where |f| is large.
#pragma once

#include <span>
#include <vector>

namespace ruxa {

class EventGrid {
 public:
  // The uniform grid of `dimensions` axes of `bins` bins (edges k / bins).
  // Throws IntegrationError for dimensions < 1 or bins < 2.
  EventGrid(int dimensions, int bins);
  // The grid of the given edges (dimensions * (bins + 1), axis after axis,
  // as edges() lists them), e.g. one another process refined and sent.
  // Throws IntegrationError as above, for a wrong number of edges, or for an
  // axis that does not run from 0 to 1 without decreasing.
  EventGrid(int dimensions, int bins, std::span<const double> edges);

  int dimensions() const { return dims_; }
  int bins() const { return bins_; }
  // The bins() + 1 edges of an axis, 0 first and 1 last, non-decreasing.
  std::span<const double> edges(int axis) const;
  // All edges, axis after axis.
  std::span<const double> edges() const { return edges_; }

  // Maps u (dimensions() coordinates in [0, 1)) to x in [0, 1) and writes
  // every axis's bin index into `bin`; returns the Jacobian dx/du.
  double map(std::span<const double> u, std::span<double> x, std::span<int> bin) const;

  // Refines every axis from its `bins()` weights (axis after axis in
  // `weights`, dimensions() * bins() of them: the sum of (j f)^2 of the
  // points that fell into each bin). The weights are smoothed with their
  // neighbours ((1, 6, 1) / 8), each bin's share r of the axis total damped to
  // ((r - 1) / ln r)^alpha, and the edges moved so that every new bin holds
  // the same damped weight (linear within an old bin). alpha = 0 keeps the
  // grid as it is; an axis whose weights are all zero, or one of them
  // negative or not finite, keeps its edges. Throws IntegrationError for a
  // wrong number of weights or an alpha that is negative or not finite.
  void refine(std::span<const double> weights, double alpha);

 private:
  void refine_axis(int axis, std::span<const double> w, double alpha);

  int dims_ = 0;
  int bins_ = 0;
  std::vector<double> edges_;  // dims_ * (bins_ + 1), axis after axis
  std::vector<double> scratch_;  // 3 * bins_ + 1, the refinement's work space
};

}  // namespace ruxa
