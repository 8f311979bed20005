// ruxa-xs --fiducial without the event Monte Carlo: where the analysis comes
// from (file, preset, run file) and what is refused with it; the request of
// each channel; the WH sum; and the outputs of hand-built results (JSON with
// its schema, table, CSV), which hold the fiducial fields only when asked.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.hpp"
#include "xs/config.hpp"
#include "xs/fiducial_output.hpp"
#include "xs/fiducial_point.hpp"
#include "xs/fiducial_setup.hpp"
#include "xs/output.hpp"
#include "tests/xs/program_files.hpp"

namespace ruxa::xs {
namespace {

using test::ScratchDir;
namespace vd = ruxa::vhdiff;

// The strings of args must outlive the call, as argv holds pointers into them; "ruxa-xs" takes the
// place of the program name in argv[0]. A refused command line leaves as the exception of
// parse_args.
RunConfig parsed(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"ruxa-xs"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return parse_args(static_cast<int>(argv.size()), argv.data()).config;
}

// Turns a UsageError into its text so that a test can search it. An accepted command line gives
// "(accepted)", which has none of the expected pieces and so fails the search; an exception of
// another type passes through to the test.
std::string refusal(const std::vector<std::string>& args) {
  try {
    parsed(args);
  } catch (const UsageError& e) {
    return e.what();
  }
  return "(accepted)";
}

const char* kCuts = R"([fiducial]
preset = "zllh"
z_decay = "nunu"
lepton_pt_min = 20
[[histogram]]
name = "pth"
variable = "pth"
edges = [0, 100, 1e5]
)";

TEST(XsFiducialConfig, FilePresetAndRunFileGiveTheSetup) {
  const ScratchDir dir;
  const std::string cuts = dir.write("cuts.toml", kCuts).string();
  const RunConfig f = parsed({"--fiducial", cuts});
  ASSERT_TRUE(f.fiducial_run());
  EXPECT_EQ(f.fiducial->preset, "zllh");
  EXPECT_EQ(f.fiducial->z_decay, vd::ZDecayChoice::nunu);
  EXPECT_EQ(f.fiducial->cuts.lepton_pt_min, 20.0);
  // The file's own histogram comes after those of its preset: two from zllh, then pth at index 2.
  ASSERT_EQ(f.fiducial->histograms.size(), 3u);
  EXPECT_EQ(f.fiducial->histograms[2].name, "pth");
  EXPECT_EQ(f.fiducial_source, "file " + cuts);
  // The fiducial target: 1e-3 unless --precision is given, then it for both parts.
  EXPECT_EQ(f.fiducial_precision, 1e-3);
  EXPECT_EQ(f.precision, 1e-4);
  EXPECT_EQ(f.fiducial_iterations, 40);
  EXPECT_EQ(f.calls, 100000);
  const RunConfig p = parsed({"--fiducial", "znnh", "--precision", "3e-2", "--calls", "500", "--iterations", "3",
                              "--seed", "7"});
  // The whole analysis is compared, so a cut or histogram that differs from the preset fails here
  // too.
  EXPECT_EQ(*p.fiducial, vd::fiducial_preset("znnh"));
  EXPECT_EQ(p.fiducial_source, "preset znnh");
  EXPECT_EQ(p.fiducial_precision, 3e-2);
  EXPECT_EQ(p.precision, 3e-2);
  // --calls and --iterations are accepted here because --fiducial is given; the refusals below
  // hold that --calls alone is still turned down.
  EXPECT_EQ(p.calls, 500);
  EXPECT_EQ(p.fiducial_iterations, 3);
  EXPECT_EQ(p.seed, 7);

  // process and mh stand before kCuts because in TOML a key after the [fiducial] header would
  // belong to that table.
  const std::string run = dir.write("run.toml", std::string("process = \"ZH\"\nmh = 125\n") + kCuts).string();
  const RunConfig r = parsed({run});
  ASSERT_TRUE(r.fiducial_run());
  // The same table gives the same analysis from a cuts file and from a run file; what differs is
  // fiducial_source, checked next.
  EXPECT_EQ(r.fiducial, f.fiducial);
  EXPECT_EQ(r.fiducial_source, "run file " + run);
  EXPECT_EQ(r.processes, std::vector<Process>{Process::z});
  // The run file's key `fiducial` names a file or preset as the option does.
  EXPECT_EQ(*parsed({dir.write("key.toml", "fiducial = \"stxs\"\n").string()}).fiducial, vd::fiducial_preset("stxs"));
  EXPECT_FALSE(parsed({}).fiducial_run());
}

TEST(XsFiducialConfig, RefusalsNameTheOptionFileLineAndValue) {
  const ScratchDir dir;
  const std::string bad = dir.write("bad.toml", "[fiducial]\nmll_min = 75\nmll_mx = 105\n").string();
  const std::string run = dir.write("run.toml", std::string("mh = 125\n") + kCuts).string();
  const std::string bad_run = dir.write("badrun.toml", "mh = 125\n[fiducial]\nz_decay = \"ee\"\n").string();
  // Each case is a command line and the pieces its message must hold. The pieces are searched one
  // by one, so their order and the words between them are free to change.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> named;
  } cases[] = {
      {{"--fiducial", "atlas"}, {"--fiducial", "'atlas'", "neither an existing file nor", "stxs, zllh, znnh, wlnh"}},
      {{"--fiducial", bad}, {"--fiducial", bad + ":3", "mll_mx", "105", "unknown key"}},
      {{"--fiducial", dir.path().string()}, {"--fiducial", "not a regular file"}},
      {{bad_run}, {"run file " + bad_run + ":3", "z_decay", "\"ee\""}},
      {{run, "--fiducial", "stxs"}, {"--fiducial", "contradicts", "run file " + run + " line 2"}},
      {{"--fiducial", "stxs", "--integrator", "vegas"}, {"--integrator", "vegas", "--fiducial", "adaptive"}},
      {{"--fiducial", "stxs", "--distribution", "mvh"}, {"--distribution", "mvh [[histogram]]"}},
      {{"--fiducial", "stxs", "--scale", "classic"}, {"--scale", "classic", "fixed or dynamic"}},
      {{"--fiducial", "stxs", "--sw2", "0.23"}, {"--sw2", "1 - MW^2/MZ^2"}},
      {{"--fiducial-csv", "h.csv"}, {"--fiducial-csv", "--fiducial is not given"}},
      {{"--fiducial", "stxs", "--fiducial-csv", "a.csv", "--csv", "a.csv"}, {"--fiducial-csv", "a.csv", "destination"}},
      {{"--fiducial", "stxs", "--fiducial-csv", "-", "--json", "-"}, {"--fiducial-csv", "destination"}},
      {{"--fiducial", "stxs", "--fiducial-csv="}, {"--fiducial-csv", "give the CSV file"}},
      {{"--card", "x.card", "--fiducial", "stxs"}, {"--fiducial", "cannot be given with --card"}},
      {{"--calls", "500"}, {"--calls", "a VEGAS setting"}},  // still refused without --fiducial
  };
  for (const auto& c : cases) {
    std::string line;
    // The joined arguments go into the trace, so a failure tells which case of the table it
    // belongs to.
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const std::string m = refusal(c.args);
    for (const std::string& piece : c.named) EXPECT_NE(m.find(piece), std::string::npos) << m;
  }
}

