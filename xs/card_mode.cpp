/*
 * Runs one classic card and turns its results into a text table, JSON or CSV. run_card fixes the
 * random seeds, reads the card, builds the run and its densities, and lets the classic scan report
 * into a Collect object that fills the points of CardResults. The three text writers then work
 * from that CardResults alone, so whatever they print has to be stored there by run_card. They
 * share the small helpers below, above all nlo(), which decides whether NLO numbers, K-factors and
 * corrections are shown or left empty.
 */
#include "xs/card_mode.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>

#include "common/number_text.hpp"
#include "common/text.hpp"
#include "integration/parallel_evaluator.hpp"
#include "run/classic_run.hpp"
#include "run/densities.hpp"
#include "run/environment.hpp"
#include "xs/config.hpp"
#include "xs/output.hpp"
#include "xs/output_numbers.hpp"

namespace ruxa::xs {
namespace {

namespace fs = std::filesystem;

// Joins the two streams of the scan: estimates() keeps the latest raw estimates and block() stores
// them beside the finished block. A block is therefore paired with whatever estimates came last,
// so the estimates of a point have to arrive before its block.
class Collect final : public BlockSink, public EstimateSink {
 public:
  explicit Collect(std::vector<CardPoint>& out) : out_(out) {}
  void estimates(const PointEstimates& e) override { raw_ = e; }
  void block(const BlockValues& b) override { out_.push_back({b, raw_}); }

