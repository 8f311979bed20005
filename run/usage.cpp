/*
 * Maps the argument list to one of four requests and builds the texts that answer help and
 * version; it prints nothing and keeps no state, so what happens with the returned values is up to
 * the caller.
 */
#include "run/usage.hpp"

namespace ruxa {

#ifndef RUXA_VERSION
// The build can define this as a string literal; without one, version_text() still compiles and
// yields "ruxa unknown".
#define RUXA_VERSION "unknown"
#endif

// Options match only as the whole and sole argument: {"--help"} gives help, but {"--help",
// "--version"} and {"-help"} are bad. The size test stands before args[0], so an empty span is
// never indexed.
CommandLine parse_command_line(std::span<const std::string_view> args) {
  if (args.empty()) return CommandLine::run;
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) return CommandLine::help;
  if (args.size() == 1 && args[0] == "--version") return CommandLine::version;
  return CommandLine::bad;
}

// Adjacent literals join into one string, so each line needs its own \n. The 1024 is typed out
// here and must follow kMaxThreads in run/threads.hpp by hand.
std::string usage_text() {
  return "usage: ruxa            (no arguments: run the card of the working directory)\n"
         "       ruxa --help     this text\n"
         "       ruxa --version  the version\n"
         "\n"
         "ruxa computes the LO and NLO QCD cross sections of p p(bar) -> H Z / H W + X over a grid of\n"
         "Higgs masses and scale factors. It reads the 39-line card ruxa.in of the working directory and\n"
         "writes the report ruxa.out there (under a temporary name ruxa.out.XXXXXX until its first block\n"
         "is complete, so that an earlier report survives a run that fails before). CTEQ6 tables\n"
         "(NGROUP 1) are read from the working directory. One run at a time may use a folder.\n"
         "\n"
         "environment:\n"
         "  RUXA_THREADS      number of threads (default: the cores this process may use; at most\n"
         "                    1024); the results are the same for every count\n"
         "  RUXA_SEED         seeds i,j,k,l of the random stream (default 12,34,56,78; i, j, k in\n"
         "                    0..178, not all 1, l in 0..168), for statistically independent runs\n"
         "  LHAPDF_DATA_PATH  colon-separated folders searched for LHAPDF sets when PDFPATH is blank\n"
         "  LHAPATH           older name of LHAPDF_DATA_PATH, used when that is unset\n"
         "  LHAPDF_VERBOSITY  the LHAPDF library's banner and messages (when built with it)\n"
         "\n"
         "exit status:\n"
         "  0 success; 1 internal error; 2 card, setting or command-line error; 3 file input/output\n"
         "  (report, standard output, a folder in use by another run); 4 random-generator seed stop;\n"
         "  5 parton densities; 6 integrator, including results that are not finite (the report is\n"
         "  complete); 7 convergence; 128 + n ended by signal n\n"
         "\n"
         "For single cross sections with options and machine-readable output, see ruxa-xs --help.\n";
}

// The first operand must be a std::string: two string literals cannot be added with +.
std::string version_text() { return std::string("ruxa ") + RUXA_VERSION + "\n"; }

}  // namespace ruxa
