#include "run/app.hpp"

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "integration/parallel_evaluator.hpp"
#include "integration/random.hpp"
#include "integration/vegas.hpp"
#include "kernel/integrands.hpp"
#include "mssm/susycp.hpp"
#include "run/card.hpp"
#include "run/classic_run.hpp"
#include "run/densities.hpp"
#include "run/driver.hpp"
#include "run/progress.hpp"
#include "run/report.hpp"
#include "run/run_lock.hpp"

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

// The MSSM boson chosen on the card (h for ihiggs 1, H otherwise) at each scan
// mass, with a warning when the sector has no physical state there.
class MssmSector final : public HiggsSector {
 public:
  MssmSector(const ClassicRun& run, std::ostream& err, Progress& progress)
      : run_(run), err_(err), progress_(progress) {}

  HiggsPoint at(double ama) override {
    const MssmHiggs h = susycp(ama, run_.scan.tgbeta, run_.mssm_inputs, run_.coupling);
    if (!h.finite()) {
      progress_.erase();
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
  Progress& progress_;
};

bool all_finite(const BlockValues& b) {
  for (double v : {b.amh, b.gv2, b.kqq, b.dkqq, b.kgq, b.dkgq, b.ktot, b.dktot, b.siglo, b.dsiglo, b.signlo,
                   b.dsignlo}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// The quantities of a block that are not finite, by their report labels.
std::string non_finite_labels(const BlockValues& b) {
  std::string labels;
  auto add = [&](const char* label, double v, double dv) {
    if (std::isfinite(v) && std::isfinite(dv)) return;
    if (!labels.empty()) labels += ", ";
    labels += label;
  };
  if (b.isusy == 1) add(b.ihiggs == 1 ? "Mh_MSSM" : "MH_MSSM", b.amh, b.gv2);
  if (b.loop != 1) {
    add("KQQ", b.kqq, b.dkqq);
    add("KGQ", b.kgq, b.dkgq);
    add("KTOT", b.ktot, b.dktot);
  }
  add("SIG_LO", b.siglo, b.dsiglo);
  if (b.loop != 1) add("SIG_NLO", b.signlo, b.dsignlo);
  return labels;
}

// Writes each block to the report as soon as its point is done, warns once
// per grid point whose values are not all finite and keeps the first such
// point for the run's final error.
class ReportSink final : public BlockSink {
 public:
  ReportSink(ReportFile& report, std::ostream& err, Progress& progress)
      : report_(report), err_(err), progress_(progress) {}
  void block(const BlockValues& b) override {
    report_.write_block(b);
    ++done_;
    if (!all_finite(b)) {
      ++non_finite_;
      if (first_non_finite_.empty()) first_non_finite_ = describe(b);
      // A Higgs mass that is not a number has been reported by the MSSM sector,
      // once for its scan mass.
      if (std::isfinite(b.amh)) {
        progress_.erase();
        err_ << "ruxa: warning: results that are not numbers at MH = " << shortest(b.amh) << " GeV, scale factor "
             << shortest(b.scalefac) << " (LO cross section " << shortest(b.siglo) << " pb)"
             << "; written to the report as they are\n";
      }
    }
    progress_.show(done_);
  }

  // After the scan: the run fails when any block holds a value that is not finite.
  void check() const {
    if (non_finite_ == 0) return;
    throw IntegrationError("results that are not finite in " + std::to_string(non_finite_) + " of " +
                           std::to_string(done_) + " grid points, first at " + first_non_finite_ +
                           "; every block is in the report as computed, but these numbers are not cross sections");
  }

 private:
  static std::string describe(const BlockValues& b) {
    std::string at = b.isusy == 1 ? "MA = " + shortest(b.ama) + " GeV (tan(beta) = " + shortest(b.tgbeta) + ")"
                                  : "MH = " + shortest(b.amh) + " GeV";
    return at + ", scale factor " + shortest(b.scalefac) + ": " + non_finite_labels(b);
  }

  ReportFile& report_;
  std::ostream& err_;
  Progress& progress_;
  std::int64_t done_ = 0;
  std::int64_t non_finite_ = 0;
  std::string first_non_finite_;
};

HeaderValues header_of(const ClassicRun& run) {
  HeaderValues h;
  h.iproc = run.collision.iproc;
  h.ngroup = run.density.ngroup;
  h.nset = run.density.nset;
  h.ecm = run.ecm;
  h.loop = run.scan.loop;
  h.lambda5 = run.coupling.als().lam;
  return h;
}

}  // namespace

void run_program(const std::filesystem::path& dir, const RunStreams& io, const RunSettings& settings) {
  // One run per folder: a second one would replace this one's report.
  const RunLock lock(dir);

  // The whole card is read and checked, and every derived value formed,
  // before anything else happens.
  const ClassicRun run = build_run(read_card_file(dir / "ruxa.in", io.err));

  // The report's temporary file is made (and its place checked) before any work.
  ReportFile report(dir / "ruxa.out");

  RandomGenerator rng;
  rng.rstart(settings.seeds.i, settings.seeds.j, settings.seeds.k, settings.seeds.l);
  const RunDensities densities(run.density, dir, io.in, io.out, io.err);

  report.write_header(header_of(run));

  const Kernel kernel(run.collision, densities.access(), run.coupling);
  const std::unique_ptr<BatchEvaluator> evaluator = make_evaluator(settings.threads);
  Vegas vegas(rng, io.err, *evaluator);
  VegasIntegrator integrator(vegas, kernel, run);
  const std::int64_t points =
      std::int64_t{run.scan.nmass > 0 ? run.scan.nmass : 0} * std::int64_t{run.scan.nscale > 0 ? run.scan.nscale : 0};
  Progress progress(io.err, settings.progress && run.nprn == 0, points);
  MssmSector mssm(run, io.err, progress);
  ReportSink sink(report, io.err, progress);
  progress.show(0);
  run_scan(run.scan, integrator, &mssm, sink);
  progress.erase();
  report.finish();
  sink.check();
}

}  // namespace ruxa