TEST(XsFiducialRequest, TheRunsInputsPerChannel) {
  // The options are set away from their defaults where possible, so a value that is not carried
  // into the request shows up as a difference.
  RunConfig c = parsed({"--fiducial", "znnh", "--order", "LO", "--scales", "7", "--sqrts", "13000", "--collider", "ppbar",
                        "--scale", "fixed", "--calls", "4000", "--iterations", "4", "--precision", "2e-2"});
  // The Higgs mass is an argument of its own, not read from the configuration, since a run may
  // have a row for each mass. 130 must then reach the phase space, the couplings and the fixed
  // scale alike.
  const vd::FiducialRequest z = fiducial_request(c, 130.0, vd::VhChannel::z);
  EXPECT_EQ(z.channel, vd::VhChannel::z);
  EXPECT_EQ(z.z_decay, vd::ZDecay::neutrinos);
  EXPECT_EQ(z.order, vd::FiducialOrder::lo);
  EXPECT_EQ(z.hadronic.sqrts, 13000.0);
  EXPECT_EQ(z.hadronic.collider, -1);
  EXPECT_EQ(z.hadronic.scale, vd::ScaleChoice::fixed);
  // The fixed scale is the sum of the two final-state masses, MH + MZ for this channel, with the
  // mass of the request and not a default one.
  EXPECT_EQ(z.hadronic.fixed_scale, 130.0 + c.ew.mz);
  EXPECT_EQ(z.hadronic.ps.mh, 130.0);
  EXPECT_EQ(z.ew.mh, 130.0);
  EXPECT_EQ(z.ew.mw, c.ew.mw);
  EXPECT_EQ(z.pairs.size(), 7u);
  EXPECT_EQ(z.pairs[0].xi_r, 1.0);
  EXPECT_EQ(z.calls, 4000);
  EXPECT_EQ(z.iterations, 4);
  EXPECT_EQ(z.precision, 2e-2);
  EXPECT_EQ(z.analysis, vd::fiducial_preset("znnh"));
  // The request takes squared CKM elements, with the up-type quark as first index and the
  // down-type as second: [0][1] is u s and [1][2] is c b.
  EXPECT_EQ(z.vckm2[0][1], c.ckm.vus * c.ckm.vus);
  EXPECT_EQ(z.vckm2[1][2], c.ckm.vcb * c.ckm.vcb);
  // The event part stops at NLO, so an NNLO run must ask for NLO here. The W channels also take MW
  // instead of MZ as the vector boson's mass.
  c.order = QcdOrder::nnlo;
  EXPECT_EQ(fiducial_request(c, 125.0, vd::VhChannel::wplus).order, vd::FiducialOrder::nlo);
  EXPECT_EQ(fiducial_request(c, 125.0, vd::VhChannel::wplus).hadronic.ps.mv, c.ew.mw);

  // Distinct streams per channel and seed; --seed 0 a fixed stream of its own.
  std::set<std::uint64_t> seeds;
  // Four seeds times three channels make 12 values; two equal ones would merge in the set and
  // leave fewer. The large seed is there to catch streams that meet far from the small ones.
  for (int s : {0, 1, 2, 1000000000})
    for (auto ch : {vd::VhChannel::wplus, vd::VhChannel::wminus, vd::VhChannel::z}) seeds.insert(fiducial_seed(s, ch));
  EXPECT_EQ(seeds.size(), 12u);
  EXPECT_EQ(fiducial_seed(0, vd::VhChannel::z), fiducial_seed(0, vd::VhChannel::z));
  // W+ comes before W-, and WH has no stream of its own: its numbers come from adding these two.
  EXPECT_EQ(fiducial_channels(Process::wsum), (std::vector<vd::VhChannel>{vd::VhChannel::wplus, vd::VhChannel::wminus}));
}

