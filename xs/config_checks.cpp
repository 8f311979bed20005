// The checks of a ruxa-xs run's inputs taken together: contradictions
// between options, defaults that depend on other inputs, outputs that would
// overwrite each other, and inputs whose cross sections cannot be finite.
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "common/number_text.hpp"
#include "xs/config_parse.hpp"
#include "xs/fiducial_events_file.hpp"
#include "xs/ggzh_channel.hpp"

namespace ruxa::xs::detail {

namespace {

namespace fs = std::filesystem;

}  // namespace

bool same_destination(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  if (a == "-" || b == "-") return a == b;
  struct stat sa {}, sb {};
  const bool ea = ::stat(a.c_str(), &sa) == 0, eb = ::stat(b.c_str(), &sb) == 0;
  // A device or pipe is written straight through: the same one twice is one destination.
  if (ea && eb && !S_ISREG(sa.st_mode) && !S_ISREG(sb.st_mode)) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && !S_ISCHR(sa.st_mode);
  }
  // A file is written by renaming a finished temporary to its name in its
  // folder: two names are one destination when they are one name in one
  // folder (the folder compared by device and inode, so "./a", "a" and
  // "link-to-here/a" agree).
  const fs::path pa(a), pb(b);
  if (pa.filename() != pb.filename()) return false;
  const fs::path da = pa.parent_path().empty() ? fs::path(".") : pa.parent_path();
  const fs::path db = pb.parent_path().empty() ? fs::path(".") : pb.parent_path();
  struct stat fa {}, fb {};
  if (::stat(da.c_str(), &fa) != 0 || ::stat(db.c_str(), &fb) != 0) return a == b;
  return fa.st_dev == fb.st_dev && fa.st_ino == fb.st_ino;
}

namespace {

void check_outputs(const RunConfig& c) {
  if (same_destination(c.json, c.csv)) {
    throw UsageError("--json " + c.json + " and --csv " + c.csv + " name the same destination");
  }
}

}  // namespace

// The fiducial analysis: what goes with it, its precision and its CSV.
namespace {

// --events: one result row (the sum of its weights is that row's cross
// section), a file of its own, a build with HepMC3.
void check_events(const RunConfig& c, const std::string& where) {
  if (!hepmc_available()) {
    throw UsageError(where + " " + c.events +
                     ": this ruxa-xs was built without HepMC3 (install Debian's libhepmc3-dev and configure again)");
  }
  const std::size_t rows = c.energies.size() * c.masses.size() * c.processes.size();
  if (rows != 1) {
    throw UsageError(where + " " + c.events + ": the weighted events of one result row, but the run has " +
                     number_text(static_cast<long long>(rows)) + " (" + number_text(static_cast<long long>(c.processes.size())) +
                     " processes, " + number_text(static_cast<long long>(c.masses.size())) + " Higgs masses, " +
                     number_text(static_cast<long long>(c.energies.size())) +
                     " energies); give one --process, --mh and --sqrts");
  }
  for (const std::string* other : {&c.json, &c.csv, &c.plot, &c.fiducial_csv}) {
    if (same_destination(c.events, *other)) {
      throw UsageError(where + " " + c.events + " names the destination of --json, --csv, --plot or --fiducial-csv");
    }
  }
}

void check_fiducial(RunConfig& c, const Given& given) {
  auto has = [&](const char* k) { return given.count(k) != 0; };
  auto at = [&](const char* k) { return given.at(k); };
  if (has("fiducial") && has("fiducial-table")) {
    throw UsageError(at("fiducial") + " contradicts the fiducial tables of the run file (" + at("fiducial-table") +
                     "); give one of them");
  }
  if (has("events-count") && !has("events")) {
    throw UsageError(at("events-count") + ": the points of the weighted events, but --events is not given");
  }
  if (!c.fiducial_run()) {
    if (has("fiducial-csv")) throw UsageError(at("fiducial-csv") + ": the fiducial histograms, but --fiducial is not given");
    if (has("events")) {
      throw UsageError(at("events") + ": weighted events of the fiducial Monte Carlo, but --fiducial is not given");
    }
    return;
  }
  const std::string fid = has("fiducial") ? at("fiducial") : at("fiducial-table");
  // VEGAS of the inclusive part would share --calls, --iterations and --seed with the event Monte Carlo.
  if (c.vegas()) {
    throw UsageError(at("integrator") + " vegas with " + fid +
                     ": --calls, --iterations and --seed steer the fiducial Monte Carlo, and the inclusive cross "
                     "sections take the adaptive integrator; leave --integrator vegas out");
  }
  if (has("distribution")) {
    throw UsageError(at("distribution") + " with " + fid +
                     ": give the fiducial analysis an mvh [[histogram]] instead (variable = \"mvh\")");
  }
  if (c.scale == ScaleChoice::classic) {
    throw UsageError(at("scale") + " classic with " + fid +
                     ": the fiducial Monte Carlo takes one central scale for every term; use fixed or dynamic");
  }
  if (c.sw2_given) {
    throw UsageError(at("sw2") + " with " + fid +
                     ": the fiducial Monte Carlo takes sin^2 theta_W = 1 - MW^2/MZ^2 (G_mu scheme); leave --sw2 out");
  }
  c.fiducial_precision = has("precision") ? c.precision : kFiducialPrecision;
  c.fiducial_iterations = has("iterations") ? c.iterations : kFiducialIterations;
  if (has("events")) check_events(c, at("events"));
  if (c.fiducial_csv.empty()) return;
  for (const std::string* other : {&c.json, &c.csv, &c.plot}) {
    if (same_destination(c.fiducial_csv, *other)) {
      throw UsageError(at("fiducial-csv") + " " + c.fiducial_csv + " names the destination of --json, --csv or --plot");
    }
  }
}

}  // namespace

