/*
 * Turns the extras computed for a run into text, JSON and CSV: PDF, alpha_s and total
 * uncertainties, and the binned dsigma/dM(VH). Nothing is integrated here; the functions read the
 * config, the run-wide record and the extras row with the same index as the result row. Each
 * format has a run-wide part (preamble, header, top-level JSON) and a per-row part, and both
 * repeat the same conditions, so a change to one needs the same change in the other. Errors belong
 * to scale pair 0, the central one, while the distribution exists for every pair.
 */
#include "xs/extras_output.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "common/number_text.hpp"
#include "xs/table_text.hpp"
#include "xs/run.hpp"
#include "xs/output_numbers.hpp"

namespace ruxa::xs {

namespace {

using table::fixed;
using table::sci;
using table::rpad;

// Relative error in percent of the central value: an error of 0.05 on 2.0 gives 100 * 0.05 / 2.0 =
// 2.5. The sign of err survives, which matters for the alpha_s error.
std::string percent(double err, double central) { return fixed(100.0 * err / central, 2); }

// Absolute values as computed, not percentages; the table is where they are made relative.
nlohmann::json band(const lhagrid::Uncertainty& u) {
  return {{"central", u.central}, {"plus", u.errplus}, {"minus", u.errminus}, {"symm", u.errsymm}};
}

// Highest and lowest value over the scale pairs of bin b.
std::pair<double, double> bin_envelope(const std::vector<std::vector<double>>& v, std::size_t b) {
  // Starts from pair 0, so v needs at least one pair and up >= v[0][b] >= down holds for ordinary
  // numbers. Bin values 2.0, 2.3 and 1.9 over three pairs give {2.3, 1.9}.
  double up = v[0][b], down = v[0][b];
  for (const auto& k : v) {
    up = std::max(up, k[b]);
    down = std::min(down, k[b]);
  }
  return {up, down};
}

// The PDF band, alpha_s error and total error at the run's order.
const std::optional<lhagrid::Uncertainty>& pdf_at_order(const RunConfig& c, const ProcessExtras& e) {
  // NNLO is tested first, so it wins even where nlo() holds as well. The optional is returned as
  // it is, and callers that dereference it rely on x.pdf meaning that this order was filled.
  return c.nnlo() ? e.pdf_nnlo : c.nlo() ? e.pdf_nlo : e.pdf_lo;
}
// Covers both sources of the error, external sets and the set's own alpha_s members, since both
// end up in these fields. NaN means there is none.
double alphas_at_order(const RunConfig& c, const ProcessExtras& e) {
  return c.nnlo() ? e.alphas_nnlo : c.nlo() ? e.alphas_nlo : e.alphas_lo;
}
// Filled only where a PDF error and an alpha_s error are combined, so callers check for both
// before dereferencing.
const std::optional<lhagrid::TotalError>& total_at_order(const RunConfig& c, const ProcessExtras& e) {
  return c.nnlo() ? e.total_nnlo : c.nlo() ? e.total_nlo : e.total_lo;
}

}  // namespace

// Builds up to three lines in a fixed order: PDF, alpha_s, distribution. A run without extras
// gives an empty string.
std::string extras_preamble(const RunConfig& c, const RunExtras& x) {
  std::string s;
  if (x.pdf) {
    s += "  PDF uncertainty: " + x.rule.type + " over " + number_text(x.rule.members) + " members, central scale pair, ";
    // Replica sets are described by the statistic taken over the members, so no confidence level
    // or scale factor is printed for them.
    if (x.rule.kind == lhagrid::ErrorKind::replicas) {
      s += c.pdf_replica_interval ? "median and central 68.27 % interval" : "mean and standard deviation";
    } else {
      s += fixed(x.conf_level, 2) + " % CL";
      // A scale of exactly 1.0 means the errors were left alone. A set with 90 % errors and a
      // factor of 0.608 is reported with both numbers; an unscaled set is remarked on only if its
      // level is not the one-sigma one.
      if (x.scale != 1.0) s += " (the set's " + fixed(x.rule.conf_level, 2) + " % errors times " + fixed(x.scale, 4) + ")";
      else if (x.rule.conf_level != lhagrid::kOneSigmaPercent) s += " (the set's own level)";
    }
    s += "\n";
  }
  if (x.alphas) {
    // The quoted shift is half the span: sets at 0.1165 and 0.1195 have span 0.0030, so the error
    // belongs to +- 0.0015.
    s += "  alpha_s uncertainty: " + x.alphas_down + " (alpha_s(MZ) = " + fixed(x.alphas_mz_down, 4) + ") and " +
         x.alphas_up + " (" + fixed(x.alphas_mz_up, 4) + "), span " + fixed(x.alphas_mz_up - x.alphas_mz_down, 4) +
         "; error (sigma_up - sigma_down)/2 for alpha_s(MZ) +- " + fixed((x.alphas_mz_up - x.alphas_mz_down) / 2.0, 4) +
         (x.pdf ? ", in quadrature with the PDF error (PDF4LHC)" : "") + "\n";
  } else if (x.pdf && x.rule.alphas_members) {
    // Reached only without external sets, which take precedence over the members the set carries
    // itself.
    s += "  alpha_s uncertainty: the set's alpha_s members, in quadrature with the PDF error (PDF4LHC)\n";
  }
  if (!x.edges.empty()) {
    // Edges outnumber bins by one: 5 edges make 4 bins.
    s += "  distribution: dsigma/dM(VH) in " + number_text(x.edges.size() - 1) + " bins of M(VH) from " +
         number_text(x.edges.front()) + " to " + number_text(x.edges.back()) + " GeV\n";
  }
  return s;
}

// The conditions, their order and the widths 9, 9, 8, 9, 9 have to agree with extras_cells,
// otherwise the columns shift against their headers.
std::string extras_header(const RunConfig&, const RunExtras& x) {
  std::string s;
  if (x.pdf) s += rpad("pdf+[%]", 9) + rpad("pdf-[%]", 9);
  const bool as = x.alphas || (x.pdf && x.rule.alphas_members);
  if (as) s += rpad("as[%]", 8);
  if (as && x.pdf) s += rpad("tot+[%]", 9) + rpad("tot-[%]", 9);
  return s;
}

// `central` is the cross section the percentages refer to; it should be of the run's order,
// because the errors are picked at that order.
std::string extras_cells(const RunConfig& c, const RunExtras& x, std::size_t row, double central) {
  if (row >= x.rows.size()) return "";  // no extras computed
  const ProcessExtras& e = x.rows[row];
  std::string s;
  const auto& pdf = pdf_at_order(c, e);
  if (x.pdf) s += rpad("+" + percent(pdf->errplus, central), 9) + rpad("-" + percent(pdf->errminus, central), 9);
  const bool as = x.alphas || (x.pdf && x.rule.alphas_members);
  // Printed without a forced sign: the error is (up - down) / 2 and comes out negative when sigma
  // falls as alpha_s rises.
  if (as) s += rpad(percent(alphas_at_order(c, e), central), 8);
  if (as && x.pdf) {
    const auto& t = total_at_order(c, e);
    s += rpad("+" + percent(t->plus, central), 9) + rpad("-" + percent(t->minus, central), 9);
  }
  return s;
}

std::string distribution_text(const RunConfig& c, const RunResults& r) {
  const RunExtras& x = r.extras;
  // Rows are matched by index below, so extras that are not parallel to the results yield no
  // tables at all.
  if (x.edges.empty() || x.rows.size() != r.rows.size()) return "";
  std::string s;
  // With a single scale pair the envelope would collapse onto the central value, so its columns
  // are left out.
  const bool env = c.scales > 1;
  for (std::size_t i = 0; i < r.rows.size(); ++i) {
    const ProcessExtras& e = x.rows[i];
    s += "\ndsigma/dM(VH) in pb/GeV, " + std::string(process_name(r.rows[i].process)) + " at MH = " +
         number_text(r.rows[i].mh) + " GeV" +
         (c.energies.size() > 1 ? ", sqrt(s) = " + number_text(r.rows[i].sqrts) + " GeV" : std::string()) + ":\n";
    s += rpad("M(VH)[GeV]", 19) + rpad("LO", 12) + rpad("error", 10);
    if (c.nlo()) s += rpad("NLO", 12) + rpad("error", 10);
    if (env) s += rpad("scale+[%]", 10) + rpad("scale-[%]", 10);
    s += "\n";
    // Bin b lies between edges b and b + 1, so the loop stops one short of the last edge. The
    // values shown are those of pair 0.
    for (std::size_t b = 0; b + 1 < x.edges.size(); ++b) {
      s += rpad(number_text(x.edges[b]) + " - " + number_text(x.edges[b + 1]), 19) + rpad(sci(e.d_lo[0][b], 4), 12) +
           rpad(sci(e.d_err_lo[0][b], 1), 10);
      if (c.nlo()) s += rpad(sci(e.d_nlo[0][b], 4), 12) + rpad(sci(e.d_err_nlo[0][b], 1), 10);
      if (env) {
        // The envelope is taken over the highest order held in the distribution columns, NLO if
        // the run has it.
        const auto& v = c.nlo() ? e.d_nlo : e.d_lo;
        const auto [up, down] = bin_envelope(v, b);
        const double mid = v[0][b];
        // Central 2.0 with envelope 2.3 and 1.9 prints +15.00 and -5.00. An empty bin has no
        // relative band, so both cells become a dash instead of a division by zero.
        s += mid != 0.0 ? rpad("+" + fixed(100.0 * (up - mid) / mid, 2), 10) + rpad("-" + fixed(100.0 * (mid - down) / mid, 2), 10)
                        : rpad("-", 10) + rpad("-", 10);
      }
      s += "\n";
    }
  }
  return s;
}

// The keys under "inputs" are always written, with null or false for what was not asked for, so a
// reader finds the same keys in each run. The descriptive blocks further down appear only when the
// quantity was computed.
void extras_json(const RunConfig& c, const RunExtras& x, nlohmann::json& top) {
  using nlohmann::json;
  json& in = top["inputs"];
  in["pdf_uncertainty"] = x.pdf;
  in["pdf_native_level"] = c.pdf_native_level;
  in["pdf_replica_interval"] = c.pdf_replica_interval;
  in["alphas_uncertainty"] = x.alphas ? json::array({c.alphas_down, c.alphas_up}) : json(nullptr);
  in["distribution"] = x.edges.empty() ? json(nullptr) : json("mvh");
  in["bins"] = x.edges.empty() ? json(nullptr) : json(c.bins_text);
  in["plot"] = c.plot.empty() ? json(nullptr) : json(c.plot);
  if (x.pdf) {
    top["pdf_uncertainty"] = {{"error_type", x.rule.type},
                              {"members", x.rule.members},
                              {"native_conf_level", x.rule.conf_level},
                              {"conf_level", x.conf_level},
                              {"scale", x.scale},
                              {"replica_interval", c.pdf_replica_interval},
                              {"alphas_members", x.rule.alphas_members}};
  }
  if (x.alphas) {
    top["alphas_uncertainty"] = {{"down", {{"set", x.alphas_down}, {"alphas_mz", x.alphas_mz_down}}},
                                 {"up", {{"set", x.alphas_up}, {"alphas_mz", x.alphas_mz_up}}},
                                 {"span", x.alphas_mz_up - x.alphas_mz_down},
                                 {"combination", "(sigma_up - sigma_down)/2, in quadrature with the PDF error (PDF4LHC)"}};
  }
}

void extras_json_row(const RunConfig& c, const RunExtras& x, std::size_t row, nlohmann::json& result) {
  using nlohmann::json;
  if (row >= x.rows.size()) return;  // no extras computed
  const ProcessExtras& e = x.rows[row];
  // Presence is decided by the row's own optionals here, not by the run-wide flags; LO serves as
  // the marker because it is filled at every order.
  if (e.pdf_lo) {
    json u = {{"error_type", x.rule.type}, {"conf_level", x.conf_level}, {"members", x.rule.members},
              {"lo", band(*e.pdf_lo)}};
    if (e.pdf_nlo) u["nlo"] = band(*e.pdf_nlo);
    if (e.pdf_nnlo) u["nnlo"] = band(*e.pdf_nnlo);
    result["pdf_uncertainty"] = u;
  }
  if (e.alphas) {
    // External sets give the two cross sections as well as the error. "nlo" is null in an LO run,
    // while "nnlo" is added only in an NNLO run.
    result["alphas_uncertainty"] = {
        {"lo", {{"down", e.alphas->lo_down}, {"up", e.alphas->lo_up}, {"error", e.alphas->lo}}},
        {"nlo", c.nlo() ? json{{"down", e.alphas->nlo_down}, {"up", e.alphas->nlo_up}, {"error", e.alphas->nlo}}
                      : json(nullptr)}};
    if (c.nnlo())
      result["alphas_uncertainty"]["nnlo"] = {
          {"down", e.alphas->nnlo_down}, {"up", e.alphas->nnlo_up}, {"error", e.alphas->nnlo}};
  } else if (e.pdf_lo && x.rule.alphas_members) {
    // The set's own members yield just an error, so there is no "down" or "up" to report.
    result["alphas_uncertainty"] = {{"lo", {{"error", e.alphas_lo}}},
                                    {"nlo", c.nlo() ? json{{"error", e.alphas_nlo}} : json(nullptr)}};
    if (c.nnlo()) result["alphas_uncertainty"]["nnlo"] = {{"error", e.alphas_nnlo}};
  }
  if (e.total_lo) {
    json t = {{"lo", {{"plus", e.total_lo->plus}, {"minus", e.total_lo->minus}}}};
    t["nlo"] = e.total_nlo ? json{{"plus", e.total_nlo->plus}, {"minus", e.total_nlo->minus}} : json(nullptr);
    if (c.nnlo())
      t["nnlo"] = e.total_nnlo ? json{{"plus", e.total_nnlo->plus}, {"minus", e.total_nnlo->minus}} : json(nullptr);
    result["total_uncertainty"] = t;
  }
  if (!x.edges.empty()) {
    auto list = [](const std::vector<double>& v) {
      json a = json::array();
      for (double d : v) a.push_back(json_number(d));
      return a;
    };
    // The plain lists are those of pair 0; the other pairs enter only through the envelope below.
    json d = {{"variable", "mvh"}, {"unit", "pb/GeV"}, {"edges", x.edges}, {"lo", list(e.d_lo[0])},
              {"error_lo", list(e.d_err_lo[0])}};
    // g g -> Z H on its own (already in the distribution of the run's order).
    if (!e.d_ggzh.empty()) d["ggzh"] = list(e.d_ggzh[0]);
    if (c.nlo()) {
      d["nlo"] = list(e.d_nlo[0]);
      d["error_nlo"] = list(e.d_err_nlo[0]);
    }
    if (c.scales > 1) {
      for (const char* order : {"lo", "nlo"}) {
        // The first letter tells "lo" from "nlo", and an LO run skips the second.
        const bool lo = order[0] == 'l';
        if (!lo && !c.nlo()) continue;
        std::vector<double> up, down;
        for (std::size_t b = 0; b + 1 < x.edges.size(); ++b) {
          const auto [u, w] = bin_envelope(lo ? e.d_lo : e.d_nlo, b);
          up.push_back(u);
          down.push_back(w);
        }
        // Gives the keys lo_up and lo_down, and nlo_up and nlo_down, each with one value per bin.
        d[std::string(order) + "_up"] = list(up);
        d[std::string(order) + "_down"] = list(down);
      }
    }
    result["distribution"] = d;
  }
}

// Fixes the column order for extras_csv_cells and extras_csv_bins: two PDF columns, one alpha_s
// column, six distribution columns, each group present only if the run has it.
std::string extras_csv_header(const RunConfig& c, const RunExtras& x) {
  std::string s;
  if (x.pdf) s += ",pdf_plus_pb,pdf_minus_pb";
  if (x.alphas || (x.pdf && x.rule.alphas_members)) s += ",alphas_pb";
  if (!x.edges.empty()) {
    s += ",mvh_low_GeV,mvh_high_GeV,dsigma_lo_pb_per_GeV,error_dsigma_lo,";
    s += c.nlo() ? "dsigma_nlo_pb_per_GeV,error_dsigma_nlo" : "dsigma_nlo_pb_per_GeV,error_dsigma_nlo";
  }
  return s;
}

std::string extras_csv_cells(const RunConfig& c, const RunExtras& x, std::size_t row, std::size_t k) {
  if (row >= x.rows.size()) return "";  // no extras computed
  const ProcessExtras& e = x.rows[row];
  std::string s;
  const auto& pdf = pdf_at_order(c, e);
  // The errors exist at the central pair only. Rows of other pairs keep the commas, so later
  // columns stay in place.
  if (x.pdf) s += k == 0 ? "," + csv_number(pdf->errplus) + "," + csv_number(pdf->errminus) : ",,";
  if (x.alphas || (x.pdf && x.rule.alphas_members)) s += k == 0 ? "," + csv_number(alphas_at_order(c, e)) : ",";
  // Six empty cells, one for each distribution column; the bins have lines of their own.
  if (!x.edges.empty()) s += ",,,,,,";
  return s;
}

std::string extras_csv_bins(const RunConfig& c, const RunExtras& x, std::size_t row, std::size_t k,
                            const std::string& prefix, int empty) {
  if (x.edges.empty() || row >= x.rows.size()) return "";
  const ProcessExtras& e = x.rows[row];
  // Pads the cross-section and uncertainty columns so that the bin starts under mvh_low_GeV. With
  // empty = 4, a PDF error and an alpha_s error, that is 4 + 2 + 1 = 7 commas.
  std::string blank(static_cast<std::size_t>(empty), ',');
  if (x.pdf) blank += ",,";
  if (x.alphas || (x.pdf && x.rule.alphas_members)) blank += ",";
  std::string s;
  for (std::size_t b = 0; b + 1 < x.edges.size(); ++b) {
    // An LO run leaves the two NLO cells empty but keeps their commas, so every line has six
    // distribution cells.
    s += prefix + blank + "," + number_text(x.edges[b]) + "," + number_text(x.edges[b + 1]) + "," + csv_number(e.d_lo[k][b]) +
         "," + csv_number(e.d_err_lo[k][b]) + "," + (c.nlo() ? csv_number(e.d_nlo[k][b]) : "") + "," + (c.nlo() ? csv_number(e.d_err_nlo[k][b]) : "") +
         "\n";
  }
  return s;
}

}  // namespace ruxa::xs
