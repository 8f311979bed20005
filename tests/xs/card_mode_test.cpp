// ruxa-xs --card against ruxa itself: every example card run both ways gives
// the same numbers to the last digit of ruxa's report, and a JSON document
// that follows the schema.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/e2e/run_folder.hpp"
#include "tests/e2e/run_program.hpp"
#include "tests/support/pdfdata.hpp"

namespace ruxa::test {
namespace {

class CardBothWays : public ::testing::TestWithParam<const char*> {};

// Runs one card through both programs in the same folder, then compares the parsed text report
// with the JSON output block by block. The classic run comes first and its report is read before
// the second program starts.
TEST_P(CardBothWays, SameNumbersAsTheClassicReport) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  RunFolder run;
  run.card(read_lines(fs::path(RUXA_EXAMPLES) / GetParam()));
  run.link_tables(pdfdata);
  RunOptions o;
  // Both runs get the same options, so they read the same density files and a difference cannot
  // come from the data.
  o.environment.push_back("LHAPDF_DATA_PATH=" + (pdfdata / "lhapdf").string());
  const ProgramRun classic = run_program_in(RUXA_EXE, run.path(), o);
  ASSERT_EQ(classic.status, 0) << classic.err;
  const Report report = parse_report(run.path() / "ruxa.out");

  // The script supplies the command-line arguments. exec replaces the shell, so the status seen by
  // the test is that of the program itself, and the single quotes keep a path with blanks in one
  // piece.
  const std::string script = "#!/bin/sh\nexec '" RUXA_XS_EXE "' --card ruxa.in --json out.json --csv out.csv\n";
  // The temporary stream is closed at the end of this statement, so the script is completely
  // written before it is made executable and started.
  std::ofstream(run.path() / "xs.sh") << script;
  fs::permissions(run.path() / "xs.sh", fs::perms::owner_all);
  const ProgramRun modern = run_program_in(run.path() / "xs.sh", run.path(), o);
  ASSERT_EQ(modern.status, 0) << modern.err;
  // Card warnings and VEGAS progress as ruxa prints them.
  EXPECT_EQ(modern.err, classic.err);

  std::ifstream json_in(run.path() / "out.json");
  const nlohmann::json j = nlohmann::json::parse(json_in);
  const auto& results = j.at("results");
  // The sizes must agree before the loop uses one index for both lists.
  ASSERT_EQ(results.size(), report.blocks.size());
  bool nlo = true;
  for (const auto& h : report.header) {
    // The loop order is right-aligned in eleven columns, so an LO report has twelve blanks between
    // the equals sign and the 1; a 2 there does not match and leaves nlo true.
    if (h.rfind("  LOOP", 0) == 0) nlo = h.find("=            1") == std::string::npos;
  }
  // An MSSM block opens with its MA_MSSM line, so the first record of the first block tells the
  // model for the whole scan.
  const bool mssm = report.blocks.at(0).at(0).rfind("  MA_MSSM", 0) == 0;
  for (std::size_t b = 0; b < report.blocks.size(); ++b) {
    SCOPED_TRACE("block " + std::to_string(b));
    const auto& r = results.at(b);
    // The report prints 17 or 18 significant digits: each number reads back as the same double.
    if (mssm) {
      EXPECT_EQ(r.at("ma").get<double>(), report.values(b, "MA_MSSM").at(0));
      // The label is Mh_MSSM for the light boson and MH_MSSM for the heavy one; an empty result
      // for the first means the heavy label has to be read.
      const auto light = report.values(b, "Mh_MSSM");
      EXPECT_EQ(r.at("mh").get<double>(), light.empty() ? report.values(b, "MH_MSSM").at(0) : light.at(0));
    } else {
      EXPECT_EQ(r.at("mh").get<double>(), report.values(b, "MH_SM").at(0));
    }
    EXPECT_EQ(r.at("xi_r").get<double>(), report.values(b, "SCALE").at(0));
    EXPECT_EQ(r.at("sigma_lo").get<double>(), report.values(b, "SIG_LO").at(0));
    // A cross-section line carries two numbers: index 0 is the value and index 1 the error after
    // the +- sign.
    EXPECT_EQ(r.at("sigma_lo_error").get<double>(), report.values(b, "SIG_LO").at(1));
    if (nlo) {
      EXPECT_EQ(r.at("sigma_nlo").get<double>(), report.values(b, "SIG_NLO").at(0));
      EXPECT_EQ(r.at("error").get<double>(), report.values(b, "SIG_NLO").at(1));
      EXPECT_EQ(r.at("k").at("total").get<double>(), report.values(b, "KTOT").at(0));
      EXPECT_EQ(r.at("k").at("qq").get<double>(), report.values(b, "KQQ").at(0));
      EXPECT_EQ(r.at("k").at("gq_error").get<double>(), report.values(b, "KGQ").at(1));
      // The corrections in pb are K times sigma_LO up to the rounding of the K-factor.
      EXPECT_NEAR(r.at("channels").at("qqbar").get<double>(), r.at("k").at("qq").get<double>() * r.at("sigma_lo").get<double>(),
                  1e-12 * std::abs(r.at("sigma_lo").get<double>()));
    } else {
      // At LO the key is still present and holds null; at() would throw if it were left out.
      EXPECT_TRUE(r.at("sigma_nlo").is_null());
    }
  }
  // The Python call loads the output and the schema as its two arguments. A failed validation
  // raises an exception, which ends the interpreter with a nonzero status and fails the check
  // below.
  const std::string check = std::string(RUXA_PYTHON) +
                            " -c \"import json,jsonschema,sys; jsonschema.validate(json.load(open(sys.argv[1])), "
                            "json.load(open(sys.argv[2])))\" '" + (run.path() / "out.json").string() + "' '" +
                            RUXA_XS_SCHEMA + "'";
  EXPECT_EQ(std::system(check.c_str()), 0);
}

// The last argument builds the test names. GoogleTest does not accept dashes or dots in them, so
// tevatron-hz.in becomes tevatron_hz_in.
INSTANTIATE_TEST_SUITE_P(Examples, CardBothWays,
                         ::testing::Values("lhc-hz-mass-scan.in", "lhc-hw-scale-scan.in", "tevatron-hz.in",
                                           "tevatron-hw.in", "lhc-hz-lo-lhapdf.in", "mssm-light-h-ma-scan.in"),
                         [](const auto& param_info) {
                           std::string n = param_info.param;
                           for (char& ch : n) if (ch == '-' || ch == '.') ch = '_';
                           return n;
                         });

// A card already fixes the collider energy, so --sqrts beside --card must be refused with status 2
// and a message naming both options. The density tables are not linked into this folder, so the
// refusal must not depend on them.
TEST(CardOption, OtherInputsContradictTheCard) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  RunFolder run;
  run.card(standard_card_lines());
  std::ofstream(run.path() / "xs.sh") << "#!/bin/sh\nexec '" RUXA_XS_EXE "' --card ruxa.in --sqrts 7000\n";
  fs::permissions(run.path() / "xs.sh", fs::perms::owner_all);
  const ProgramRun r = run_program_in(run.path() / "xs.sh", run.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--sqrts cannot be given with --card ruxa.in"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace ruxa::test
