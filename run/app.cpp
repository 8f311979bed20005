#include "run/app.hpp"

#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "common/number_text.hpp"
#include "integration/parallel_evaluator.hpp"
#include "integration/random.hpp"
#include "run/card.hpp"
#include "run/classic_run.hpp"
#include "run/classic_scan.hpp"
#include "run/densities.hpp"
#include "run/driver.hpp"
#include "run/report.hpp"

namespace ruxa {
namespace {

// No phase space for H V production: the energy does not exceed MH + MV.
bool below_threshold(const Collision& c, double amh, double ecm) { return !(amh + vector_boson_mass(c) < ecm); }

// Numbers of the warnings; a not-a-number is spelled as in the report.
std::string shortest(double v) { return std::isnan(v) ? "NaN" : number_text(v); }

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
  ReportSink(ReportFile& report, const ClassicRun& run, std::ostream& err) : report_(report), run_(run), err_(err) {}
  void block(const BlockValues& b) override {
    report_.write_block(b);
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
  ReportFile& report_;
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
  // The whole card is read and checked, and every derived value formed,
  // before anything else happens.
  const ClassicRun run = build_run(read_card_file(dir / "ruxa.in", io.err));

  RandomGenerator rng;
  rng.rstart(12, 34, 56, 78);
  const RunDensities densities(run.density, dir, io.in, io.out, io.err);

  ReportFile report(dir / "ruxa.out");
  report.write_header(header_of(run));

  const std::unique_ptr<BatchEvaluator> evaluator = make_evaluator(threads);
  ReportSink sink(report, run, io.err);
  run_classic_scan(run, densities.access(), rng, io.err, *evaluator, sink);
  report.finish();
}

}  // namespace ruxa