 private:
  // Held by reference: the vector must outlive the collector. In run_card it is r.points, declared
  // before it.
  std::vector<CardPoint>& out_;
  PointEstimates raw_{};
};

// Every LOOP value other than 1 counts as NLO.
bool nlo(const Card& c) { return c.loop != 1; }
const char* process(const Card& c) { return c.iproc == 1 ? "ZH" : "WH"; }
const char* collider(const Card& c) { return c.ippbar == 1 ? "ppbar" : "pp"; }

// The corrections in pb, formed as the classic program forms them before the K-factors.
double delta_qq(const CardPoint& p) { return p.raw.point.gv2 * p.raw.qq.integral; }
double delta_gq(const CardPoint& p) { return p.raw.point.gv2 * p.raw.gq.integral; }

// Two readings of nset: with ngroup 1 it selects a CTEQ6 table, otherwise it is the member of the
// LHAPDF set, whose name is stripped of its trailing blanks first.
std::string density_text(const Card& c) {
  if (c.ngroup == 1) return "CTEQ6 table set " + number_text(c.nset);
  return "LHAPDF set " + std::string(trim_trailing_blanks(c.pdfname)) + " member " + number_text(c.nset);
}

// Reports where the random stream started, so that a run can be repeated from its printed heading.
std::string seeds_text(const CardResults& r) {
  if (!r.seeds_given) return "the classic seeds";
  return "seeds " + number_text(r.seeds.i) + "," + number_text(r.seeds.j) + "," + number_text(r.seeds.k) + "," +
         number_text(r.seeds.l) + " (RUXA_SEED)";
}

// Text that fills or exceeds the width still gets one blank, so neighbouring columns never run
// together: "ZH" at width 9 gets seven blanks, a nine-character text gets one and pushes the rest
// of its row right.
std::string pad(const std::string& s, std::size_t w) { return s.size() >= w ? s + " " : s + std::string(w - s.size(), ' '); }

}  // namespace

CardResults run_card(const std::string& path, int threads, std::ostream& log) {
  const auto value = environment_value("RUXA_SEED");
  // Checked before the card is read, as ruxa checks it.
  const Seeds seeds = seeds_from_environment(value);
  // has_value() passes on whether the variable was set at all, which the seeds themselves no
  // longer tell.
  return run_card(path, threads, seeds, value.has_value(), log);
}

CardResults run_card(const std::string& path, int threads, const Seeds& seeds, bool given, std::ostream& log) {
  // The clock starts before the card is read, so wall_time covers reading, density loading and the
  // scan.
  const auto start = std::chrono::steady_clock::now();
  CardResults r;
  r.card_path = path;
  r.threads = threads;
  r.seeds = seeds;
  r.seeds_given = given;
  r.card = read_card_file(path, log);
  ClassicRun run = build_run(r.card);
  // A bare file name has an empty parent path, which is replaced by "."; "cards/a.in" gives
  // "cards".
  const fs::path folder = fs::path(path).parent_path().empty() ? fs::path(".") : fs::path(path).parent_path();
  // Has to precede the construction of RunDensities, which reads this path. With the card
  // cards/a.in, "grids/x" becomes "cards/grids/x"; absolute and empty paths stay as they are.
  if (!run.density.path.empty() && fs::path(run.density.path).is_relative()) {
    run.density.path = (folder / run.density.path).string();
  }
  r.lambda5 = run.coupling.als().lam;

  RandomGenerator rng;
  // The generator is started from the four seeds before the scan draws from it; a draw added in
  // between would shift the stream and change the results.
  rng.rstart(seeds.i, seeds.j, seeds.k, seeds.l);
  const RunDensities densities(run.density, folder, std::cin, log, log);
  // The card's reach on the density table, judged and said as ruxa does.
  for (const std::string& w : density_reach_warnings(run, densities)) log << "ruxa: warning: " << w << '\n';
  const std::unique_ptr<BatchEvaluator> evaluator = make_evaluator(threads);
  Collect collect(r.points);
  // The one collector is passed twice, as the sink of the blocks and as the sink of the raw
  // estimates.
  run_classic_scan(run, densities.access(), rng, log, *evaluator, collect, &collect);
  r.wall_time = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return r;
}

std::string card_table_text(const CardResults& r) {
  const Card& c = r.card;
  std::string s = version_text() + ": classic card " + r.card_path + ", p p" + (c.ippbar == 1 ? "bar" : "") +
                  " -> H " + (c.iproc == 1 ? "Z" : "W") + " + X at " + (nlo(c) ? "NLO" : "LO") +
                  " QCD, cross sections in pb\n";
  s += "  collider " + std::string(collider(c)) + ", sqrt(s) = " + number_text(c.ecm) + " GeV; " + density_text(c) +
       "\n";
  s += "  scales: classic (LO at xi (MH + MV)/2, corrections at xi M(HV)); alpha_s two-loop running, alpha_s(MZ) = " +
       number_text(c.alsmz) + ", Lambda5 = " + number_text(r.lambda5) + " GeV (LOOP " + number_text(c.loop) + ")\n";
  s += "  MW = " + number_text(c.amw) + " GeV, MZ = " + number_text(c.amz) + " GeV, GF = " + number_text(c.gf) +
       " GeV^-2, sin^2 theta_W = " + number_text(c.sw2) + "; CKM unit\n";
  // The time is rounded to hundredths for display: 1.2345 s becomes 123.45, then 123, then 1.23.
  s += "  integrator vegas: " + number_text(c.ncall) + " calls x " + number_text(c.itmx) +
       " iterations (after a warm-up), " + seeds_text(r) + "; " + number_text(r.threads) + " threads, " +
       number_text(std::round(r.wall_time * 100.0) / 100.0) + " s\n";
  if (c.isusy == 1) {
    s += "  MSSM: tan(beta) = " + number_text(c.tgbeta) + ", " + (c.ihiggs == 1 ? "light h" : "heavy H") +
         "; MA scanned\n";
  }
  s += "\n";
  // Widths and conditions here must match those of the row loop below, or headings and numbers
  // drift apart. K comes last and needs no padding.
  s += pad("process", 9) + pad("collider", 9) + pad("sqrts[GeV]", 11);
  if (c.isusy == 1) s += pad("MA[GeV]", 10);
  s += pad("MH[GeV]", 20) + pad("xi", 6) + pad("sigma_LO[pb]", 24) + pad("error[pb]", 24);
  if (nlo(c)) s += pad("sigma_NLO[pb]", 24) + pad("error[pb]", 24) + "K";
  s += "\n";
  for (const CardPoint& p : r.points) {
    const BlockValues& b = p.block;
    s += pad(process(c), 9) + pad(collider(c), 9) + pad(number_text(c.ecm), 11);
    if (c.isusy == 1) s += pad(number_text(b.ama), 10);
    s += pad(number_text(b.amh), 20) + pad(number_text(b.scalefac), 6) + pad(number_text(b.siglo), 24) +
         pad(number_text(b.dsiglo), 24);
    if (nlo(c)) s += pad(number_text(b.signlo), 24) + pad(number_text(b.dsignlo), 24) + number_text(b.ktot);
    s += "\n";
  }
  return s;
}

std::string card_json_text(const CardResults& r) {
  using nlohmann::json;
  const Card& c = r.card;
  // One entry per result row, not per distinct mass: a mass reported at several scale factors
  // appears several times.
  json masses = json::array();
  for (const CardPoint& p : r.points) masses.push_back(json_number(p.block.amh));
  json j;
  j["schema"] = kSchemaId;
  j["program"] = {{"name", "ruxa-xs"}, {"version", version_text()}};
  // A card has one scale factor for both scales, so xi_r and xi_f both show the first of the
  // range; the whole range stands under scale_factors, and each result row carries its own factor.
  j["inputs"] = {{"card", r.card_path},
                 {"process", json::array({process(c)})},
                 {"collider", collider(c)},
                 {"sqrts", c.ecm},
                 {"mh", masses},
                 {"order", nlo(c) ? "NLO" : "LO"},
                 {"pdf", c.ngroup == 1 ? "CTEQ6 set " + number_text(c.nset)
                                       : std::string(trim_trailing_blanks(c.pdfname))},
                 {"scale", "classic"},
                 {"xi_r", c.scmin},
                 {"xi_f", c.scmin},
                 {"scale_factors", {{"from", c.scmin}, {"to", c.scmax}, {"count", c.nscale}}},
                 {"scales", 1},
                 {"alphas", "running"},
                 {"ckm", "unit"},
                 {"mw", c.amw},
                 {"mz", c.amz},
                 {"gf", c.gf},
                 {"sw2", c.sw2},
                 {"eps", c.eps},
                 {"integrator", "vegas"},
                 {"threads", r.threads}};
  if (c.isusy == 1) {
    j["inputs"]["mssm"] = {{"tgbeta", c.tgbeta}, {"boson", c.ihiggs == 1 ? "h" : "H"}, {"mql", c.mql},
                           {"mur", c.mur},       {"atop", c.atop}, {"abot", c.abot}, {"amu", c.amu},
                           {"mt", c.amt}};
  }
  // For CTEQ6 the table number is part of the name and the member is 0; for LHAPDF nset is the
  // member.
  j["pdf"] = {{"kind", c.ngroup == 1 ? "CTEQ6" : "LHAPDF"},
              {"name", c.ngroup == 1 ? "CTEQ6 set " + number_text(c.nset) : std::string(trim_trailing_blanks(c.pdfname))},
              {"member", c.ngroup == 1 ? 0 : c.nset},
              {"lhapdf_id", nullptr},
              {"data_version", nullptr},
              {"alphas_mz", c.alsmz}};
  // loops is 2 whatever the card says; LOOP goes into lambda5_fit_loops.
  j["alphas"] = {{"source", "running"}, {"alphas_mz", c.alsmz}, {"loops", 2}, {"lambda5", r.lambda5},
                 {"lambda5_fit_loops", c.loop}};
  j["ckm"] = {{"source", "unit"}, {"vud", 1.0}, {"vus", 0.0}, {"vub", 0.0}, {"vcd", 0.0}, {"vcs", 1.0}, {"vcb", 0.0}};
  // The largest relative error over the points, at the order of the run: 0.002 on 2.0 and 0.003 on
  // 1.5 give 0.002. Points with a zero cross section or a ratio that is not finite are passed
  // over; with none left the result stays 0.
  double worst = 0.0;
  for (const CardPoint& p : r.points) {
    const double v = nlo(c) ? p.block.signlo : p.block.siglo;
    const double e = nlo(c) ? p.block.dsignlo : p.block.dsiglo;
    if (v != 0.0 && std::isfinite(e / v)) worst = std::max(worst, std::abs(e / v));
  }
  // seed is a constant 0 here; the four starting values of the stream are added as seeds only when
  // they were given.
  j["integrator"] = {{"name", "vegas"}, {"calls", c.ncall}, {"iterations", c.itmx}, {"seed", 0},
                     {"evaluations", nullptr}, {"achieved_precision", worst}};
  if (r.seeds_given) j["integrator"]["seeds"] = {r.seeds.i, r.seeds.j, r.seeds.k, r.seeds.l};
  j["wall_time"] = r.wall_time;
  json results = json::array();
  for (const CardPoint& p : r.points) {
    const BlockValues& b = p.block;
    // Rows keep the same keys at LO, with null for the NLO numbers, while error falls back to the
    // LO error. The k object and the MSSM entries are absent when they do not apply.
    json row = {{"process", process(c)},
                {"collider", collider(c)},
                {"sqrts", c.ecm},
                {"mh", json_number(b.amh)},
                {"order", nlo(c) ? "NLO" : "LO"},
                {"xi_r", b.scalefac},
                {"xi_f", b.scalefac},
                {"sigma_lo", json_number(b.siglo)},
                {"sigma_lo_error", json_number(b.dsiglo)},
                {"error_lo", json_number(b.dsiglo)},
                {"k_factor", nlo(c) ? json_number(b.ktot) : json(nullptr)},
                {"sigma_nlo", nlo(c) ? json_number(b.signlo) : json(nullptr)},
                {"error", nlo(c) ? json_number(b.dsignlo) : json_number(b.dsiglo)},
                {"channels",
                 {{"qqbar", nlo(c) ? json_number(delta_qq(p)) : json(nullptr)},
                  {"gq", nlo(c) ? json_number(delta_gq(p)) : json(nullptr)}}}};
    if (nlo(c)) {
      row["k"] = {{"qq", json_number(b.kqq)},      {"qq_error", json_number(b.dkqq)}, {"gq", json_number(b.kgq)},
                  {"gq_error", json_number(b.dkgq)}, {"total", json_number(b.ktot)},  {"total_error", json_number(b.dktot)}};
    }
    if (c.isusy == 1) {
      row["ma"] = b.ama;
      row["gv2"] = json_number(b.gv2);
      row["tgbeta"] = b.tgbeta;
    }
    results.push_back(row);
  }
  j["results"] = results;
  return j.dump(2) + "\n";
}

// The card's own columns go at the end, so the columns of csv_header() keep their positions.
std::string card_csv_header() { return csv_header() + ",ma_GeV,gv2,ktot"; }

// The fields must follow the order of card_csv_header(). A value that does not apply is written as
// an empty field, never dropped, so each row keeps its column count; the single scale factor fills
// both scale columns.
std::string card_csv_text(const CardResults& r) {
  const Card& c = r.card;
  std::string s = card_csv_header() + "\n";
  for (const CardPoint& p : r.points) {
    const BlockValues& b = p.block;
    s += std::string(process(c)) + "," + collider(c) + "," + number_text(c.ecm) + "," + csv_number(b.amh) + "," +
         (nlo(c) ? "NLO" : "LO") + "," + number_text(b.scalefac) + "," + number_text(b.scalefac) + "," + csv_number(b.siglo) +
         "," + (nlo(c) ? csv_number(b.signlo) : "") + "," + csv_number(nlo(c) ? b.dsignlo : b.dsiglo) + "," +
         (nlo(c) ? csv_number(delta_qq(p)) : "") + "," + (nlo(c) ? csv_number(delta_gq(p)) : "") + "," +
         (c.isusy == 1 ? number_text(b.ama) : "") + "," + csv_number(b.gv2) + "," + (nlo(c) ? csv_number(b.ktot) : "") + "\n";
  }
  return s;
}

}  // namespace ruxa::xs
