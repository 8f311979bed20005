// The command line of ruxa-xs (CLI11): every option that takes a value, the
// flags, --help and --version. The values are read by apply() as the run
// file's are; the run file comes first and the options override it.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "xs/config_parse.hpp"

namespace ruxa::xs {

namespace {

// Every option that takes a value, in the order --help lists them: name, default text, help.
struct OptionSpec {
  // Long option name without its dashes. parse_args() adds "--" to register the option with CLI11,
  // and hands the bare name to apply() as the key, the form a run file also uses. check() asks for
  // the same spellings in its given map, so a name changed here has to change there too.
  const char* name;
  // Only shown in --help; it is never handed to apply(), which runs for options that were given.
  // Changing it does not change the default of a run, and it may be a phrase such as "2, NNLO 3"
  // that is no valid value. An empty text leaves the "(default: ...)" note out.
  const char* fallback;
  // parse_args() appends the default to it, so mw is listed as "W mass in GeV (default: 80.377)"
  // and the text here need not repeat it.
  const char* help;
};

// The order is also the order in which parse_args() applies the given options, whatever their
// order on the command line.
const OptionSpec kOptions[] = {
    {"process", "W+H,W-H,ZH", "processes, a comma list of ZH, W+H, W-H, WH (WH = W+H + W-H)"},
    {"collider", "pp", "pp or ppbar"},
    {"sqrts", "13600", "hadronic centre-of-mass energy in GeV: one value, a comma list, or FROM:TO:COUNT (at most 10000)"},
    {"mh", "125", "Higgs mass in GeV: one value, a comma list, or FROM:TO:COUNT (at most 10000 masses)"},
    {"order", "NLO", "LO, NLO or NNLO (NNLO: the Drell-Yan-type O(alpha_s^2) corrections; for ZH plus g g -> Z H, without top loops in q qbar -> ZH)"},
    {"ggzh", "on at NNLO, off at LO and NLO", "on or off: the loop-induced g g -> Z H (O(alpha_s^2), top and bottom loops) in ZH; on at LO or NLO adds it there too"},
    {"mt", "172.5", "top-quark pole mass in GeV, in the loops and Yukawa coupling of g g -> Z H (10 ... 1000)"},
    {"mb", "4.75", "bottom-quark pole mass in GeV, in the loops and Yukawa coupling of g g -> Z H (0.1 ... 100, below --mt)"},
    {"pdf", "CT14nlo", "SET[/MEMBER]: LHAPDF set name or id, or CTEQ6 table (cteq6m, ...)"},
    {"pdf-path", "", "folder of the density sets, searched before LHAPDF_DATA_PATH"},
    {"scale", "dynamic", "central scale: dynamic (M(HV)), fixed (MH + MV) or classic"},
    {"xi-r", "1", "renormalisation-scale factor xi_R (0.001 ... 1000)"},
    {"xi-f", "1", "factorisation-scale factor xi_F (0.001 ... 1000)"},
    {"scales", "1", "scale pairs: 1 (central), 7 or 9 (xi_R, xi_F over 1/2, 1, 2)"},
    {"alphas", "pdf", "strong coupling: pdf (that of the set) or running"},
    {"alphas-mz", "0.118", "alpha_s(MZ) of --alphas running (0.01 ... 1)"},
    {"alphas-loops", "2, NNLO 3", "loops (1-4) of --alphas running"},
    {"ckm", "pdg", "CKM moduli: pdg or unit (or the run file's [ckm] table)"},
    {"mw", "80.377", "W mass in GeV"},
    {"mz", "91.1876", "Z mass in GeV"},
    {"gf", "1.1663788e-5", "Fermi constant in GeV^-2 (1e-100 ... 1)"},
    {"sw2", "1 - MW^2/MZ^2", "sin^2 theta_W of the Z couplings"},
    {"integrator", "adaptive", "adaptive (nested Gauss-Kronrod) or vegas"},
    {"precision", "1e-4", "relative precision of the adaptive integrator; with --fiducial also the target relative error of the fiducial NLO total (default there 1e-3)"},
    {"calls", "100000", "VEGAS points per iteration (--fiducial: points per iteration of each event integrand)"},
    {"iterations", "10", "VEGAS iterations (--fiducial: the most production iterations, default there 40)"},
    {"seed", "0", "VEGAS random seed (0 = the classic program's stream; --fiducial: 0 = the fixed stream 2654435769)"},
    {"threads", "all usable cores", "worker threads"},
    {"card", "", "run a classic ruxa card FILE as ruxa does (classic scales, VEGAS); only --json, --csv, --threads, --quiet go with it"},
    {"alphas-uncertainty", "", "SETDOWN,SETUP: alpha_s error from two alpha_s-varied sets, (sigma(SETUP) - sigma(SETDOWN))/2, in quadrature with the PDF error"},
    {"distribution", "", "mvh: dsigma/dM(VH) in the bins of --bins"},
    {"bins", "200:1000:16", "bins of the distribution: FROM:TO:COUNT (GeV)"},
    {"plot", "", "draw sigma and K against MH (or the distribution; with --fiducial the fiducial pT(V) histogram) into FILE.png or FILE.pdf"},
    {"json", "", "write JSON to FILE, or - for standard output"},
    {"csv", "", "write CSV to FILE, or - for standard output"},
    {"fiducial", "", "FILE or PRESET: LO/NLO cross sections inside fiducial cuts and their histograms (event Monte Carlo): a TOML FILE with a [fiducial] table and [[histogram]] entries, or a preset stxs, zllh, znnh, wlnh"},
    {"fiducial-csv", "", "write the fiducial totals and histogram bins as CSV to FILE, or - for standard output"},
    {"events", "", "with --fiducial: write weighted events of the fiducial Monte Carlo to FILE (HepMC3 ASCII), drawn from the final grids; one result row only"},
    {"events-count", "10000", "points drawn per event integrand for --events (1 ... 1e8)"},
};

}  // namespace

using detail::apply;
using detail::Given;
using detail::check;
using detail::read_run_file;

// CLI11 only collects raw text here; no value is interpreted until the whole command line has
// parsed. Then the run file fills the configuration, options and flags go over it, and check()
// judges the result. Help and version return before the run file is opened, so they work even with
// a bad one and leave config unfilled. A command line CLI11 refuses comes out as UsageError.
ParsedArgs parse_args(int argc, const char* const* argv) {
  CLI::App app{"ruxa-xs: hadronic cross sections of Higgs-strahlung, p p(bar) -> W+H, W-H, ZH + X, at LO, NLO and NNLO QCD.\n"
               "Cross sections in pb, masses and energies in GeV. Options override the run file.",
               "ruxa-xs"};
  app.get_formatter()->column_width(34);
  std::string run_file;
  // Without dashes in its name this is a positional argument, and it is not marked as required:
  // run_file stays empty when none is given.
  app.add_option("RUNFILE", run_file, "TOML run file (a regular file of at most 1 MiB); keys are the long option names without dashes, plus a [ckm] table");
  // CLI11 keeps references to these strings and writes to them in app.parse(), so they must
  // outlive it and must not move. A std::map leaves its elements in place as later names are
  // inserted; a growing vector would not.
  std::map<std::string, std::string> values;
  for (const auto& o : kOptions) {
    std::string desc = o.help;
    if (*o.fallback) desc += " (default: " + std::string(o.fallback) + ")";
    // The target is a string even for numeric options, so CLI11 converts nothing and number errors
    // come from the same reader as the run file's.
    app.add_option(std::string("--") + o.name, values[o.name], desc);
  }
  bool quiet = false;
  app.add_flag("--quiet", quiet, "no progress bar on standard error");
  bool strict = false;
  app.add_flag("--strict", strict, "a precision not reached everywhere is an error (exit status 4), not only a warning");
  const struct {
    const char* name;
    const char* help;
  } kFlags[] = {
      {"pdf-uncertainty", "PDF uncertainty over every member of the set (central scale pair), as its ErrorType says"},
      {"pdf-native-level", "keep the set's ErrorConfLevel (default: rescaled to 68.27 %)"},
      {"pdf-replica-interval", "replica sets: median and central 68.27 % interval (default: mean and standard deviation)"},
  };
  // Indexing creates each entry as false, so a flag that was not given reads false after the
  // parse.
  std::map<std::string, bool> flags;
  for (const auto& f : kFlags) app.add_flag(std::string("--") + f.name, flags[f.name], f.help);
  app.set_version_flag("--version", version_text(), "print the version and exit");
  // The defaults quoted in this text are written by hand, not taken from constants such as
  // kFiducialPrecision and kFiducialIterations that check() uses; both places have to be kept in
  // step.
  app.footer(
      "Environment: LHAPDF_DATA_PATH (colon-separated folders of LHAPDF sets and CTEQ6 tables), RUXA_PLOT_PYTHON\n"
      "(the Python 3 with matplotlib that draws --plot), RUXA_SEED (i,j,k,l: the random stream of --card, as ruxa).\n"
      "Defaults: PDG CKM moduli |Vud| 0.97373, |Vus| 0.2243, |Vub| 0.00382, |Vcd| 0.221, |Vcs| 0.975, |Vcb| 0.0408;\n"
      "--alphas running uses thresholds mc = 1.3, mb = 4.5 GeV and five flavours above.\n"
      "NNLO: the Drell-Yan-type corrections to O(alpha_s^2), every channel (q qbar', q g, g g, q q, the Z's\n"
      "singlet and interference pieces) at Q = M(HV); for ZH also the loop-induced g g -> Z H (--ggzh, exact top and\n"
      "bottom masses --mt, --mb; the Z propagator of its triangle without width, as a width spoils the\n"
      "triangle-box cancellation at high energy, +0.7 % on sigma), reported apart as sigma_ggzh. ZH still lacks the\n"
      "terms with a top-quark loop in q qbar -> ZH and the electroweak corrections. With --alphas running, NNLO\n"
      "solves the renormalisation-group equation at --alphas-loops loops (default 3).\n"
      "PDF uncertainty at the central scale pair, at 68.27 % CL unless --pdf-native-level; the alpha_s error\n"
      "(sigma(SETUP) - sigma(SETDOWN))/2 is added to it in quadrature (PDF4LHC). --plot needs Python 3 with\n"
      "matplotlib (Debian python3-matplotlib; RUXA_PLOT_PYTHON chooses the interpreter).\n"
      "Fiducial (--fiducial, or a [fiducial] table in the run file): LO and NLO QCD (NLO also at --order NNLO) by\n"
      "event VEGAS on all ranks, every scale pair on the same events, until the central total's relative error is\n"
      "--precision (default 1e-3) or --iterations (default 40) of --calls points have run; ZH with --ggzh on\n"
      "adds g g -> Z H; the digits do not depend on --threads. Not with --card, --distribution, --integrator\n"
      "vegas, --scale classic or --sw2. --events FILE then draws --events-count points per integrand from the\n"
      "final grids and writes their events inside the cuts, weighted (one named weight per order and scale pair,\n"
      "summing to the fiducial cross sections), as HepMC3 ASCII; one result row only.\n"
      "Exit status: 0 success, 2 a bad option, run-file entry or card, 3 parton densities or files (reading or\n"
      "writing, a full standard output), 4 integration (no finite result; with --strict a precision not reached),\n"
      "1 anything else.");

  // "--json=" (an empty value written with "=") is the option with an empty
  // value: CLI11 would otherwise take the next word, "--json= --csv x" making
  // "--csv" the JSON file. Everything after "--" is left as it is.
  std::vector<std::string> words;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string w = argv[i];
    if (w == "--") options = false;
    // The word must have its only "=" at the end and at least one character between the dashes and
    // it. "--json=" qualifies; "--pdf=a=" does not, as its first "=" is at index 5 and its last at
    // 7, and "--=" is too short.
    if (options && w.size() > 3 && w.rfind("--", 0) == 0 && w.back() == '=' && w.find('=') == w.size() - 1) {
      words.push_back(w.substr(0, w.size() - 1));
      // The empty word becomes the option's value: "--json=" turns into "--json" and "", so the
      // option counts as given and its empty text overrides a run-file entry.
      words.emplace_back();
    } else {
      words.push_back(w);
    }
  }
  std::reverse(words.begin(), words.end());  // CLI11 takes the words last first

