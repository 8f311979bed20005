// ruxa-xs --fiducial as a user runs it, with the event Monte Carlo: the JSON
// (schema, every pair's numbers, histograms that add up to the total), the
// thread count leaving the digits alone, WH as the sum of W+H and W-H, the
// CSV and the picture, and a precision not reached. While the event
// integrands are not built, the runs end with their "not built yet" message
// and these tests skip.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/run_program.hpp"
#include "tests/support/pdfdata.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/xs/program_files.hpp"

namespace ruxa::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

ProgramRun xs(const ScratchDir& dir, const std::string& args, const fs::path& pdfdata) {
  dir.write("run.sh", "#!/bin/sh\nexec '" RUXA_XS_EXE "' " + args + "\n");
  fs::permissions(dir.path() / "run.sh", fs::perms::owner_all);
  RunOptions o;
  o.environment.push_back("LHAPDF_DATA_PATH=" + (pdfdata / "lhapdf").string());
  return run_program_in(dir.path() / "run.sh", dir.path(), o);
}

// Skips the test while the event integrands are not built.
#define RUXA_SKIP_UNBUILT(run)                                                                 \
  if ((run).status != 0 && (run).err.find("not built yet") != std::string::npos) {            \
    GTEST_SKIP() << "the fiducial event integrands are not built yet: " << (run).err;         \
  }

// Small and loose: LO where the test allows, few points, a precision of 3 %.
const char* kSmall = "--calls 2000 --iterations 3 --precision 3e-2 --quiet";

// The bins, underflow and overflow of a histogram without a selection add up to the total.
void expect_histograms_add_up(const json& f, const char* order) {
  const double total = f[std::string("sigma_") + order].get<double>();
  for (const auto& [name, h] : f["histograms"].items()) {
    if (h.contains("select")) continue;
    double sum = h["underflow"][order].get<double>() + h["overflow"][order].get<double>();
    for (const auto& b : h[order]) sum += b.get<double>();
    EXPECT_NEAR(sum, total, 1e-9 * std::fabs(total)) << name;
  }
}

TEST(XsFiducialProgram, LoRunFollowsTheSchemaAndItsHistogramsAddUp) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  const ProgramRun r = xs(dir, std::string("--process ZH --order LO --fiducial zllh --scales 7 --json out.json "
                                           "--fiducial-csv hist.csv ") + kSmall, data);
  RUXA_SKIP_UNBUILT(r);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(follows_schema(dir.path() / "out.json"));
  const json j = json::parse(read(dir.path() / "out.json"));
  EXPECT_EQ(j["fiducial"]["order"], "LO");
  EXPECT_EQ(j["fiducial"]["z_decay"], "ll");
  const json& f = j["results"][0]["fiducial"];
  EXPECT_GT(f["sigma_lo"].get<double>(), 0.0);
  // The cuts and branching ratios keep the fiducial total below the inclusive one.
  EXPECT_LT(f["sigma_lo"].get<double>(), j["results"][0]["sigma_lo"].get<double>());
  EXPECT_TRUE(f["sigma_nlo"].is_null());
  EXPECT_TRUE(f["precision_reached"].get<bool>() || f["iterations"].get<int>() == 3);
  expect_histograms_add_up(f, "lo");
  ASSERT_EQ(j["results"][0]["scales"].size(), 7u);
  for (const json& s : j["results"][0]["scales"]) expect_histograms_add_up(s["fiducial"], "lo");
  // The central pair's numbers are the row's.
  EXPECT_EQ(j["results"][0]["scales"][0]["fiducial"]["sigma_lo"], f["sigma_lo"]);
  const std::string csv = read(dir.path() / "hist.csv");
  EXPECT_EQ(csv.rfind("process,collider,sqrts_GeV,mh_GeV,order,xi_r,xi_f,histogram,variable,kind,", 0), 0u) << csv;
  EXPECT_NE(csv.find("ZH,pp,13600,125,LO,1,1,ptv,ptv,bin,150,250,"), std::string::npos) << csv;
  EXPECT_NE(r.out.find("fiducial ZH at MH = 125 GeV, LO, in pb"), std::string::npos) << r.out;
}

TEST(XsFiducialProgram, TheThreadCountLeavesEveryDigit) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  const std::string args = std::string("--process W+H --fiducial wlnh --scales 7 ") + kSmall;
  const ProgramRun one = xs(dir, args + " --threads 1 --json one.json", data);
  RUXA_SKIP_UNBUILT(one);
  ASSERT_EQ(one.status, 0) << one.err;
  const ProgramRun four = xs(dir, args + " --threads 4 --json four.json", data);
  ASSERT_EQ(four.status, 0) << four.err;
  const json a = json::parse(read(dir.path() / "one.json")), b = json::parse(read(dir.path() / "four.json"));
  EXPECT_EQ(a["results"][0]["fiducial"], b["results"][0]["fiducial"]);
  EXPECT_EQ(a["results"][0]["scales"], b["results"][0]["scales"]);
  EXPECT_FALSE(a["results"][0]["fiducial"]["sigma_nlo"].is_null());
  // Another seed, other events.
  const ProgramRun seeded = xs(dir, args + " --seed 5 --json seeded.json", data);
  ASSERT_EQ(seeded.status, 0) << seeded.err;
  const json c = json::parse(read(dir.path() / "seeded.json"));
  EXPECT_NE(c["results"][0]["fiducial"]["sigma_nlo"], a["results"][0]["fiducial"]["sigma_nlo"]);
}

