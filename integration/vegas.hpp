// The VEGAS adaptive Monte Carlo integrator over the unit hypercube of one
// to ten dimensions: importance sampling on a separable grid of bins that
// adapts after every iteration (AdaptiveMap), stratified sampling in equal
// boxes, and the weighted average of the iteration results with chi^2 per
// iteration.
//
// Each iteration is drawn into a batch (Batch::draw, in the random stream's
// order), the integrand is evaluated over the batch through one hook (the
// BatchEvaluator), and the sums are formed in the batch's order (accumulate).
// The result therefore does not depend on how the hook spreads the
// evaluations.
//
// The grid survives from one call to the next: vegasn warms the grid up with
// a tenth of the points and twice the iterations, then integrates on that
// grid with fresh accumulators.
//
// Degenerate cases are guarded:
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
#include <vector>

#include "common/function_ref.hpp"
#include "integration/adaptive_map.hpp"
#include "integration/random.hpp"
#include "integration/stage_layout.hpp"
#include "integration/vegas_batch.hpp"

namespace ruxa {

// The integrand: takes a point of the unit hypercube (ndim coordinates in
// [0, 1]) and returns the weight. It must be pure (the same value for the
// same point, whatever else is evaluated meanwhile) and must not call the
// integrator.
using Integrand = FunctionRef<double(std::span<const double>)>;

// The hook through which VEGAS has its integrand evaluated.
class BatchEvaluator {
 public:
  virtual ~BatchEvaluator() = default;

  // fx[n] = f(batch.point(n)) for every point of the batch, in any order.
  virtual void evaluate(Integrand f, const Batch& batch, std::span<double> fx) const = 0;

  // One whole iteration: draws every box of `sampler`, has the points
  // evaluated and adds their values to `acc`, batch by batch in the order
  // they were drawn. `batch` and `fx` are storage the caller keeps from one
  // iteration to the next (fx may be longer than the batch: it is grown, never
  // shrunk). By default one batch holds the whole iteration.
  virtual void run_iteration(Integrand f, Sampler& sampler, Accumulator& acc, Batch& batch,
                             std::vector<double>& fx) const;
};

// One point after the other on the calling thread.
class SerialEvaluator final : public BatchEvaluator {
 public:
  void evaluate(Integrand f, const Batch& batch, std::span<double> fx) const override;
};

// What one call integrates with.
//   acc    requested relative accuracy (stop once |sd/avg| <= |acc|)
//   ndim   number of axes, 1..10
//   ncall  requested points per iteration (>= 2; >= 20 for vegasn)
//   itmx   most iterations (at least one always runs)
//   nprn   print flag: 0 silent, 10 one line per iteration, > 0 blocks,
//          < 0 blocks and the grid of every axis
struct VegasSettings {
  double acc = 0.0;
  std::int32_t ndim = 1;
  std::int32_t ncall = 0;
  std::int32_t itmx = 1;
  std::int32_t nprn = 0;
};

// The outcome of a call.
struct VegasResult {
  double integral = 0.0;    // weighted-average integral
  double stddev = 0.0;      // its standard deviation
  double chi2 = 0.0;        // chi^2 per iteration of the accumulated iterations
  double itersd = 0.0;      // last iteration's standard deviation (print flag != 0) or variance (flag 0)
  std::int32_t iterations = 0;
  double calls = 0.0;       // integrand points of the accumulated iterations
};

class Vegas {
 public:
  // Draws from rng; prints progress on log when the print flag asks for it;
  // evaluates the integrand through `evaluator` (which must outlive the
  // integrator; by default one point after the other).
  Vegas(RandomGenerator& rng, std::ostream& log);
  Vegas(RandomGenerator& rng, std::ostream& log, const BatchEvaluator& evaluator);

  // Caller errors (ndim, ncall, itmx out of range; vegas1 without a stored
  // grid for ndim axes) throw IntegrationError before anything changes.

  // Warm-up with vegas(ncall/10, 2*itmx), then vegas1(ncall, itmx).
  VegasResult vegasn(Integrand fxn, const VegasSettings& s);
  // One run on a fresh grid with fresh accumulators.
  VegasResult vegas(Integrand fxn, const VegasSettings& s);
  // One run on the stored grid with fresh accumulators.
  VegasResult vegas1(Integrand fxn, const VegasSettings& s);

  // The grid as the last call left it.
  const AdaptiveMap& map() const { return map_; }

 private:
  VegasResult run(Integrand fxn, const VegasSettings& s, const StageLayout& g);

  RandomGenerator& rng_;
  std::ostream& log_;
  const BatchEvaluator& evaluator_;
  AdaptiveMap map_;
  Batch batch_;            // storage reused from one iteration to the next
  std::vector<double> fx_;
};

}  // namespace ruxa