  ParsedArgs out;
  // The help and version exceptions derive from CLI::ParseError, so their handlers must stay ahead
  // of the general one; otherwise --help would end as a usage error.
  try {
    app.parse(words);
  } catch (const CLI::CallForHelp&) {
    out.action = ParsedArgs::Action::help;
    out.text = app.help();
    return out;
  } catch (const CLI::CallForVersion&) {
    out.action = ParsedArgs::Action::version;
    out.text = version_text() + "\n";
    return out;
  } catch (const CLI::ParseError& e) {
    throw UsageError(std::string(e.what()) + " (see ruxa-xs --help)");
  }
  RunConfig& c = out.config;
  // Shared by the run file and the options, so check() also sees contradictions between the two,
  // such as --card beside an mh key in the run file.
  Given given;
  if (!run_file.empty()) {
    c.run_file = run_file;
    read_run_file(c, given, run_file);
  }
  for (const auto& o : kOptions) {
    const CLI::Option* opt = app.get_option(std::string("--") + o.name);
    // The count, not the text, tells whether the option was given, since an empty value is
    // allowed. An absent option leaves the run file's value alone.
    if (opt->count() > 0) apply(c, given, o.name, values[o.name], std::string("--") + o.name);
  }
  // Set directly, without an entry in given, so the --card test in check() does not meet it;
  // strict goes through apply() and is on that test's list of exceptions.
  if (quiet) c.quiet = true;
  if (strict) apply(c, given, "strict", "true", "--strict");
  // Only flags that are set are applied, so leaving one out cannot switch off what the run file
  // turned on.
  for (const auto& f : kFlags)
    if (flags[f.name]) apply(c, given, f.name, "true", std::string("--") + f.name);
  // Must come last, as it also fills in values that depend on the final inputs. With --mw 80.377
  // and --mz 91.1876 and no --sw2, it sets sw2 to 1 - 0.77695 = 0.22305; run earlier, it would
  // miss a mass overridden by an option.
  check(c, given);
  return out;
}

}  // namespace ruxa::xs
