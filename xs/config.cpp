// The inputs of a ruxa-xs run from their texts: the value readers and the
// one table of keys that options and run files share (apply).
#include "xs/config.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "common/number_text.hpp"
#include "xs/config_parse.hpp"
#include "xs/fiducial_setup.hpp"

#ifndef RUXA_VERSION
// Used when the build defines no version; version_text() then gives "ruxa-xs 0.0.0".
#define RUXA_VERSION "0.0.0"
#endif
#ifndef RUXA_GIT_REVISION
#define RUXA_GIT_REVISION ""
#endif

namespace ruxa::xs {

namespace detail {

namespace {

// The smallest relative precision a double computation of these integrals can honestly reach.
constexpr double kMinPrecision = 1e-10;
// VEGAS warms up with a tenth of the calls, and needs at least two points per iteration.
constexpr int kMinCalls = 20;
// The smallest alpha_s(MZ) of --alphas running, and the range of the Fermi constant.
constexpr double kMinAlphasMz = 0.01;
constexpr double kMinFermi = 1e-100, kMaxFermi = 1.0;
constexpr double kMinScaleFactor = 1e-3, kMaxScaleFactor = 1e3;

}  // namespace

// Used for values quoted in error messages. Only control characters are escaped; quotes and
// backslashes pass through unchanged.
std::string shown(const std::string& v) {
  // A value is shown as given, with control characters (a NUL byte, a line end) as \xHH.
  std::string out = "'";
  // The bytes are taken as unsigned: as signed char, those from 0x80 up would be negative, pass
  // the test below 0x20 and index hex out of range. UTF-8 text is thus shown as it is.
  for (unsigned char ch : v) {
    if (ch < 0x20 || ch == 0x7f) {
      const char* hex = "0123456789abcdef";
      out += "\\x";
      // High half of the byte first, then the low one: a line feed, 0x0a, gives \x0a.
      out += hex[ch >> 4];
      out += hex[ch & 15];
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out + "'";
}

// Reads the whole text as one finite number. from_chars does not depend on the locale, so the
// decimal separator is always a point. "1.5x" fails because the reading stops before the end,
// "1e999" because it overflows, and "inf" or "nan" because they parse but are not finite.
double real(const std::string& where, const std::string& v) {
  double d = 0.0;
  const char* b = v.data();
  const char* e = b + v.size();
  // from_chars takes no leading plus, so it is stepped over here; the empty text is tested first
  // because it has no character to look at.
  if (!v.empty() && *b == '+') ++b;
  const auto r = std::from_chars(b, e, d);
  if (v.empty() || r.ec != std::errc{} || r.ptr != e || !std::isfinite(d)) {
    throw UsageError(where + ": " + shown(v) + " is not a finite number");
  }
  return d;
}

namespace {

// Adds the sign test to real(); `what` only names the quantity in the message.
double positive(const std::string& where, const std::string& v, const char* what) {
  const double d = real(where, v);
  if (!(d > 0.0)) throw UsageError(where + ": " + shown(v) + " is not positive; " + what + " must be above 0");
  return d;
}

// Both limits are allowed values. Unlike real(), a leading plus is refused, and so are fractions,
// exponents and digits beyond the range of int, which from_chars reports as an error.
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

// Returns one entry more than there are separators, so never an empty vector: "a,,b" gives "a", ""
// and "b", and an empty text gives one empty entry. Callers have to test for empty entries
// themselves. Blanks are dropped everywhere, even inside an entry.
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

// A list of positive values (`what`, e.g. "a Higgs mass"): one value, a comma list or FROM:TO:COUNT.
std::vector<double> value_list(const std::string& where, const std::string& v, const char* what) {
  std::vector<double> m;
  // One colon anywhere makes the text a range; otherwise it is a comma list, of which a single
  // value is the shortest case. On either way the returned list has at least one entry, which the
  // callers' front() relies on.
  if (v.find(':') != std::string::npos) {
    const auto parts = split(v, ':');
    if (parts.size() != 3) throw UsageError(where + ": " + shown(v) + " is not a range FROM:TO:COUNT");
    const double from = positive(where, parts[0], what);
    const double to = positive(where, parts[1], what);
    int count = 0;
    const auto r = std::from_chars(parts[2].data(), parts[2].data() + parts[2].size(), count);
    if (r.ec != std::errc{} || r.ptr != parts[2].data() + parts[2].size()) {
      throw UsageError(where + ": the COUNT " + shown(parts[2]) + " of " + shown(v) + " is not a whole number");
    }
    if (count < 1) throw UsageError(where + ": the range " + shown(v) + " is empty; COUNT must be at least 1");
    if (to < from) throw UsageError(where + ": the range " + shown(v) + " is reversed; TO must not be below FROM");
    // FROM equal to TO is allowed with any COUNT and simply repeats the value: 125:125:3 gives 125
    // three times.
    if (count == 1 && to != from) {
      throw UsageError(where + ": the range " + shown(v) + " has COUNT 1 but FROM and TO differ; COUNT must be at least 2");
    }
    if (count > kMaxListEntries) {
      throw UsageError(where + ": COUNT " + number_text(count) + " is above the allowed " + number_text(kMaxListEntries));
    }
    // Both ends are included: 100:200:5 steps by 25 and gives 100, 125, 150, 175, 200. COUNT 1 is
    // handled apart because the division by count - 1 would be one by zero.
    for (int i = 0; i < count; ++i) m.push_back(count == 1 ? from : from + (to - from) * i / (count - 1));
    return m;
  }
  const auto parts = split(v, ',');
  // The number of entries is checked before any of them is read. Order and repeated values are
  // kept as given.
  if (parts.size() > static_cast<std::size_t>(kMaxListEntries)) {
    throw UsageError(where + ": " + number_text(parts.size()) + " entries are above the allowed " +
                     number_text(kMaxListEntries));
  }
  for (const auto& part : parts) {
    if (part.empty()) throw UsageError(where + ": " + shown(v) + " has an empty entry");
    m.push_back(positive(where, part, what));
  }
  return m;
}

}  // namespace

// Turns FROM:TO:COUNT into bin edges, one more than there are bins: 200:1000:16 gives 17 edges, 50
// apart. Unlike the ranges of value_list, FROM may be 0 and TO must lie truly above it, so that no
// bin has zero width.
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
  // Reversed ends were refused just above, so only equal ends are caught here.
  if (!(to > from)) throw UsageError(where + ": the bins " + shown(v) + " are empty; TO must be above FROM");
  if (count > kMaxBins) throw UsageError(where + ": COUNT " + number_text(count) + " is above the allowed " + number_text(kMaxBins));
  std::vector<double> e;
  // The last edge is set to TO itself, so rounding in the formula cannot move the upper end.
  for (int i = 0; i <= count; ++i) e.push_back(i == count ? to : from + (to - from) * i / count);
  return e;
}

namespace {

bool boolean(const std::string& where, const std::string& v) {
  if (v != "true" && v != "false") throw UsageError(where + ": " + shown(v) + " is not true or false");
  return v == "true";
}

// Keeps the order of the list, which other code may read through front(). The result is never
// empty, since an empty text yields one empty entry and that is an unknown process.
std::vector<Process> processes(const std::string& where, const std::string& v) {
  std::vector<Process> out;
  for (const auto& part : split(v, ',')) {
    Process p{};
    if (part == "ZH") p = Process::z;
    else if (part == "W+H") p = Process::wplus;
    else if (part == "W-H") p = Process::wminus;
    else if (part == "WH") p = Process::wsum;
    else throw UsageError(where + ": unknown process " + shown(part) + "; allowed are ZH, W+H, W-H, WH");
    // Only the same name counts as a repeat: WH may stand beside W+H and W-H, being a process of
    // its own.
    for (Process q : out)
      if (q == p) throw UsageError(where + ": the process " + part + " is listed twice");
    out.push_back(p);
  }
  return out;
}

}  // namespace

// Sets one input from its key and text; `where` names the source in messages. Each key is checked
// by itself, so the order of calls does not matter, and a repeated key overwrites the earlier
// value. Some branches store before they check (alphas-mz, gf, sw2), so after a UsageError c may
// hold the refused value and must not be used.
void apply(RunConfig& c, Given& given, const std::string& key, const std::string& v, const std::string& where) {
  // The latest source of the key is kept, which lets a value that was given be told from a default
  // of the same size.
  given[key] = where;
  // A NUL byte (possible in a run file's string) would cut a file name short
  // and print as NUL in the table; no input takes a control character.
  for (unsigned char ch : v) {
    if (ch < 0x20 || ch == 0x7f) throw UsageError(where + ": " + shown(v) + " holds a control character");
  }
  if (key == "process") c.processes = processes(where, v);
  else if (key == "collider") {
    if (v != "pp" && v != "ppbar") throw UsageError(where + ": unknown collider " + shown(v) + "; allowed are pp, ppbar");
    c.ppbar = v == "ppbar";
  } else if (key == "sqrts") {
    c.energies = value_list(where, v, "an energy");
    // sqrts mirrors the first energy, so the two have to be set together.
    c.sqrts = c.energies.front();
  } else if (key == "mh") {
    c.masses = value_list(where, v, "a Higgs mass");
    // The text is kept as typed beside the parsed masses.
    c.mh_text = v;
  } else if (key == "order") {
    if (v != "LO" && v != "NLO" && v != "NNLO") {
      throw UsageError(where + ": unknown order " + shown(v) + "; allowed are LO, NLO, NNLO");
    }
    c.order = v == "LO" ? QcdOrder::lo : v == "NLO" ? QcdOrder::nlo : QcdOrder::nnlo;
  } else if (key == "ggzh") {
    if (v != "on" && v != "off") throw UsageError(where + ": " + shown(v) + " is not on or off");
    c.ggzh = v == "on";
  } else if (key == "mt" || key == "mb") {
    // One branch serves both quarks: `top` selects the wording, the limits and the member that is
    // written.
    const bool top = key == "mt";
    const double m = positive(where, v, top ? "the top-quark mass" : "the bottom-quark mass");
    // Far outside these the loops of g g -> Z H are no quark of this world.
    const double low = top ? 10.0 : 0.1, high = top ? 1000.0 : 100.0;
    if (!(m >= low && m <= high)) {
      throw UsageError(where + ": " + shown(v) + " GeV is outside the " + (top ? "top" : "bottom") + "-quark masses " +
                       number_text(low) + " ... " + number_text(high) + " GeV");
    }
    (top ? c.mt : c.mb) = m;
  } else if (key == "pdf") {
    if (v.empty()) throw UsageError(where + ": the set name is empty");
    c.pdf = v;
  } else if (key == "pdf-path") c.pdf_path = v;
  else if (key == "scale") {
    if (v == "fixed") c.scale = ScaleChoice::fixed;
    else if (v == "dynamic") c.scale = ScaleChoice::dynamic;
    else if (v == "classic") c.scale = ScaleChoice::classic;
    else throw UsageError(where + ": unknown scale " + shown(v) + "; allowed are fixed, dynamic, classic");
  } else if (key == "xi-r" || key == "xi-f") {
    const double xi = positive(where, v, "a scale factor");
    // The scales xi mu0 / 2 ... 2 xi mu0 must be energies a density set and
    // the coupling reach; far beyond, the logarithms of xi swamp every term.
    if (!(xi >= kMinScaleFactor && xi <= kMaxScaleFactor)) {
      throw UsageError(where + ": " + shown(v) + " is outside the scale factors " + number_text(kMinScaleFactor) +
                       " ... " + number_text(kMaxScaleFactor));
    }
    (key == "xi-r" ? c.xi_r : c.xi_f) = xi;
  }
  else if (key == "scales") {
    if (v != "1" && v != "7" && v != "9") throw UsageError(where + ": " + shown(v) + " is not one of 1, 7, 9");
    // v is one of three single digits here, so the character difference is the number: '7' - '0'
    // is 7.
    c.scales = v[0] - '0';
  } else if (key == "alphas") {
    if (v != "pdf" && v != "running") throw UsageError(where + ": unknown coupling " + shown(v) + "; allowed are pdf, running");
    c.coupling = v == "running" ? CouplingSource::running : CouplingSource::pdf;
  } else if (key == "alphas-mz") {
    c.alphas_mz = positive(where, v, "alpha_s(MZ)");
    // Only the upper limit needs a test of its own here; positive() has already refused zero and
    // negative values.
    if (c.alphas_mz >= 1.0) throw UsageError(where + ": alpha_s(MZ) = " + v + " is not below 1");
    if (c.alphas_mz < kMinAlphasMz) {
      // Lambda_5 = MZ exp(-1 / (2 b0 alpha_s)) at one loop: near 1e-3 it underflows and the running has no solution.
      throw UsageError(where + ": alpha_s(MZ) = " + v + " is below the smallest " + number_text(kMinAlphasMz) +
                       " whose Lambda_5 the running can find");
    }
  } else if (key == "alphas-loops") c.alphas_loops = integer(where, v, 1, 4);
  else if (key == "ckm") {
    if (v == "pdg") c.ckm = Ckm::pdg();
    else if (v == "unit") c.ckm = Ckm::unit();
    else throw UsageError(where + ": unknown CKM choice " + shown(v) + "; allowed are pdg, unit");
    // The name is stored along with the matrix and must change with it, as the matrix does not
    // tell which choice it came from.
    c.ckm_name = v;
  } else if (key == "mw") c.ew.mw = positive(where, v, "the W mass");
  else if (key == "mz") c.ew.mz = positive(where, v, "the Z mass");
  else if (key == "gf") {
    c.ew.gf = positive(where, v, "the Fermi constant");
    if (!(c.ew.gf >= kMinFermi && c.ew.gf <= kMaxFermi)) {
      // sigma ~ GF^2: beyond these the cross sections and their squares leave the doubles' range.
      throw UsageError(where + ": GF = " + v + " GeV^-2 is outside " + number_text(kMinFermi) + " ... " +
                       number_text(kMaxFermi) + " GeV^-2, where the cross sections stay finite numbers");
    }
  }
  else if (key == "sw2") {
    // Read with real() rather than positive(), because the open interval tested next already
    // excludes 0 and negative values.
    c.ew.sw2 = real(where, v);
    if (!(c.ew.sw2 > 0.0 && c.ew.sw2 < 1.0)) throw UsageError(where + ": sin^2 theta_W = " + v + " is outside (0, 1)");
    // Marks the value as the user's own; without it sw2 is left to be filled by finish().
    c.sw2_given = true;
  } else if (key == "integrator") {
    if (v != "adaptive" && v != "vegas") throw UsageError(where + ": unknown integrator " + shown(v) + "; allowed are adaptive, vegas");
    c.integrator = v == "vegas" ? IntegratorChoice::vegas : IntegratorChoice::adaptive;
  } else if (key == "precision") {
    c.precision = positive(where, v, "the precision");
    if (c.precision < kMinPrecision) {
      throw UsageError(where + ": " + v + " is below what double precision can give; the smallest allowed is " +
                       number_text(kMinPrecision));
    }
    if (c.precision >= 1.0) throw UsageError(where + ": a relative precision of " + v + " is not below 1");
  } else if (key == "calls") {
    // The full int range is passed so that integer() refuses only malformed text; a count that is
    // too small then gets the message about VEGAS below. For example, 5 is read and refused there.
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
  else if (key == "fiducial") {
    // The argument is read and checked at once; the source text beside it records where the setup
    // came from.
    c.fiducial = fiducial_from_argument(where, v);
    c.fiducial_source = fiducial_source_text(v);
  } else if (key == "events") {
    if (v.empty()) throw UsageError(where + ": give the HepMC3 file of the weighted events");
    // The dash is refused here, although fiducial-csv below takes it for standard output.
    if (v == "-") throw UsageError(where + ": the weighted events are written to a file, not to standard output (-)");
    c.events = v;
  } else if (key == "events-count") {
    c.events_count = integer(where, v, 1, 100000000);
  } else if (key == "fiducial-csv") {
    if (v.empty()) throw UsageError(where + ": give the CSV file of the fiducial histograms, or - for standard output");
    c.fiducial_csv = v;
  }
  else if (key == "quiet") c.quiet = boolean(where, v);
  else if (key == "strict") c.strict = boolean(where, v);
  else if (key == "pdf-uncertainty") c.pdf_uncertainty = boolean(where, v);
  else if (key == "pdf-native-level") c.pdf_native_level = boolean(where, v);
  else if (key == "pdf-replica-interval") c.pdf_replica_interval = boolean(where, v);
  else if (key == "alphas-uncertainty") {
    // Blanks are already gone from the entries, so "A, B" is the pair A and B, and the comparison
    // below is not misled by spacing. "A,,B" has three entries and is refused.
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
    // Edges and typed text are stored together so that they describe the same bins.
    c.bin_edges = bins(where, v);
    c.bins_text = v;
  } else if (key == "plot") {
    // Only the part from the last dot counts: "run.v2.pdf" passes with ".pdf". A name without a
    // dot has an empty ending and is refused, as is ".PDF", since the comparison is
    // case-sensitive.
    const auto dot = v.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : v.substr(dot);
    if (ext != ".png" && ext != ".pdf") throw UsageError(where + ": " + shown(v) + " is not a FILE.png or FILE.pdf");
    c.plot = v;
  } else throw UsageError(where + ": unknown option " + shown(key));
}

}  // namespace detail

// The names are those that the order key accepts. The final return is reached only by a value
// outside the enumeration.
const char* order_name(QcdOrder o) {
  switch (o) {
    case QcdOrder::lo: return "LO";
    case QcdOrder::nlo: return "NLO";
    case QcdOrder::nnlo: return "NNLO";
  }
  return "";
}

// The program name is part of the text, so the card's JSON version entry holds it too. The
// revision is appended in brackets only when it is not empty.
std::string version_text() {
  std::string v = std::string("ruxa-xs ") + RUXA_VERSION;
  if (std::string(RUXA_GIT_REVISION).size() > 0) v += " (git " + std::string(RUXA_GIT_REVISION) + ")";
  return v;
}

// The central pair comes first and is the only one for 1; 7 adds six pairs and 9 adds eight. With
// xi_r 1, xi_f 2 and 7 scales the list is (1, 2), (0.5, 1), (0.5, 2), (1, 1), (1, 4), (2, 2), (2,
// 4).
std::vector<ScalePair> scale_pairs(const RunConfig& c) {
  std::vector<ScalePair> out{{c.xi_r, c.xi_f}};
  if (c.scales == 1) return out;
  const double f[3] = {0.5, 1.0, 2.0};
  for (double a : f) {
    for (double b : f) {
      // The centre is already at the front and would otherwise appear twice. Comparing doubles
      // with == is exact here, since a and b are copies of the constants in f.
      if (a == 1.0 && b == 1.0) continue;
      // The 7-point variation leaves out the opposite corners (1/2, 2) and (2, 1/2).
      if (c.scales == 7 && ((a == 0.5 && b == 2.0) || (a == 2.0 && b == 0.5))) continue;
      // The factors multiply the user's own xi values, so the variation is centred on (xi_r, xi_f)
      // and not on (1, 1).
      out.push_back({c.xi_r * a, c.xi_f * b});
    }
  }
  return out;
}

}  // namespace ruxa::xs
