// The ruxa executable run as a user runs it: in a scratch folder with a card,
// the CTEQ6 tables linked in, and the report read back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/e2e/run_folder.hpp"
#include "tests/e2e/run_program.hpp"
#include "tests/run/card_fixture.hpp"
#include "tests/support/pdfdata.hpp"
#include "tests/support/scratch_dir.hpp"

namespace ruxa::test {
namespace {

// Both paths come from macros that the build has to define; there is no fallback, so a build
// without them does not compile.
const fs::path kExe = RUXA_EXE;
const fs::path kExamples = RUXA_EXAMPLES;

// A quick card: VEGAS with few calls so that a run takes well under a second.
std::vector<std::string> quick_card() {
  auto lines = standard_card_lines();
  lines[20] = number_line("NCALL", "2000");
  lines[21] = number_line("ITMX", "3");
  return lines;
}

// ---------------------------------------------------------------- example cards

class ExampleCard : public ::testing::TestWithParam<const char*> {};

// Runs each example card with shortened integrations and takes the expected number and kind of
// blocks from the card itself, so an example may change its grid or loop order without an edit
// here.
TEST_P(ExampleCard, RunsToTheEndWithConsistentBlocks) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  auto lines = read_lines(kExamples / GetParam());
  // The edits below write by index, so a shorter card has to stop the test here.
  ASSERT_GE(lines.size(), 39u);
  lines[20] = number_line("NCALL", "2000");  // short integrations: layout and relations, not precision
  lines[21] = number_line("ITMX", "3");
  RunOptions options;
  options.environment.push_back("LHAPDF_DATA_PATH=" + (pdfdata / "lhapdf").string());
  const auto [r, report] = run_card_lines(kExe, lines, pdfdata, options);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Both streams must stay empty, so a warning about an example card fails the test even when its
  // status is 0.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");

