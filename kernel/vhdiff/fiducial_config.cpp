#include "kernel/vhdiff/fiducial_config.hpp"

#include <array>
#include <charconv>
#include <fstream>
#include <sstream>

#include <toml++/toml.h>

#include "common/error.hpp"

namespace ruxa::vhdiff {
namespace {

// The last edge of a histogram that runs to infinity: 100 TeV, above any
// collider energy the program is run at.
constexpr double kOpenEdge = 1.0e5;

std::string number_text(double x) {
  std::array<char, 64> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x);
  return std::string(buf.data(), r.ptr);
}

HistogramSpec hist(std::string name, Observable v, std::vector<double> edges,
                   std::optional<HistogramSelection> select = std::nullopt) {
  return HistogramSpec{std::move(name), v, std::move(edges), select};
}

// STXS stage 1.2 (LHC Higgs working group, N. Berger et al.,
// "Simplified Template Cross Sections - Stage 1.1", arXiv:1906.02754, and
// the stage-1.2 update of the working group's STXS pages): the leptonic
// q qbar -> V H bins in pT(V) of 0, 75, 150, 250, 400 GeV and above, the
// 150-250 GeV bin split into 0 and >= 1 extra jet. STXS jets: anti-kT
// R = 0.4, pT > 30 GeV, from the final state without the Higgs decay
// products (here: the extra parton; V and H are stable).
FiducialSetup preset_stxs() {
  FiducialSetup s;
  s.preset = "stxs";
  s.cuts.decays = false;
  s.cuts.jet_r = 0.4;
  s.cuts.jet_pt_min = 30.0;
  s.histograms = {
      hist("ptv", Observable::ptv, {0.0, 75.0, 150.0, 250.0, 400.0, kOpenEdge}),
      // Stage 1.2: the 150-250 GeV bin with 0 and >= 1 extra jet.
      hist("nextra_ptv_150_250", Observable::nextra, {0.0, 1.0, 100.0},
           HistogramSelection{Observable::ptv, 150.0, 250.0}),
      // The same split over the whole range above 150 GeV.
      hist("nextra_ptv_gt_150", Observable::nextra, {0.0, 1.0, 100.0},
           HistogramSelection{Observable::ptv, 150.0, kOpenEdge}),
  };
  return s;
}

// The fiducial regions of V H, H -> b bbar of the LHC Higgs working group
// (CERN Yellow Report 4, arXiv:1610.07922, the V H chapter's fiducial
// definitions): charged leptons pT > 15 GeV, |eta| < 2.5; Z -> l l with
// 75 < m_ll < 105 GeV; anti-kT R = 0.4 jets with pT > 25 GeV, |eta| < 2.5,
// two of them b tagged; pT(V) > 150 GeV (Z -> nu nu: missing ET > 150 GeV).
// pT(V) bins of the STXS boundaries above 150 GeV; the extra jets (accepted
// jets without a b) are binned 0 and >= 1, not vetoed.
enum class VhDecay { z_ll, z_nunu, w_lnu };

FiducialSetup preset_vh_bb(std::string name, VhDecay decay) {
  FiducialSetup s;
  s.preset = std::move(name);
  s.cuts.decays = true;
  s.cuts.jet_r = 0.4;
  s.cuts.jet_pt_min = 25.0;
  s.cuts.jet_eta_max = 2.5;
  s.cuts.b_jets = 2;
  if (decay != VhDecay::z_nunu) {  // charged leptons: Z -> l l, W -> l nu
    s.cuts.lepton_pt_min = 15.0;
    s.cuts.lepton_eta_max = 2.5;
  }
  if (decay == VhDecay::z_ll) {
    s.cuts.mll_min = 75.0;
    s.cuts.mll_max = 105.0;
  }
  if (decay == VhDecay::z_nunu) {
    s.z_decay = ZDecayChoice::nunu;
    s.cuts.met_min = 150.0;
  }
  s.cuts.ptv_min = 150.0;
  s.histograms = {
      hist("ptv", Observable::ptv, {150.0, 250.0, 400.0, kOpenEdge}),
      hist("nextra", Observable::nextra, {0.0, 1.0, 100.0}),
  };
  return s;
}

std::string where(const std::string& source, const toml::source_region& r) {
  return source + ":" + std::to_string(r.begin.line);
}

std::string value_text(const toml::node& n) {
  if (auto s = n.as_string()) return "\"" + s->get() + "\"";
  if (auto i = n.as_integer()) return std::to_string(i->get());
  if (auto f = n.as_floating_point()) return number_text(f->get());
  if (auto b = n.as_boolean()) return b->get() ? "true" : "false";
  if (n.is_array()) return "an array";
  if (n.is_table()) return "a table";
  return "a date or time";
}

class Reader {
 public:
  explicit Reader(const std::string& source) : source_(source) {}

