#include "run/mpi_main.hpp"

#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/text.hpp"
#include "integration/mpi_evaluator.hpp"
#include "integration/mpi_job.hpp"
#include "pdf/cteq6/cteq6.hpp"
#include "pdf/lhapdf/set_files.hpp"
#include "run/app.hpp"
#include "run/card.hpp"
#include "run/exit_status.hpp"
#include "run/environment.hpp"
#include "run/signal_cleanup.hpp"

namespace ruxa {
namespace {

// Output of the ranks that do not write: accepted and dropped.
class NullBuffer final : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// RUXA_MPI_TEST_FAULT=<rank>:<kind>[:<iterations>], for the tests of failing
// ranks: on that rank the integrand fails (error) or the process dies by
// SIGKILL (signal) after that many VEGAS iterations, or the set-up fails (setup: the
// card cannot be read there, as on a node without the shared folder).
// Unset, nothing is made to fail.
MpiFault fault_from_environment() {
  const char* v = std::getenv("RUXA_MPI_TEST_FAULT");
  if (v == nullptr) return {};
  const std::string_view s(v);
  auto bad = [&] {
    return SettingError("RUXA_MPI_TEST_FAULT='" + std::string(s) +
                        "' is not <rank>:error|signal|setup[:<iterations>]");
  };
  const auto c1 = s.find(':');
  if (c1 == std::string_view::npos) throw bad();
  const auto c2 = s.find(':', c1 + 1);
  MpiFault f;
  const auto r = std::from_chars(s.data(), s.data() + c1, f.rank);
  if (r.ec != std::errc{} || r.ptr != s.data() + c1 || f.rank < 0) throw bad();
  const std::string_view kind = s.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1);
  if (kind == "error") f.kind = MpiFault::Kind::error;
  if (kind == "signal") f.kind = MpiFault::Kind::signal;
  if (kind == "setup") f.kind = MpiFault::Kind::setup;
  if (f.kind == MpiFault::Kind::none) throw bad();
  if (c2 != std::string_view::npos) {
    const auto a = std::from_chars(s.data() + c2 + 1, s.data() + s.size(), f.after);
    if (a.ec != std::errc{} || a.ptr != s.data() + s.size() || f.after < 0) throw bad();
  }
  return f;
}

// Prints an error as the one-process program does.
int report(const std::exception_ptr& e) {
  std::cout.flush();
  try {
    std::rethrow_exception(e);
  } catch (const Error& x) {
    std::ostream& stream = belongs_on_standard_output(x) ? std::cout : std::cerr;
    stream << x.what() << std::endl;
    return exit_status(x);
  } catch (const std::exception& x) {
    std::cerr << "ruxa: internal error: " << x.what() << std::endl;
    return 1;
  }
}

// The exit status of an error without printing it.
int status_of(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const Error& x) {
    return exit_status(x);
  } catch (...) {
    return 1;
  }
}

}  // namespace

bool run_under_mpi() { return launched_by_mpi(); }

void add_card_inputs(InputPrints& prints, const std::filesystem::path& card, const std::filesystem::path& tables) {
  prints.add_file("the card " + card.filename().string(), card);
  try {
    NullBuffer null_buffer;
    std::ostream warnings(&null_buffer);
    const Card c = read_card_file(card, warnings);
    if (c.ngroup == 1) {
      if (const auto name = Cteq6::table_file_name(c.nset)) prints.add_file("the CTEQ6 table " + *name, tables / *name);
    } else if (c.ngroup == 0) {
      const lhagrid::SetFiles set = lhagrid::open_set(std::string(trim_trailing_blanks(c.pdfname)),
                                                      lhagrid::data_path(trim_trailing_blanks(c.pdfpath)));
      prints.add_folder("the LHAPDF set " + set.name, set.folder);
    }
  } catch (const std::exception&) {
    // The run meets the same fault on every rank and reports it.
  }
}

int run_mpi_program(int argc, char** argv) {
  MpiSession session(argc, argv);
  MpiJob job;
  NullBuffer null_buffer;
  std::ostream null_stream(&null_buffer);
  std::istringstream no_input;
  std::exception_ptr failure;
  try {
    // First of all, and on every rank: the same inputs as rank 0.
    InputPrints inputs;
    add_card_inputs(inputs, "ruxa.in", ".");
    const char* seed = std::getenv("RUXA_SEED");
    inputs.add_text("the environment variable RUXA_SEED", seed != nullptr ? "set to " + std::string(seed) : "unset");
    job.check_same_inputs(inputs, job.describe(std::make_exception_ptr(IoError(""))).kind);
    RunSettings settings = settings_from_environment();
    settings.progress = job.root() && ::isatty(2) == 1;
    // When one rank fails on its own (killed, say), the MPI runtime ends the
    // others with SIGTERM: rank 0 then leaves no unfinished report.
    install_signal_cleanup();
    const int n = settings.threads;
    const MpiFault fault = fault_from_environment();
    if (fault.kind == MpiFault::Kind::setup && fault.rank == job.rank()) {
      throw IoError("ruxa.in: test fault: the card cannot be read on MPI rank " + std::to_string(job.rank()));
    }
    const MpiEvaluator evaluator(job, n, fault);
    if (job.root()) {
      run_program(".", {std::cin, std::cout, std::cerr}, settings, RunRole{evaluator, true});
    } else {
      run_program(".", {no_input, null_stream, null_stream}, settings, RunRole{evaluator, false});
    }
    job.finish();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    std::cout.flush();
    return std::cout ? 0 : 1;
  }
  if (job.root()) {
    // Rank 0 reports; the workers still waiting learn of the failure.
    const int status = report(failure);
    try {
      job.stop_workers(job.describe(failure));
    } catch (...) {
    }
    return status;
  }
  // A worker: a failure the job has agreed on is reported by rank 0; one of
  // its own goes to rank 0, which reports it and ends the job.
  if (!job.settled()) {
    try {
      job.fail(job.describe(failure));
    } catch (...) {
    }
  }
  return status_of(failure);
}

}  // namespace ruxa
