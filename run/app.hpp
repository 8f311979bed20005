// One whole run of the program: card, set-up, scan, report.
#pragma once

#include <filesystem>
#include <iosfwd>

#include "run/seeds.hpp"

namespace ruxa {

struct RunStreams {
  std::istream& in;   // operator answers (the degenerate-table pause)
  std::ostream& out;  // CTEQ6 messages
  std::ostream& err;  // VEGAS progress, warnings
};

// How a run is carried out, from the environment: none of it changes a digit
// of the report except the seeds.
struct RunSettings {
  int threads = 1;        // 1: on the calling thread alone
  Seeds seeds = {};       // the random stream's start
  bool progress = false;  // a progress line on `err` (a terminal) for NPRN 0
};

// Runs the card "ruxa.in" of folder `dir` and writes "ruxa.out" there; the
// CTEQ6 tables are read from the same folder, which the run locks against a
// second run. The integrands are evaluated on `settings.threads` threads; the
// report and every printed line are the same for any count. Fatal conditions
// throw Error. A grid point whose results are not all finite is written to the
// report as it is and, once the report is complete, ends the run with an
// IntegrationError naming the first such point.
void run_program(const std::filesystem::path& dir, const RunStreams& streams, const RunSettings& settings = {});

}  // namespace ruxa
