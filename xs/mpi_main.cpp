#include "xs/mpi_main.hpp"

#include <mpi.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "integration/event_vegas_mpi.hpp"
#include "integration/mpi_job.hpp"
#include "integration/mpi_tasks.hpp"
#include "run/mpi_main.hpp"
#include "xs/config.hpp"
#include "xs/exit_status.hpp"
#include "xs/pdf_source.hpp"

namespace ruxa::xs {
namespace {

// A failure crosses between the ranks as the exit status it leads to and
// its message; it is thrown again as an error of that status.
FailureText describe(std::exception_ptr e) {
  const int status = exit_status(e);
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return {status, x.what()};
  } catch (...) {
    return {status, "an exception that is not a std::exception"};
  }
}

[[noreturn]] void rethrow(const FailureText& f) {
  switch (f.kind) {
    case kStatusUsage: throw UsageError(f.message);
    case kStatusFiles: throw IoError(f.message);
    case kStatusIntegration: throw IntegrationError(f.message);
    default: throw std::runtime_error(f.message);
  }
}

// RUXA_MPI_TEST_FAULT=<rank>:error|signal|setup, for the tests of failing
// ranks: the first point of that rank fails (error), the rank dies by
// SIGKILL before its results are sent (signal), or its set-up fails (setup:
// the densities cannot be read there, as on a node without the data).
struct Fault {
  int rank = -1;
  bool signal = false;
  bool setup = false;
};

Fault fault_from_environment() {
  const char* v = std::getenv("RUXA_MPI_TEST_FAULT");
  if (v == nullptr) return {};
  const std::string_view s(v);
  const auto colon = s.find(':');
  Fault f;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + (colon == std::string_view::npos ? 0 : colon), f.rank);
  const std::string_view kind = colon == std::string_view::npos ? std::string_view() : s.substr(colon + 1);
  f.signal = kind == "signal";
  f.setup = kind == "setup";
  if (ec != std::errc{} || end != s.data() + colon || f.rank < 0 ||
      (kind != "error" && kind != "signal" && kind != "setup")) {
    throw UsageError("RUXA_MPI_TEST_FAULT='" + std::string(s) + "' is not <rank>:error|signal|setup");
  }
  return f;
}

// The tasks of a run (its points, then its extras) by self-scheduling
// (integration/mpi_tasks.hpp): rank 0 hands out the tasks costliest first,
// each to the next rank with a free thread. The expected costs (run(),
// compute_extras()) only order the list: the true cost of the points of a
// scan drifts along it (at NNLO with 7 pairs ZH at 110 GeV takes 1.9 times
// as long as at 185 GeV, W+H,W-H 1.06 times, measured on one core), and
// whichever rank ends a task first takes the next, so that an expensive task
// started first never leaves the others idle at the end.
class MpiShare final : public PointShare {
 public:
  MpiShare(MpiJob& job, Fault fault) : job_(job), fault_(fault) {}

  bool fails_at_setup() const { return fault_.setup && fault_.rank == job_.rank(); }

  void run(const Tasks& tasks, int threads) override {
    SharedTasks shared;
    shared.order = costliest_first(tasks.cost);
    shared.work = tasks.work;
    shared.pack = tasks.pack;
    shared.unpack = tasks.unpack;
    shared.after = tasks.after;
    const auto r = static_cast<std::size_t>(job_.rank());
    if (fault_.rank == job_.rank() && !fault_.setup && r < shared.order.size()) {
      // The rank's first task (its own from the start) fails, or the rank dies in it.
      const std::size_t first = shared.order[r];
      shared.work = [this, first, &tasks](std::size_t i) {
        if (i == first) {
          if (fault_.signal) std::raise(SIGKILL);
          throw IntegrationError("test fault: the point fails on MPI rank " + std::to_string(job_.rank()));
        }
        tasks.work(i);
      };
    }
    run_shared_tasks(job_, shared, threads);
  }

  // --fiducial: every rank runs the event Monte Carlo, each evaluating its
  // block of every wave's chunks; made on the first call (collective).
  EventChunkExecutor* event_executor(int threads) override {
    if (!events_) events_ = std::make_unique<MpiChunkExecutor>(job_, threads);
    return events_.get();
  }

 private:
  MpiJob& job_;
  Fault fault_;
  std::unique_ptr<MpiChunkExecutor> events_;
};

