#include "run/classic_scan.hpp"

#include <cmath>
#include <ostream>
#include <string>

#include "common/number_text.hpp"
#include "kernel/integrands.hpp"
#include "mssm/susycp.hpp"

namespace ruxa {
namespace {

// No phase space for H V production: the energy does not exceed MH + MV.
bool below_threshold(const Collision& c, double amh, double ecm) { return !(amh + vector_boson_mass(c) < ecm); }

// Numbers of the warnings; a not-a-number is spelled as in the report.
std::string shortest(double v) { return std::isnan(v) ? "NaN" : number_text(v); }

// VEGAS over the kernel's integrands: LO in two dimensions, the NLO
// corrections in three; every call starts from a fresh grid and draws from
// the run's one random stream.
class VegasIntegrator final : public PointIntegrator {
 public:
  VegasIntegrator(Vegas& vegas, const Kernel& kernel, const ClassicRun& run)
      : vegas_(vegas), kernel_(kernel), run_(run) {}

  Estimate integrate(Channel channel, Point point) override {
    // A Higgs mass that is not a number (an MSSM point without a physical light
    // state) has no cross section; at or above the H V threshold there is no
    // phase space and the cross section is 0. Neither is integrated: the
    // momentum fractions would leave the range of the densities.
    if (!std::isfinite(point.amh)) return {point.amh, point.amh};
    if (below_threshold(run_.collision, point.amh, run_.ecm)) return {0.0, 0.0};
    VegasSettings s{0.0, channel == Channel::lo ? 2 : 3, run_.ncall, run_.itmx, run_.nprn};
    const Kernel& k = kernel_;
    VegasResult r;
    switch (channel) {
      case Channel::lo:
        r = vegas_.vegasn([&k, point](std::span<const double> x) { return k.sig(point, x); }, s);
        break;
      case Channel::qq:
        r = vegas_.vegasn([&k, point](std::span<const double> x) { return k.dsigqq(point, x); }, s);
        break;
      case Channel::gq:
        r = vegas_.vegasn([&k, point](std::span<const double> x) { return k.dsiggq(point, x); }, s);
        break;
    }
    return {r.integral, r.stddev};
  }

 private:
  Vegas& vegas_;
  const Kernel& kernel_;
  const ClassicRun& run_;
};

// Records the estimates of each point as the integrator hands them out and
// passes them on just before the point's block.
class RecordingIntegrator final : public PointIntegrator {
 public:
  RecordingIntegrator(PointIntegrator& inner, EstimateSink& out) : inner_(inner), out_(out) {}
  Estimate integrate(Channel channel, Point point) override {
    const Estimate e = inner_.integrate(channel, point);
    if (channel == Channel::lo) current_ = PointEstimates{point, e, {}, {}};
    if (channel == Channel::qq) current_.qq = e;
    if (channel == Channel::gq) current_.gq = e;
    return e;
  }
  void flush() { out_.estimates(current_); }

 private:
  PointIntegrator& inner_;
  EstimateSink& out_;
  PointEstimates current_{};
};

class RecordingSink final : public BlockSink {
 public:
  RecordingSink(RecordingIntegrator& integrator, BlockSink& inner) : integrator_(integrator), inner_(inner) {}
  void block(const BlockValues& b) override {
    integrator_.flush();
    inner_.block(b);
  }

 private:
  RecordingIntegrator& integrator_;
  BlockSink& inner_;
};

// The MSSM boson chosen on the card (h for ihiggs 1, H otherwise) at each scan
// mass, with a warning when the sector has no physical state there.
class MssmSector final : public HiggsSector {
 public:
  MssmSector(const ClassicRun& run, std::ostream& err, const std::function<void()>& before_warning)
      : run_(run), err_(err), before_warning_(before_warning) {}

  HiggsPoint at(double ama) override {
    const MssmHiggs h = susycp(ama, run_.scan.tgbeta, run_.mssm_inputs, run_.coupling);
    if (!h.finite()) {
      if (before_warning_) before_warning_();
      err_ << "ruxa: warning: MSSM Higgs sector not finite at MA = " << shortest(ama)
           << " GeV (tan(beta) = " << shortest(run_.scan.tgbeta) << "): Mh = " << shortest(h.hmass.amlight)
           << ", MH = " << shortest(h.hmass.amheavy) << ", sin(beta-alpha) = " << shortest(h.coup.gvlight)
           << ", cos(beta-alpha) = " << shortest(h.coup.gvheavy)
           << "; the cross sections of this mass are not numbers\n";
    }
    if (run_.scan.ihiggs == 1) return {h.hmass.amlight, h.coup.gvlight * h.coup.gvlight};
    return {h.hmass.amheavy, h.coup.gvheavy * h.coup.gvheavy};
  }

 private:
  const ClassicRun& run_;
  std::ostream& err_;
  const std::function<void()>& before_warning_;
};

}  // namespace

void run_classic_scan(const ClassicRun& run, const DensityAccess& densities, RandomGenerator& rng, std::ostream& log,
                      const BatchEvaluator& evaluator, BlockSink& sink, EstimateSink* estimates,
                      const std::function<void()>& before_warning) {
  const Kernel kernel(run.collision, densities, run.coupling);
  Vegas vegas(rng, log, evaluator);
  VegasIntegrator integrator(vegas, kernel, run);
  MssmSector mssm(run, log, before_warning);
  if (estimates == nullptr) {
    run_scan(run.scan, integrator, &mssm, sink);
    return;
  }
  RecordingIntegrator recording(integrator, *estimates);
  RecordingSink recording_sink(recording, sink);
  run_scan(run.scan, recording, &mssm, recording_sink);
}

}  // namespace ruxa