// A result of two scale pairs with one histogram of three bins.
vd::FiducialResult made_result(double scale) {
  vd::FiducialResult r;
  r.cuts = vd::fiducial_preset("wlnh").cuts;
  // The product is 0.06324864, which the table test below expects printed as 0.063249.
  r.branching = 0.1086 * 0.5824;
  r.precision_reached = true;
  r.iterations = 4;
  r.points = 16000;
  r.chi2_born = 0.9;
  r.chi2_real = 1.1;
  // Born-like and real parts add up to the central NLO total, 0.010 + 0.002 = 0.012 at scale 1,
  // and the two point counts below add up to points.
  r.central_born = {0.010 * scale, 0.0001 * scale};
  r.central_real = {0.002 * scale, 0.0001 * scale};
  r.points_born = r.points_real = 8000;
  for (int k = 0; k < 2; ++k) {
    vd::FiducialPairResult p;
    p.pair = k == 0 ? ScalePair{1.0, 1.0} : ScalePair{2.0, 0.5};
    // The second pair lies 10 % below the first, which the table must show as a scale variation of
    // +0.00 % and -10.00 %.
    const double f = scale * (k == 0 ? 1.0 : 0.9);
    p.lo = {0.010 * f, 0.0001 * f};
    p.nlo = {0.012 * f, 0.0002 * f};
    vd::FiducialHistogramResult h;
    h.spec = vd::HistogramSpec{"ptv", vd::Observable::ptv, {150.0, 250.0, 400.0, 1e5}, std::nullopt};
    // The three LO bins add up to the LO total: 0.006 + 0.003 + 0.001 = 0.010 at scale 1.
    h.lo = {{0.006 * f, 6e-5 * f}, {0.003 * f, 3e-5 * f}, {0.001 * f, 1e-5 * f}};
    h.nlo = {{0.007 * f, 7e-5 * f}, {0.004 * f, 4e-5 * f}, {0.001 * f, 2e-5 * f}};
    // An exact zero overflow lets the output test tell the two formats apart: the table drops the
    // line, the CSV keeps its row.
    h.overflow_lo = {0.0, 0.0};
    h.overflow_nlo = {0.0, 0.0};
    h.underflow_lo = {0.0, 0.0};
    h.underflow_nlo = {1e-6 * f, 1e-7 * f};  // a real emission below the cut, say
    p.histograms.push_back(h);
    r.pairs.push_back(p);
  }
  return r;
}