  [[noreturn]] void fail(const toml::node& n, std::string_view table, std::string_view key,
                         std::string_view why) const {
    throw UsageError(where(source_, n.source()) + ": [" + std::string(table) + "] key '" + std::string(key) +
                     "' = " + value_text(n) + ": " + std::string(why));
  }

  double number(const toml::node& n, std::string_view table, std::string_view key) const {
    if (auto i = n.as_integer()) return static_cast<double>(i->get());
    if (auto f = n.as_floating_point()) return f->get();
    fail(n, table, key, "expected a number");
  }
  int integer(const toml::node& n, std::string_view table, std::string_view key) const {
    if (auto i = n.as_integer()) return static_cast<int>(i->get());
    fail(n, table, key, "expected an integer");
  }
  bool boolean(const toml::node& n, std::string_view table, std::string_view key) const {
    if (auto b = n.as_boolean()) return b->get();
    fail(n, table, key, "expected true or false");
  }
  std::string string(const toml::node& n, std::string_view table, std::string_view key) const {
    if (auto s = n.as_string()) return s->get();
    fail(n, table, key, "expected a string");
  }
  Observable observable(const toml::node& n, std::string_view table, std::string_view key) const {
    const auto o = observable_from_name(string(n, table, key));
    if (!o) fail(n, table, key, "unknown variable (known: ptv, pth, mvh, yvh, ptl, njets, nextra, met)");
    return *o;
  }

  const std::string& source() const { return source_; }

 private:
  std::string source_;
};

void read_cuts(const Reader& rd, const toml::table& t, FiducialSetup& s) {
  constexpr std::string_view tn = "fiducial";
  // The preset first, whatever its place in the table: the keys refine it.
  if (const toml::node* p = t.get("preset")) {
    const std::string name = rd.string(*p, tn, "preset");
    try {
      s = fiducial_preset(name);
    } catch (const UsageError&) {
      rd.fail(*p, tn, "preset", "unknown preset (known: stxs, zllh, znnh, wlnh)");
    }
  }
  FiducialCuts& c = s.cuts;
  for (auto&& [k, node] : t) {
    const std::string_view key = k.str();
    const toml::node& n = node;  // a plain reference: lambdas may not capture a structured binding (clang 14)
    auto num = [&] { return rd.number(n, tn, key); };
    if (key == "preset") continue;
    else if (key == "z_decay") {
      const std::string d = rd.string(n, tn, key);
      if (d != "ll" && d != "nunu") rd.fail(n, tn, key, "allowed are \"ll\" (Z -> l+ l-) and \"nunu\" (Z -> nu nubar)");
      s.z_decay = d == "ll" ? ZDecayChoice::ll : ZDecayChoice::nunu;
    }
    else if (key == "decays") c.decays = rd.boolean(n, tn, key);
    else if (key == "lepton_pt_min") c.lepton_pt_min = num();
    else if (key == "lepton_eta_max") c.lepton_eta_max = num();
    else if (key == "mll_min") c.mll_min = num();
    else if (key == "mll_max") c.mll_max = num();
    else if (key == "met_min") c.met_min = num();
    else if (key == "ptv_min") c.ptv_min = num();
    else if (key == "jet_algorithm") {
      c.jet_algorithm = rd.string(n, tn, key);
      if (c.jet_algorithm != "antikt") rd.fail(n, tn, key, "only \"antikt\" is known");
    } else if (key == "jet_r") c.jet_r = num();
    else if (key == "jet_pt_min") c.jet_pt_min = num();
    else if (key == "jet_y_max") { c.jet_y_max = num(); c.jet_eta_max.reset(); }
    else if (key == "jet_eta_max") { c.jet_eta_max = num(); c.jet_y_max.reset(); }
    else if (key == "b_jets") c.b_jets = rd.integer(n, tn, key);
    else if (key == "b_mass") c.b_mass = num();
    else if (key == "br_h_bb") c.br_h_bb = num();
    else if (key == "br_w_lnu") c.br_w_lnu = num();
    else if (key == "br_z_ll") c.br_z_ll = num();
    else if (key == "br_z_nunu") c.br_z_nunu = num();
    else rd.fail(n, tn, key, "unknown key");
  }
  if (t.contains("jet_y_max") && t.contains("jet_eta_max"))
    rd.fail(*t.get("jet_eta_max"), tn, "jet_eta_max", "give jet_y_max (rapidity) or jet_eta_max, not both");
  try {
    check_cuts(c);
  } catch (const SettingError& e) {
    // The message names the key ("fiducial cuts: KEY = ..."): point at its line.
    const std::string m = e.what();
    const std::string_view head = "fiducial cuts: ";
    const std::size_t key_end = m.find(' ', head.size());
    const toml::node* n = m.starts_with(head) ? t.get(m.substr(head.size(), key_end - head.size())) : nullptr;
    throw UsageError(where(rd.source(), n ? n->source() : t.source()) + ": [fiducial]: " + m);
  }
}

HistogramSpec read_histogram(const Reader& rd, const toml::table& t) {
  constexpr std::string_view tn = "[histogram]";
  HistogramSpec h;
  bool has_variable = false, has_edges = false;
  std::optional<Observable> sel_var;
  std::optional<double> sel_min, sel_max;
  for (auto&& [k, n] : t) {
    const std::string_view key = k.str();
    if (key == "name") h.name = rd.string(n, tn, key);
    else if (key == "variable") { h.variable = rd.observable(n, tn, key); has_variable = true; }
    else if (key == "edges") {
      const toml::array* a = n.as_array();
      if (!a) rd.fail(n, tn, key, "expected an array of numbers");
      h.edges.clear();
      for (const toml::node& e : *a) h.edges.push_back(rd.number(e, tn, key));
      has_edges = true;
    } else if (key == "select_variable") sel_var = rd.observable(n, tn, key);
    else if (key == "select_min") sel_min = rd.number(n, tn, key);
    else if (key == "select_max") sel_max = rd.number(n, tn, key);
    else rd.fail(n, tn, key, "unknown key");
  }
  const std::string at = where(rd.source(), t.source()) + ": [[histogram]] ";
  if (h.name.empty()) throw UsageError(at + "without a name");
  if (!has_variable) throw UsageError(at + "'" + h.name + "' without a variable");
  if (!has_edges) throw UsageError(at + "'" + h.name + "' without edges");
  if (sel_var || sel_min || sel_max) {
    if (!(sel_var && (sel_min || sel_max)))
      throw UsageError(at + "'" + h.name + "': select_variable needs select_min and/or select_max");
    h.select = HistogramSelection{*sel_var, sel_min.value_or(-kOpenEdge), sel_max.value_or(kOpenEdge)};
  }
  try {
    check_histogram(h);
  } catch (const SettingError& e) {
    const toml::node* at_node = t.get("edges");
    const std::string line = where(rd.source(), at_node ? at_node->source() : t.source());
    std::string edges;
    for (double x : h.edges) edges += (edges.empty() ? "" : ", ") + number_text(x);
    throw UsageError(line + ": [[histogram]] key 'edges' = [" + edges + "]: " + e.what());
  }
  return h;
}

}  // namespace