TEST(XsFiducialProgram, WhIsWPlusHAndWMinusHAndNnloIsNlo) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  const ProgramRun r = xs(dir, std::string("--process W+H,W-H,WH --order NNLO --fiducial wlnh --json out.json ") + kSmall,
                          data);
  RUXA_SKIP_UNBUILT(r);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("--order NNLO: the fiducial cross sections and histograms are of NLO QCD"), std::string::npos)
      << r.err;
  const json j = json::parse(read(dir.path() / "out.json"));
  EXPECT_EQ(j["fiducial"]["order"], "NLO");
  const json &p = j["results"][0]["fiducial"], &m = j["results"][1]["fiducial"], &w = j["results"][2]["fiducial"];
  EXPECT_EQ(w["sigma_nlo"].get<double>(), p["sigma_nlo"].get<double>() + m["sigma_nlo"].get<double>());
  EXPECT_DOUBLE_EQ(w["error_nlo"].get<double>(), std::hypot(p["error_nlo"].get<double>(), m["error_nlo"].get<double>()));
  EXPECT_EQ(w["histograms"]["ptv"]["lo"][0].get<double>(),
            p["histograms"]["ptv"]["lo"][0].get<double>() + m["histograms"]["ptv"]["lo"][0].get<double>());
  // W+ and W- differ at the LHC (u dbar over d ubar).
  EXPECT_GT(p["sigma_lo"].get<double>(), m["sigma_lo"].get<double>());
  // The central total is the Born-like part plus the real emission minus its dipoles.
  EXPECT_NEAR(p["integrands"]["born_like"]["value"].get<double>() + p["integrands"]["real_minus_dipoles"]["value"].get<double>(),
              p["sigma_nlo"].get<double>(), 1e-12 * p["sigma_nlo"].get<double>());
}

// --ggzh on: g g -> Z H on its own stream in the ZH total, its bins and every pair; off: not.
TEST(XsFiducialProgram, GgzhOnIsAddedToTheFiducialOrder) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  const std::string args = std::string("--process ZH --order LO --fiducial zllh --scales 7 ") + kSmall;
  const ProgramRun on = xs(dir, args + " --ggzh on --json on.json", data);
  RUXA_SKIP_UNBUILT(on);
  if (on.status != 0 && on.err.find("RUXA_GGZH=OFF") != std::string::npos) GTEST_SKIP() << on.err;
  ASSERT_EQ(on.status, 0) << on.err;
  const ProgramRun off = xs(dir, args + " --json off.json", data);
  ASSERT_EQ(off.status, 0) << off.err;
  EXPECT_TRUE(follows_schema(dir.path() / "on.json"));
  const json a = json::parse(read(dir.path() / "on.json")), b = json::parse(read(dir.path() / "off.json"));
  EXPECT_EQ(a["fiducial"]["ggzh_included"], true);
  EXPECT_EQ(b["fiducial"]["ggzh_included"], false);
  const json &f = a["results"][0]["fiducial"], &g = b["results"][0]["fiducial"];
  EXPECT_FALSE(g.contains("sigma_ggzh"));
  const double gg = f["sigma_ggzh"].get<double>(), egg = f["error_ggzh"].get<double>();
  EXPECT_GT(gg, 0.0);
  // A few per cent of the q qbar -> Z H total inside the cuts (boosted Z: more).
  EXPECT_LT(gg, 0.5 * g["sigma_lo"].get<double>());
  // The total with it is the total without it plus it, within the errors.
  const double diff = f["sigma_lo"].get<double>() - g["sigma_lo"].get<double>() - gg;
  EXPECT_LT(std::fabs(diff), 5.0 * std::hypot(f["error_lo"].get<double>(), g["error_lo"].get<double>(), egg));
  for (const json& s : a["results"][0]["scales"]) EXPECT_GT(s["fiducial"]["sigma_ggzh"].get<double>(), 0.0);
  expect_histograms_add_up(f, "lo");
}

TEST(XsFiducialProgram, PictureOfThePtvHistogram) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  const ProgramRun r = xs(dir, std::string("--process ZH --order LO --fiducial znnh --scales 7 --plot ptv.png ") + kSmall,
                          data);
  RUXA_SKIP_UNBUILT(r);
  if (r.status != 0 && r.err.find("matplotlib") != std::string::npos) GTEST_SKIP() << r.err;
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GT(fs::file_size(dir.path() / "ptv.png"), 5000u);
  EXPECT_NE(r.out.find("Z -> nu nubar"), std::string::npos) << r.out;
}

TEST(XsFiducialProgram, APrecisionNotReachedWarnsAndFailsWithStrict) {
  RUXA_REQUIRE_PDFDATA(data);
  const ScratchDir dir;
  const std::string args = "--process ZH --order LO --fiducial zllh --calls 200 --iterations 1 --precision 1e-2 --quiet";
  const ProgramRun r = xs(dir, args + " --json out.json", data);
  RUXA_SKIP_UNBUILT(r);
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(read(dir.path() / "out.json"));
  if (j["fiducial"]["precision_reached"].get<bool>()) GTEST_SKIP() << "200 points reached 1e-2";
  EXPECT_NE(r.err.find("the fiducial precision 0.01 was not reached"), std::string::npos) << r.err;
  EXPECT_EQ(j["integrator"]["converged"], false);
  const ProgramRun s = xs(dir, args + " --strict", data);
  EXPECT_EQ(s.status, 4) << s.err;
}

}  // namespace
}  // namespace ruxa::test
