// The scan driver: walks the grid of masses and scale factors, has every grid
// point integrated (LO, quark-antiquark, gluon-quark) and writes one report
// block per point.
#pragma once

#include <cstdint>

#include "model/records.hpp"
#include "run/report.hpp"

namespace ruxa {

enum class Channel { lo, qq, gq };

// Integral estimate and standard deviation of one integration, in pb.
struct Estimate {
  double integral = 0.0;
  double stddev = 0.0;
};

// Integrates one channel at one grid point. The production implementation
// runs VEGAS over the kernel's integrands; tests feed fixed results.
class PointIntegrator {
 public:
  virtual ~PointIntegrator() = default;
  virtual Estimate integrate(Channel channel, Point point) = 0;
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

// What the driver walks: the grid of masses (the pseudoscalar mass MA in
// MSSM runs) and scale factors, and what each block reports besides its numbers.
struct ScanSpec {
  double ammin = 0.0;
  double ammax = 0.0;
  std::int32_t nmass = 0;
  double scmin = 0.0;
  double scmax = 0.0;
  std::int32_t nscale = 0;
  std::int32_t loop = 2;    // 1 LO only
  std::int32_t isusy = 0;   // 1 MSSM
  std::int32_t ihiggs = 2;
  double tgbeta = 0.0;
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

// Runs the grid: for every mass (in MSSM runs the boson `mssm` gives for it,
// asked once per mass) and every scale factor, the point with xi_R = xi_F =
// the scale factor is integrated channel by channel and its block handed to
// the sink.
void run_scan(const ScanSpec& grid, PointIntegrator& integrator, HiggsSector* mssm, BlockSink& sink);

}  // namespace ruxa