class NullBuffer final : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// What the run of these arguments reads: the command line, RUXA_SEED, the
// run file, a classic card and the density data it names, or the densities
// of --pdf and --alphas-uncertainty: a CTEQ6 table, or of an LHAPDF set the
// member used and the set's .info file, and every file of the set's folder
// for --pdf-uncertainty, which reads every member (CT14nlo's 57 members,
// 82 MB, take 30 ms to hash from the page cache; from a cold network file
// system, the time to read them). Arguments that do not parse add only the
// command line: every rank then meets the same error and rank 0 reports it.
InputPrints inputs_of(int argc, char** argv) {
  InputPrints prints;
  std::string line;
  for (int i = 1; i < argc; ++i) {
    line += argv[i];
    line += '\0';
  }
  prints.add_text("the command line", line);
  const char* seed = std::getenv("RUXA_SEED");
  prints.add_text("the environment variable RUXA_SEED", seed != nullptr ? "set to " + std::string(seed) : "unset");
  try {
    const ParsedArgs args = parse_args(argc, argv);
    if (args.action != ParsedArgs::Action::run) return prints;
    const RunConfig& c = args.config;
    if (!c.run_file.empty()) prints.add_file("the run file " + c.run_file, c.run_file);
    if (!c.card.empty()) {
      const std::filesystem::path card(c.card);
      add_card_inputs(prints, card, card.parent_path().empty() ? std::filesystem::path(".") : card.parent_path());
      return prints;
    }
    for (const std::string* spec : {&c.pdf, &c.alphas_down, &c.alphas_up}) {
      if (spec->empty()) continue;
      try {
        const PdfSource pdf(*spec, c.pdf_path, c.ew.mz);
        const std::filesystem::path file(pdf.info().file);
        if (pdf.info().kind == "LHAPDF" && c.pdf_uncertainty && spec == &c.pdf) {
          prints.add_folder("the LHAPDF set " + pdf.info().name, file.parent_path());
        } else if (pdf.info().kind == "LHAPDF") {
          // One member is read: it and the set's settings.
          const std::string set = "the LHAPDF set " + pdf.info().name + ", file ";
          const std::string info = pdf.info().name + ".info";
          prints.add_file(set + info, file.parent_path() / info);
          prints.add_file(set + file.filename().string(), file);
        } else {
          prints.add_file("the CTEQ6 table " + file.filename().string(), file);
        }
      } catch (const std::exception&) {
        // Reported by the run itself.
      }
    }
  } catch (const std::exception&) {
  }
  return prints;
}

}  // namespace

int run_mpi_program(int argc, char** argv, ProgramBody body) {
  if (!launched_by_mpi()) return body(argc, argv, nullptr, true);
  MpiSession session(argc, argv);
  MpiJob job(describe, rethrow);
  if (job.size() == 1) return body(argc, argv, nullptr, true);

  // Every rank must read what rank 0 reads, before any point is shared.
  try {
    job.check_same_inputs(inputs_of(argc, argv), 3);
  } catch (const std::exception& e) {
    if (job.root()) std::cerr << "ruxa-xs: error: " << e.what() << "\n";
    return 3;
  }

  Fault fault;
  try {
    fault = fault_from_environment();
  } catch (const UsageError&) {
    // Every rank meets the same bad value: rank 0 reports it, as for an option.
  }
  MpiShare share(job, fault);
  // The workers write nothing: their standard output is dropped and their
  // standard error kept for a failure of their own.
  NullBuffer null_buffer;
  std::ostringstream errors;
  std::streambuf* const cout_buffer = std::cout.rdbuf();
  std::streambuf* const cerr_buffer = std::cerr.rdbuf();
  if (!job.root()) {
    std::cout.rdbuf(&null_buffer);
    std::cerr.rdbuf(errors.rdbuf());
  }
  int status = 0;
  if (std::getenv("RUXA_MPI_TEST_FAULT") != nullptr && fault.rank < 0) {
    if (job.root()) std::cerr << "ruxa-xs: error: RUXA_MPI_TEST_FAULT is not <rank>:error|signal|setup\n";
    status = 2;
  } else if (share.fails_at_setup()) {
    std::cerr << "ruxa-xs: error: test fault: the parton densities cannot be read on MPI rank " << job.rank() << "\n";
    status = 3;
  } else {
    status = body(argc, argv, &share, job.root());
  }
  try {
    if (status == 0) {
      job.finish();
    } else if (job.root()) {
      job.stop_workers({status, "stopped by rank 0"});
    } else if (!job.settled()) {
      // A failure of this worker alone: its message, without the program's prefix.
      std::string message = errors.str();
      const std::string prefix = "ruxa-xs: error: ";
      if (message.rfind(prefix, 0) == 0) message.erase(0, prefix.size());
      while (!message.empty() && message.back() == '\n') message.pop_back();
      job.fail({status, message});
    }
  } catch (const std::exception& e) {
    // finish() on rank 0: a worker that failed on its own.
    if (job.root()) std::cerr << "ruxa-xs: error: " << e.what() << "\n";
    const FailureText f = describe(std::current_exception());
    status = f.kind;
  }
  std::cout.rdbuf(cout_buffer);
  std::cerr.rdbuf(cerr_buffer);
  return status;
}

}  // namespace ruxa::xs
