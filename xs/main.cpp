// ruxa-xs: W+H, W-H and ZH cross sections at LO and NLO QCD from one command.
// Exit status: 0 success, 2 a bad option or run-file entry, 3 parton densities
// or files, 4 integration (a result that is not finite), 1 anything else.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "xs/card_mode.hpp"
#include "xs/config.hpp"
#include "xs/extras.hpp"
#include "xs/output.hpp"
#include "xs/plot_run.hpp"
#include "xs/pdf_source.hpp"
#include "xs/run.hpp"
#ifdef RUXA_MPI
#include "xs/mpi_main.hpp"
#endif

namespace {

namespace fs = std::filesystem;
using namespace ruxa;
using namespace ruxa::xs;

// Writes `text` to `file` through a temporary beside it, so that a failed
// write never leaves a truncated file; "-" is standard output. A target that
// exists and is not a regular file (a device such as /dev/stdout or /dev/null,
// a named pipe) is written straight through: renaming over it would replace
// the device itself.
void write_output(const std::string& file, const std::string& text, const char* option) {
  if (file == "-") {
    std::cout << text << std::flush;
    return;
  }
  const fs::path target(file);
  std::error_code st;
  const fs::file_status status = fs::status(target, st);
  if (!st && fs::exists(status) && !fs::is_regular_file(status)) {
    std::ofstream out(target, std::ios::binary);
    out << text;
    out.close();
    if (!out) throw IoError(std::string(option) + " " + file + ": cannot write to it");
    return;
  }
  const fs::path tmp = target.parent_path() / ("." + target.filename().string() + ".ruxa-xs-tmp");
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::error_code ec;
      fs::remove(tmp, ec);
      throw IoError(std::string(option) + " " + file + ": cannot write the file");
    }
  }
  std::error_code ec;
  fs::rename(tmp, target, ec);
  if (ec) {
    fs::remove(tmp, ec);
    throw IoError(std::string(option) + " " + file + ": cannot write the file");
  }
}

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
  try {
    const ParsedArgs args = parse_args(argc, argv);
    if (args.action != ParsedArgs::Action::run) {
      std::cout << args.text;
      return 0;
    }
    const RunConfig& c = args.config;
    check_destination(c.json, "--json");
    check_destination(c.csv, "--csv");
    check_destination(c.plot, "--plot");
    if (!c.card.empty()) {
      const CardResults r = run_card(c.card, usable_threads(c), std::cerr);
      if (c.json != "-" && c.csv != "-") std::cout << card_table_text(r) << std::flush;
      if (!c.json.empty()) write_output(c.json, card_json_text(r), "--json");
      if (!c.csv.empty()) write_output(c.csv, card_csv_text(r), "--csv");
      return 0;
    }
    const PdfSource pdf(c.pdf, c.pdf_path, c.ew.mz);
    for (const std::string& w : density_reach_warnings(c, pdf)) {
      if (writes) std::cerr << "ruxa-xs: warning: " << w << "\n";
    }
    const ExtraSources extra_sources(c, pdf);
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
    RunResults r = run(c, pdf, progress, share);
    if (drawn) std::cerr << "\r" << std::string(60, ' ') << "\r" << std::flush;
    if (!writes) return 0;
    // The uncertainties and the distribution are formed by the writing process alone.
    r.extras = compute_extras(c, pdf, extra_sources, r);

    if (c.json != "-" && c.csv != "-") std::cout << table_text(c, pdf.info(), r) << std::flush;
    const std::string json = json_text(c, pdf.info(), r);
    if (!c.json.empty()) write_output(c.json, json, "--json");
    if (!c.csv.empty()) write_output(c.csv, csv_text(c, r), "--csv");
    if (!c.plot.empty()) draw_plot(c.plot, json, c.json);
    if (!r.converged || !r.extras.converged) {
      std::cerr << "ruxa-xs: warning: the precision " << number_text(c.precision)
                << " was not reached everywhere (achieved " << number_text(r.achieved_precision) << ")\n";
    }
    return 0;
  } catch (const UsageError& e) {
    std::cerr << "ruxa-xs: error: " << e.what() << "\n";
    return 2;
  } catch (const CardError& e) {
    std::cerr << "ruxa-xs: error: " << e.what() << "\n";
    return 2;
  } catch (const SettingError& e) {
    std::cerr << "ruxa-xs: error: " << e.what() << "\n";
    return 2;
  } catch (const PdfError& e) {
    std::cerr << "ruxa-xs: error: " << e.what() << "\n";
    return 3;
  } catch (const IoError& e) {
    std::cerr << "ruxa-xs: error: " << e.what() << "\n";
    return 3;
  } catch (const IntegrationError& e) {
    std::cerr << "ruxa-xs: error: " << e.what() << "\n";
    return 4;
  } catch (const std::exception& e) {
    std::cerr << "ruxa-xs: error: " << e.what() << "\n";
    return 1;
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