// The uncertainties, the distribution and the picture.
namespace {

void check_extras(RunConfig& c, const Given& given) {
  auto has = [&](const char* k) { return given.count(k) != 0; };
  auto at = [&](const char* k) { return given.at(k); };
  if (!c.pdf_uncertainty) {
    for (const char* k : {"pdf-native-level", "pdf-replica-interval"})
      if (has(k)) throw UsageError(at(k) + ": a setting of the PDF uncertainty, but --pdf-uncertainty is not given");
  }
  if (c.pdf_uncertainty && c.pdf.find('/') != std::string::npos) {
    throw UsageError(at("pdf-uncertainty") + " takes every member of the set, but --pdf " + c.pdf +
                     " names one member; give the set name alone");
  }
  if (c.vegas()) {
    for (const char* k : {"pdf-uncertainty", "distribution"})
      if (has(k)) throw UsageError(at(k) + ": computed with the adaptive integrator only, but the integrator is vegas");
  }
  if (!c.alphas_down.empty() && c.alphas_running()) {
    throw UsageError(at("alphas-uncertainty") + " varies the coupling with the sets, but --alphas running fixes it; use --alphas pdf");
  }
  if (c.nnlo()) {
    if (has("distribution")) throw UsageError(at("distribution") + ": computed at LO and NLO, but the order is NNLO");
  }
  if (has("bins") && !c.distribution) throw UsageError(at("bins") + ": bins of a distribution, but --distribution is not given");
  if (c.distribution && c.bin_edges.empty()) c.bin_edges = bins("--bins", c.bins_text);
  if (!c.plot.empty() && (same_destination(c.plot, c.json) || same_destination(c.plot, c.csv))) {
    throw UsageError(at("plot") + " " + c.plot + " names the destination of --json or --csv");
  }
}

}  // namespace

