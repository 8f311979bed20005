// The scan of a built classic run: VEGAS over the kernel's integrands for
// every grid point, the MSSM boson of every scan mass, each finished block
// handed to a sink. The classic program and `ruxa-xs --card` both run it.
#pragma once

#include <functional>
#include <iosfwd>

#include "integration/random.hpp"
#include "integration/vegas.hpp"
#include "pdf/density_access.hpp"
#include "run/classic_run.hpp"
#include "run/driver.hpp"

namespace ruxa {

// What one grid point's integrations gave, before they are combined into a
// block: the three estimates (pb, not yet scaled by gv2) and the point.
struct PointEstimates {
  Point point;
  Estimate lo, qq, gq;
};

// Receives the estimates of each grid point just before its block (for
// callers that want the corrections in pb as well as the K-factors).
class EstimateSink {
 public:
  virtual ~EstimateSink() = default;
  virtual void estimates(const PointEstimates& e) = 0;
};

// Runs the scan of `run` on the densities, drawing from `rng` (seeded by the
// caller), printing VEGAS progress and MSSM warnings on `log`, evaluating the
// integrands through `evaluator`. `estimates` may be null. `before_warning`,
// when given, is called just before a warning is written on `log` (so that a
// progress line on the same terminal can be erased first).
void run_classic_scan(const ClassicRun& run, const DensityAccess& densities, RandomGenerator& rng, std::ostream& log,
                      const BatchEvaluator& evaluator, BlockSink& sink, EstimateSink* estimates = nullptr,
                      const std::function<void()>& before_warning = {});

}  // namespace ruxa
