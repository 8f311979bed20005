/*
 * Turns the settings and results of a run into its three texts: the table for reading, the JSON
 * document and the CSV lines. The functions return strings and write to no file or stream
 * themselves. settle_convergence() is the one that changes the results, and it has to run first,
 * because the table's warning and the JSON's converged flag are taken from r.converged. In vectors
 * with one entry per scale pair, entry 0 is the reference that table rows and headline JSON
 * numbers use; the other entries feed the envelopes, the JSON scale list and the CSV lines.
 * Optional columns depend on the order, the scale count and ggzh_rows(), and header and rows must
 * test the same conditions or the columns shift.
 */
#include "xs/output.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "common/number_text.hpp"
#include "xs/table_text.hpp"
#include "xs/extras_output.hpp"
#include "xs/fiducial_output.hpp"
#include "xs/output_numbers.hpp"

namespace ruxa::xs {

namespace {

using table::fixed;
using table::sci;
using table::pad;
using table::rpad;

std::string collider(const RunConfig& c) { return c.ppbar ? "ppbar" : "pp"; }

// The qualifier reaches the function of namespace xs that takes an order; this overload takes the
// whole run configuration.
const char* order_name(const RunConfig& c) { return xs::order_name(c.order); }

// The cross section of the run's order and its error, per scale pair.
const std::vector<double>& main_values(const RunConfig& c, const ProcessResult& p) {
  // NNLO is asked first, so the choice is right whether or not nlo() also holds in an NNLO run.
  // The reference points into p and is valid only as long as p is.
  return c.nnlo() ? p.nnlo : c.nlo() ? p.nlo : p.lo;
}
// Picks the order as main_values() does, but gives the error of scale pair 0 alone. The CSV needs
// an error per pair and makes the choice itself.
double main_error(const RunConfig& c, const ProcessResult& p) {
  return c.nnlo() ? p.err_nnlo[0] : c.nlo() ? p.err_nlo[0] : p.err_lo[0];
}

// Whether the run's ZH rows include g g -> Z H.
bool ggzh_rows(const RunConfig& c) {
  // Both conditions count: a run whose process list lacks ZH gets no g g -> Z H column or
  // preamble, whatever the setting says. A true result concerns the run, not the row, so rows of
  // other processes still have to fill the column.
  return c.with_ggzh(Process::z) && std::find(c.processes.begin(), c.processes.end(), Process::z) != c.processes.end();
}

// The switch has no default, which lets compilers warn when a new ScaleChoice is left out; such a
// value would reach the empty string below.
std::string scale_text(const RunConfig& c) {
  switch (c.scale) {
    case ScaleChoice::dynamic: return "dynamic, mu0 = M(HV); muR = xi_R mu0, muF = xi_F mu0 in LO and both corrections";
    case ScaleChoice::fixed: return "fixed, mu0 = MH + MV; muR = xi_R mu0, muF = xi_F mu0 in LO and both corrections";
    case ScaleChoice::classic: return "classic: LO at xi (MH + MV)/2, corrections at xi M(HV)";
  }
  return "";
}

}  // namespace

// One bare word per choice, written to the JSON as inputs.scale, while scale_text() gives the
// table's longer description. Changing a word here changes the output format.
std::string scale_name(ScaleChoice s) {
  switch (s) {
    case ScaleChoice::dynamic: return "dynamic";
    case ScaleChoice::fixed: return "fixed";
    case ScaleChoice::classic: return "classic";
  }
  return "";
}

// Needs at least one value: on an empty vector both searches return end(), which must not be
// dereferenced. The values 1.00, 1.03 and 0.98 give up = 1.03 and down = 0.98.
Envelope envelope(const std::vector<double>& v) {
  return {*std::max_element(v.begin(), v.end()), *std::min_element(v.begin(), v.end())};
}

// Chooses between NLO and LO only. The envelope of the run's own order, NNLO included, is taken
// from main_values() instead.
Envelope envelope(const ProcessResult& p, bool nlo) { return envelope(nlo ? p.nlo : p.lo); }

// On entry r.converged tells whether the main integrations ended within their limits; on return it
// is the verdict on the whole run. VEGAS runs are not held to c.precision. The flag can only go
// from true to false here, so a repeated call does no harm but cannot restore it either.
void settle_convergence(const RunConfig& c, RunResults& r) {
  const bool limits = r.converged && r.extras.converged;
  r.converged = limits && (c.vegas() || r.achieved_precision <= c.precision) && fiducial_reached(r);
}

// Explains a run that settle_convergence() marked as not converged. A fiducial shortfall stands
// alone if the inclusive part reached its goal; otherwise the inclusive note comes first and the
// fiducial one after a semicolon.
std::string precision_note(const RunConfig& c, const RunResults& r) {
  if (c.fiducial_run() && !fiducial_reached(r)) {
    const bool inclusive = r.achieved_precision <= c.precision && r.extras.converged;
    const std::string f = fiducial_precision_note(c, r);
    if (inclusive) return f;
    // Works on a copy, so the caller keeps its fiducial results. The recursion ends because the
    // copy's rows have none left; this relies on fiducial_reached() being true for such rows,
    // since c still describes a fiducial run.
    RunResults without = r;
    for (ProcessResult& p : without.rows) p.fiducial.reset();
    return precision_note(c, without) + "; " + f;
  }
  if (c.vegas()) return "an integration did not converge";
  // The achieved precision may meet the goal and the run still fail, because an uncertainty or
  // distribution integration hit its limit. The two endings keep these cases apart, and each
  // closes the parenthesis opened before the number.
  return "the precision " + number_text(c.precision) + " was not reached everywhere (achieved " +
         sci(r.achieved_precision, 1) + (r.achieved_precision <= c.precision
                                             ? "; an integration of the uncertainties or the distribution stopped at its evaluation limit)"
                                             : "); give a larger --precision, or expect errors above it");
}

// s is empty only before the first energy, so separators fall between the entries.
std::string energies_text(const RunConfig& c) {
  std::string s;
  for (double e : c.energies) s += (s.empty() ? "" : ", ") + number_text(e);
  return s;
}

// Builds the indented preamble, a blank line, the column heads, one line per row, then the
// distribution and fiducial tables. Column widths are repeated in heads and cells, so a change to
// one has to be made in both.
std::string table_text(const RunConfig& c, const PdfInfo& pdf, const RunResults& r) {
  std::string s;
  s += version_text() + ": p " + (c.ppbar ? "pbar" : "p") + " -> H V + X at " + order_name(c) +
       " QCD, cross sections in pb\n";
  s += "  collider " + collider(c) + ", sqrt(s) = " + energies_text(c) + " GeV\n";
  s += "  PDF " + pdf.name + " member " + number_text(pdf.member) + " (" + pdf.kind;
  // A negative id or data version means that the set has none; the table leaves it out and the
  // JSON writes null.
  if (pdf.lhapdf_id >= 0) s += ", LHAPDF id " + number_text(pdf.lhapdf_id);
  if (pdf.data_version >= 0) s += ", data version " + number_text(pdf.data_version);
  s += ")\n";
  // Lambda5 is quoted only below NNLO; at NNLO the coupling comes from the numerical solution, and
  // the text names that method instead. json_text() makes the same split.
  if (c.alphas_running() && c.nnlo()) {
    s += "  alpha_s: running from alpha_s(MZ) = " + number_text(c.alphas_mz) + ", " + number_text(c.alphas_loops) +
         " loops (renormalisation-group equation solved numerically)\n";
  } else if (c.alphas_running()) {
    s += "  alpha_s: running from alpha_s(MZ) = " + number_text(c.alphas_mz) + ", " + number_text(c.alphas_loops) +
         " loops (Lambda5 = " + fixed(r.lambda5, 6) + " GeV)\n";
  } else {
    s += "  alpha_s: of the PDF set (" + pdf.alphas_type + ", " + number_text(pdf.alphas_loops) +
         " loops), alpha_s(MZ) = " + fixed(r.alphas_mz, 6) + "\n";
  }
  s += "  scales: " + scale_text(c) + "; xi_R = " + number_text(c.xi_r) + ", xi_F = " + number_text(c.xi_f) + ", " +
       number_text(c.scales) + (c.scales == 1 ? " point\n" : " points over xi in 1/2 ... 2\n");
  s += "  MW = " + number_text(c.ew.mw) + " GeV, MZ = " + number_text(c.ew.mz) + " GeV, GF = " + number_text(c.ew.gf) +
       " GeV^-2, sin^2 theta_W = " + fixed(c.ew.sw2, 6) + (c.sw2_given ? "" : " (1 - MW^2/MZ^2)") + "\n";
  s += "  CKM (" + c.ckm_name + "): |Vud| " + number_text(c.ckm.vud) + ", |Vus| " + number_text(c.ckm.vus) +
       ", |Vub| " + number_text(c.ckm.vub) + ", |Vcd| " + number_text(c.ckm.vcd) + ", |Vcs| " +
       number_text(c.ckm.vcs) + ", |Vcb| " + number_text(c.ckm.vcb) + "\n";
  if (c.vegas()) {
    s += "  integrator vegas: " + number_text(c.calls) + " calls x " + number_text(c.iterations) +
         " iterations, seed " + number_text(c.seed);
  } else {
    s += "  integrator adaptive: precision " + number_text(c.precision) + " (achieved " + sci(r.achieved_precision, 1) + ")";
  }
  s += ", " + number_text(r.evaluations) + " evaluations, " + number_text(r.threads) + " threads, " +
       fixed(r.wall_time, 2) + " s\n";
  if (c.nnlo()) {
    s += "  NNLO: " + std::string(kNnloTerms) + ".\n";
    s += "  Included: " + std::string(kNnloIncludes) + ".\n  Not included: " +
         (ggzh_rows(c) ? kNnloExcludesWithGgzh : kNnloExcludes) + ".\n";
  }
  if (ggzh_rows(c)) {
    s += "  With ZH: " + std::string(kGgzhIncludes) + "; mt = " + number_text(c.mt) + " GeV, mb = " +
         number_text(c.mb) + " GeV; sigma_" + order_name(c) + " of ZH includes it, column sigma_ggzh";
    // Below NNLO this contribution is of higher order than the rest of the sum, so the text says
    // that it was added all the same; at NNLO the sentence simply ends.
    s += c.nnlo() ? ".\n" : std::string(" (--ggzh on at ") + order_name(c) + ", though it is of O(alpha_s^2)).\n";
    s += "  Not in ZH: " + std::string(kZhLacks) + ".\n";
  }
  s += extras_preamble(c, r.extras);
  s += fiducial_preamble(c, r);
  if (!r.converged) s += "  warning: " + precision_note(c, r) + "\n";
  s += "\n";
  // With a single scale pair there is nothing to vary, so the two envelope columns are dropped
  // from heads and rows alike.
  const bool env = c.scales > 1;
  s += pad("process", 9) + pad("collider", 9) + rpad("sqrts[GeV]", 11) + rpad("MH[GeV]", 9) + rpad("sigma_LO[pb]", 14);
  if (c.nlo()) s += rpad("sigma_NLO[pb]", 14) + rpad("K", 8);
  if (c.nnlo()) s += rpad("sigma_NNLO[pb]", 15) + rpad("NNLO/NLO", 9);
  const bool gg = ggzh_rows(c);
  if (gg) s += rpad("sigma_ggzh[pb]", 15);
  s += rpad("error[pb]", 11);
  if (env) s += rpad("scale+[%]", 10) + rpad("scale-[%]", 10);
  s += extras_header(c, r.extras);
  s += "\n";
  for (std::size_t row = 0; row < r.rows.size(); ++row) {
    const ProcessResult& p = r.rows[row];
    const double main = main_values(c, p)[0];
    s += pad(std::string(process_name(p.process)), 9) + pad(collider(c), 9) + rpad(number_text(p.sqrts), 11) +
         rpad(fixed(p.mh, 2), 9) + rpad(fixed(p.lo[0], 6), 14);
    // K is NLO over LO and the next column NNLO over NLO, each at scale pair 0: 1.0 pb at LO and
    // 1.2 pb at NLO give K = 1.2000.
    if (c.nlo()) s += rpad(fixed(p.nlo[0], 6), 14) + rpad(fixed(p.nlo[0] / p.lo[0], 4), 8);
    if (c.nnlo()) s += rpad(fixed(p.nnlo[0], 6), 15) + rpad(fixed(p.nnlo[0] / p.nlo[0], 4), 9);
    // p.ggzh is empty where a row has no such contribution; the dash keeps the following cells
    // under their heads.
    if (gg) s += rpad(p.ggzh.empty() ? std::string("-") : fixed(p.ggzh[0], 6), 15);
    s += rpad(sci(main_error(c, p), 1), 11);
    if (env) {
      const Envelope e = envelope(main_values(c, p));
      // The signs are literal text, so both differences must not be negative. They are not,
      // because main is itself one of the values the envelope covers. With main = 1.00, up = 1.03
      // and down = 0.98 the cells read +3.00 and -2.00.
      s += rpad("+" + fixed(100.0 * (e.up - main) / main, 2), 10) + rpad("-" + fixed(100.0 * (main - e.down) / main, 2), 10);
    }
    s += extras_cells(c, r.extras, row, main);
    s += "\n";
  }
  s += distribution_text(c, r);
  s += fiducial_table_text(c, r);
  return s;
}

// Collects everything in one nlohmann object, whose keys are sorted on output, so the order of the
// assignments does not show in the text. Strings must be valid UTF-8, a run file path included, or
// dump() throws.
std::string json_text(const RunConfig& c, const PdfInfo& pdf, const RunResults& r) {
  using nlohmann::json;
  json j;
  j["schema"] = kSchemaId;
  j["program"] = {{"name", "ruxa-xs"}, {"version", version_text()}};
#ifdef RUXA_GIT_REVISION
  // A build may define the macro as an empty text; the key is then left out.
  if (std::string(RUXA_GIT_REVISION).size() > 0) j["program"]["git_revision"] = RUXA_GIT_REVISION;
#endif
  json procs = json::array();
  for (Process p : c.processes) procs.push_back(std::string(process_name(p)));
  json masses = json::array();
  for (double m : c.masses) masses.push_back(m);
  // Both branches of each choice are wrapped in json to give them a common type. A setting that
  // does not apply is written as null, so the keys of this block are the same for every run.
  j["inputs"] = {
      {"run_file", c.run_file.empty() ? json(nullptr) : json(c.run_file)},
      {"process", procs},
      {"collider", collider(c)},
      // One energy as a number (as before lists were taken), several as a list.
      {"sqrts", c.energies.size() == 1 ? json(c.sqrts) : json(c.energies)},
      {"mh", masses},
      {"order", order_name(c)},
      {"pdf", c.pdf},
      {"pdf_path", c.pdf_path},
      {"scale", scale_name(c.scale)},
      {"xi_r", c.xi_r},
      {"xi_f", c.xi_f},
      {"scales", c.scales},
      {"alphas", c.alphas_running() ? "running" : "pdf"},
      {"alphas_mz", c.alphas_running() ? json(c.alphas_mz) : json(nullptr)},
      {"alphas_loops", c.alphas_running() ? json(c.alphas_loops) : json(nullptr)},
      {"ckm", c.ckm_name},
      {"mw", c.ew.mw},
      {"mz", c.ew.mz},
      {"gf", c.ew.gf},
      {"sw2", c.ew.sw2},
      {"sw2_from_masses", !c.sw2_given},
      {"integrator", c.vegas() ? "vegas" : "adaptive"},
      {"threads", r.threads},
      {"ggzh", c.ggzh},
      {"mt", c.mt},
      {"mb", c.mb},
  };
  j["pdf"] = {{"kind", pdf.kind},
              {"name", pdf.name},
              {"member", pdf.member},
              {"lhapdf_id", pdf.lhapdf_id >= 0 ? json(pdf.lhapdf_id) : json(nullptr)},
              {"data_version", pdf.data_version >= 0 ? json(pdf.data_version) : json(nullptr)},
              {"file", pdf.file},
              {"alphas_mz", pdf.alphas_mz},
              {"alphas_type", pdf.alphas_type},
              {"alphas_loops", pdf.alphas_loops}};
  // The number of loops follows the source of the coupling: the run's setting when it is running,
  // the PDF set's otherwise.
  j["alphas"] = {{"source", c.alphas_running() ? "running" : "pdf"},
                 {"alphas_mz", r.alphas_mz},
                 {"loops", c.alphas_running() ? c.alphas_loops : pdf.alphas_loops}};
  if (c.alphas_running() && !c.nnlo()) j["alphas"]["lambda5"] = r.lambda5;
  if (c.alphas_running() && c.nnlo()) j["alphas"]["method"] = "renormalisation-group equation solved numerically";
  if (c.nnlo())
    j["nnlo"] = {{"includes", kNnloIncludes}, {"not_included", ggzh_rows(c) ? kNnloExcludesWithGgzh : kNnloExcludes}};
  if (ggzh_rows(c)) j["ggzh"] = {{"includes", kGgzhIncludes}, {"zh_not_included", kZhLacks}, {"order", order_name(c)}};
  j["ckm"] = {{"source", c.ckm_name}, {"vud", c.ckm.vud}, {"vus", c.ckm.vus}, {"vub", c.ckm.vub},
              {"vcd", c.ckm.vcd}, {"vcs", c.ckm.vcs}, {"vcb", c.ckm.vcb}};
  // The keys added below depend on the integrator: calls, iterations and seed for VEGAS, precision
  // and method for the adaptive one. They must be in place before the object is copied into j.
  json integ = {{"name", c.vegas() ? "vegas" : "adaptive"},
                {"evaluations", r.evaluations},
                {"achieved_precision", r.achieved_precision},
                {"converged", r.converged}};
  if (c.vegas()) {
    integ["calls"] = c.calls;
    integ["iterations"] = c.iterations;
    integ["seed"] = c.seed;
  } else {
    integ["precision"] = c.precision;
    // What ran: the knot panels where the density knots span a point's
    // scales, else the nested levels.
    constexpr const char* kPanels = "knot-panel Gauss-Kronrod, vector valued";
    constexpr const char* kNested = "nested h-adaptive Gauss-Kronrod (cubature), vector valued";
    // Panels alone are named for 0 nested and 12 panel points, nested levels alone for 5 and 0,
    // and the mixture for 5 and 12. With both counts at zero the nested text is used.
    integ["method"] = r.nested_points == 0 && r.knot_panel_points > 0 ? kPanels
                      : r.knot_panel_points == 0                      ? kNested
                                                                      : "knot-panel Gauss-Kronrod where the density knots "
                                                                        "span the scales, else nested h-adaptive "
                                                                        "Gauss-Kronrod (cubature), vector valued";
  }
  j["integrator"] = integ;
  j["wall_time"] = r.wall_time;
  extras_json(c, r.extras, j);
  fiducial_json(c, r, j);
  json results = json::array();
  for (std::size_t row = 0; row < r.rows.size(); ++row) {
    const ProcessResult& p = r.rows[row];
    // The headline numbers of a row, all at scale pair 0. The NLO, NNLO and channel vectors are
    // read at every order, so they need an entry even in an LO run.
    json x = {{"process", std::string(process_name(p.process))},
              {"collider", collider(c)},
              {"sqrts", p.sqrts},
              {"mh", p.mh},
              {"order", order_name(c)},
              {"xi_r", p.scales[0].xi_r},
              {"xi_f", p.scales[0].xi_f},
              {"sigma_lo", json_number(p.lo[0])},
              {"sigma_nlo", json_number(p.nlo[0])},
              {"sigma_nnlo", json_number(p.nnlo[0])},
              {"error", json_number(main_error(c, p))},
              {"error_lo", json_number(p.err_lo[0])},
              {"k_factor", c.nlo() ? json_number(p.nlo[0] / p.lo[0]) : json(nullptr)},
              {"channels",
               {{"qqbar", json_number(p.qq[0])}, {"gq", json_number(p.gq[0])}, {"error_qqbar", json_number(p.err_qq[0])},
                {"error_gq", json_number(p.err_gq[0])}}}};
    const bool zh = p.process == Process::z;
    // A ZH row without the contribution has the key with null; rows of other processes do not have
    // the key.
    if (zh) x["sigma_ggzh"] = p.ggzh.empty() ? json(nullptr) : json_number(p.ggzh[0]);
    if (!p.ggzh.empty()) {
      x["channels"]["ggzh"] = json_number(p.ggzh[0]);
      x["channels"]["share_ggzh"] = json_number(p.ggzh[0] / main_values(c, p)[0]);
    }
    if (c.nnlo()) {
      x["error_nlo"] = json_number(p.err_nlo[0]);
      json second = json::object(), err = json::object(), share = json::object();
      // second and err_second are indexed by channel, not by scale pair. Channels that exist only
      // for ZH are skipped in other rows instead of being written as zero. A share is relative to
      // the full NNLO cross section, not to the second-order term: 0.02 pb of 1.25 pb gives 0.016.
      for (int ch = 0; ch < nnlo::kChannelCount; ++ch) {
        const auto channel = static_cast<nnlo::Channel>(ch);
        if (nnlo::z_only(channel) && p.process != Process::z) continue;
        const auto i = static_cast<std::size_t>(ch);
        second[nnlo::channel_name(channel)] = json_number(p.second[i]);
        err[nnlo::channel_name(channel)] = json_number(p.err_second[i]);
        share[nnlo::channel_name(channel)] = json_number(p.second[i] / p.nnlo[0]);
      }
      if (!p.ggzh.empty()) {
        // g g -> Z H is of O(alpha_s^2): one more channel of the NNLO term.
        second["ggzh"] = json_number(p.ggzh[0]);
        share["ggzh"] = json_number(p.ggzh[0] / p.nnlo[0]);
      }
      x["channels"]["nnlo"] = second;
      x["channels"]["error_nnlo"] = err;
      x["channels"]["share_nnlo"] = share;
    }
    if (c.scales > 1) {
      json sc = json::array();
      for (std::size_t k = 0; k < p.scales.size(); ++k) {
        sc.push_back({{"xi_r", p.scales[k].xi_r},
                      {"xi_f", p.scales[k].xi_f},
                      {"sigma_lo", json_number(p.lo[k])},
                      {"sigma_nlo", json_number(p.nlo[k])}});
        // Extends the entry just pushed, so it has to stay behind the push_back of the same pass.
        if (c.nnlo()) sc.back()["sigma_nnlo"] = json_number(p.nnlo[k]);
        if (zh) sc.back()["sigma_ggzh"] = p.ggzh.empty() ? json(nullptr) : json_number(p.ggzh[k]);
      }
      x["scales"] = sc;
      const Envelope e = envelope(main_values(c, p));
      const Envelope el = envelope(p, false);
      x["envelope"] = {{"up", e.up}, {"down", e.down}};
      x["envelope_lo"] = {{"up", el.up}, {"down", el.down}};
      // In an NLO run the main envelope is already the NLO one, so this separate key appears at
      // NNLO only.
      if (c.nnlo()) {
        const Envelope en = envelope(p, true);
        x["envelope_nlo"] = {{"up", en.up}, {"down", en.down}};
      }
    }
    extras_json_row(c, r.extras, row, x);
    fiducial_json_row(c, p, x);
    results.push_back(x);
  }
  j["results"] = results;
  return j.dump(2) + "\n";
}

// The twelve columns common to all runs. csv_text() appends the optional ones after them, and its
// cells must follow the same order.
std::string csv_header() {
  return "process,collider,sqrts_GeV,mh_GeV,order,xi_r,xi_f,sigma_lo_pb,sigma_nlo_pb,error_pb,qqbar_pb,gq_pb";
}

// Each row gives one line per scale pair and then the lines of its distribution bins. Fields are
// joined without quoting, so no text put in them may contain a comma.
std::string csv_text(const RunConfig& c, const RunResults& r) {
  // sigma_ggzh_pb comes last, so that the earlier columns keep their places.
  const bool gg = ggzh_rows(c);
  std::string s = csv_header() + (c.nnlo() ? ",sigma_nnlo_pb" : "") + extras_csv_header(c, r.extras) +
                  (gg ? ",sigma_ggzh_pb" : "") + "\n";
  for (std::size_t row = 0; row < r.rows.size(); ++row) {
    const ProcessResult& p = r.rows[row];
    for (std::size_t k = 0; k < p.scales.size(); ++k) {
      const std::string prefix = std::string(process_name(p.process)) + "," + collider(c) + "," + number_text(p.sqrts) +
                                 "," + number_text(p.mh) + "," + order_name(c) + "," +
                                 number_text(p.scales[k].xi_r) + "," + number_text(p.scales[k].xi_f);
      // The error belongs to this line's scale pair and to the run's order, unlike the table's,
      // which is that of pair 0. A row without g g -> Z H still writes its comma, so that all
      // lines have equally many fields.
      s += prefix + "," + csv_number(p.lo[k]) + "," + csv_number(p.nlo[k]) + "," +
           csv_number(c.nnlo() ? p.err_nnlo[k] : c.nlo() ? p.err_nlo[k] : p.err_lo[k]) + "," + csv_number(p.qq[k]) + "," + csv_number(p.gq[k]) +
           (c.nnlo() ? "," + csv_number(p.nnlo[k]) : std::string()) + extras_csv_cells(c, r.extras, row, k) +
           (gg ? "," + (p.ggzh.empty() ? std::string() : csv_number(p.ggzh[k])) : std::string()) + "\n";
    }
    // A second pass over the pairs, so that a row's bin lines come after all of its cross-section
    // lines. The prefix fills the same seven leading columns as above.
    for (std::size_t k = 0; k < p.scales.size(); ++k) {
      const std::string prefix = std::string(process_name(p.process)) + "," + collider(c) + "," + number_text(p.sqrts) +
                                 "," + number_text(p.mh) + "," + order_name(c) + "," +
                                 number_text(p.scales[k].xi_r) + "," + number_text(p.scales[k].xi_f);
      std::string bins = extras_csv_bins(c, r.extras, row, k, prefix, 5);
      // Inserting the comma moves the newline to at + 1, so the search resumes at at + 2; resuming
      // at the old place would find the same newline for ever. The text "a\nb\n" becomes
      // "a,\nb,\n".
      if (gg) {
        // The bin lines leave the g g -> Z H column empty (its bins are in the bin columns).
        for (std::size_t at = bins.find('\n'); at != std::string::npos; at = bins.find('\n', at + 2)) bins.insert(at, ",");
      }
      s += bins;
    }
  }
  return s;
}

}  // namespace ruxa::xs
