// ruxa: hadronic cross sections of Higgs-strahlung, p p(bar) -> H Z / H W + X,
// at LO and NLO QCD. Reads "ruxa.in" from the working directory and writes
// "ruxa.out" there; takes no arguments for a run ("--help" tells more).
// RUXA_THREADS sets the number of threads (default: every core the process
// may use), RUXA_SEED the random stream's seeds. Built with RUXA_MPI, the same
// program runs as one process or under mpirun.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "run/app.hpp"
#include "run/environment.hpp"
#include "run/exit_status.hpp"
#include "run/signal_cleanup.hpp"
#include "run/usage.hpp"
#ifdef RUXA_MPI
#include "run/mpi_main.hpp"
#endif

namespace {

constexpr int kOutputFailure = 3;  // the status of a file input/output error

// A standard descriptor the caller closed is held by /dev/null, opened so that
// writing to it fails: no file the run opens later can take its number (the
// report would receive the messages), and a closed standard output is still
// reported as one.
void hold_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int held = ::open("/dev/null", O_RDONLY);
      if (held >= 0 && held != fd) {
        ::dup2(held, fd);
        ::close(held);
      }
    }
  }
}

// Standard output flushed; false (with errno kept) when it cannot be written.
bool flush_standard_output() {
  errno = 0;
  std::cout.flush();
  return static_cast<bool>(std::cout);
}

void report_output_failure(int err) {
  std::cerr << "ruxa: cannot write to standard output"
            << (err != 0 ? std::string(": ") + std::strerror(err) : std::string(" (it is closed or full)"))
            << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  hold_closed_standard_descriptors();
  // Arguments are settled before any file is touched.
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  switch (ruxa::parse_command_line(args)) {
    case ruxa::CommandLine::run:
      break;
    case ruxa::CommandLine::help:
      std::cout << ruxa::usage_text();
      if (!flush_standard_output()) {
        report_output_failure(errno);
        return kOutputFailure;
      }
      return 0;
    case ruxa::CommandLine::version:
      std::cout << ruxa::version_text();
      if (!flush_standard_output()) {
        report_output_failure(errno);
        return kOutputFailure;
      }
      return 0;
    case ruxa::CommandLine::bad:
      std::cerr << "ruxa: unknown argument '" << args[0] << "'" << (args.size() > 1 ? " (and more)" : "")
                << ": ruxa takes no arguments for a run\n\n"
                << ruxa::usage_text();
      return 2;
  }
#ifdef RUXA_MPI
  // Started by mpirun: the ranks of an MPI job share the run.
  if (ruxa::run_under_mpi()) return ruxa::run_mpi_program(argc, argv);
#endif
  int status = 0;
  try {
    // The settings from the environment are checked before anything else is touched.
    ruxa::RunSettings settings = ruxa::settings_from_environment();
    settings.progress = ::isatty(2) == 1;
    ruxa::install_signal_cleanup();
    ruxa::run_program(".", {std::cin, std::cout, std::cerr}, settings);
  } catch (const ruxa::Error& e) {
    status = ruxa::exit_status(e);
    const bool on_out = ruxa::belongs_on_standard_output(e);
    if (!flush_standard_output()) {
      report_output_failure(errno);
      std::cerr << e.what() << std::endl;
      return status;
    }
    if (on_out) {
      std::cout << e.what() << std::endl;
      if (!std::cout) {
        // The message must not be lost with standard output: it goes to standard error.
        report_output_failure(errno);
        std::cerr << e.what() << std::endl;
      }
    } else {
      std::cerr << e.what() << std::endl;
    }
    return status;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "ruxa: internal error: " << e.what() << std::endl;
    return 1;
  }
  if (!flush_standard_output()) {
    report_output_failure(errno);
    return kOutputFailure;
  }
  return 0;
}
