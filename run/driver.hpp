// The scan driver: walks the grid of masses and scale factors, has every grid
// point integrated (LO, quark-antiquark, gluon-quark) and writes one report
// block per point.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "run/card.hpp"
#include "run/report.hpp"

namespace ruxa {

enum class Channel { lo, qq, gq };

// Integral estimate and standard deviation of one VEGAS run, in pb.
struct Estimate {
  double integral = 0.0;
  double stddev = 0.0;
};

// Integrates one channel at the grid point currently stored in the driver's
// `param` (amh, scalefac). The production implementation runs VEGAS over the
// kernel's integrands; tests feed fixed results.
class PointIntegrator {
 public:
  virtual ~PointIntegrator() = default;
  virtual Estimate integrate(Channel channel) = 0;
};

// The Higgs boson of one scan mass: its mass for the kernel and the squared
// coupling factor that multiplies every cross section.
struct HiggsPoint {
  double amh = 0.0;
  double gv2 = 1.0;
};

// The MSSM Higgs sector as the driver sees it: for a pseudoscalar mass, the
// chosen CP-even boson.
class HiggsSector {
 public:
  virtual ~HiggsSector() = default;
  virtual HiggsPoint at(double ama) = 0;
};

// The m-th of n values from first to last: first alone when n is 1, otherwise
// (m - 1) * ((last - first) / (n - 1)) + first.
double scan_value(std::int32_t m, std::int32_t n, double first, double last);

// The K-factors and cross sections of one grid point from the three estimates
// (qq and gq are ignored for LO-only runs); all estimates are scaled by gv2.
void combine(double gv2, const Estimate& lo, const Estimate& qq, const Estimate& gq, bool nlo, BlockValues& b);

// Receives each finished block (the report file, or a test's list).
class BlockSink {
 public:
  virtual ~BlockSink() = default;
  virtual void block(const BlockValues& b) = 0;
};

// Runs the grid of a card: masses from settings.ammin to `ammax`, scale
// factors from scmin to scmax. `param` is the driver's own record, whose amh
// and scalefac are set at every point before the integrations. `mssm` is used
// when isusy is 1.
void run_scan(const Settings& settings, double ammax, Param& param, PointIntegrator& integrator,
              HiggsSector* mssm, BlockSink& sink);

}  // namespace ruxa