TEST(XsFiducialRequest, WhIsTheSumOfItsWChannels) {
  const vd::FiducialResult a = made_result(1.0), b = made_result(0.5);
  vd::FiducialResult b2 = b;
  // One summand misses its precision and has more iterations (6 against 4), so the sum must take
  // the worse flag and the larger count.
  b2.precision_reached = false;
  b2.iterations = 6;
  const vd::FiducialResult s = add_fiducial(a, b2);
  // Values add linearly: 0.012 x 0.9 x (1 + 0.5) = 0.0162 at the second pair.
  EXPECT_DOUBLE_EQ(s.pairs[1].nlo.value, 0.012 * 0.9 * 1.5);
  // The channels have independent errors, which add in quadrature: 1e-4 and 5e-5 give about
  // 1.12e-4, not 1.5e-4.
  EXPECT_DOUBLE_EQ(s.pairs[0].lo.error, std::hypot(0.0001, 0.00005));
  EXPECT_DOUBLE_EQ(s.pairs[0].histograms[0].nlo[1].value, 0.006);
  EXPECT_DOUBLE_EQ(s.pairs[0].histograms[0].underflow_nlo.value, 1.5e-6);
  EXPECT_EQ(s.points, 32000);
  EXPECT_DOUBLE_EQ(s.central_real.value, 0.003);
  EXPECT_EQ(s.points_born, 16000);
  EXPECT_EQ(s.iterations, 6);
  EXPECT_FALSE(s.precision_reached);
  vd::FiducialResult other = b;
  // Results with different numbers of scale pairs cannot be added pair by pair, so the sum must
  // throw rather than cut to the shorter one.
  other.pairs.pop_back();
  EXPECT_THROW(add_fiducial(a, other), Error);
}

// A run of two rows (W+H, WH) at two scale pairs with hand-built results.
RunResults made_run(const RunConfig& c) {
  RunResults r;
  r.threads = 1;
  for (Process p : c.processes) {
    ProcessResult row;
    row.process = p;
    row.sqrts = c.sqrts;
    row.mh = 125.0;
    row.scales = scale_pairs(c);
    const std::size_t n = row.scales.size();
    // The inclusive numbers are all 0.5, one per scale pair; the vectors must be as long as
    // row.scales because the outputs walk them together.
    for (auto* v : {&row.lo, &row.nlo, &row.qq, &row.gq, &row.err_lo, &row.err_nlo, &row.err_qq, &row.err_gq})
      v->assign(n, 0.5);
    // NaN stands for a number that was not computed, as these rows have no NNLO part.
    row.nnlo.assign(n, NAN);
    row.err_nnlo.assign(n, NAN);
    row.second.fill(NAN);
    row.err_second.fill(NAN);
    r.rows.push_back(row);
  }
  return r;
}

PdfInfo made_pdf() {
  PdfInfo i;
  i.kind = "LHAPDF";
  i.name = "CT14nlo";
  i.alphas_mz = 0.118;
  i.alphas_type = "ipol";
  i.alphas_loops = 2;
  return i;
}

// The checker reads a file, so the text goes to out.json in the scratch directory first; a later
// call in the same test writes that name again.
bool follows_schema(const ScratchDir& dir, const std::string& json) {
  return test::follows_schema(dir.write("out.json", json));
}

