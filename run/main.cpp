// ruxa: hadronic cross sections of Higgs-strahlung, p p(bar) -> H Z / H W + X,
// at LO and NLO QCD. Reads "ruxa.in" from the working directory and writes
// "ruxa.out" there; command-line arguments are ignored. RUXA_THREADS sets the
// number of threads (default: every core the process may use). Built with
// RUXA_MPI, the same program runs as one process or under mpirun.
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>
#include <iostream>

#include "common/error.hpp"
#include "run/app.hpp"
#include "run/exit_status.hpp"
#include "run/threads.hpp"
#ifdef RUXA_MPI
#include "run/mpi_main.hpp"
#endif

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef RUXA_MPI
  return ruxa::run_mpi_program(argc, argv);
#endif
  try {
    // The thread count is settled before anything else is touched.
    const char* threads = std::getenv("RUXA_THREADS");
    const int n = ruxa::threads_from_environment(threads ? std::optional<std::string_view>(threads) : std::nullopt);
    ruxa::run_program(".", {std::cin, std::cout, std::cerr}, n);
  } catch (const ruxa::Error& e) {
    std::cout.flush();
    std::ostream& stream = ruxa::belongs_on_standard_output(e) ? std::cout : std::cerr;
    stream << e.what() << std::endl;
    return ruxa::exit_status(e);
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "ruxa: internal error: " << e.what() << std::endl;
    return 1;
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
