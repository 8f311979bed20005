#include "run/app.hpp"

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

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
#include "run/report.hpp"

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
  MssmSector(const ClassicRun& run, std::ostream& err) : run_(run), err_(err) {}

  HiggsPoint at(double ama) override {
    const MssmHiggs h = susycp(ama, run_.scan.tgbeta, run_.mssm_inputs, run_.coupling);
    if (!h.finite()) {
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
};

bool all_finite(const BlockValues& b) {
  for (double v : {b.amh, b.gv2, b.kqq, b.dkqq, b.kgq, b.dkgq, b.ktot, b.dktot, b.siglo, b.dsiglo, b.signlo,
                   b.dsignlo}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// Writes each block to the report as soon as its point is done, and warns
// once per grid point whose values are not all finite.
class ReportSink final : public BlockSink {
 public:
  ReportSink(ReportFile* report, const ClassicRun& run, std::ostream& err) : report_(report), run_(run), err_(err) {}
  void block(const BlockValues& b) override {
    if (report_ != nullptr) report_->write_block(b);
    // A Higgs mass that is not a number has been reported by the MSSM sector,
    // once for its scan mass.
    if (all_finite(b) || !std::isfinite(b.amh)) return;
    err_ << "ruxa: warning: results that are not numbers at MH = " << shortest(b.amh) << " GeV, scale factor "
         << shortest(b.scalefac);
    if (std::isfinite(b.amh) && below_threshold(run_.collision, b.amh, run_.ecm)) {
      err_ << ": no phase space, MH + MV = " << shortest(b.amh + vector_boson_mass(run_.collision))
           << " GeV is not below the energy " << shortest(run_.ecm) << " GeV, so the cross sections are 0";
    } else {
      err_ << " (LO cross section " << shortest(b.siglo) << " pb)";
    }
    err_ << "; written to the report as they are\n";
  }

 private:
  ReportFile* report_;  // none on a process that does not write the report
  const ClassicRun& run_;
  std::ostream& err_;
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

void run_program(const std::filesystem::path& dir, const RunStreams& io, int threads) {
  const std::unique_ptr<BatchEvaluator> evaluator = make_evaluator(threads);
  run_program(dir, io, RunRole{*evaluator});
}

void run_program(const std::filesystem::path& dir, const RunStreams& io, const RunRole& role) {
  // The whole card is read and checked, and every derived value formed,
  // before anything else happens.
  const ClassicRun run = build_run(read_card_file(dir / "ruxa.in", io.err));

  RandomGenerator rng;
  rng.rstart(12, 34, 56, 78);
  const RunDensities densities(run.density, dir, io.in, io.out, io.err);

  std::optional<ReportFile> report;
  if (role.writes_report) {
    report.emplace(dir / "ruxa.out");
    report->write_header(header_of(run));
  }

  const Kernel kernel(run.collision, densities.access(), run.coupling);
  Vegas vegas(rng, io.err, role.evaluator);
  VegasIntegrator integrator(vegas, kernel, run);
  MssmSector mssm(run, io.err);
  ReportSink sink(report ? &*report : nullptr, run, io.err);
  run_scan(run.scan, integrator, &mssm, sink);
  if (report) report->finish();
}

}  // namespace ruxa
