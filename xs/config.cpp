/*
 * Builds a checked RunConfig from an optional TOML run file and the command line. Both sources are
 * reduced to a key and a text and go through apply, which parses the text, stores the value and
 * notes in a Given map where it came from. parse_args applies the run file first and the command
 * line second, so the later value wins, and then calls check once on the result. Rules that
 * involve more than one option belong in check and check_extras, because apply sees one option at
 * a time. Every rejected input ends in a UsageError that says where the value stood. scale_pairs
 * is separate and expands the finished configuration into the pairs to compute.
 */
#include "xs/config.hpp"

#include <CLI/CLI.hpp>
#include <toml++/toml.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>

#include "common/number_text.hpp"

#ifndef RUXA_VERSION
// A fallback for builds that do not define the version themselves; a definition from the build
// takes precedence.
#define RUXA_VERSION "0.0.0"
#endif
#ifndef RUXA_GIT_REVISION
// Empty means no revision is known, and version_text then leaves out the part in brackets.
#define RUXA_GIT_REVISION ""
#endif

namespace ruxa::xs {

namespace {

// The smallest relative precision a double computation of these integrals can honestly reach.
constexpr double kMinPrecision = 1e-10;
// VEGAS warms up with a tenth of the calls, and needs at least two points per iteration.
constexpr int kMinCalls = 20;

// Every option that takes a value, in the order --help lists them: name, default text, help.
struct OptionSpec {
  // Without the dashes, so that the same name serves as the key in a run file and in apply.
  const char* name;
  // Text for --help only. Changing it does not change the value in force, which comes from
  // RunConfig or is worked out in check.
  const char* fallback;
  const char* help;
};

// parse_args registers and applies the options from this table. A new entry also needs a branch in
// apply, otherwise the option appears in --help but is refused as unknown when it is used.
const OptionSpec kOptions[] = {
    {"process", "W+H,W-H,ZH", "processes, a comma list of ZH, W+H, W-H, WH (WH = W+H + W-H)"},
    {"collider", "pp", "pp or ppbar"},
    {"sqrts", "13600", "hadronic centre-of-mass energy in GeV"},
    {"mh", "125", "Higgs mass in GeV: one value, a comma list, or FROM:TO:COUNT"},
    {"order", "NLO", "LO, NLO or NNLO (NNLO: the Drell-Yan-type O(alpha_s^2) corrections; for ZH without gg -> ZH and top loops)"},
    {"pdf", "CT14nlo", "SET[/MEMBER]: LHAPDF set name or id, or CTEQ6 table (cteq6m, ...)"},
    {"pdf-path", "", "folder of the density sets, searched before LHAPDF_DATA_PATH"},
    {"scale", "dynamic", "central scale: dynamic (M(HV)), fixed (MH + MV) or classic"},
    {"xi-r", "1", "renormalisation-scale factor xi_R"},
    {"xi-f", "1", "factorisation-scale factor xi_F"},
    {"scales", "1", "scale pairs: 1 (central), 7 or 9 (xi_R, xi_F over 1/2, 1, 2)"},
    {"alphas", "pdf", "strong coupling: pdf (that of the set) or running"},
    {"alphas-mz", "0.118", "alpha_s(MZ) of --alphas running"},
    {"alphas-loops", "2, NNLO 3", "loops (1-4) of --alphas running"},
    {"ckm", "pdg", "CKM moduli: pdg or unit (or the run file's [ckm] table)"},
    {"mw", "80.377", "W mass in GeV"},
    {"mz", "91.1876", "Z mass in GeV"},
    {"gf", "1.1663788e-5", "Fermi constant in GeV^-2"},
    {"sw2", "1 - MW^2/MZ^2", "sin^2 theta_W of the Z couplings"},
    {"integrator", "adaptive", "adaptive (nested Gauss-Kronrod) or vegas"},
    {"precision", "1e-4", "relative precision of the adaptive integrator"},
    {"calls", "100000", "VEGAS points per iteration"},
    {"iterations", "10", "VEGAS iterations"},
    {"seed", "0", "VEGAS random seed (0 = the classic program's stream)"},
    {"threads", "all usable cores", "worker threads"},
    {"card", "", "run a classic ruxa card FILE as ruxa does (classic scales, VEGAS); only --json, --csv, --threads, --quiet go with it"},
    {"alphas-uncertainty", "", "SETDOWN,SETUP: alpha_s error from two alpha_s-varied sets, (sigma(SETUP) - sigma(SETDOWN))/2, in quadrature with the PDF error"},
    {"distribution", "", "mvh: dsigma/dM(VH) in the bins of --bins"},
    {"bins", "200:1000:16", "bins of the distribution: FROM:TO:COUNT (GeV)"},
    {"plot", "", "draw sigma and K against MH (or the distribution) into FILE.png or FILE.pdf"},
    {"json", "", "write JSON to FILE, or - for standard output"},
    {"csv", "", "write CSV to FILE, or - for standard output"},
};

// The quotes make an empty value or stray blanks visible in an error message.
std::string shown(const std::string& v) { return "'" + v + "'"; }

// The whole text must be used up by the number, so "125GeV" fails although it starts with one.
// from_chars ignores the locale, so the decimal sign is a point everywhere. It also reads "inf"
// and "nan", which is why the result is tested for being finite.
double real(const std::string& where, const std::string& v) {
  double d = 0.0;
  const char* b = v.data();
  const char* e = b + v.size();
  // from_chars does not accept a leading plus, so it is stepped over.
  if (!v.empty() && *b == '+') ++b;
  const auto r = std::from_chars(b, e, d);
  if (v.empty() || r.ec != std::errc{} || r.ptr != e || !std::isfinite(d)) {
    throw UsageError(where + ": " + shown(v) + " is not a finite number");
  }
  return d;
}

// The argument what names the quantity in the message, for example "the W mass". Zero is refused
// along with negative numbers.
double positive(const std::string& where, const std::string& v, const char* what) {
  const double d = real(where, v);
  if (!(d > 0.0)) throw UsageError(where + ": " + shown(v) + " is not positive; " + what + " must be above 0");
  return d;
}

// Both bounds are allowed values. "1e5" and "10.0" are refused because from_chars stops before the
// end of the text, and a number too large for int is reported as not a whole number.
int integer(const std::string& where, const std::string& v, int lo, int hi) {
  int i = 0;
  const auto r = std::from_chars(v.data(), v.data() + v.size(), i);
  if (v.empty() || r.ec != std::errc{} || r.ptr != v.data() + v.size()) {
    throw UsageError(where + ": " + shown(v) + " is not a whole number");
  }
  if (i < lo || i > hi) {
    throw UsageError(where + ": " + number_text(i) + " is outside the allowed " + number_text(lo) + " ... " +
                     number_text(hi));
  }
  return i;
}

// Blanks are dropped wherever they stand, so "ZH, W+H" gives "ZH" and "W+H". Empty pieces are
// kept: "a,,b" gives three pieces and an empty text gives one empty piece, which lets the callers
// report an empty entry.
std::vector<std::string> split(const std::string& v, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : v) {
    if (ch == sep) {
      out.push_back(cur);
      cur.clear();
    } else if (ch != ' ') {
      cur += ch;
    }
  }
  out.push_back(cur);
  return out;
}

// A colon anywhere makes the text a range, otherwise it is a comma list. The range includes both
// ends: 110:140:4 has steps of 30 / 3 = 10 and gives 110, 120, 130, 140. List entries stay in the
// order given.
std::vector<double> masses(const std::string& where, const std::string& v) {
  std::vector<double> m;
  if (v.find(':') != std::string::npos) {
    const auto parts = split(v, ':');
    if (parts.size() != 3) throw UsageError(where + ": " + shown(v) + " is not a range FROM:TO:COUNT");
    const double from = positive(where, parts[0], "a Higgs mass");
    const double to = positive(where, parts[1], "a Higgs mass");
    int count = 0;
    const auto r = std::from_chars(parts[2].data(), parts[2].data() + parts[2].size(), count);
    if (r.ec != std::errc{} || r.ptr != parts[2].data() + parts[2].size()) {
      throw UsageError(where + ": the COUNT " + shown(parts[2]) + " of " + shown(v) + " is not a whole number");
    }
    if (count < 1) throw UsageError(where + ": the range " + shown(v) + " is empty; COUNT must be at least 1");
    if (to < from) throw UsageError(where + ": the range " + shown(v) + " is reversed; TO must not be below FROM");
    // One point cannot cover two different ends, so this is refused instead of dropping TO without
    // a word.
    if (count == 1 && to != from) {
      throw UsageError(where + ": the range " + shown(v) + " has COUNT 1 but FROM and TO differ; COUNT must be at least 2");
    }
    // Tested before the loop, so a mistyped COUNT cannot fill the memory or start an endless run.
    if (count > 10000) throw UsageError(where + ": COUNT " + number_text(count) + " is above the allowed 10000");
    // COUNT 1 is handled apart because count - 1 would divide by zero.
    for (int i = 0; i < count; ++i) m.push_back(count == 1 ? from : from + (to - from) * i / (count - 1));
    return m;
  }
  for (const auto& part : split(v, ',')) {
    if (part.empty()) throw UsageError(where + ": " + shown(v) + " has an empty entry");
    m.push_back(positive(where, part, "a Higgs mass"));
  }
  return m;
}

// Returns edges, one more than there are bins: 200:1000:16 gives 17 edges that are 50 GeV apart.
// FROM may be 0 here, unlike in a mass range, but TO must lie strictly above it so that no bin has
// zero width.
std::vector<double> bins(const std::string& where, const std::string& v) {
  const auto parts = split(v, ':');
  if (parts.size() != 3) throw UsageError(where + ": " + shown(v) + " is not FROM:TO:COUNT");
  const double from = real(where, parts[0]);
  const double to = real(where, parts[1]);
  if (from < 0.0) throw UsageError(where + ": FROM " + shown(parts[0]) + " of " + shown(v) + " is below 0");
  int count = 0;
  const auto r = std::from_chars(parts[2].data(), parts[2].data() + parts[2].size(), count);
  if (parts[2].empty() || r.ec != std::errc{} || r.ptr != parts[2].data() + parts[2].size()) {
    throw UsageError(where + ": the COUNT " + shown(parts[2]) + " of " + shown(v) + " is not a whole number");
  }
  if (count < 1) throw UsageError(where + ": the bins " + shown(v) + " are empty; COUNT must be at least 1");
  if (to < from) throw UsageError(where + ": the bins " + shown(v) + " are reversed; TO must be above FROM");
  if (!(to > from)) throw UsageError(where + ": the bins " + shown(v) + " are empty; TO must be above FROM");
  if (count > 1000) throw UsageError(where + ": COUNT " + number_text(count) + " is above the allowed 1000");
  std::vector<double> e;
  // The last edge is set to TO itself, since the formula could miss it by a rounding error.
  for (int i = 0; i <= count; ++i) e.push_back(i == count ? to : from + (to - from) * i / count);
  return e;
}

bool boolean(const std::string& where, const std::string& v) {
  if (v != "true" && v != "false") throw UsageError(where + ": " + shown(v) + " is not true or false");
  return v == "true";
}

// The order given is kept. Only exact repeats are refused: "ZH,ZH" fails, while WH may stand
// beside W+H because it is a process value of its own. An empty entry ends up as an unknown
// process.
std::vector<Process> processes(const std::string& where, const std::string& v) {
  std::vector<Process> out;
  for (const auto& part : split(v, ',')) {
    Process p{};
    if (part == "ZH") p = Process::z;
    else if (part == "W+H") p = Process::wplus;
    else if (part == "W-H") p = Process::wminus;
    else if (part == "WH") p = Process::wsum;
    else throw UsageError(where + ": unknown process " + shown(part) + "; allowed are ZH, W+H, W-H, WH");
    for (Process q : out)
      if (q == p) throw UsageError(where + ": the process " + part + " is listed twice");
    out.push_back(p);
  }
  return out;
}

// Which options were given, and where, for the checks of contradictions.
using Given = std::map<std::string, std::string>;

// Called for run-file keys and command-line options alike, so both obey the same syntax and
// limits. A second call for a key replaces the value and its origin. The text where is put at the
// front of every message, which is how the user learns which line or option is meant.
void apply(RunConfig& c, Given& given, const std::string& key, const std::string& v, const std::string& where) {
  // The later checks depend on this entry: they ask whether an option was given, which the stored
  // value cannot tell when it equals the default.
  given[key] = where;
  if (key == "process") c.processes = processes(where, v);
  else if (key == "collider") {
    if (v != "pp" && v != "ppbar") throw UsageError(where + ": unknown collider " + shown(v) + "; allowed are pp, ppbar");
    c.ppbar = v == "ppbar";
  } else if (key == "sqrts") c.sqrts = positive(where, v, "the energy");
  else if (key == "mh") {
    c.masses = masses(where, v);
    // The text is kept beside the parsed list, since the list no longer shows whether a range or
    // single values were given.
    c.mh_text = v;
  } else if (key == "order") {
    if (v != "LO" && v != "NLO" && v != "NNLO") {
      throw UsageError(where + ": unknown order " + shown(v) + "; allowed are LO, NLO, NNLO");
    }
    // NNLO sets both flags, so code that tests nlo also runs for NNLO.
    c.nlo = v != "LO";
    c.nnlo = v == "NNLO";
  } else if (key == "pdf") {
    if (v.empty()) throw UsageError(where + ": the set name is empty");
    c.pdf = v;
  } else if (key == "pdf-path") c.pdf_path = v;
  else if (key == "scale") {
    if (v == "fixed") c.scale = ScaleChoice::fixed;
    else if (v == "dynamic") c.scale = ScaleChoice::dynamic;
    else if (v == "classic") c.scale = ScaleChoice::classic;
    else throw UsageError(where + ": unknown scale " + shown(v) + "; allowed are fixed, dynamic, classic");
  } else if (key == "xi-r") c.xi_r = positive(where, v, "a scale factor");
  else if (key == "xi-f") c.xi_f = positive(where, v, "a scale factor");
  else if (key == "scales") {
    if (v != "1" && v != "7" && v != "9") throw UsageError(where + ": " + shown(v) + " is not one of 1, 7, 9");
    // The test above leaves only one-digit texts, so subtracting '0' gives the number: '7' - '0'
    // is 7.
    c.scales = v[0] - '0';
  } else if (key == "alphas") {
    if (v != "pdf" && v != "running") throw UsageError(where + ": unknown coupling " + shown(v) + "; allowed are pdf, running");
    c.alphas_running = v == "running";
  } else if (key == "alphas-mz") {
    c.alphas_mz = positive(where, v, "alpha_s(MZ)");
    if (c.alphas_mz >= 1.0) throw UsageError(where + ": alpha_s(MZ) = " + v + " is not below 1");
  } else if (key == "alphas-loops") c.alphas_loops = integer(where, v, 1, 4);
  else if (key == "ckm") {
    if (v == "pdg") c.ckm = Ckm::pdg();
    else if (v == "unit") c.ckm = Ckm::unit();
    else throw UsageError(where + ": unknown CKM choice " + shown(v) + "; allowed are pdg, unit");
    c.ckm_name = v;
  } else if (key == "mw") c.ew.mw = positive(where, v, "the W mass");
  else if (key == "mz") c.ew.mz = positive(where, v, "the Z mass");
  else if (key == "gf") c.ew.gf = positive(where, v, "the Fermi constant");
  else if (key == "sw2") {
    c.ew.sw2 = real(where, v);
    if (!(c.ew.sw2 > 0.0 && c.ew.sw2 < 1.0)) throw UsageError(where + ": sin^2 theta_W = " + v + " is outside (0, 1)");
    // Keeps check from replacing this value by the one derived from the boson masses.
    c.sw2_given = true;
  } else if (key == "integrator") {
    if (v != "adaptive" && v != "vegas") throw UsageError(where + ": unknown integrator " + shown(v) + "; allowed are adaptive, vegas");
    c.vegas = v == "vegas";
  } else if (key == "precision") {
    c.precision = positive(where, v, "the precision");
    if (c.precision < kMinPrecision) {
      throw UsageError(where + ": " + v + " is below what double precision can give; the smallest allowed is " +
                       number_text(kMinPrecision));
    }
    if (c.precision >= 1.0) throw UsageError(where + ": a relative precision of " + v + " is not below 1");
  } else if (key == "calls") {
    // The full int range is passed on purpose, so that a small number reaches the next test and
    // gets the message about VEGAS: 10 is reported as below the minimum of 20, not as outside a
    // range.
    c.calls = integer(where, v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (c.calls < kMinCalls) {
      throw UsageError(where + ": " + v + " is below VEGAS's minimum of " + number_text(kMinCalls) + " points per iteration");
    }
  } else if (key == "iterations") c.iterations = integer(where, v, 1, 1000);
  else if (key == "seed") c.seed = integer(where, v, 0, 1000000000);
  else if (key == "threads") c.threads = integer(where, v, 1, 4096);
  else if (key == "json") c.json = v;
  else if (key == "card") {
    if (v.empty()) throw UsageError(where + ": give the card file");
    c.card = v;
  }
  else if (key == "csv") c.csv = v;
  else if (key == "quiet") c.quiet = boolean(where, v);
  else if (key == "pdf-uncertainty") c.pdf_uncertainty = boolean(where, v);
  else if (key == "pdf-native-level") c.pdf_native_level = boolean(where, v);
  else if (key == "pdf-replica-interval") c.pdf_replica_interval = boolean(where, v);
  else if (key == "alphas-uncertainty") {
    // The order matters: the first name is the set with the lower coupling and the second the one
    // with the higher, and swapping them flips the sign of the difference. Blanks around the names
    // are dropped by split.
    const auto sets = split(v, ',');
    if (sets.size() != 2 || sets[0].empty() || sets[1].empty()) {
      throw UsageError(where + ": " + shown(v) + " is not SETDOWN,SETUP (two set names)");
    }
    if (sets[0] == sets[1]) throw UsageError(where + ": " + shown(v) + " names the same set twice");
    c.alphas_down = sets[0];
    c.alphas_up = sets[1];
  } else if (key == "distribution") {
    if (v != "mvh") throw UsageError(where + ": unknown distribution " + shown(v) + "; allowed is mvh");
    c.distribution = true;
  } else if (key == "bins") {
    // Parsed at once so that an error names the place of the option. Whether a distribution was
    // asked for at all is left to check_extras, as that option may come later.
    c.bin_edges = bins(where, v);
    c.bins_text = v;
  } else if (key == "plot") {
    // The last dot counts, so "run.1.pdf" has the ending ".pdf". The comparison is case-sensitive,
    // and a name without a dot is refused.
    const auto dot = v.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : v.substr(dot);
    if (ext != ".png" && ext != ".pdf") throw UsageError(where + ": " + shown(v) + " is not a FILE.png or FILE.pdf");
    c.plot = v;
  } else throw UsageError(where + ": unknown option " + shown(key));
}

// Converts a TOML value back to the text a user would type after the option, so that apply needs
// only one parser. The list [120, 125] becomes "120,125" and true becomes "true". Other TOML
// types, such as dates, are refused.
std::string toml_text(const toml::node& n, const std::string& where) {
  if (const auto* s = n.as_string()) return s->get();
  if (const auto* i = n.as_integer()) return number_text(static_cast<long long>(i->get()));
  if (const auto* f = n.as_floating_point()) return number_text(f->get());
  if (const auto* b = n.as_boolean()) return b->get() ? "true" : "false";
  if (const auto* a = n.as_array()) {
    std::string out;
    for (const auto& e : *a) {
      // Nested lists are refused because joining would flatten them: [[1, 2], 3] would turn into
      // "1,2,3".
      if (e.is_array() || e.is_table()) throw UsageError(where + ": a list may hold only plain values");
      out += (out.empty() ? "" : ",") + toml_text(e, where);
    }
    if (out.empty()) throw UsageError(where + ": the list is empty");
    return out;
  }
  throw UsageError(where + ": the value is not a string, number, boolean or list");
}

// Keys are handled one by one, and the first bad one ends the reading with an exception. Unknown
// keys are not tested here; apply reports them.
void read_run_file(RunConfig& c, Given& given, const std::string& file) {
  toml::table t;
  try {
    t = toml::parse_file(file);
  } catch (const toml::parse_error& e) {
    const auto& b = e.source().begin;
    // The line number is left out when the parser reports 0, that is, when it has no position.
    throw UsageError("run file " + file + (b.line ? " line " + number_text(static_cast<long long>(b.line)) : "") +
                     ": " + std::string(e.description()));
  }
  for (const auto& [k, node] : t) {
    const std::string key(k.str());
    const std::string where =
        "run file " + file + " line " + number_text(static_cast<long long>(node.source().begin.line)) + ", " + key;
    // Only a table is handled here; ckm = "unit" is a plain string and goes through apply. The
    // table is recorded under a key of its own so that check can tell it from the option and
    // refuse the two together.
    if (key == "ckm" && node.is_table()) {
      given["ckm-table"] = where;
      // Starting from the PDG values means that a table may list only some of the moduli; those it
      // leaves out keep their PDG value.
      Ckm v = Ckm::pdg();
      for (const auto& [ek, en] : *node.as_table()) {
        const std::string e(ek.str());
        const std::string w = "run file " + file + " line " +
                              number_text(static_cast<long long>(en.source().begin.line)) + ", ckm." + e;
        // Finds the member for the key first, so that reading and range checking are written once
        // for all six moduli.
        double* target = nullptr;
        if (e == "vud") target = &v.vud;
        else if (e == "vus") target = &v.vus;
        else if (e == "vub") target = &v.vub;
        else if (e == "vcd") target = &v.vcd;
        else if (e == "vcs") target = &v.vcs;
        else if (e == "vcb") target = &v.vcb;
        else throw UsageError(w + ": unknown CKM modulus; allowed are vud, vus, vub, vcd, vcs, vcb");
        const double d = real(w, toml_text(en, w));
        if (!(d >= 0.0 && d <= 1.0)) throw UsageError(w + ": modulus " + number_text(d) + " is outside 0 ... 1");
        *target = d;
      }
      // Reached only when every entry was valid, so no half-read table gets into the
      // configuration.
      c.ckm = v;
      c.ckm_name = "run file";
      continue;
    }
    // These make sense on the command line only; the named error is clearer than the
    // unknown-option message of apply.
    if (key == "run-file" || key == "help" || key == "version") throw UsageError(where + ": not allowed in a run file");
    apply(c, given, key, toml_text(node, where), where);
  }
}

// The uncertainties, the distribution and the picture.
void check_extras(RunConfig& c, const Given& given) {
  // has asks whether an option was given, whatever its value. at returns its origin and throws for
  // a missing key, so it is used only where the option is known to have been given.
  auto has = [&](const char* k) { return given.count(k) != 0; };
  auto at = [&](const char* k) { return given.at(k); };
  if (!c.pdf_uncertainty) {
    for (const char* k : {"pdf-native-level", "pdf-replica-interval"})
      if (has(k)) throw UsageError(at(k) + ": a setting of the PDF uncertainty, but --pdf-uncertainty is not given");
  }
  // A slash in the set name selects one member, which contradicts an error taken over all members.
  if (c.pdf_uncertainty && c.pdf.find('/') != std::string::npos) {
    throw UsageError(at("pdf-uncertainty") + " takes every member of the set, but --pdf " + c.pdf +
                     " names one member; give the set name alone");
  }
  if (c.vegas) {
    for (const char* k : {"pdf-uncertainty", "distribution"})
      if (has(k)) throw UsageError(at(k) + ": computed with the adaptive integrator only, but the integrator is vegas");
  }
  // The error comes from the difference between two sets with different couplings; with --alphas
  // running the coupling would no longer follow the sets.
  if (!c.alphas_down.empty() && c.alphas_running) {
    throw UsageError(at("alphas-uncertainty") + " varies the coupling with the sets, but --alphas running fixes it; use --alphas pdf");
  }
  if (c.nnlo) {
    for (const char* k : {"pdf-uncertainty", "alphas-uncertainty", "distribution"})
      if (has(k)) throw UsageError(at(k) + ": computed at LO and NLO, but the order is NNLO");
  }
  if (has("bins") && !c.distribution) throw UsageError(at("bins") + ": bins of a distribution, but --distribution is not given");
  // The default bins are parsed only when a distribution is wanted, and after all sources were
  // applied, so bins given by the user are left alone.
  if (c.distribution && c.bin_edges.empty()) c.bin_edges = bins("--bins", c.bins_text);
  if (!c.plot.empty() && (c.plot == c.json || c.plot == c.csv)) {
    throw UsageError(at("plot") + " " + c.plot + " names the destination of --json or --csv");
  }
}

// Needs the final values, so it must run after the run file and the command line were both
// applied. Besides checking, it fills in values that depend on other options: sin^2 theta_W, the
// loop number at NNLO and, through check_extras, the default bins. The mass threshold comes last.
void check(RunConfig& c, const Given& given) {
  auto has = [&](const char* k) { return given.count(k) != 0; };
  auto at = [&](const char* k) { return given.at(k); };
  if (has("card")) {
    // A card holds every physics input and the integration settings itself.
    for (const auto& [key, where] : given) {
      // The --quiet flag is missing from this list because parse_args sets it directly and does
      // not record it in given.
      if (key != "card" && key != "json" && key != "csv" && key != "threads") {
        throw UsageError(where + " cannot be given with " + at("card") + " " + c.card +
                         ": the card holds every input of the run (only --json, --csv, --threads and --quiet go with it)");
      }
    }
    if (!c.json.empty() && c.json == c.csv) {
      throw UsageError("--json " + c.json + " and --csv " + c.csv + " name the same destination");
    }
    // The remaining rules concern inputs that the card replaces, so they are skipped. The derived
    // values are not filled in either.
    return;
  }
  // Done here and not in apply, because either mass may still change until both sources are read.
  // With 80.377 and 91.1876 GeV the result is about 0.2231.
  if (!c.sw2_given) c.ew.sw2 = 1.0 - (c.ew.mw * c.ew.mw) / (c.ew.mz * c.ew.mz);
  // Fails when the W mass is not below the Z mass, which makes the derived value zero or negative.
  if (!(c.ew.sw2 > 0.0 && c.ew.sw2 < 1.0)) {
    throw UsageError("--mw " + number_text(c.ew.mw) + " and --mz " + number_text(c.ew.mz) +
                     " give sin^2 theta_W = 1 - MW^2/MZ^2 = " + number_text(c.ew.sw2) + ", outside (0, 1)");
  }
  // Refused even when the table is in the run file and the option on the command line; letting the
  // option win would discard the whole table without a word.
  if (has("ckm-table") && has("ckm")) {
    throw UsageError(at("ckm") + " contradicts the [ckm] table (" + at("ckm-table") + "); give one of them");
  }
  // An option that would have no effect is an error, so that nobody takes a result as computed
  // with a setting that was ignored. The integrator settings below follow the same rule.
  if (!c.alphas_running) {
    for (const char* k : {"alphas-mz", "alphas-loops"})
      if (has(k)) throw UsageError(at(k) + ": applies to --alphas running only, and the coupling is that of the PDF set");
  }
  if (!c.vegas) {
    for (const char* k : {"calls", "iterations", "seed"})
      if (has(k)) throw UsageError(at(k) + ": a VEGAS setting, but the integrator is adaptive (--integrator vegas)");
  } else if (has("precision")) {
    throw UsageError(at("precision") + ": steers the adaptive integrator; VEGAS runs --calls and --iterations");
  }
  if (c.nnlo) {
    if (c.vegas) {
      throw UsageError(at("integrator") + ": NNLO is integrated by the adaptive integrator only (--integrator adaptive)");
    }
    if (c.scale == ScaleChoice::classic) {
      throw UsageError(at("scale") + ": classic is the classic program's NLO convention; NNLO takes fixed or dynamic");
    }
    // The three-loop running belongs to NNLO; other loop numbers only when asked for.
    if (c.alphas_running && !has("alphas-loops")) c.alphas_loops = 3;
  }
  if (c.scale == ScaleChoice::classic) {
    // The classic scale has a single factor, so the two must agree. Giving only --xi-r 2 fails as
    // long as xi_F keeps its default of 1; both have to be set.
    if (c.xi_r != c.xi_f) {
      throw UsageError("--scale classic has one scale factor, but --xi-r " + number_text(c.xi_r) + " and --xi-f " +
                       number_text(c.xi_f) + " differ");
    }
    if (c.scales != 1) {
      throw UsageError("--scales " + number_text(c.scales) +
                       " varies xi_R and xi_F apart, which --scale classic (one factor) does not have");
    }
  }
  // Two empty names mean that neither output was asked for and pass. Equal names, including "-"
  // for both, would put two formats into one destination.
  if (!c.json.empty() && c.json == c.csv) {
    throw UsageError("--json " + c.json + " and --csv " + c.csv + " name the same destination");
  }
  check_extras(c, given);
  // Every mass is tested with every process before anything is computed, so a long scan cannot
  // fail halfway for lack of energy. The energy must be strictly above the threshold: for ZH at
  // 125 GeV and the default Z mass that is 216.1876 GeV.
  for (double m : c.masses) {
    for (Process p : c.processes) {
      const double mv = boson_mass(p, c.ew);
      if (!(c.sqrts > m + mv)) {
        throw UsageError("--sqrts " + number_text(c.sqrts) + " GeV is not above MH + MV = " + number_text(m) + " + " +
                         number_text(mv) + " = " + number_text(m + mv) + " GeV of " + std::string(process_name(p)));
      }
    }
  }
}

}  // namespace

// Gives "ruxa-xs 0.0.0" when the build defines nothing, and adds the revision in brackets when
// there is one.
std::string version_text() {
  std::string v = std::string("ruxa-xs ") + RUXA_VERSION;
  if (std::string(RUXA_GIT_REVISION).size() > 0) v += " (git " + std::string(RUXA_GIT_REVISION) + ")";
  return v;
}

// The central pair comes first, so its index is 0 for any number of pairs. The factors multiply
// the user's own xi values: with xi_R = 2 and xi_F = 1 the step (1/2, 1) gives (1, 1).
std::vector<ScalePair> scale_pairs(const RunConfig& c) {
  std::vector<ScalePair> out{{c.xi_r, c.xi_f}};
  if (c.scales == 1) return out;
  const double f[3] = {0.5, 1.0, 2.0};
  for (double a : f) {
    for (double b : f) {
      // Already in the list as the first entry. This leaves 8 further pairs for 9, and 6 for 7
      // once the corners are dropped. Comparing with == is exact here because the factors are the
      // constants above.
      if (a == 1.0 && b == 1.0) continue;
      // The 7-point variation leaves out the opposite corners (1/2, 2) and (2, 1/2).
      if (c.scales == 7 && ((a == 0.5 && b == 2.0) || (a == 2.0 && b == 0.5))) continue;
      out.push_back({c.xi_r * a, c.xi_f * b});
    }
  }
  return out;
}

// The order of the steps decides which value wins: the options are parsed but only stored, then
// the run file is applied, then the stored options and flags, then check runs. Help and version
// return early with a text and an untouched configuration.
ParsedArgs parse_args(int argc, const char* const* argv) {
  CLI::App app{"ruxa-xs: hadronic cross sections of Higgs-strahlung, p p(bar) -> W+H, W-H, ZH + X, at LO, NLO and NNLO QCD.\n"
               "Cross sections in pb, masses and energies in GeV. Options override the run file.",
               "ruxa-xs"};
  app.get_formatter()->column_width(34);
  std::string run_file;
  app.add_option("RUNFILE", run_file, "TOML run file; keys are the long option names without dashes, plus a [ckm] table");
  // Options are bound as plain strings so that apply does the parsing for both sources. CLI11
  // keeps references to these strings, and a std::map leaves them valid while further entries are
  // added.
  std::map<std::string, std::string> values;
  for (const auto& o : kOptions) {
    std::string desc = o.help;
    // An option with an empty fallback gets no default note in the help text.
    if (*o.fallback) desc += " (default: " + std::string(o.fallback) + ")";
    app.add_option(std::string("--") + o.name, values[o.name], desc);
  }
  bool quiet = false;
  app.add_flag("--quiet", quiet, "no progress bar on standard error");
  const struct {
    const char* name;
    const char* help;
  } kFlags[] = {
      {"pdf-uncertainty", "PDF uncertainty over every member of the set (central scale pair), as its ErrorType says"},
      {"pdf-native-level", "keep the set's ErrorConfLevel (default: rescaled to 68.27 %)"},
      {"pdf-replica-interval", "replica sets: median and central 68.27 % interval (default: mean and standard deviation)"},
  };
  // As with the values, the parser writes into the map entries, and references to them stay valid
  // as more flags are added.
  std::map<std::string, bool> flags;
  for (const auto& f : kFlags) app.add_flag(std::string("--") + f.name, flags[f.name], f.help);
  app.set_version_flag("--version", version_text(), "print the version and exit");
  app.footer(
      "Environment: LHAPDF_DATA_PATH (colon-separated folders of LHAPDF sets and CTEQ6 tables).\n"
      "Defaults: PDG CKM moduli |Vud| 0.97373, |Vus| 0.2243, |Vub| 0.00382, |Vcd| 0.221, |Vcs| 0.975, |Vcb| 0.0408;\n"
      "--alphas running uses thresholds mc = 1.3, mb = 4.5 GeV and five flavours above.\n"
      "NNLO: the Drell-Yan-type corrections to O(alpha_s^2), every channel (q qbar', q g, g g, q q, the Z's\n"
      "singlet and interference pieces) at Q = M(HV); for ZH not included: the loop-induced g g -> Z H and the\n"
      "terms with a top-quark loop. With --alphas running, NNLO solves the renormalisation-group equation at\n"
      "--alphas-loops loops (default 3).\n"
      "PDF uncertainty at the central scale pair, at 68.27 % CL unless --pdf-native-level; the alpha_s error\n"
      "(sigma(SETUP) - sigma(SETDOWN))/2 is added to it in quadrature (PDF4LHC). --plot needs Python 3 with\n"
      "matplotlib (Debian python3-matplotlib; RUXA_PYTHON chooses the interpreter).");

  ParsedArgs out;
  // CLI11 reports a request for help or the version by an exception. Both are caught ahead of the
  // general ParseError, their base class, which would otherwise turn them into usage errors.
  try {
    app.parse(argc, argv);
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
  Given given;
  // Without a run file the defaults of RunConfig are the starting point.
  if (!run_file.empty()) {
    c.run_file = run_file;
    read_run_file(c, given, run_file);
  }
  for (const auto& o : kOptions) {
    const CLI::Option* opt = app.get_option(std::string("--") + o.name);
    // Only options that were really given are applied. Applying the others would send their empty
    // texts to apply and override what the run file had set.
    if (opt->count() > 0) apply(c, given, o.name, values[o.name], std::string("--") + o.name);
  }
  // The flag can only switch the progress bar off, so leaving it out keeps a quiet = true of the
  // run file.
  if (quiet) c.quiet = true;
  for (const auto& f : kFlags)
    if (flags[f.name]) apply(c, given, f.name, "true", std::string("--") + f.name);
  // Last, once both sources are in, since its rules compare options that may come from different
  // places.
  check(c, given);
  return out;
}

}  // namespace ruxa::xs
