// The inputs of a ruxa-xs run: command-line options over an optional TOML
// run file whose keys are the long option names without the dashes (plus a
// [ckm] table of moduli), checked before anything is computed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "kernel/vhdiff/fiducial_config.hpp"
#include "xs/physics.hpp"
#include "xs/point.hpp"

namespace ruxa::xs {

// A bad option or run-file entry (the project's error tree, common/error.hpp).
using UsageError = ::ruxa::UsageError;

// The order of the run: LO, NLO (LO plus the O(alpha_s) terms) or NNLO (NLO plus the O(alpha_s^2) terms).
enum class QcdOrder { lo, nlo, nnlo };
enum class IntegratorChoice { adaptive, vegas };
// The strong coupling: that of the PDF set, or --alphas running from alpha_s(MZ).
enum class CouplingSource { pdf, running };

const char* order_name(QcdOrder o);

struct RunConfig {
  std::string run_file;  // empty: none
  std::vector<Process> processes{Process::wplus, Process::wminus, Process::z};
  bool ppbar = false;
  double sqrts = 13600.0;  // the first of `energies`
  std::vector<double> energies{13600.0};
  std::vector<double> masses{125.0};
  std::string mh_text = "125";
  QcdOrder order = QcdOrder::nlo;
  std::string pdf = "CT14nlo";
  std::string pdf_path;
  ScaleChoice scale = ScaleChoice::dynamic;
  double xi_r = 1.0, xi_f = 1.0;
  int scales = 1;
  CouplingSource coupling = CouplingSource::pdf;
  double alphas_mz = 0.118;
  int alphas_loops = 2;
  std::string ckm_name = "pdg";  // pdg, unit or "run file"
  Ckm ckm = Ckm::pdg();
  Electroweak ew{};  // sw2 filled by finish()
  bool sw2_given = false;
  // The loop-induced g g -> Z H in the ZH rows (default: at NNLO), with the
  // pole masses of the top and bottom quarks in its loops and Yukawa couplings.
  bool ggzh = false;
  double mt = 172.5, mb = 4.75;  // GeV
  IntegratorChoice integrator = IntegratorChoice::adaptive;
  double precision = 1e-4;
  int calls = 100000, iterations = 10, seed = 0;
  int threads = 0;  // resolved to the usable cores
  std::string card;  // a classic card to run instead (empty: none)
  // PDF uncertainty over every member of the set, at the central scale pair.
  bool pdf_uncertainty = false;
  bool pdf_native_level = false;      // keep the set's ErrorConfLevel (else 68.27 %)
  bool pdf_replica_interval = false;  // replicas: median and central 68.27 % interval
  // alpha_s uncertainty from two alpha_s-varied sets of the same family (empty: none).
  std::string alphas_down, alphas_up;
  // dsigma/dM(VH) in bins (bin_edges empty: no distribution).
  bool distribution = false;
  std::string bins_text = "200:1000:16";
  std::vector<double> bin_edges;
  std::string plot;  // picture of the results (empty: none)
  std::string json, csv;
  // The fiducial analysis (--fiducial FILE|PRESET, or the run file's
  // [fiducial] table and [[histogram]] entries): LO and NLO cross sections
  // inside the cuts and their histograms, by the event Monte Carlo, for each
  // result row (absent: no fiducial part). `fiducial_source` says where it
  // came from ("preset stxs", "file cuts.toml", "run file run.toml").
  std::optional<vhdiff::FiducialSetup> fiducial;
  std::string fiducial_source;
  std::string fiducial_csv;  // the histograms as CSV (empty: none; "-": standard output)
  // Weighted events of the fiducial Monte Carlo (--events FILE, HepMC3
  // ASCII; empty: none) and the points drawn per integrand for them.
  std::string events;
  long long events_count = 10000;
  // The target relative error of the central fiducial NLO total (LO total at
  // LO): --precision when given, else kFiducialPrecision.
  double fiducial_precision = 1e-3;
  // Its most production iterations: --iterations when given, else kFiducialIterations.
  int fiducial_iterations = 40;
  bool quiet = false;
  bool strict = false;  // a precision not reached ends the run with a non-zero status

  // The run computes the O(alpha_s) terms (NLO and NNLO), the O(alpha_s^2) terms (NNLO).
  bool nlo() const { return order != QcdOrder::lo; }
  bool nnlo() const { return order == QcdOrder::nnlo; }
  bool vegas() const { return integrator == IntegratorChoice::vegas; }
  bool alphas_running() const { return coupling == CouplingSource::running; }
  // Whether the rows of process p include g g -> Z H.
  bool with_ggzh(Process p) const { return ggzh && p == Process::z; }
  bool fiducial_run() const { return fiducial.has_value(); }
};

// The fiducial Monte Carlo's target relative error when --precision is not given.
inline constexpr double kFiducialPrecision = 1e-3;
// Its most production iterations when --iterations is not given: enough for
// 1e-3 on the presets at --calls 100000 (Z(-> l l)H at NLO: 1.5e-3 after 10,
// about 23 needed); the iterations stop as soon as the precision is reached.
inline constexpr int kFiducialIterations = 40;

// What the command line asked for.
struct ParsedArgs {
  enum class Action { run, help, version } action = Action::run;
  std::string text;  // help or version text
  RunConfig config;
};

// Parses argv (and the run file it names). Throws UsageError.
ParsedArgs parse_args(int argc, const char* const* argv);

// The scale pairs of --scales 1|7|9 around (xi_r, xi_f), central first.
std::vector<ScalePair> scale_pairs(const RunConfig& c);

// Threshold masses of the classic running: charm, bottom, top (GeV).
inline constexpr double kRunningMc = 1.3, kRunningMb = 4.5, kRunningMt = 172.5;

std::string version_text();

}  // namespace ruxa::xs
