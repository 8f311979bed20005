// The weighted events of ruxa-xs --events: a Z(-> l l) H fiducial NLO run in
// the "zllh" region at 13.6 TeV with CT14nlo, integrated at low precision,
// then COUNT points per integrand drawn from the final grids and their
// events written as HepMC3 ASCII into FOLDER. Prints the time of the
// integration, of the events pass with its writing, the events and bytes
// written, and the rate.
//
// Usage: bench_fiducial_events [COUNT [THREADS [FOLDER]]]
//   defaults 100000 points per integrand, all cores, the system's temporary folder
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "xs/config.hpp"
#include "xs/extras.hpp"
#include "xs/fiducial_events_file.hpp"
#include "xs/pdf_source.hpp"
#include "xs/run.hpp"
#include "xs/run_energies.hpp"

int main(int argc, char** argv) {
  using namespace ruxa::xs;
  namespace fs = std::filesystem;
  try {
    if (!hepmc_available()) {
      std::cerr << "bench_fiducial_events: this build has no HepMC3\n";
      return 2;
    }
    const std::string count = argc > 1 ? argv[1] : "100000";
    const std::string threads = argc > 2 ? argv[2] : "0";
    const fs::path folder = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path();
    const fs::path file = folder / ("bench-fiducial-events-" + std::to_string(::getpid()) + ".hepmc");
    std::vector<std::string> words = {"ruxa-xs", "--process", "ZH", "--fiducial", "zllh", "--calls", "20000",
                                      "--iterations", "5", "--precision", "1e-6", "--quiet",
                                      "--pdf-path", std::string(RUXA_DEFAULT_PDFDATA) + "/lhapdf",
                                      "--events", file.string(), "--events-count", count};
    if (threads != "0") words.insert(words.end(), {"--threads", threads});
    std::vector<const char*> args;
    for (const std::string& w : words) args.push_back(w.c_str());
    const ParsedArgs parsed = parse_args(static_cast<int>(args.size()), args.data());
    const RunConfig& c = parsed.config;
    const PdfSource pdf(c.pdf, c.pdf_path, c.ew.mz);
    const ExtraSources extra(c, pdf);
    const auto t0 = std::chrono::steady_clock::now();
    RunResults r = run_energies(c, pdf, extra, {}, nullptr, true);
    const auto t1 = std::chrono::steady_clock::now();
    write_fiducial_events(c, pdf, r);
    const auto t2 = std::chrono::steady_clock::now();
    const double integrate = std::chrono::duration<double>(t1 - t0).count();
    const double events = std::chrono::duration<double>(t2 - t1).count();
    const auto bytes = fs::file_size(file);
    fs::remove(file);
    std::printf("threads %d, %s points per integrand: integration %.2f s; events pass and HepMC3 writing %.2f s,\n"
                "%lld events of %lld points in %.1f MB, %.0f events/s, %.0f bytes/event\n",
                usable_threads(c), count.c_str(), integrate, events, r.events->events, r.events->points,
                static_cast<double>(bytes) / 1e6, static_cast<double>(r.events->events) / events,
                static_cast<double>(bytes) / static_cast<double>(r.events->events));
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "bench_fiducial_events: " << e.what() << "\n";
    return 1;
  }
}
