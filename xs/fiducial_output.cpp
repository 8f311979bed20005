/*
 * Formats the fiducial results held in a run's rows as plain text, JSON and CSV. Each scale pair
 * of a row carries its own totals and histograms; pair 0 is the central one, which the text blocks
 * and the row's main JSON fields show, while the other pairs supply the scale envelopes, the
 * scales[] entries and further CSV lines. The small helpers at the top settle which estimate
 * counts at the run's order and blank the NLO numbers of an LO run, so the formats agree. Nothing
 * is computed or kept between calls, so the integration must have filled the rows first, and
 * fiducial_json_row expects the row's scales[] to exist already if its entries are to be extended.
 */
#include "xs/fiducial_output.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "common/number_text.hpp"
#include "xs/fiducial_point.hpp"
#include "xs/output_numbers.hpp"
#include "xs/table_text.hpp"

namespace ruxa::xs {

namespace {

using nlohmann::json;
using table::fixed;
using table::pad;
using table::rpad;
using table::sci;
using vhdiff::FiducialEstimate;
using vhdiff::FiducialHistogramResult;
using vhdiff::FiducialPairResult;
using vhdiff::FiducialResult;

// The beam name for the CSV column; the configuration holds just the ppbar flag.
std::string collider(const RunConfig& c) { return c.ppbar ? "ppbar" : "pp"; }

constexpr const char* kGgzhAdded =
    "ZH includes g g -> Z H at its leading order alpha_s^2 (own grid and random stream, Z decay with its spin "
    "correlations), added to the fiducial order and its bins";

// The uncertainties of --pdf-uncertainty and --alphas-uncertainty are of the inclusive cross sections.
constexpr const char* kCentralMemberOnly =
    "the fiducial numbers are of the central member of --pdf (the PDF and alpha_s uncertainties are those of the "
    "inclusive cross sections)";

// A cut that was not given keeps its key with a null value, so a reader can tell "no cut" from a
// cut at 0.
json optional_number(const std::optional<double>& v) { return v ? json_number(*v) : json(nullptr); }

// Decides whether the Z decay mode is worth stating; a run of W channels alone leaves it out.
bool has_z(const RunConfig& c) {
  return std::find(c.processes.begin(), c.processes.end(), Process::z) != c.processes.end();
}

// The value at the run's fiducial order (NaN for NLO at LO).
double nlo_value(const RunConfig& c, const FiducialEstimate& e) { return c.nlo() ? e.value : NAN; }
// NaN at LO like the value, so that whatever the unused NLO estimate holds is not written as a
// result.
double nlo_error(const RunConfig& c, const FiducialEstimate& e) { return c.nlo() ? e.error : NAN; }
// The estimate that the scale envelope is built on. It returns a reference into p, so p has to
// outlive its use.
const FiducialEstimate& main_estimate(const RunConfig& c, const FiducialPairResult& p) { return c.nlo() ? p.nlo : p.lo; }

// Every choice other than nunu is written as "ll"; a third decay mode would need its own branch
// here, in branching_text and in fiducial_preamble.
std::string z_decay_name(const vhdiff::FiducialSetup& s) { return s.z_decay == vhdiff::ZDecayChoice::nunu ? "nunu" : "ll"; }

// What the branching ratio of a row is made of.
std::string branching_text(const RunConfig& c, Process p) {
  // Dereferences the optional-like setup, so the caller must have checked fiducial_run() first, as
  // fiducial_table_text does.
  const vhdiff::FiducialSetup& s = *c.fiducial;
  // Without decays no branching ratio enters, and the table then leaves out the number after this
  // text too.
  if (!s.cuts.decays) return "stable V and H";
  std::string v = p == Process::z ? (s.z_decay == vhdiff::ZDecayChoice::nunu ? "BR(Z -> nu nubar)" : "BR(Z -> l+ l-)")
                                  : "BR(W -> l nu)";
  // The Higgs factor is common to W and Z; for an invisible Z decay the text is "BR(Z -> nu nubar)
  // x BR(H -> b bbar)".
  return v + " x BR(H -> b bbar)";
}

// Used for the cuts of the setup at the top level and for those stored in each row's result, so
// both have the same keys.
json cuts_json(const vhdiff::FiducialCuts& k) {
  return {{"decays", k.decays},
          {"lepton_pt_min", optional_number(k.lepton_pt_min)},
          {"lepton_eta_max", optional_number(k.lepton_eta_max)},
          {"mll_min", optional_number(k.mll_min)},
          {"mll_max", optional_number(k.mll_max)},
          {"met_min", optional_number(k.met_min)},
          {"ptv_min", optional_number(k.ptv_min)},
          {"jet_algorithm", k.jet_algorithm},
          {"jet_r", k.jet_r},
          {"jet_pt_min", optional_number(k.jet_pt_min)},
          {"jet_y_max", optional_number(k.jet_y_max)},
          {"jet_eta_max", optional_number(k.jet_eta_max)},
          {"b_jets", k.b_jets ? json(*k.b_jets) : json(nullptr)},
          {"b_mass", optional_number(k.b_mass)}};
}

// A histogram of n bins has n + 1 edges. The select block appears only when the histogram has a
// selection on a second variable, which takes events with min <= value < max.
json spec_json(const vhdiff::HistogramSpec& h) {
  json j = {{"variable", std::string(vhdiff::observable_name(h.variable))}, {"edges", h.edges}};
  if (h.select) {
    j["select"] = {{"variable", std::string(vhdiff::observable_name(h.select->variable))},
                   {"min", h.select->min},
                   {"max", h.select->max}};
  }
  return j;
}

// Writes the histograms of one scale pair as an object keyed by histogram name. The names have to
// be unique within a run, since a second one of the same name would replace the first.
json histograms_json(const RunConfig& c, const FiducialPairResult& p) {
  // Made an object explicitly, so that a run without histograms gives {} and not null.
  json all = json::object();
  for (const FiducialHistogramResult& h : p.histograms) {
    json j = spec_json(h.spec);
    j["unit"] = "pb";
    json lo = json::array(), elo = json::array(), nlo = json::array(), enlo = json::array();
    // LO and NLO bins are walked by their own lengths, so the NLO list may be empty in an LO run
    // without an access out of range.
    for (std::size_t b = 0; b < h.lo.size(); ++b) {
      lo.push_back(json_number(h.lo[b].value));
      elo.push_back(json_number(h.lo[b].error));
    }
    for (std::size_t b = 0; b < h.nlo.size(); ++b) {
      nlo.push_back(json_number(h.nlo[b].value));
      enlo.push_back(json_number(h.nlo[b].error));
    }
    j["lo"] = lo;
    j["error_lo"] = elo;
    // At LO the whole array is null, which differs from an array of nulls; the underflow and
    // overflow objects below keep all four keys instead.
    j["nlo"] = c.nlo() ? nlo : json(nullptr);
    j["error_nlo"] = c.nlo() ? enlo : json(nullptr);
    // Builds the entry for what falls outside the edges. It goes through nlo_value and nlo_error,
    // so the NLO part is blanked at LO here as in the totals.
    auto outside = [&](const FiducialEstimate& l, const FiducialEstimate& n) {
      return json{{"lo", json_number(l.value)},
                  {"error_lo", json_number(l.error)},
                  {"nlo", json_number(nlo_value(c, n))},
                  {"error_nlo", json_number(nlo_error(c, n))}};
    };
    j["underflow"] = outside(h.underflow_lo, h.underflow_nlo);
    j["overflow"] = outside(h.overflow_lo, h.overflow_nlo);
    all[h.spec.name] = j;
  }
  return all;
}

// The caller passes whether an added process exists, because p.added is a plain estimate in which
// a zero could also be a real result.
json totals_json(const RunConfig& c, const FiducialPairResult& p, bool added) {
  json j = {{"sigma_lo", json_number(p.lo.value)},
            {"sigma_nlo", json_number(nlo_value(c, p.nlo))},
            {"error_lo", json_number(p.lo.error)},
            {"error_nlo", json_number(nlo_error(c, p.nlo))}};
  // g g -> Z H, already in the total of the fiducial order.
  if (added) j["sigma_ggzh"] = json_number(p.added.value), j["error_ggzh"] = json_number(p.added.error);
  return j;
}

// Highest and lowest central total of the fiducial order over the pairs.
std::pair<double, double> total_envelope(const RunConfig& c, const FiducialResult& r) {
  // Starting from the central pair makes up >= central >= down hold from the outset, and needs at
  // least one pair. Central 0.100 with other totals 0.104 and 0.097 gives {0.104, 0.097}.
  double up = main_estimate(c, r.pairs[0]).value, down = up;
  for (const FiducialPairResult& p : r.pairs) {
    up = std::max(up, main_estimate(c, p).value);
    down = std::min(down, main_estimate(c, p).value);
  }
  return {up, down};
}

// Bin b lies between edges b and b + 1, so edges 0, 75, 150 give "0 - 75" for bin 0 and "75 - 150"
// for bin 1.
std::string bin_label(const vhdiff::HistogramSpec& h, std::size_t b) {
  return number_text(h.edges[b]) + " - " + number_text(h.edges[b + 1]);
}

// Returns two cells of width 10, matching the two scale columns of the table header. With up 1.04,
// down 0.97 and mid 1.00 they read +4.00 and -3.00.
std::string percent_pair(double up, double down, double mid) {
  // A relative change has no meaning for an empty bin, so both cells get a dash; they are still
  // padded to keep the columns aligned.
  if (mid == 0.0 || !std::isfinite(mid)) return rpad("-", 10) + rpad("-", 10);
  return rpad("+" + fixed(100.0 * (up - mid) / mid, 2), 10) + rpad("-" + fixed(100.0 * (mid - down) / mid, 2), 10);
}

}  // namespace

// Rows without a fiducial result are passed over, so a run without any counts as reached.
bool fiducial_reached(const RunResults& r) {
  for (const ProcessResult& p : r.rows)
    if (p.fiducial && !p.fiducial->precision_reached) return false;
  return true;
}

// The worst row decides: 0.0008 and 0.0015 give 0.0015. A central total of zero with a nonzero
// error makes it infinite, by way of fiducial_achieved.
double fiducial_achieved_precision(const RunConfig& c, const RunResults& r) {
  double a = 0.0;
  for (const ProcessResult& p : r.rows)
    if (p.fiducial) a = std::max(a, fiducial_achieved(c, *p.fiducial));
  return a;
}

// The note quotes the worst row for the whole run and does not say which row fell short; the table
// marks those one by one.
std::string fiducial_precision_note(const RunConfig& c, const RunResults& r) {
  if (!c.fiducial_run() || fiducial_reached(r)) return "";
  return "the fiducial precision " + number_text(c.fiducial_precision) + " was not reached everywhere (achieved " +
         sci(fiducial_achieved_precision(c, r), 1) + " after at most " + number_text(c.fiducial_iterations) + " iterations of " +
         number_text(c.calls) + " points); give more --calls or --iterations, or a larger --precision";
}

// The lines describe the run as a whole: method and precision first, then cuts, branching ratios
// and notes. The achieved precision comes from the rows, so this can only be called after the
// integration even though it is printed above the table.
std::string fiducial_preamble(const RunConfig& c, const RunResults& r) {
  if (!c.fiducial_run()) return "";
  const vhdiff::FiducialSetup& s = *c.fiducial;
  std::string t = "  fiducial (" + c.fiducial_source + "): " + fiducial_order_name(c) +
                  " QCD by event VEGAS, every scale pair on the same events; target precision " +
                  number_text(c.fiducial_precision) + " of the central " + fiducial_order_name(c) + " total (achieved " +
                  sci(fiducial_achieved_precision(c, r), 1) + "), " + number_text(c.calls) +
                  " points per iteration and integrand, at most " + number_text(c.fiducial_iterations) + " iterations, seed " +
                  number_text(c.seed) + "\n";
  t += "  fiducial cuts: " + std::string(s.cuts.decays ? "V and H decayed" : "stable V and H");
  // Appends a cut only if it was given, in contrast to the JSON, where an unset cut is an explicit
  // null.
  auto cut = [&](const char* name, const std::optional<double>& v) {
    if (v) t += ", " + std::string(name) + " " + number_text(*v);
  };
  cut("lepton_pt_min", s.cuts.lepton_pt_min);
  cut("lepton_eta_max", s.cuts.lepton_eta_max);
  cut("mll_min", s.cuts.mll_min);
  cut("mll_max", s.cuts.mll_max);
  cut("met_min", s.cuts.met_min);
  cut("ptv_min", s.cuts.ptv_min);
  // The jet algorithm and radius are written without any condition, as they have values even when
  // no jet cut is set.
  t += ", " + s.cuts.jet_algorithm + " R = " + number_text(s.cuts.jet_r);
  cut("jet_pt_min", s.cuts.jet_pt_min);
  cut("jet_y_max", s.cuts.jet_y_max);
  cut("jet_eta_max", s.cuts.jet_eta_max);
  if (s.cuts.b_jets) t += ", b_jets " + number_text(*s.cuts.b_jets);
  cut("b_mass", s.cuts.b_mass);
  // The semicolon sets the decay mode apart from the comma-separated cuts. It is stated only where
  // a Z is both produced and decayed.
  if (has_z(c) && s.cuts.decays) t += s.z_decay == vhdiff::ZDecayChoice::nunu ? "; Z -> nu nubar" : "; Z -> l+ l-";
  t += "\n";
  if (s.cuts.decays) {
    t += "  fiducial branching ratios: H -> b bbar " + number_text(s.cuts.br_h_bb) + ", W -> l nu " +
         number_text(s.cuts.br_w_lnu) + ", Z -> l+ l- " + number_text(s.cuts.br_z_ll) + ", Z -> nu nubar " +
         number_text(s.cuts.br_z_nunu) + " (each of one lepton or neutrino flavour)\n";
  }
  for (const std::string& w : fiducial_warnings(c)) t += "  fiducial: " + w + "\n";
  // A non-empty alphas_down counts as a request for the alpha_s uncertainty. fiducial_json uses
  // the same condition, so the two outputs carry the same note.
  if (c.pdf_uncertainty || !c.alphas_down.empty()) t += "  fiducial: " + std::string(kCentralMemberOnly) + "\n";
  if (fiducial_with_ggzh(c)) t += "  fiducial: " + std::string(kGgzhAdded) + "\n";
  return t;
}

// For each row a heading, a line of totals and one table per histogram. Rows without results or
// without any scale pair are skipped, since everything below reads pair 0.
std::string fiducial_table_text(const RunConfig& c, const RunResults& r) {
  if (!c.fiducial_run()) return "";
  std::string s;
  // The scale columns and the envelope appear only if the run has more than the central scale
  // pair.
  const bool env = c.scales > 1;
  for (const ProcessResult& p : r.rows) {
    if (!p.fiducial || p.fiducial->pairs.empty()) continue;
    const FiducialResult& f = *p.fiducial;
    const FiducialPairResult& central = f.pairs[0];
    s += "\nfiducial " + std::string(process_name(p.process)) + " at MH = " + number_text(p.mh) + " GeV" +
         (c.energies.size() > 1 ? ", sqrt(s) = " + number_text(p.sqrts) + " GeV" : std::string()) + ", " +
         fiducial_order_name(c) + ", in pb (" + branching_text(c, p.process) +
         (c.fiducial->cuts.decays ? " = " + fixed(f.branching, 6) + ", one flavour" : std::string()) + "):\n";
    s += "  sigma_LO = " + sci(central.lo.value, 5) + " +- " + sci(central.lo.error, 1);
    if (c.nlo()) {
      s += ", sigma_NLO = " + sci(central.nlo.value, 5) + " +- " + sci(central.nlo.error, 1);
      // K is left out when no LO cross section passes the cuts, which would divide by zero. LO
      // 0.020 and NLO 0.024 print K = 1.2000.
      if (central.lo.value != 0.0) s += ", K = " + fixed(central.nlo.value / central.lo.value, 4);
    }
    // "of it" tells the reader that this part is already in the total before it, so the two must
    // not be summed.
    if (f.has_added) s += " (g g -> Z H " + sci(central.added.value, 4) + " +- " + sci(central.added.error, 1) + " of it)";
    if (env) {
      // The envelope is that of the order the run is made at, so at NLO it is measured against the
      // NLO total, not against LO.
      const auto [up, down] = total_envelope(c, f);
      const double mid = main_estimate(c, central).value;
      if (mid != 0.0) {
        s += ", scale +" + fixed(100.0 * (up - mid) / mid, 2) + " % -" + fixed(100.0 * (mid - down) / mid, 2) + " %";
      }
    }
    s += "; " + number_text(f.iterations) + (f.iterations == 1 ? " iteration, " : " iterations, ") +
         number_text(f.points) + " points" +
         (f.precision_reached ? "" : ", precision not reached") + "\n";
    // Counted by index because the same position is looked up in the other scale pairs; every pair
    // must hold its histograms in the same order.
    for (std::size_t hi = 0; hi < central.histograms.size(); ++hi) {
      const FiducialHistogramResult& h = central.histograms[hi];
      s += "  histogram " + h.spec.name + " (" + std::string(vhdiff::observable_name(h.spec.variable));
      if (h.spec.select) {
        s += "; events with " + number_text(h.spec.select->min) + " <= " +
             std::string(vhdiff::observable_name(h.spec.select->variable)) + " < " + number_text(h.spec.select->max);
      }
      s += "), bin-integrated:\n";
      // The widths 19, 13 and 10 are repeated in the line lambda below and have to be changed
      // together with it.
      s += "  " + rpad("bin", 19) + rpad("LO", 13) + rpad("error", 10);
      if (c.nlo()) s += rpad("NLO", 13) + rpad("error", 10);
      if (env) s += rpad("scale+[%]", 10) + rpad("scale-[%]", 10);
      s += "\n";
      // One table row. The estimates passed in are the central ones; pick fetches the matching
      // number from the same histogram of another pair, so that bins, underflow and overflow share
      // this code.
      auto line = [&](const std::string& label, const FiducialEstimate& lo, const FiducialEstimate& nlo,
                      const std::function<double(const FiducialHistogramResult&)>& pick) {
        s += "  " + rpad(label, 19) + rpad(sci(lo.value, 4), 13) + rpad(sci(lo.error, 1), 10);
        if (c.nlo()) s += rpad(sci(nlo.value, 4), 13) + rpad(sci(nlo.error, 1), 10);
        if (env) {
          // The envelope is taken bin by bin, and different bins may find their extremes at
          // different scale pairs. The sum of the upper values is therefore in general not the
          // upper value of the total.
          double up = pick(f.pairs[0].histograms[hi]), down = up;
          for (const FiducialPairResult& q : f.pairs) {
            up = std::max(up, pick(q.histograms[hi]));
            down = std::min(down, pick(q.histograms[hi]));
          }
          // h belongs to pair 0, so pick(h) is the central value that the percentages refer to.
          s += percent_pair(up, down, pick(h));
        }
        s += "\n";
      };
      auto main_of = [&](const FiducialEstimate& lo, const FiducialEstimate& nlo) { return c.nlo() ? nlo.value : lo.value; };
      // The underflow row is shown only if the central pair has something in it; the CSV and JSON
      // list it even when it is zero.
      const bool under = h.underflow_lo.value != 0.0 || (c.nlo() && h.underflow_nlo.value != 0.0);
      if (under) {
        line("below " + number_text(h.spec.edges.front()), h.underflow_lo, h.underflow_nlo,
             [&](const FiducialHistogramResult& g) { return main_of(g.underflow_lo, g.underflow_nlo); });
      }
      for (std::size_t b = 0; b < h.lo.size(); ++b) {
        // Stands in for the NLO bin at LO, where h.nlo is not indexed; line does not print it in
        // that case.
        const FiducialEstimate none{};
        line(bin_label(h.spec, b), h.lo[b], c.nlo() ? h.nlo[b] : none, [&, b](const FiducialHistogramResult& g) {
          return c.nlo() ? g.nlo[b].value : g.lo[b].value;
        });
      }
      const bool over = h.overflow_lo.value != 0.0 || (c.nlo() && h.overflow_nlo.value != 0.0);
      if (over) {
        line("from " + number_text(h.spec.edges.back()), h.overflow_lo, h.overflow_nlo,
             [&](const FiducialHistogramResult& g) { return main_of(g.overflow_lo, g.overflow_nlo); });
      }
    }
  }
  return s;
}

// Adds to an existing document: the two keys under "inputs" leave its other entries alone, while
// "fiducial" is set as a whole at the end.
void fiducial_json(const RunConfig& c, const RunResults& r, json& top) {
  if (!c.fiducial_run()) return;
  const vhdiff::FiducialSetup& s = *c.fiducial;
  top["inputs"]["fiducial"] = c.fiducial_source;
  top["inputs"]["fiducial_csv"] = c.fiducial_csv.empty() ? json(nullptr) : json(c.fiducial_csv);
  // Only the definitions of the histograms go here; their contents are in the rows.
  json hs = json::object();
  for (const vhdiff::HistogramSpec& h : s.histograms) hs[h.name] = spec_json(h);
  json f = {{"source", c.fiducial_source},
            {"preset", s.preset.empty() ? json(nullptr) : json(s.preset)},
            {"order", fiducial_order_name(c)},
            {"method", "event VEGAS, the Born-like and the real-minus-dipoles integrands on their own grids and "
                       "streams; every scale pair on the same events"},
            {"precision", c.fiducial_precision},
            {"achieved_precision", fiducial_achieved_precision(c, r)},
            {"precision_reached", fiducial_reached(r)},
            {"calls", c.calls},
            {"iterations", c.fiducial_iterations},
            {"seed", c.seed},
            {"ggzh_included", fiducial_with_ggzh(c)},
            {"cuts", cuts_json(s.cuts)},
            {"histograms", hs}};
  if (has_z(c)) f["z_decay"] = z_decay_name(s);
  // The same notes in the same order as in the preamble, but as separate strings. The array is
  // empty, not null, when there is nothing to say.
  json notes = json::array();
  for (const std::string& w : fiducial_warnings(c)) notes.push_back(w);
  if (c.pdf_uncertainty || !c.alphas_down.empty()) notes.push_back(kCentralMemberOnly);
  if (fiducial_with_ggzh(c)) notes.push_back(kGgzhAdded);
  f["notes"] = notes;
  // Present only if an event file was written, so write_fiducial_events has to run before this for
  // the block to appear.
  if (r.events) {
    const EventsSummary& e = *r.events;
    json sums = json::object();
    // sums[i] belongs to names[i]; keying by name frees the reader from relying on the order.
    for (std::size_t i = 0; i < e.names.size(); ++i) sums[e.names[i]] = json_number(e.sums[i]);
    f["events"] = {{"file", e.file},
                   {"format", "HepMC3 ASCII"},
                   {"points_per_integrand", e.points_per_integrand},
                   {"points", e.points},
                   {"events", e.events},
                   {"groups", e.groups},
                   {"weight_names", e.names},
                   {"sum_of_weights", sums}};
  }
  top["fiducial"] = f;
}

// Fills the row's own fields from the central pair, then extends the scales[] entries with the
// other pairs' numbers.
void fiducial_json_row(const RunConfig& c, const ProcessResult& p, json& row) {
  if (!p.fiducial || p.fiducial->pairs.empty()) return;
  const FiducialResult& f = *p.fiducial;
  const FiducialPairResult& central = f.pairs[0];
  json x = totals_json(c, central, f.has_added);
  x["order"] = fiducial_order_name(c);
  // Null both at LO and when the LO total is zero.
  x["k_factor"] = c.nlo() && central.lo.value != 0.0 ? json_number(central.nlo.value / central.lo.value) : json(nullptr);
  // "applied" is the factor used for this row; the others are the single branching ratios it can
  // be built from.
  x["branching"] = {{"applied", f.branching},
                    {"h_bb", f.cuts.br_h_bb},
                    {"w_lnu", f.cuts.br_w_lnu},
                    {"z_ll", f.cuts.br_z_ll},
                    {"z_nunu", f.cuts.br_z_nunu}};
  if (p.process == Process::z) x["z_decay"] = z_decay_name(*c.fiducial);
  x["cuts"] = cuts_json(f.cuts);
  x["precision"] = c.fiducial_precision;
  x["achieved_precision"] = json_number(fiducial_achieved(c, f));
  x["precision_reached"] = f.precision_reached;
  x["iterations"] = f.iterations;
  x["points"] = f.points;
  // The central total by integrand: Born-like, and real minus dipoles (0 at LO).
  x["integrands"] = {{"born_like", {{"value", json_number(f.central_born.value)},
                                    {"error", json_number(f.central_born.error)},
                                    {"points", f.points_born}}},
                     {"real_minus_dipoles", {{"value", json_number(f.central_real.value)},
                                             {"error", json_number(f.central_real.error)},
                                             {"points", f.points_real}}}};
  // Written only if an added process ran, so a missing key is distinct from a contribution of
  // zero.
  if (f.has_added) {
    x["integrands"]["ggzh"] = {{"value", json_number(f.central_added.value)},
                               {"error", json_number(f.central_added.error)},
                               {"points", f.points_added}};
    x["chi2_ggzh"] = json_number(f.chi2_added);
  }
  x["chi2_born"] = json_number(f.chi2_born);
  x["chi2_real"] = json_number(f.chi2_real);
  // With the central pair alone the envelope would collapse to a single number, so it is left out.
  if (f.pairs.size() > 1) {
    const auto [up, down] = total_envelope(c, f);
    x["envelope"] = {{"up", up}, {"down", down}};
  }
  x["histograms"] = histograms_json(c, central);
  row["fiducial"] = x;
  if (!row.contains("scales")) return;
  json& sc = row["scales"];
  // Entry k of scales[] is taken to be scale pair k, so both lists must be in the same order. The
  // loop stops at the shorter one.
  for (std::size_t k = 0; k < sc.size() && k < f.pairs.size(); ++k) {
    json e = totals_json(c, f.pairs[k], f.has_added);
    e["histograms"] = histograms_json(c, f.pairs[k]);
    sc[k]["fiducial"] = e;
  }
}

// Sixteen columns, twelve that identify a number and four that hold it. fiducial_csv_text builds
// its lines from literal commas, so a new column has to be added in both.
std::string fiducial_csv_header() {
  return "process,collider,sqrts_GeV,mh_GeV,order,xi_r,xi_f,histogram,variable,kind,low,high,lo_pb,error_lo_pb,"
         "nlo_pb,error_nlo_pb";
}

// One line per number and its error: a pair gives one total plus n + 2 lines per histogram of n
// bins. One row with 7 pairs and one histogram of 5 bins makes 7 x (1 + 7) = 56 lines below the
// header.
std::string fiducial_csv_text(const RunConfig& c, const RunResults& r) {
  std::string s = fiducial_csv_header() + "\n";
  for (const ProcessResult& p : r.rows) {
    if (!p.fiducial) continue;
    for (const FiducialPairResult& q : p.fiducial->pairs) {
      // The seven leading columns with a trailing comma, so what follows starts at the histogram
      // column.
      const std::string prefix = std::string(process_name(p.process)) + "," + collider(c) + "," + number_text(p.sqrts) +
                                 "," + number_text(p.mh) + "," + fiducial_order_name(c) + "," +
                                 number_text(q.pair.xi_r) + "," + number_text(q.pair.xi_f) + ",";
      auto cells = [&](const FiducialEstimate& lo, const FiducialEstimate& nlo) {
        return csv_number(lo.value) + "," + csv_number(lo.error) + "," + csv_number(nlo_value(c, nlo)) + "," +
               csv_number(nlo_error(c, nlo)) + "\n";
      };
      // Histogram, variable, low and high stay empty for a total; the commas keep "total" in the
      // kind column.
      s += prefix + ",,total,,," + cells(q.lo, q.nlo);
      for (const FiducialHistogramResult& h : q.histograms) {
        const std::string head = prefix + h.spec.name + "," + std::string(vhdiff::observable_name(h.spec.variable)) + ",";
        // The underflow has no lower edge, so low is empty and high is the first edge; the
        // overflow below is the mirror image.
        s += head + "underflow,," + number_text(h.spec.edges.front()) + "," + cells(h.underflow_lo, h.underflow_nlo);
        for (std::size_t b = 0; b < h.lo.size(); ++b) {
          // NaN here, unlike the zero used in the table, because this placeholder goes to the cell
          // writer.
          const FiducialEstimate none{NAN, NAN};
          s += head + "bin," + number_text(h.spec.edges[b]) + "," + number_text(h.spec.edges[b + 1]) + "," +
               cells(h.lo[b], b < h.nlo.size() ? h.nlo[b] : none);
        }
        s += head + "overflow," + number_text(h.spec.edges.back()) + ",," + cells(h.overflow_lo, h.overflow_nlo);
      }
    }
  }
  return s;
}

}  // namespace ruxa::xs
