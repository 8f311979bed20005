// One whole run of the program: card, set-up, scan, report.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace ruxa {

class BatchEvaluator;

struct RunStreams {
  std::istream& in;   // operator answers (the degenerate-table pause)
  std::ostream& out;  // CTEQ6 messages
  std::ostream& err;  // VEGAS progress, warnings
};

// Runs the card "ruxa.in" of folder `dir` and writes "ruxa.out" there; the
// CTEQ6 tables are read from the same folder. The integrands are evaluated
// on `threads` threads (1: on the calling thread alone); the report and
// every printed line are the same for any count. Fatal conditions throw Error.
void run_program(const std::filesystem::path& dir, const RunStreams& streams, int threads = 1);

// One process of a run shared by several: the integrands are evaluated
// through `evaluator`, and the report is written only when `writes_report`.
struct RunRole {
  const BatchEvaluator& evaluator;
  bool writes_report = true;
};
void run_program(const std::filesystem::path& dir, const RunStreams& streams, const RunRole& role);

}  // namespace ruxa