TEST(XsFiducialOutput, JsonTableAndCsvOfEveryPair) {
  const ScratchDir dir;
  // The scales: central and one more pair, as made_result has them.
  RunConfig c = parsed({"--fiducial", "wlnh", "--process", "W+H,WH", "--scales", "7", "--precision", "3e-2"});
  RunResults r = made_run(c);
  // Seven pairs in the inclusive part; the fiducial result of two pairs is put on the first two.
  r.rows[0].fiducial = made_result(1.0);
  // The WH row is 1.0 + 0.8 = 1.8 times the unit result in its values, the factor in the
  // expectations below.
  r.rows[1].fiducial = add_fiducial(made_result(1.0), made_result(0.8));
  // Must run after the fiducial results are in place, since the run's converged flag depends on
  // them too.
  settle_convergence(c, r);
  const std::string text = json_text(c, made_pdf(), r);
  const nlohmann::json j = nlohmann::json::parse(text);
  EXPECT_TRUE(follows_schema(dir, text));
  EXPECT_EQ(j["inputs"]["fiducial"], "preset wlnh");
  EXPECT_EQ(j["fiducial"]["precision"], 3e-2);
  EXPECT_EQ(j["fiducial"]["order"], "NLO");
  EXPECT_EQ(j["fiducial"]["ggzh_included"], false);
  const nlohmann::json& f = j["results"][1]["fiducial"];
  EXPECT_DOUBLE_EQ(f["sigma_nlo"].get<double>(), 0.012 * 1.8);
  EXPECT_DOUBLE_EQ(f["error_lo"].get<double>(), std::hypot(0.0001, 0.00008));
  EXPECT_EQ(f["branching"]["applied"], 0.1086 * 0.5824);
  EXPECT_EQ(f["cuts"]["ptv_min"], 150.0);
  // A cut that the preset does not set is written as null, not as zero or left out.
  EXPECT_TRUE(f["cuts"]["mll_min"].is_null());
  EXPECT_EQ(f["precision_reached"], true);
  EXPECT_EQ(f["points"], 32000);
  EXPECT_DOUBLE_EQ(f["integrands"]["real_minus_dipoles"]["value"].get<double>(), 0.002 * 1.8);
  // The relative error of the NLO total: hypot(0.0002, 0.00016) = 2.56e-4 over 0.0216, about
  // 0.0119 and so inside the 0.03 asked for.
  EXPECT_DOUBLE_EQ(f["achieved_precision"].get<double>(), std::hypot(0.0002, 0.00016) / (0.012 * 1.8));
  const nlohmann::json& h = f["histograms"]["ptv"];
  EXPECT_EQ(h["variable"], "ptv");
  EXPECT_EQ(h["edges"], (std::vector<double>{150.0, 250.0, 400.0, 1e5}));
  EXPECT_DOUBLE_EQ(h["nlo"][0].get<double>(), 0.007 * 1.8);
  EXPECT_DOUBLE_EQ(h["underflow"]["nlo"].get<double>(), 1.8e-6);
  EXPECT_EQ(h["overflow"]["lo"], 0.0);
  // Each scales[] entry has its own pair's numbers.
  const nlohmann::json& s1 = j["results"][1]["scales"][1]["fiducial"];
  EXPECT_DOUBLE_EQ(s1["sigma_lo"].get<double>(), 0.010 * 0.9 * 1.8);
  EXPECT_DOUBLE_EQ(s1["histograms"]["ptv"]["lo"][2].get<double>(), 0.001 * 0.9 * 1.8);
  // The inclusive part has seven pairs and the fiducial result two, so the third entry must come
  // without the field instead of reading past the end.
  EXPECT_FALSE(j["results"][1]["scales"][2].contains("fiducial"));
  // The schema holds the fiducial fields to their form.
  nlohmann::json broken = j;
  // A string where an array of numbers belongs has to fail, which shows that the schema looks
  // inside the fiducial object of a scales entry.
  broken["results"][0]["scales"][1]["fiducial"]["histograms"]["ptv"]["lo"] = "many";
  EXPECT_FALSE(follows_schema(dir, broken.dump()));

  const std::string table = table_text(c, made_pdf(), r);
  for (const char* piece : {"fiducial (preset wlnh): NLO QCD by event VEGAS", "target precision 0.03",
                            "fiducial WH at MH = 125 GeV, NLO, in pb (BR(W -> l nu) x BR(H -> b bbar) = 0.063249, one flavour)", "scale +0.00 % -10.00 %",
                            "histogram ptv (ptv), bin-integrated", "150 - 250", "400 - 1e+05", "below 150",
                            "b_jets 2", "branching ratios: H -> b bbar 0.5824"}) {
    EXPECT_NE(table.find(piece), std::string::npos) << piece << "\n" << table;
  }
  // Prints the table for a look by eye when the variable is set; the checks do not depend on it.
  if (std::getenv("RUXA_SHOW_TABLE")) std::cout << table;
  EXPECT_EQ(table.find("from 1e+05"), std::string::npos);  // an empty overflow is left out

  const std::string csv = fiducial_csv_text(c, r);
  EXPECT_EQ(csv.substr(0, csv.find('\n')), fiducial_csv_header());
  // Per row and pair: the total, underflow, three bins, overflow.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 2 * 2 * 6);
  EXPECT_NE(csv.find("WH,pp,13600,125,NLO,2,0.5,ptv,ptv,bin,400,1e+05,"), std::string::npos) << csv;
  // The total has no histogram, so its name, variable and bin edges stay empty fields and the
  // column count is kept.
  EXPECT_NE(csv.find("W+H,pp,13600,125,NLO,1,1,,,total,,,0.01,1e-04,0.012,2e-04\n"), std::string::npos) << csv;
  // The overflow has a lower edge and an empty upper one, and is written even when it is zero.
  EXPECT_NE(csv.find("W+H,pp,13600,125,NLO,1,1,ptv,ptv,overflow,1e+05,,0,0,0,0\n"), std::string::npos) << csv;

  // A fiducial precision not reached: the run is not converged and the note says so.
  r.rows[0].fiducial->precision_reached = false;
  // Settled again because the flag was changed after the first call; one row short of its
  // precision is enough to make the whole run not converged.
  settle_convergence(c, r);
  EXPECT_FALSE(r.converged);
  EXPECT_NE(precision_note(c, r).find("the fiducial precision 0.03 was not reached"), std::string::npos);
}