void check(RunConfig& c, const Given& given) {
  auto has = [&](const char* k) { return given.count(k) != 0; };
  auto at = [&](const char* k) { return given.at(k); };
  if (has("card")) {
    // A card holds every physics input and the integration settings itself.
    for (const auto& [key, where] : given) {
      if (key != "card" && key != "json" && key != "csv" && key != "threads" && key != "strict") {
        throw UsageError(where + " cannot be given with " + at("card") + " " + c.card +
                         ": the card holds every input of the run (only --json, --csv, --threads and --quiet go with it)");
      }
    }
    check_outputs(c);
    return;
  }
  if (!c.sw2_given) c.ew.sw2 = 1.0 - (c.ew.mw * c.ew.mw) / (c.ew.mz * c.ew.mz);
  if (!(c.ew.sw2 > 0.0 && c.ew.sw2 < 1.0)) {
    throw UsageError("--mw " + number_text(c.ew.mw) + " and --mz " + number_text(c.ew.mz) +
                     " give sin^2 theta_W = 1 - MW^2/MZ^2 = " + number_text(c.ew.sw2) + ", outside (0, 1)");
  }
  if (has("ckm-table") && has("ckm")) {
    throw UsageError(at("ckm") + " contradicts the [ckm] table (" + at("ckm-table") + "); give one of them");
  }
  if (!c.alphas_running()) {
    for (const char* k : {"alphas-mz", "alphas-loops"})
      if (has(k)) throw UsageError(at(k) + ": applies to --alphas running only, and the coupling is that of the PDF set");
  }
  check_fiducial(c, given);
  if (!c.vegas()) {
    // With --fiducial they are the settings of the fiducial Monte Carlo.
    for (const char* k : {"calls", "iterations", "seed"})
      if (has(k) && !c.fiducial_run()) throw UsageError(at(k) + ": a VEGAS setting, but the integrator is adaptive (--integrator vegas)");
  } else if (has("precision")) {
    throw UsageError(at("precision") + ": steers the adaptive integrator; VEGAS runs --calls and --iterations");
  }
  if (c.nnlo()) {
    if (c.vegas()) {
      throw UsageError(at("integrator") + ": NNLO is integrated by the adaptive integrator only (--integrator adaptive)");
    }
    if (c.scale == ScaleChoice::classic) {
      throw UsageError(at("scale") + ": classic is the classic program's NLO convention; NNLO takes fixed or dynamic");
    }
    // The three-loop running belongs to NNLO; other loop numbers only when asked for.
    if (c.alphas_running() && !has("alphas-loops")) c.alphas_loops = 3;
  }
  if (c.scale == ScaleChoice::classic) {
    if (c.xi_r != c.xi_f) {
      throw UsageError("--scale classic has one scale factor, but --xi-r " + number_text(c.xi_r) + " and --xi-f " +
                       number_text(c.xi_f) + " differ");
    }
    if (c.scales != 1) {
      throw UsageError("--scales " + number_text(c.scales) +
                       " varies xi_R and xi_F apart, which --scale classic (one factor) does not have");
    }
  }
  // g g -> Z H: on by default at NNLO (it is of O(alpha_s^2)), when the build has it.
  if (!has("ggzh")) c.ggzh = c.nnlo() && ggzh_available();
  if (c.ggzh && !ggzh_available()) {
    throw UsageError(at("ggzh") + " on: this build has no g g -> Z H channel (configured with RUXA_GGZH=OFF)");
  }
  if (!(c.mb < c.mt)) {
    throw UsageError("--mb " + number_text(c.mb) + " GeV is not below --mt " + number_text(c.mt) + " GeV");
  }
  check_outputs(c);
  check_extras(c, given);
  for (double sqrts : c.energies) {
  for (double m : c.masses) {
    for (Process p : c.processes) {
      const double mv = boson_mass(p, c.ew);
      if (!(sqrts > m + mv)) {
        throw UsageError("--sqrts " + number_text(sqrts) + " GeV is not above MH + MV = " + number_text(m) + " + " +
                         number_text(mv) + " = " + number_text(m + mv) + " GeV of " + std::string(process_name(p)));
      }
    }
  }
  }
}


}  // namespace ruxa::xs::detail
