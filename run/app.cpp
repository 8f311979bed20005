#include "run/app.hpp"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "integration/parallel_evaluator.hpp"
#include "integration/random.hpp"
#include "run/card.hpp"
#include "run/classic_run.hpp"
#include "run/classic_scan.hpp"
#include "run/densities.hpp"
#include "run/driver.hpp"
#include "run/progress.hpp"
#include "run/report.hpp"
#include "run/run_lock.hpp"

namespace ruxa {
namespace {

// Numbers of the warnings; a not-a-number is spelled as in the report.
std::string shortest(double v) { return std::isnan(v) ? "NaN" : number_text(v); }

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
  ReportSink(ReportFile* report, std::ostream& err, Progress& progress)
      : report_(report), err_(err), progress_(progress) {}
  void block(const BlockValues& b) override {
    if (report_ != nullptr) report_->write_block(b);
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

  ReportFile* report_;  // none on a process that does not write the report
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
  const std::unique_ptr<BatchEvaluator> evaluator = make_evaluator(settings.threads);
  run_program(dir, io, settings, RunRole{*evaluator});
}

void run_program(const std::filesystem::path& dir, const RunStreams& io, const RunSettings& settings,
                 const RunRole& role) {
  // One run per folder: a second one would replace this one's report.
  std::optional<RunLock> lock;
  if (role.writes_report) lock.emplace(dir);

  // The whole card is read and checked, and every derived value formed,
  // before anything else happens.
  const ClassicRun run = build_run(read_card_file(dir / "ruxa.in", io.err));

  // The report's temporary file is made (and its place checked) before any work.
  std::optional<ReportFile> report;
  if (role.writes_report) report.emplace(dir / "ruxa.out");

  RandomGenerator rng;
  rng.rstart(settings.seeds.i, settings.seeds.j, settings.seeds.k, settings.seeds.l);
  const RunDensities densities(run.density, dir, io.in, io.out, io.err);
  for (const std::string& w : density_reach_warnings(run, densities)) io.err << "ruxa: warning: " << w << '\n';

  if (report) report->write_header(header_of(run));

  const std::int64_t points =
      std::int64_t{run.scan.nmass > 0 ? run.scan.nmass : 0} * std::int64_t{run.scan.nscale > 0 ? run.scan.nscale : 0};
  Progress progress(io.err, settings.progress && run.nprn == 0, points);
  ReportSink sink(report ? &*report : nullptr, io.err, progress);
  progress.show(0);
  run_classic_scan(run, densities.access(), rng, io.err, role.evaluator, sink, nullptr,
                   [&progress] { progress.erase(); });
  progress.erase();
  if (report) report->finish();
  sink.check();
}

}  // namespace ruxa
