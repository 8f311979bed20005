#include "run/mpi_main.hpp"

#include <charconv>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "integration/mpi_evaluator.hpp"
#include "integration/mpi_job.hpp"
#include "run/app.hpp"
#include "run/exit_status.hpp"
#include "run/threads.hpp"

namespace ruxa {
namespace {

// Output of the ranks that do not write: accepted and dropped.
class NullBuffer final : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// RUXA_MPI_TEST_FAULT=<rank>:error|signal makes the integrand fail (an
// error) or the process die (SIGKILL) on that rank, for the tests of failing
// ranks; unset, nothing is made to fail.
MpiFault fault_from_environment() {
  const char* v = std::getenv("RUXA_MPI_TEST_FAULT");
  if (v == nullptr) return {};
  const std::string_view s(v);
  const auto colon = s.find(':');
  int rank = -1;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + (colon == std::string_view::npos ? 0 : colon), rank);
  const std::string_view kind = colon == std::string_view::npos ? std::string_view() : s.substr(colon + 1);
  MpiFault f;
  f.rank = rank;
  if (kind == "error") f.kind = MpiFault::Kind::error;
  if (kind == "signal") f.kind = MpiFault::Kind::signal;
  if (ec != std::errc{} || rank < 0 || f.kind == MpiFault::Kind::none) {
    throw SettingError("RUXA_MPI_TEST_FAULT='" + std::string(s) + "' is not <rank>:error or <rank>:signal");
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

int run_mpi_program(int argc, char** argv) {
  MpiSession session(argc, argv);
  MpiJob job;
  NullBuffer null_buffer;
  std::ostream null_stream(&null_buffer);
  std::istringstream no_input;
  std::exception_ptr failure;
  try {
    const char* threads = std::getenv("RUXA_THREADS");
    const int n = threads_from_environment(threads ? std::optional<std::string_view>(threads) : std::nullopt);
    const MpiEvaluator evaluator(job, n, fault_from_environment());
    if (job.root()) {
      run_program(".", {std::cin, std::cout, std::cerr}, RunRole{evaluator, true});
    } else {
      run_program(".", {no_input, null_stream, null_stream}, RunRole{evaluator, false});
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
