// ruxa-xs: W+H, W-H and ZH cross sections at LO, NLO and NNLO QCD from one
// command. The exit statuses are those of xs/exit_status.hpp.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "xs/card_mode.hpp"
#include "xs/config.hpp"
#include "xs/exit_status.hpp"
#include "xs/extras.hpp"
#include "xs/fiducial_events_file.hpp"
#include "xs/fiducial_output.hpp"
#include "xs/fiducial_point.hpp"
#include "xs/output.hpp"
#include "xs/output_file.hpp"
#include "xs/plot_run.hpp"
#include "xs/pdf_source.hpp"
#include "xs/run.hpp"
#include "xs/run_energies.hpp"
#include "xs/set_checks.hpp"
#ifdef RUXA_MPI
#include "xs/mpi_main.hpp"
#endif

namespace {

namespace fs = std::filesystem;
using namespace ruxa;
using namespace ruxa::xs;

// The folder of an output file must exist before the run starts.
void check_destination(const std::string& file, const char* option) {
  if (file.empty() || file == "-") return;
  const fs::path p(file);
  std::error_code ec;
  const fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
  if (!fs::is_directory(dir, ec)) throw UsageError(std::string(option) + " " + file + ": the folder " + dir.string() + " does not exist");
  if (fs::is_directory(p, ec)) throw UsageError(std::string(option) + " " + file + ": is a folder, not a file");
}

// The whole program; with a share, this process integrates only its points
// and writes the outputs only when `writes` (rank 0 of an MPI job).
int xs_main(int argc, char** argv, PointShare* share, bool writes) {
  const auto start = std::chrono::steady_clock::now();
  try {
    const ParsedArgs args = parse_args(argc, argv);
    if (args.action != ParsedArgs::Action::run) {
      if (writes) write_standard_output(args.text);
      return 0;
    }
    const RunConfig& c = args.config;
    check_destination(c.json, "--json");
    check_destination(c.csv, "--csv");
    check_destination(c.plot, "--plot");
    check_destination(c.fiducial_csv, "--fiducial-csv");
    check_destination(c.events, "--events");
    if (!c.card.empty()) {
      // Under MPI every rank runs the card (its points are not shared); rank 0 writes.
      const CardResults r = run_card(c.card, usable_threads(c), std::cerr);
      if (!writes) return 0;
      if (c.json != "-" && c.csv != "-") write_standard_output(card_table_text(r));
      if (!c.json.empty()) write_output(c.json, card_json_text(r), "--json");
      if (!c.csv.empty()) write_output(c.csv, card_csv_text(r), "--csv");
      return 0;
    }
    const PdfSource pdf(c.pdf, c.pdf_path, c.ew.mz);
    for (const std::string& w : density_reach_warnings(c, pdf)) {
      if (writes) std::cerr << "ruxa-xs: warning: " << w << "\n";
    }
    for (const std::string& w : fiducial_warnings(c)) {
      if (writes) std::cerr << "ruxa-xs: warning: " << w << "\n";
    }
    const ExtraSources extra_sources(c, pdf);
    check_sets(c, pdf, std::cerr);
    if (!c.plot.empty()) check_plotting();

    const bool bar = !c.quiet && isatty(STDERR_FILENO) != 0;
    bool drawn = false;
    Progress progress = [&](std::size_t done, std::size_t all, double elapsed) {
      if (!bar || elapsed < 1.0) return;
      const double left = done > 0 ? elapsed * static_cast<double>(all - done) / static_cast<double>(done) : 0.0;
      std::string line = "\rruxa-xs: point " + number_text(done) + " of " + number_text(all) + ", about " +
                         number_text(static_cast<long long>(left + 0.5)) + " s left   ";
      std::cerr << line << std::flush;
      drawn = true;
    };
    // With a share, the points and the extras are shared among the processes.
    RunResults r = run_energies(c, pdf, extra_sources, progress, share, writes);
    if (drawn) std::cerr << "\r" << std::string(60, ' ') << "\r" << std::flush;
    if (!writes) return 0;
    settle_convergence(c, r);
    // The time of everything up to the outputs: options, densities, points, uncertainties, distribution.
    r.wall_time = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The weighted events after the integration, on this process alone.
    if (!c.events.empty()) write_fiducial_events(c, pdf, r);

    if (c.json != "-" && c.csv != "-" && c.fiducial_csv != "-") write_standard_output(table_text(c, pdf.info(), r));
    const std::string json = json_text(c, pdf.info(), r);
    if (!c.json.empty()) write_output(c.json, json, "--json");
    if (!c.csv.empty()) write_output(c.csv, csv_text(c, r), "--csv");
    if (!c.fiducial_csv.empty()) write_output(c.fiducial_csv, fiducial_csv_text(c, r), "--fiducial-csv");
    if (!c.plot.empty()) draw_plot(c.plot, json, c.json);
    if (!r.converged) {
      std::cerr << "ruxa-xs: " << (c.strict ? "error" : "warning") << ": " << precision_note(c, r) << "\n";
      if (c.strict) return kStatusIntegration;
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "ruxa-xs: error: " << e.what() << "\n";
    return exit_status(std::current_exception());
  }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef RUXA_MPI
  return ruxa::xs::run_mpi_program(argc, argv, xs_main);
#else
  return xs_main(argc, argv, nullptr, true);
#endif
}
