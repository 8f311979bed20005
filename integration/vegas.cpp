#include "integration/vegas.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "common/error.hpp"
#include "integration/vegas_report.hpp"

namespace ruxa {
namespace {

constexpr double kOne = 1.0;

const SerialEvaluator serial_evaluator;

// The accumulated iterations of one call.
struct Accumulated {
  std::int32_t it = 0;
  double wisum = 0.0;    // sum of w * I over the iterations
  double i2sum = 0.0;    // sum of I^2
  double wsum = 0.0;     // sum of w
  double wi2sum = 0.0;   // sum of w * I^2
  double callsum = 0.0;  // integrand points
  double flat_sum = 0.0;      // sum of the integrals of the flat iterations (no spread)
  std::int32_t flat_its = 0;  // their number
};

// The estimate after one more iteration of integral `integral` and variance
// `v` (set to 0 for a flat iteration): average, standard deviation, chi^2.
struct Estimate {
  double avg, sd, chi2;
};

Estimate add_iteration(Accumulated& a, double integral, double& v, double calls) {
  a.it = a.it + 1;
  const double i2 = integral * integral;
  // Iteration weight w = I^2/V (the squared integral over its variance).
  // V <= 0 means the points of the iteration showed no spread (a negative V
  // is rounding of the box variances). That is no evidence of an exact
  // estimate (a step can fall between the points of a box), so such a flat
  // iteration carries no error estimate: V = 0 and weight 0, instead of the
  // infinite or undefined weight of the formula. Non-finite values are left
  // to flow through.
  double w = 0.0;
  if (v <= 0.0) {
    v = 0.0;
    a.flat_sum = a.flat_sum + integral;
    ++a.flat_its;
  } else {
    w = i2 / v;
  }
  a.wisum = a.wisum + integral * w;
  a.i2sum = a.i2sum + i2;
  a.wsum = a.wsum + w;
  a.wi2sum = a.wi2sum + i2 * w;
  a.callsum = a.callsum + calls;

  Estimate e{};
  if (a.flat_its == a.it) {
    // Every iteration so far was flat (an integrand that vanishes, or is
    // constant on the grid, everywhere): the result is the plain mean of
    // the iteration integrals with no error, 0 +- 0 for a vanishing integrand.
    e.avg = a.flat_sum / a.flat_its;
    e.sd = 0.0;
    e.chi2 = 0.0;
  } else {
    e.avg = a.wisum / a.wsum;
    const double s = a.it * a.wsum / a.i2sum;
    e.chi2 = 0.0;
    if (a.it > 1) e.chi2 = s * (a.wi2sum / a.wsum - e.avg * e.avg) / (a.it - 1);
    e.sd = std::sqrt(kOne / s);
  }
  return e;
}

}  // namespace

void BatchEvaluator::run_iteration(Integrand f, Sampler& sampler, Accumulator& acc, Batch& batch,
                                   std::vector<double>& fx) const {
  sampler.draw(sampler.boxes_left(), batch);
  if (fx.size() < batch.size()) fx.resize(batch.size());  // grows only, as the batch
  const std::span<double> values(fx.data(), batch.size());
  evaluate(f, batch, values);
  acc.add(batch, values);
}

void SerialEvaluator::evaluate(Integrand f, const Batch& batch, std::span<double> fx) const {
  for (std::size_t n = 0; n < batch.size(); ++n) fx[n] = f(batch.point(n));
}

Vegas::Vegas(RandomGenerator& rng, std::ostream& log) : Vegas(rng, log, serial_evaluator) {}

Vegas::Vegas(RandomGenerator& rng, std::ostream& log, const BatchEvaluator& evaluator)
    : rng_(rng), log_(log), evaluator_(evaluator) {}

VegasResult Vegas::vegasn(Integrand fxn, const VegasSettings& s) {
  if (s.ncall < 20) {
    throw IntegrationError("VEGAS: vegasn needs ncall >= 20, so that its warm-up with ncall/10 points has a "
                           "stratum; got ncall = " + std::to_string(s.ncall));
  }
  constexpr std::int32_t kItmxLimit = std::numeric_limits<std::int32_t>::max() / 2;
  if (s.itmx > kItmxLimit) {
    throw IntegrationError("VEGAS: vegasn runs 2*itmx warm-up iterations; itmx = " + std::to_string(s.itmx) +
                           " exceeds " + std::to_string(kItmxLimit));
  }
  static_cast<void>(stage_layout(s.ndim, s.ncall));  // dimension check before anything changes
  VegasSettings warm = s;
  warm.ncall = s.ncall / 10;
  // Any itmx <= 0 runs one iteration; doubling it could overflow.
  warm.itmx = s.itmx > 0 ? 2 * s.itmx : s.itmx;
  vegas(fxn, warm);
  return vegas1(fxn, s);
}

VegasResult Vegas::vegas(Integrand fxn, const VegasSettings& s) {
  const StageLayout layout = stage_layout(s.ndim, s.ncall);
  map_ = AdaptiveMap(s.ndim);
  return run(fxn, s, layout);
}

VegasResult Vegas::vegas1(Integrand fxn, const VegasSettings& s) {
  const StageLayout layout = stage_layout(s.ndim, s.ncall);
  if (map_.bins() < 1 || map_.axes() < s.ndim) {
    throw IntegrationError("VEGAS: vegas1 needs a stored grid for " + std::to_string(s.ndim) +
                           " axes, but the stored grid covers " + std::to_string(map_.axes()) +
                           "; start with vegas or vegasn");
  }
  return run(fxn, s, layout);
}

VegasResult Vegas::run(Integrand fxn, const VegasSettings& s, const StageLayout& g) {
  const std::int32_t ndim = s.ndim;
  const std::int32_t nprn = s.nprn;
  const std::int32_t nd = g.nd;
  if (nd != map_.bins()) {
    map_.redivide(ndim, nd);
    if (nprn != 0 && nprn != 10) {
      log_ << vegas_report::input_parameters_block(ndim, g.calls, 0, s.itmx, s.acc, g.mds, nd);
    }
  }
  if (nprn == 10) log_ << vegas_report::short_parameters_line(ndim, g.calls, s.itmx, s.acc, g.mds, nd);

  Accumulated a;
  Estimate e{};
  double v = 0.0;
  do {
    Sampler sampler(map_, g, ndim, rng_);
    Accumulator acc(g);
    evaluator_.run_iteration(fxn, sampler, acc, batch_, fx_);
    const IterationSums& sums = acc.sums();

    const double integral = sums.ti / g.calls;
    v = sums.tsi * g.dv2g;
    e = add_iteration(a, integral, v, g.calls);

    if (nprn != 0) {
      v = std::sqrt(v);
      if (nprn == 10) {
        log_ << vegas_report::iteration_line(a.it, integral, v, e.avg, e.sd, e.chi2);
      } else {
        log_ << vegas_report::iteration_block(nprn, a.it, integral, v, e.avg, e.sd, e.chi2);
        if (nprn < 0) {
          for (std::int32_t j = 0; j < ndim; ++j) {
            log_ << vegas_report::grid_dump(j + 1, map_.edges(j), sums.delti[static_cast<std::size_t>(j)],
                                            sums.convce[static_cast<std::size_t>(j)], nd);
          }
        }
      }
    }
    map_.refine(ndim, sums.convce, sums.nhits);
  } while (a.it < s.itmx && std::abs(e.sd / e.avg) > std::abs(s.acc));

  return VegasResult{e.avg, e.sd, e.chi2, v, a.it, a.callsum};
}

}  // namespace ruxa
