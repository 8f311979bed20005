// ruxa-xs --card takes the random stream's seeds from RUXA_SEED as ruxa does:
// the same seeds give the same numbers in both programs, other seeds other
// numbers, and a bad value stops either program with the same message.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>
#include <string>

#include "tests/e2e/run_folder.hpp"
#include "tests/e2e/run_program.hpp"
#include "tests/support/pdfdata.hpp"

namespace ruxa::test {
namespace {

// Runs two executables on one small card in one folder and compares their exit statuses, messages
// and numbers. The seed tests go through run_both, which gives both programs the same optional
// RUXA_SEED and reads a program's result file only after that program exits with 0, so a test has
// to check the statuses before it uses the numbers. The scale test edits the same short card but
// starts the programs itself, as it compares only statuses and standard error.
std::vector<std::string> quick_card() {
  auto lines = standard_card_lines();
  lines[20] = number_line("NCALL", "2000");
  lines[21] = number_line("ITMX", "3");
  return lines;
}

struct BothRuns {
  ProgramRun classic;
  ProgramRun modern;
  Report report;
  nlohmann::json json;
};

// With nullopt no RUXA_SEED entry is added, while an empty string adds the entry with an empty
// value. The bad-seed test relies on that difference.
BothRuns run_both(const fs::path& pdfdata, const std::optional<std::string>& seed) {
  RunFolder run;
  run.card(quick_card());
  run.link_tables(pdfdata);
  RunOptions o;
  if (seed) o.environment.push_back("RUXA_SEED=" + *seed);
  BothRuns b;
  b.classic = run_program_in(RUXA_EXE, run.path(), o);
  if (b.classic.status == 0) b.report = parse_report(run.path() / "ruxa.out");
  // Only the arguments change here; the environment set above stays, so the second program sees
  // the same seed as the first.
  o.args = {"--card", "ruxa.in", "--json", "out.json"};
  b.modern = run_program_in(RUXA_XS_EXE, run.path(), o);
  if (b.modern.status == 0) b.json = nlohmann::json::parse(std::ifstream(run.path() / "out.json"));
  return b;
}

TEST(CardSeeds, RuxaXsCardFollowsRuxaSeedAsRuxaDoes) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  const BothRuns unset = run_both(pdfdata, std::nullopt);
  const BothRuns same = run_both(pdfdata, "12,34,56,78");
  const BothRuns other = run_both(pdfdata, "1,2,3,4");
  for (const BothRuns* b : {&unset, &same, &other}) {
    ASSERT_EQ(b->classic.status, 0) << b->classic.err;
    ASSERT_EQ(b->modern.status, 0) << b->modern.err;
    ASSERT_EQ(b->json.at("results").size(), 1u);
    const auto& row = b->json.at("results").at(0);
    // The report's 17 significant digits read back as the same double.
    EXPECT_EQ(row.at("sigma_lo").get<double>(), b->report.values(0, "SIG_LO").at(0));
    EXPECT_EQ(row.at("sigma_nlo").get<double>(), b->report.values(0, "SIG_NLO").at(0));
    // numbers() skips tokens that do not read as a number, so in the SIG_NLO record index 0 is the
    // value and index 1 its error.
    EXPECT_EQ(row.at("error").get<double>(), b->report.values(0, "SIG_NLO").at(1));
  }
  // Comparing the whole results array shows that 12,34,56,78 gives what an unset variable gives,
  // in every field and not just the cross sections.
  EXPECT_EQ(same.json.at("results"), unset.json.at("results"));
  EXPECT_NE(other.json.at("results").at(0).at("sigma_nlo"), unset.json.at("results").at(0).at("sigma_nlo"));
  // The table says which stream was used; the default run's stays as it was.
  EXPECT_NE(unset.modern.out.find("the classic seeds"), std::string::npos) << unset.modern.out;
  EXPECT_FALSE(unset.json.at("integrator").contains("seeds"));
  EXPECT_NE(other.modern.out.find("seeds 1,2,3,4 (RUXA_SEED)"), std::string::npos) << other.modern.out;
  EXPECT_EQ(other.json.at("integrator").at("seeds"), nlohmann::json({1, 2, 3, 4}));
}

TEST(CardSeeds, ABadSeedStopsBothProgramsWithTheSameMessage) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  for (const char* bad : {"1,1,1,5", "12,34,56", "12,179,56,78", ""}) {
    SCOPED_TRACE(std::string("RUXA_SEED='") + bad + "'");
    const BothRuns b = run_both(pdfdata, std::string(bad));
    EXPECT_EQ(b.classic.status, 2);
    EXPECT_EQ(b.modern.status, 2);
    // The message must quote the value as given, so the empty seed has to show up as RUXA_SEED=''.
    const std::string shown = std::string("RUXA_SEED='") + bad + "'";
    EXPECT_NE(b.classic.err.find(shown), std::string::npos) << b.classic.err;
    EXPECT_NE(b.modern.err.find(shown), std::string::npos) << b.modern.err;
  }
}

// A card whose scales leave the density table: ruxa-xs --card says what ruxa says.
TEST(CardReach, ScalesBeyondTheTableAreJudgedAsRuxaJudgesThem) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  for (const char* scale : {"50.0", "1.0D10"}) {
    SCOPED_TRACE(scale);
    RunFolder run;
    auto lines = quick_card();
    lines[10] = number_line("SCALE MIN", scale);
    run.card(lines);
    run.link_tables(pdfdata);
    const ProgramRun classic = run_program_in(RUXA_EXE, run.path());
    const ProgramRun modern = run_program_in(RUXA_XS_EXE, run.path(), {.args = {"--card", "ruxa.in"}});
    EXPECT_NE(classic.err.find("above the highest Q knot of the CTEQ6 table"), std::string::npos) << classic.err;
    // The classic run decides which outcome is expected: a warning must match to the letter, while
    // an error may be wrapped in further text and has its own status in each program.
    if (classic.status == 0) {
      EXPECT_EQ(modern.status, 0) << modern.err;
      EXPECT_EQ(modern.err, classic.err);
    } else {
      EXPECT_EQ(classic.status, 5);
      EXPECT_EQ(modern.status, 3);
      // The last character is cut off so that the rest can be found in the middle of a longer
      // message.
      EXPECT_NE(modern.err.find(classic.err.substr(0, classic.err.size() - 1)), std::string::npos) << modern.err;
    }
  }
}

}  // namespace
}  // namespace ruxa::test
