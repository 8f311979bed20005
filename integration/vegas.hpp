// The VEGAS adaptive Monte Carlo integrator over the unit hypercube of one
// to ten dimensions: importance sampling on a separable grid of bins that
// adapts after every iteration, stratified sampling in equal boxes, and the
// weighted average of the iteration results with chi^2 per iteration.
//
// The grid, the accumulators and the sampling mode live in the integrator
// and survive from one call to the next: vegasn warms the grid up with a
// tenth of the points and twice the iterations, then integrates on that grid
// with fresh accumulators.
//
// Degenerate cases are guarded (see vegas.cpp):
// - a draw of exactly 0 in the last stratum of an axis is placed in the
//   last bin, at the upper end of the axis;
// - an iteration whose points show no spread (V <= 0) gets weight 0 in the
//   average; if every iteration so far was such a flat one, the result is
//   their plain mean with standard deviation 0 and chi^2 0, so an integrand
//   vanishing everywhere gives 0 +- 0. As sd/avg is then 0 or 0/0, the run
//   stops after that iteration whatever the accuracy asked for;
// - an axis whose refinement weights are all zero (or not finite) keeps its
//   grid; a single bin holding all the weight is divided into all the bins.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>

#include "common/function_ref.hpp"
#include "integration/random.hpp"
#include "integration/stage_layout.hpp"
#include "integration/vegas_records.hpp"

namespace ruxa {

// The integrand: takes a point of the unit hypercube (ndim coordinates in
// [0, 1]) and returns the weight. It must not call the integrator.
using Integrand = FunctionRef<double(std::span<const double>)>;

class Vegas {
 public:
  // Draws from rng; prints progress on log when the print flag asks for it.
  Vegas(RandomGenerator& rng, std::ostream& log) : rng_(rng), log_(log) {}

  // Arguments of the three entries:
  //   acc    requested relative accuracy (stop once |sd/avg| <= |acc|)
  //   ndim   number of axes, 1..10
  //   ncall  requested points per iteration (>= 2; >= 20 for vegasn)
  //   itmx   most iterations (at least one always runs)
  //   nprn   print flag: 0 silent, 10 one line per iteration, > 0 blocks,
  //          < 0 blocks and the grid of every axis
  //   igraph accepted and ignored
  // Caller errors (ndim, ncall, itmx out of range; vegas1 without a stored
  // grid for ndim axes) throw IntegrationError before anything changes.

  // Warm-up with vegas(ncall/10, 2*itmx), then vegas1(ncall, itmx).
  void vegasn(Integrand fxn, double acc, std::int32_t ndim, std::int32_t ncall, std::int32_t itmx,
              std::int32_t nprn, std::int32_t igraph);
  // One run on a fresh grid with fresh accumulators.
  void vegas(Integrand fxn, double acc, std::int32_t ndim, std::int32_t ncall, std::int32_t itmx,
             std::int32_t nprn, std::int32_t igraph);
  // One run on the stored grid with fresh accumulators.
  void vegas1(Integrand fxn, double acc, std::int32_t ndim, std::int32_t ncall, std::int32_t itmx,
              std::int32_t nprn, std::int32_t igraph);

  const Result& result() const { return result_; }
  const Bveg2& bveg2() const { return bveg2_; }
  double resu() const { return resu_; }
  std::int32_t mds() const { return mds_; }
  std::int32_t vegout() const { return vegout_; }  // 0: the log stream

 private:
  void run(Integrand fxn, double acc, std::int32_t ndim, const StageLayout& g, std::int32_t itmx,
           std::int32_t nprn, bool fresh_grid);
  void sample(Integrand fxn, std::int32_t ndim, const StageLayout& g, double& ti, double& tsi);
  void refine(std::int32_t ndim, std::int32_t nd);

  RandomGenerator& rng_;
  std::ostream& log_;
  Result result_{};
  Bveg2 bveg2_{};
  double resu_ = 0.0;
  std::int32_t vegout_ = 0;
  std::int32_t mds_ = 1;
  std::int32_t grid_axes_ = 0;  // axes the stored grid is valid for
};

}  // namespace ruxa