std::vector<std::string> fiducial_preset_names() { return {"stxs", "zllh", "znnh", "wlnh"}; }

FiducialSetup fiducial_preset(std::string_view name) {
  if (name == "stxs") return preset_stxs();
  if (name == "zllh") return preset_vh_bb("zllh", VhDecay::z_ll);
  if (name == "znnh") return preset_vh_bb("znnh", VhDecay::z_nunu);
  if (name == "wlnh") return preset_vh_bb("wlnh", VhDecay::w_lnu);
  throw UsageError("fiducial preset '" + std::string(name) + "': unknown (known: stxs, zllh, znnh, wlnh)");
}

FiducialSetup parse_fiducial(std::string_view text, const std::string& source) {
  toml::table doc;
  try {
    doc = toml::parse(text, source);
  } catch (const toml::parse_error& e) {
    throw UsageError(where(source, e.source()) + ": " + std::string(e.description()));
  }
  const Reader rd(source);
  FiducialSetup s;
  if (const toml::node* f = doc.get("fiducial")) {
    const toml::table* t = f->as_table();
    if (!t) throw UsageError(where(source, f->source()) + ": 'fiducial' must be a table ([fiducial])");
    read_cuts(rd, *t, s);
  }
  if (const toml::node* hs = doc.get("histogram")) {
    const toml::array* a = hs->as_array();
    if (!a || !a->is_array_of_tables())
      throw UsageError(where(source, hs->source()) + ": 'histogram' must be an array of tables ([[histogram]])");
    std::vector<std::string> names;
    for (const toml::node& n : *a) {
      HistogramSpec h = read_histogram(rd, *n.as_table());
      for (const std::string& seen : names)
        if (seen == h.name)
          throw UsageError(where(source, n.source()) + ": [[histogram]] key 'name' = \"" + h.name +
                           "\": a second histogram of that name");
      names.push_back(h.name);
      bool replaced = false;
      for (HistogramSpec& old : s.histograms)
        if (old.name == h.name) {
          old = h;
          replaced = true;
        }
      if (!replaced) s.histograms.push_back(std::move(h));
    }
  }
  return s;
}

FiducialSetup read_fiducial_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw IoError("cannot read the fiducial file " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw IoError("cannot read the fiducial file " + path.string());
  return parse_fiducial(text.str(), path.string());
}

}  // namespace ruxa::vhdiff