  // The card is split again from its joined text, so the fields below are read from single lines
  // of text.
  std::istringstream card_text(join_card(lines));
  std::vector<std::string> card_lines;
  for (std::string l; std::getline(card_text, l);) card_lines.push_back(l);
  // The value field starts after ten characters of label, and atoi stops at the first character
  // that is not part of the number. Index 28 is LOOP, where 1 asks for LO only.
  const int nmass = std::atoi(card_lines[5].substr(10).c_str());
  const int nscale = std::atoi(card_lines[12].substr(10).c_str());
  const bool lo_only = std::atoi(card_lines[28].substr(10).c_str()) == 1;
  // There is one block for each pair of mass and scale: 3 masses and 2 scales would need 6 blocks.
  ASSERT_EQ(report.blocks.size(), static_cast<std::size_t>(nmass * nscale));
  for (std::size_t b = 0; b < report.blocks.size(); ++b) {
    const auto lo = report.values(b, "SIG_LO");
    ASSERT_EQ(lo.size(), 2u);
    EXPECT_GT(lo[0], 0.0);
    EXPECT_GT(lo[1], 0.0);
    // The second number is the integration error; even with 2000 calls it has to stay below 5
    // percent of the value.
    EXPECT_LT(lo[1], 0.05 * lo[0]);
    // A label that the block lacks gives an empty list; an LO-only block ends its checks here
    // because it has no NLO lines to compare.
    if (lo_only) {
      EXPECT_TRUE(report.values(b, "KTOT").empty());
      continue;
    }
    const auto ktot = report.values(b, "KTOT");
    const auto nlo = report.values(b, "SIG_NLO");
    ASSERT_EQ(ktot.size(), 2u);
    ASSERT_EQ(nlo.size(), 2u);
    // The K-factor is checked as the ratio of the two printed cross sections, with a relative
    // tolerance of 1e-12 for rounding.
    EXPECT_NEAR(nlo[0], lo[0] * ktot[0], 1e-12 * nlo[0]);
    // These are bounds of plausibility for the four processes' examples, wide enough for the noise
    // of a short integration.
    EXPECT_GT(ktot[0], 1.05);
    EXPECT_LT(ktot[0], 1.6);
    EXPECT_GE(nlo[1], lo[1]);  // the NLO error holds the LO one in quadrature
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleCard,
                         ::testing::Values("lhc-hz-mass-scan.in", "lhc-hw-scale-scan.in", "tevatron-hz.in",
                                           "tevatron-hw.in", "lhc-hz-lo-lhapdf.in", "mssm-light-h-ma-scan.in"),
                         [](const auto& param_info) {
                           // GoogleTest accepts only letters, digits and underscores in a test
                           // name, so "tevatron-hz.in" becomes "tevatron_hz".
                           std::string name = param_info.param;
                           name = name.substr(0, name.find('.'));
                           for (auto& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// Pins the exact layout of an LO-only block: three lines and their fixed prefixes, spaces
// included, so a shift by one column fails. The last check does the same for the right-aligned
// LOOP line in the header.
TEST(Run, LoOnlyBlocksHaveNoKFactorLines) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  auto lines = quick_card();
  lines[28] = number_line("LOOP", "1");
  const auto [r, report] = run_card_lines(kExe, lines, pdfdata);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(report.blocks.size(), 1u);
  ASSERT_EQ(report.blocks[0].size(), 3u);
  EXPECT_EQ(report.blocks[0][0].substr(0, 13), "  MH_SM    = ");
  EXPECT_EQ(report.blocks[0][1].substr(0, 13), "  SCALE    = ");
  EXPECT_EQ(report.blocks[0][2].substr(0, 14), "  SIG_LO   = (");
  EXPECT_EQ(report.header[5], "  LOOP     =            1");
}

// A scan of zero masses is a success: the header is written, no block follows, and the card
// warning goes to standard error without changing the status.
TEST(Run, EmptyScanWritesTheHeaderAndWarnsAboutARealWithoutPoint) {
  RunFolder run;
  auto lines = quick_card();
  lines[5] = number_line("NMASS", "0");
  // The missing decimal point is the point of this line: the warning has to quote the value as
  // 1e-19, which is 10 times 1e-20, and not as 10.
  lines[1] = number_line("TGBETA", "10");
  run.card(lines);
  // An earlier report is in place, so the header check below also shows that a successful run
  // replaces it even when it has no blocks.
  run.previous_report();
  // No tables are needed: an empty scan evaluates no density... but the set is
  // selected at start-up, so link none and use an LHAPDF-free CTEQ set check.
  RUXA_REQUIRE_PDFDATA(pdfdata);
  run.link_tables(pdfdata);
  const auto r = run_program_in(kExe, run.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("line 2 (tgbeta)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1e-19"), std::string::npos) << r.err;
  const auto report = parse_report(run.path() / "ruxa.out");
  EXPECT_EQ(report.header[0], "  PP ---> HZ + X");
  EXPECT_TRUE(report.blocks.empty());
}

// Checks the MSSM blocks of a five-point scan, then repeats the first point as an SM run and
// compares the cross sections. The comparison works only while both runs draw the same random
// numbers.
TEST(Run, MssmBlocksCarryTheBosonAndScaleEveryCrossSectionByGv2) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  auto lines = read_lines(kExamples / "mssm-light-h-ma-scan.in");
  lines[20] = number_line("NCALL", "2000");
  lines[21] = number_line("ITMX", "3");
  const auto [r, report] = run_card_lines(kExe, lines, pdfdata);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(report.blocks.size(), 5u);
  for (std::size_t b = 0; b < 5; ++b) {
    const auto& block = report.blocks[b];
    ASSERT_EQ(block.size(), 10u);
    EXPECT_EQ(block[0].substr(0, 13), "  MA_MSSM  = ");
    // The grid runs from 200 to 1000 GeV in steps of 200, so block 4 holds 200 + 200 * 4 = 1000.
    // The comparison is exact because these values have no rounding error.
    EXPECT_EQ(report.values(b, "MA_MSSM").at(0), 200.0 + 200.0 * static_cast<double>(b));
    EXPECT_EQ(report.values(b, "TG(BETA)").at(0), 10.0);
    const double mh = report.values(b, "Mh_MSSM").at(0);
    EXPECT_GT(mh, 100.0);
    EXPECT_LT(mh, 135.0);
    const double gv2 = report.values(b, "G_V^h**2").at(0);
    EXPECT_GT(gv2, 0.9);  // decoupling: sin^2(beta - alpha) near 1 from MA = 200 GeV up
    EXPECT_LE(gv2, 1.0);
  }

  // The first point draws the same random numbers as an SM run at the same
  // Higgs mass, so every MSSM cross section is exactly gv2 times the SM one.
  const double mh = report.values(0, "Mh_MSSM").at(0);
  const double gv2 = report.values(0, "G_V^h**2").at(0);
  // The same card is edited further and not rebuilt, so NCALL, ITMX and every other setting stay
  // equal. A different number of calls would change the random points and break the exact relation
  // below.
  lines[0] = number_line("ISUSY", "0");
  lines[3] = number_line("MASS MIN", report.blocks[0][2].substr(14, 25));  // Mh with all its digits
  // One mass is enough, since only the first point of the scan starts from the same place in the
  // random stream as the SM run.
  lines[5] = number_line("NMASS", "1");
  const auto [sm_run, sm_report] = run_card_lines(kExe, lines, pdfdata);
  ASSERT_EQ(sm_run.status, 0) << sm_run.err;
  ASSERT_EQ(sm_report.blocks.size(), 1u);
  EXPECT_EQ(sm_report.values(0, "MH_SM").at(0), mh);
  for (const char* label : {"SIG_LO", "SIG_NLO"}) {
    const auto x = report.values(0, label);
    const auto y = sm_report.values(0, label);
    ASSERT_EQ(x.size(), 2u);
    ASSERT_EQ(y.size(), 2u);
    // EXPECT_DOUBLE_EQ allows four units in the last place, which leaves room for the rounding of
    // the product but not for a statistical difference.
    EXPECT_DOUBLE_EQ(x[0], gv2 * y[0]) << label;
    EXPECT_DOUBLE_EQ(x[1], gv2 * y[1]) << label;
  }
  // The K-factors are ratios of the scaled results: the same up to rounding.
  EXPECT_NEAR(report.values(0, "KTOT").at(0), sm_report.values(0, "KTOT").at(0), 1e-14);
}

// A point that is not finite must not stop the scan: both blocks are written and the run ends with
// status 6. This differs from the fatal conditions below, where the earlier report stays.
TEST(Run, MssmPointWithoutAPhysicalHiggsIsWrittenAsNotANumberAndFailsTheRunAtTheEnd) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  auto lines = read_lines(kExamples / "mssm-light-h-ma-scan.in");
  lines[1] = number_line("TGBETA", "0.1");  // no physical light state at MA = 200 GeV, one at 1000 GeV
  // Two masses leave just the ends of the range, 200 and 1000 GeV: one failing point followed by a
  // good one.
  lines[5] = number_line("NMASS", "2");
  lines[20] = number_line("NCALL", "2000");
  const auto [r, report] = run_card_lines(kExe, lines, pdfdata);
  EXPECT_EQ(r.status, 6) << r.err;
  // Every block is written as computed, the finite one after the failing one too.
  ASSERT_EQ(report.blocks.size(), 2u);
  EXPECT_NE(report.blocks[0][2].find("NaN"), std::string::npos) << report.blocks[0][2];
  EXPECT_NE(report.blocks[0][8].find("NaN"), std::string::npos) << report.blocks[0][8];
  EXPECT_GT(report.values(1, "SIG_NLO").at(0), 0.0);
  EXPECT_NE(r.err.find("MSSM Higgs sector not finite at MA = 200 GeV (tan(beta) = 0.1)"), std::string::npos) << r.err;
  // The good point must not be reported, so this search has to find nothing.
  EXPECT_EQ(r.err.find("at MA = 1000 GeV"), std::string::npos) << r.err;
  // The summary counts the failing points and lists the labels that are not finite, so a change to
  // a label or to the order of the lines changes this text too.
  EXPECT_NE(r.err.find("results that are not finite in 1 of 2 grid points, first at MA = 200 GeV (tan(beta) = 0.1), "
                       "scale factor 1: Mh_MSSM, KQQ, KGQ, KTOT, SIG_LO, SIG_NLO"),
            std::string::npos)
      << r.err;
}

// ---------------------------------------------------------------- fatal conditions

struct Fatal {
  // One way to make a run fail. The defaults describe a sound run of the quick card, and a case
  // overrides only what it breaks. Designated initializers must follow the order of these fields,
  // so moving one breaks the cases below. An empty function is skipped.
  const char* name = "";
  std::function<void(std::vector<std::string>&)> edit = nullptr;  // changes to the quick card
  bool card = true;                                      // write a card at all
  bool tables = true;                                    // link the CTEQ6 tables
  // Runs after the card and the tables are in place, with the run folder and the PDF data folder
  // as arguments.
  std::function<void(const RunFolder&, const fs::path&)> prepare = nullptr;
  bool on_stdout = false;  // the message's stream
  // Every case has to set this: the empty default would be found in any output, and the check
  // would prove nothing.
  const char* message = "";
  RunOptions options = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case instead
// of the bytes of the struct.
void PrintTo(const Fatal& f, std::ostream* os) { *os << f.name; }

class FatalCondition : public ::testing::TestWithParam<Fatal> {};

// Builds the folder, breaks it as the case asks, runs the program and checks three things: it
// ended with an error of its own, it named the fault on the expected stream, and it left the
// folder as it was.
TEST_P(FatalCondition, NamesTheFaultFailsAndKeepsTheEarlierReport) {
  const Fatal& f = GetParam();
  RUXA_REQUIRE_PDFDATA(pdfdata);
  RunFolder run;
  auto lines = quick_card();
  if (f.edit) f.edit(lines);
  if (f.card) run.card(lines);
  if (f.tables) run.link_tables(pdfdata);
  if (f.prepare) f.prepare(run, pdfdata);
  run.previous_report();
  const auto r = run_program_in(kExe, run.path(), f.options);
  EXPECT_NE(r.status, 0);
  // A crash also gives a failure, so the run must have ended by itself and not by a signal.
  EXPECT_EQ(r.signal, 0);
  const std::string& stream = f.on_stdout ? r.out : r.err;
  EXPECT_NE(stream.find(f.message), std::string::npos)
      << "expected on " << (f.on_stdout ? "stdout" : "stderr") << ": " << f.message << "\nstdout: " << r.out
      << "\nstderr: " << r.err;
  // The text must be identical to the earlier report: a run that fails before its first complete
  // block may not touch it.
  EXPECT_EQ(run.report_text(), kPrevious);
  // No extra file may remain either, such as the report under its temporary name.
  EXPECT_EQ(run.stray_files(), std::vector<std::string>{});
  // The card is neither removed nor created: for MissingCard this expects that ruxa.in is still
  // absent.
  EXPECT_EQ(fs::exists(run.path() / "ruxa.in"), f.card);
}

// In the ScaleBelowLambda case the expected Q follows from the card: 1e-4 * (125 + 91.1876) / 2 =
// 0.01080938 GeV, with MV = 91.1876 GeV. A change of MV or of the number format in the message
// therefore changes this text.
INSTANTIATE_TEST_SUITE_P(
    Cases, FatalCondition,
    ::testing::Values(
        Fatal{.name = "MissingCard", .card = false, .message = "cannot open ruxa.in: No such file or directory"},
        Fatal{.name = "ShortCard", .edit = [](auto& l) { l.resize(20); }, .message = "line 21 (ncall) is missing"},
        Fatal{.name = "BadField",
              .edit = [](auto& l) { l[7] = number_line("ECM", "13.6 TeV"); },
              .message = "ruxa.in: line 8 (ecm)"},
        Fatal{.name = "UnknownDensitySource",
              .edit = [](auto& l) { l[15] = number_line("NGROUP", "2"); },
              .message = "line 16 (ngroup)"},
        Fatal{.name = "TooFewCalls",
              .edit = [](auto& l) { l[20] = number_line("NCALL", "10"); },
              .message = "line 21 (ncall)"},
        Fatal{.name = "InvalidSetNumber",
              .edit = [](auto& l) { l[16] = number_line("NSET", "5"); },
              .on_stdout = true,
              .message = "Invalid Iset number in SetCtq6 :"},
        Fatal{.name = "MissingTable",
              .edit = [](auto& l) { l[16] = number_line("NSET", "100"); },
              .on_stdout = true,
              .message = " Data file cteq6m100.tbl"},
        Fatal{.name = "NoTablesInTheRunFolder", .tables = false, .on_stdout = true, .message = "cannot be opened in SetCtq6!!"},
        Fatal{.name = "CorruptTable",
              .tables = false,
              .prepare =
                  [](const RunFolder& run, const fs::path& pdfdata) {
                    // The case sets tables to false because this file must be a real copy: with
                    // the tables linked in, opening cteq6m.tbl for writing would cut the shared
                    // original.
                    std::ifstream in(pdfdata / "cteq6" / "cteq6m.tbl");
                    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                    // The first half of the table opens normally and then ends too early. The
                    // unnamed stream closes at the end of the statement, so the text is on disk
                    // before the program starts.
                    std::ofstream(run.path() / "cteq6m.tbl") << text.substr(0, text.size() / 2);
                  },
              .on_stdout = true,
              .message = "cteq6m.tbl"},
        Fatal{.name = "ScaleBelowLambda",
              .edit = [](auto& l) { l[10] = number_line("SCMIN", "0.0001"); },
              .message = "ruxa.in: the scale factor 1e-04 with MH = 125 GeV (the LO scale xi (MH + MV)/2) reaches Q = "
                         "0.01080938 GeV, below the lowest Q knot of the CTEQ6 table cteq6m.tbl, 1.3 GeV: more than a "
                         "factor 2 beyond the grid"},
        Fatal{.name = "MissingLhapdfSet",
              .edit =
                  [](auto& l) {
                    // Both edits are needed: NGROUP 0 turns from the CTEQ6 tables to LHAPDF, and
                    // only then does the set name matter.
                    l[15] = number_line("NGROUP", "0");
                    l[18] = text_line("PDFNAME", "NoSuchSet");
                  },
              .message = "NoSuchSet"},
        // A file-size limit stands in for a full disk. It limits every file of
        // the process, also the shared-memory file by which clang's OpenMP
        // runtime registers itself, so the run uses one thread (no runtime).
        Fatal{.name = "ReportCannotBeWritten",
              .message = "cannot write the report",
              .options = {.file_size_limit = 600, .environment = {"RUXA_THREADS=1"}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---------------------------------------------------------------- threads

TEST(Threads, ABadThreadCountStopsBeforeAnythingIsTouched) {
  // Each value fails in its own way in threads_from_environment: 0 and -1 parse but are below 1,
  // "abc" and "" hold no number, "4x" leaves a character over, " 2" fails because from_chars skips
  // no blanks, and 99999999999 does not fit an int.
  for (const char* value : {"0", "-1", "abc", "", "4x", " 2", "99999999999"}) {
    SCOPED_TRACE(std::string("RUXA_THREADS='") + value + "'");
    RunFolder run;
    run.card(quick_card());
    run.previous_report();
    // No tables are linked into the folder, so the expected message also shows that the thread
    // count is checked before the tables are looked for.
    const auto r = run_program_in(kExe, run.path(), {.environment = {std::string("RUXA_THREADS=") + value}});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(std::string("RUXA_THREADS='") + value + "' is not a positive integer"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(run.report_text(), kPrevious);
    EXPECT_EQ(run.stray_files(), std::vector<std::string>{});
  }
}

// 100000 is a valid int and passes the first check, so it is the ceiling that refuses it. The
// expected text stops before the number because the ceiling is 1024 or less, depending on the
// process limit.
TEST(Threads, MoreThreadsThanTheRuntimeStartsIsAnErrorNotACrash) {
  RunFolder run;
  run.card(quick_card());
  run.previous_report();
  const auto r = run_program_in(kExe, run.path(), {.environment = {"RUXA_THREADS=100000"}});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("RUXA_THREADS='100000' is more threads than a run starts: at most"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(run.report_text(), kPrevious);
}

// One run with a single thread is the reference for the others. Comparing the blocks as text means
// that a different last digit already fails, so the order of summation must not depend on the
// number of threads.
TEST(Threads, TheReportAndProgressAreTheSameForEveryThreadCount) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  auto lines = quick_card();
  // Turns on the progress output, so that the comparison of standard output below has something to
  // compare.
  lines[22] = number_line("NPRN", "10");
  const auto one = run_card_lines(kExe, lines, pdfdata, {.environment = {"RUXA_THREADS=1"}});
  ASSERT_EQ(one.program.status, 0) << one.program.err;
  for (const char* n : {"2", "3", "8"}) {
    const auto many = run_card_lines(kExe, lines, pdfdata, {.environment = {std::string("RUXA_THREADS=") + n}});
    EXPECT_EQ(many.program.status, 0) << n;
    EXPECT_EQ(many.program.err, one.program.err) << n;
    EXPECT_EQ(many.program.out, one.program.out) << n;
    EXPECT_EQ(many.report.blocks, one.report.blocks) << n;
  }
}

// ---------------------------------------------------------------- interruption

TEST(Run, KilledMidScanLeavesCompleteReadableBlocks) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  RunFolder run;
  auto lines = quick_card();
  lines[3] = number_line("MASS MIN", "100.0");
  lines[4] = number_line("MASS MAX", "300.0");
  lines[5] = number_line("NMASS", "400");
  // With 400 masses and ten times the calls of the quick card, the scan lasts long enough to be
  // killed in the middle.
  lines[20] = number_line("NCALL", "20000");
  run.card(lines);
  run.link_tables(pdfdata);
  // The program runs on in the background while this test watches its report; the process id is
  // needed to kill it and to collect its status.
  const int pid = start_program_in(kExe, run.path());
  // Wait for the report to hold at least one block, then kill the run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    // The existence test comes first because the report gets its final name only when its first
    // block is complete. More than 9 + 8 = 17 lines are then required before the kill.
    if (fs::exists(run.path() / "ruxa.out") && read_lines(run.path() / "ruxa.out").size() > 9 + 8) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // If the scan had already finished, the kill would come too late and the status would show a
  // normal exit, so the checks below would say nothing about an interruption.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the scan ended before it could be interrupted";
  const auto report = parse_report(run.path() / "ruxa.out");
  ASSERT_GE(report.blocks.size(), 1u);
  // Fewer blocks than the 400 masses confirm that the report was cut off during the scan.
  ASSERT_LT(report.blocks.size(), 400u);
  for (std::size_t b = 0; b < report.blocks.size(); ++b) {
    // Each block must have all seven lines, the last one included, since that is where an
    // interrupted write would show.
    ASSERT_EQ(report.blocks[b].size(), 7u) << "block " << b;
    EXPECT_EQ(report.values(b, "MH_SM").size(), 1u);
    EXPECT_EQ(report.values(b, "SIG_NLO").size(), 2u);
  }
}

}  // namespace
}  // namespace ruxa::test