TEST(XsFiducialOutput, LoRunHasNoNloAndARunWithoutFiducialNoField) {
  const ScratchDir dir;
  const RunConfig c = parsed({"--fiducial", "wlnh", "--process", "W+H", "--order", "LO"});
  RunResults r = made_run(c);
  r.rows[0].fiducial = made_result(1.0);
  // Keeps the central pair alone, since this run does not ask for scale variations.
  r.rows[0].fiducial->pairs.resize(1);
  const std::string text = json_text(c, made_pdf(), r);
  EXPECT_TRUE(follows_schema(dir, text));
  const nlohmann::json f = nlohmann::json::parse(text)["results"][0]["fiducial"];
  EXPECT_EQ(f["order"], "LO");
  // made_result does hold NLO numbers, so null here shows that the order of the run decides what
  // is written, not what the result contains.
  EXPECT_TRUE(f["sigma_nlo"].is_null());
  EXPECT_TRUE(f["histograms"]["ptv"]["nlo"].is_null());
  // At LO the precision is taken from the LO total: 0.0001 / 0.010 = 0.01.
  EXPECT_DOUBLE_EQ(f["achieved_precision"].get<double>(), 0.01);
  const std::string csv = fiducial_csv_text(c, r);
  EXPECT_NE(csv.find("W+H,pp,13600,125,LO,1,1,,,total,,,0.01,1e-04,,\n"), std::string::npos) << csv;

  // NNLO: the fiducial part is NLO, and the warnings say so (and that g g -> Z H is left out).
  const RunConfig n = parsed({"--fiducial", "zllh", "--process", "ZH", "--order", "NNLO"});
  EXPECT_EQ(std::string(fiducial_order_name(n)), "NLO");
  const auto w = fiducial_warnings(n);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_NE(w[0].find("NLO QCD"), std::string::npos);
  EXPECT_EQ(fiducial_with_ggzh(n), n.ggzh);  // on by default at NNLO where the build has it
  // g g -> Z H has no place in a W+H run, so it stays off even at NNLO.
  EXPECT_FALSE(fiducial_with_ggzh(parsed({"--fiducial", "wlnh", "--process", "W+H", "--order", "NNLO"})));

  // With the PDF uncertainty the fiducial part is of the central member, and the outputs say so.
  const RunConfig u = parsed({"--fiducial", "wlnh", "--process", "W+H", "--order", "LO", "--pdf-uncertainty"});
  // The LO rows made above serve again, as this run has the same process and order and differs in
  // the PDF option.
  EXPECT_NE(table_text(u, made_pdf(), r).find("fiducial: the fiducial numbers are of the central member"),
            std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(json_text(u, made_pdf(), r))["fiducial"]["notes"].size(), 1u);

  // Without --fiducial not one field or line of it.
  const RunConfig plain = parsed({"--process", "W+H"});
  RunResults pr = made_run(plain);
  const std::string pj = json_text(plain, made_pdf(), pr);
  // The whole text is searched, so a stray key, note or input line with the word would fail as
  // well.
  EXPECT_EQ(pj.find("fiducial"), std::string::npos);
  EXPECT_EQ(table_text(plain, made_pdf(), pr).find("fiducial"), std::string::npos);
}

}  // namespace
}  // namespace ruxa::xs
