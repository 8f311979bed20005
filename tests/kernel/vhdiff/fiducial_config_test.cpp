// The [fiducial] table and [[histogram]] entries of a run file: a full
// table read into the cuts, a preset refined by keys, errors that name the
// file, line, key and value, and the values of the presets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.hpp"
#include "kernel/vhdiff/fiducial_config.hpp"

namespace ruxa::test {
namespace {

using namespace vhdiff;

TEST(VhFiducialConfig, ReadsEveryKeyAndTheHistograms) {
  const FiducialSetup s = parse_fiducial(R"(
[run]
sqrts = 13600   # other tables are not read here

[fiducial]
decays = true
lepton_pt_min = 25
lepton_eta_max = 2.47
mll_min = 81.0
mll_max = 101.0
met_min = 30.0
ptv_min = 75
jet_algorithm = "antikt"
jet_r = 0.5
jet_pt_min = 20.0
jet_y_max = 4.5
b_jets = 2
b_mass = 4.78
br_h_bb = 0.58
br_w_lnu = 0.108
br_z_ll = 0.0337
br_z_nunu = 0.067

[[histogram]]
name = "ptv"
variable = "ptv"
edges = [0, 75, 150.5, 1e5]

[[histogram]]
name = "jets"
variable = "nextra"
edges = [0, 1, 100]
select_variable = "ptv"
select_min = 150
)",
                                         "run.toml");
  const FiducialCuts& c = s.cuts;
  EXPECT_TRUE(s.preset.empty());
  EXPECT_TRUE(c.decays);
  // Comparing an optional with a plain number is true only if it holds that number, so an absent
  // cut fails here without a separate has_value check.
  EXPECT_EQ(c.lepton_pt_min, 25.0);
  EXPECT_EQ(c.lepton_eta_max, 2.47);
  EXPECT_EQ(c.mll_min, 81.0);
  EXPECT_EQ(c.mll_max, 101.0);
  EXPECT_EQ(c.met_min, 30.0);
  EXPECT_EQ(c.ptv_min, 75.0);
  EXPECT_EQ(c.jet_r, 0.5);
  EXPECT_EQ(c.jet_pt_min, 20.0);
  EXPECT_EQ(c.jet_y_max, 4.5);
  // The rapidity and pseudorapidity cuts exclude each other, so giving jet_y_max must leave this
  // one empty.
  EXPECT_FALSE(c.jet_eta_max.has_value());
  EXPECT_EQ(c.b_jets, 2);
  EXPECT_EQ(c.b_mass, 4.78);
  EXPECT_EQ(c.br_h_bb, 0.58);
  EXPECT_EQ(c.br_w_lnu, 0.108);
  EXPECT_EQ(c.br_z_ll, 0.0337);
  EXPECT_EQ(c.br_z_nunu, 0.067);
  ASSERT_EQ(s.histograms.size(), 2u);
  EXPECT_EQ(s.histograms[0].name, "ptv");
  // Integers, decimals and exponent notation may be mixed in one edges array; all of them arrive
  // as doubles.
  EXPECT_EQ(s.histograms[0].edges, (std::vector<double>{0.0, 75.0, 150.5, 1e5}));
  EXPECT_EQ(s.histograms[1].variable, Observable::nextra);
  ASSERT_TRUE(s.histograms[1].select.has_value());
  EXPECT_EQ(s.histograms[1].select->variable, Observable::ptv);
  EXPECT_EQ(s.histograms[1].select->min, 150.0);
  // The text gives no select_max. The test asks only that the upper bound is then large, not for
  // its exact value.
  EXPECT_GT(s.histograms[1].select->max, 1e4);
}

TEST(VhFiducialConfig, AbsentKeysAreNoCutAndDefaultsAreDocumented) {
  const FiducialSetup s = parse_fiducial("[fiducial]\n", "empty.toml");
  const FiducialCuts& c = s.cuts;
  EXPECT_TRUE(c.decays);
  // The pointers in a braced list must share one type; b_jets, an integer key, is therefore
  // checked on its own below.
  for (const auto* v : {&c.lepton_pt_min, &c.lepton_eta_max, &c.mll_min, &c.mll_max, &c.met_min, &c.ptv_min,
                        &c.jet_pt_min, &c.jet_y_max, &c.jet_eta_max, &c.b_mass})
    EXPECT_FALSE(v->has_value());
  EXPECT_FALSE(c.b_jets.has_value());
  EXPECT_EQ(c.jet_algorithm, "antikt");
  EXPECT_EQ(c.jet_r, 0.4);
  EXPECT_EQ(c.br_h_bb, 0.5824);
  EXPECT_EQ(c.br_w_lnu, 0.1086);
  EXPECT_EQ(c.br_z_ll, 0.033658);
  EXPECT_NEAR(c.br_z_nunu, 0.066667, 1e-6);
  // An entirely empty text is valid input too: no table is required, and no histogram is added by
  // default.
  EXPECT_TRUE(parse_fiducial("", "none.toml").histograms.empty());
}

struct ErrorCase {
  std::string what;
  std::string text;
  // Each piece is searched for separately, so the wording and order of the message may change as
  // long as these pieces stay in it.
  std::vector<std::string> named;  // pieces the message must hold
};

TEST(VhFiducialConfig, ErrorsNameFileLineKeyAndValue) {
  const std::vector<ErrorCase> cases = {
      {"unknown key", "[fiducial]\nlepton_pt_min = 20\nleptn_eta_max = 2.5\n",
       {"cuts.toml:3", "leptn_eta_max", "2.5", "unknown key"}},
      {"wrong type", "[fiducial]\n\njet_r = \"wide\"\n", {"cuts.toml:3", "jet_r", "\"wide\"", "number"}},
      {"boolean expected", "[fiducial]\ndecays = 1\n", {"cuts.toml:2", "decays", "1"}},
      {"integer expected", "[fiducial]\nb_jets = 2.5\n", {"cuts.toml:2", "b_jets", "2.5"}},
      {"unknown algorithm", "[fiducial]\njet_algorithm = \"kt\"\n", {"cuts.toml:2", "jet_algorithm", "\"kt\""}},
      {"both rapidity cuts", "[fiducial]\njet_y_max = 2.5\njet_eta_max = 2.5\n",
       {"cuts.toml:3", "jet_eta_max", "not both"}},
      {"reversed mll", "[fiducial]\nmll_min = 105\nmll_max = 75\n", {"cuts.toml:2", "mll_min", "105", "75"}},
      {"negative jet radius", "[fiducial]\nb_jets = 2\n\njet_r = -0.4\n", {"cuts.toml:4", "jet_r", "-0.4"}},
      {"b_jets out of range", "[fiducial]\nb_jets = 3\n", {"cuts.toml:2", "b_jets", "3"}},
      {"two histograms of one name",
       "[[histogram]]\nname = \"h\"\nvariable = \"ptv\"\nedges = [0, 1]\n"
       "[[histogram]]\nname = \"h\"\nvariable = \"pth\"\nedges = [0, 1]\n",
       {"cuts.toml:5", "'name'", "\"h\"", "second"}},
      {"branching ratio above 1", "[fiducial]\nbr_h_bb = 58.24\n", {"cuts.toml", "br_h_bb", "58.24"}},
      {"unknown preset", "[fiducial]\npreset = \"atlas\"\n", {"cuts.toml:2", "preset", "\"atlas\""}},
      {"reversed edges", "[[histogram]]\nname = \"ptv\"\nvariable = \"ptv\"\nedges = [0, 150, 75]\n",
       {"cuts.toml:4", "'ptv'", "edges", "0, 150, 75", "increase"}},
      {"one edge", "[[histogram]]\nname = \"ptv\"\nvariable = \"ptv\"\nedges = [0]\n",
       {"cuts.toml:4", "edges", "two"}},
      {"edge not a number", "[[histogram]]\nname = \"ptv\"\nvariable = \"ptv\"\nedges = [0, \"inf\"]\n",
       {"cuts.toml:4", "edges", "\"inf\"", "number"}},
      {"unknown variable", "[[histogram]]\nname = \"h\"\nvariable = \"pt_v\"\nedges = [0, 1]\n",
       {"cuts.toml:3", "variable", "\"pt_v\"", "unknown variable"}},
      {"unknown histogram key", "[[histogram]]\nname = \"h\"\nvariable = \"ptv\"\nbins = 10\n",
       {"cuts.toml:4", "bins", "10", "unknown key"}},
      {"histogram without edges", "[[histogram]]\nname = \"h\"\nvariable = \"ptv\"\n", {"cuts.toml:1", "'h'", "edges"}},
      {"fiducial not a table", "fiducial = 3\n", {"cuts.toml:1", "fiducial", "table"}},
      {"syntax", "[fiducial]\nlepton_pt_min = = 3\n", {"cuts.toml:2"}},
      {"unknown Z decay", "[fiducial]\n\nz_decay = \"ee\"\n", {"cuts.toml:3", "z_decay", "\"ee\"", "nunu"}},
      {"Z decay not a string", "[fiducial]\nz_decay = 2\n", {"cuts.toml:2", "z_decay", "string"}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      parse_fiducial(c.text, "cuts.toml");
      // Reached only if the text was accepted. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "no error";
    } catch (const UsageError& e) {
      const std::string m = e.what();
      for (const std::string& piece : c.named) EXPECT_NE(m.find(piece), std::string::npos) << m;
    }
  }
  // A file that cannot be read is reported with a different type from bad contents, so callers can
  // tell the two apart.
  EXPECT_THROW(read_fiducial_file("/nonexistent/cuts.toml"), IoError);
}

TEST(VhFiducialConfig, PresetsHoldTheirPublishedValues) {
  const FiducialSetup stxs = fiducial_preset("stxs");
  EXPECT_FALSE(stxs.cuts.decays);
  EXPECT_EQ(stxs.cuts.jet_r, 0.4);
  EXPECT_EQ(stxs.cuts.jet_pt_min, 30.0);
  EXPECT_FALSE(stxs.cuts.ptv_min.has_value());
  ASSERT_EQ(stxs.histograms.size(), 3u);
  EXPECT_EQ(stxs.histograms[0].variable, Observable::ptv);
  EXPECT_EQ(stxs.histograms[0].edges, (std::vector<double>{0.0, 75.0, 150.0, 250.0, 400.0, 1.0e5}));
  EXPECT_EQ(stxs.histograms[1].variable, Observable::nextra);
  EXPECT_EQ(stxs.histograms[1].edges, (std::vector<double>{0.0, 1.0, 100.0}));
  // The two selections overlap: a ptv of 200 lies in both ranges, a ptv of 300 only in the second.
  EXPECT_EQ(stxs.histograms[1].select, (HistogramSelection{Observable::ptv, 150.0, 250.0}));
  EXPECT_EQ(stxs.histograms[2].select, (HistogramSelection{Observable::ptv, 150.0, 1.0e5}));

  struct Vh {
    std::string name;
    // Which groups of cuts the preset sets. A false flag means that the cuts must be absent, not
    // merely unchecked.
    bool leptons, mll, met;
  };
  for (const Vh& v : {Vh{"zllh", true, true, false}, Vh{"znnh", false, false, true}, Vh{"wlnh", true, false, false}}) {
    SCOPED_TRACE(v.name);
    const FiducialSetup p = fiducial_preset(v.name);
    const FiducialCuts& c = p.cuts;
    EXPECT_EQ(p.preset, v.name);
    // The met flag also decides the Z decay expected here. wlnh has no met cut, so it is expected
    // to hold ll, the same value as a table without any preset.
    EXPECT_EQ(p.z_decay, v.met ? ZDecayChoice::nunu : ZDecayChoice::ll);
    EXPECT_TRUE(c.decays);
    EXPECT_EQ(c.lepton_pt_min, v.leptons ? std::optional<double>(15.0) : std::nullopt);
    EXPECT_EQ(c.lepton_eta_max, v.leptons ? std::optional<double>(2.5) : std::nullopt);
    EXPECT_EQ(c.mll_min, v.mll ? std::optional<double>(75.0) : std::nullopt);
    EXPECT_EQ(c.mll_max, v.mll ? std::optional<double>(105.0) : std::nullopt);
    EXPECT_EQ(c.met_min, v.met ? std::optional<double>(150.0) : std::nullopt);
    EXPECT_EQ(c.ptv_min, 150.0);
    EXPECT_EQ(c.jet_r, 0.4);
    EXPECT_EQ(c.jet_pt_min, 25.0);
    EXPECT_EQ(c.jet_eta_max, 2.5);
    EXPECT_EQ(c.b_jets, 2);
    ASSERT_EQ(p.histograms.size(), 2u);
    EXPECT_EQ(p.histograms[0].edges, (std::vector<double>{150.0, 250.0, 400.0, 1.0e5}));
    // The parser refuses some values and combinations of cuts; the presets must pass check_cuts as
    // they stand.
    EXPECT_NO_THROW(check_cuts(c));
  }
  // The comparison is between vectors, so the order of the names is fixed as well as their
  // spelling.
  EXPECT_EQ(fiducial_preset_names(), (std::vector<std::string>{"stxs", "zllh", "znnh", "wlnh"}));
  EXPECT_THROW(fiducial_preset("zh"), UsageError);
}

// The preset line comes after two of the keys it would overwrite. The keys must still win, so the
// preset has to be applied before any key, whatever the order in the text.
TEST(VhFiducialConfig, KeysRefineAPresetAndHistogramsReplaceByName) {
  const FiducialSetup s = parse_fiducial(R"(
[fiducial]
jet_pt_min = 30
jet_y_max = 2.4
preset = "wlnh"
[[histogram]]
name = "ptv"
variable = "ptv"
edges = [150, 250, 1e5]
[[histogram]]
name = "pth"
variable = "pth"
edges = [0, 100, 1e5]
)",
                                         "refine.toml");
  FiducialSetup expect = fiducial_preset("wlnh");
  expect.cuts.jet_pt_min = 30.0;
  expect.cuts.jet_y_max = 2.4;
  // The preset cuts on jet_eta_max = 2.5 and the text gives jet_y_max. As both may not be set
  // together, the key from the text removes the preset's cut instead of raising the "not both"
  // error.
  expect.cuts.jet_eta_max.reset();
  EXPECT_EQ(s.cuts, expect.cuts);
  // The preset brings two histograms. The new "ptv" takes the place of the old one at index 0,
  // with three edges instead of four, "nextra" stays at index 1, and "pth" matches no name and is
  // appended, which makes three.
  ASSERT_EQ(s.histograms.size(), 3u);
  EXPECT_EQ(s.histograms[0].edges, (std::vector<double>{150.0, 250.0, 1e5}));
  EXPECT_EQ(s.histograms[1].name, "nextra");
  EXPECT_EQ(s.histograms[2].name, "pth");

  // The Z decay: the key over the preset's choice, in either order.
  EXPECT_EQ(parse_fiducial("[fiducial]\nz_decay = \"ll\"\npreset = \"znnh\"\n", "z.toml").z_decay, ZDecayChoice::ll);
  EXPECT_EQ(parse_fiducial("[fiducial]\npreset = \"zllh\"\nz_decay = \"nunu\"\n", "z.toml").z_decay,
            ZDecayChoice::nunu);
  // With neither a preset nor the key, the choice falls back to ll.
  EXPECT_EQ(parse_fiducial("[fiducial]\n", "z.toml").z_decay, ZDecayChoice::ll);
}

}  // namespace
}  // namespace ruxa::test
