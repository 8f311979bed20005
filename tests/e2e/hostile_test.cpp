// The ruxa executable against what a careless user or an attacker gives it:
// cards with values that mean nothing, inputs that are not files, arguments,
// settings, a folder in use, a full disk, signals and closed streams. Each
// case names the status, the message's key words and what the folder holds
// afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/run_folder.hpp"
#include "tests/e2e/run_program.hpp"
#include "tests/run/card_fixture.hpp"
#include "tests/support/pdfdata.hpp"

namespace ruxa::test {
namespace {

const fs::path kExe = RUXA_EXE;

std::vector<std::string> quick_card() {
  auto lines = standard_card_lines();
  lines[20] = number_line("NCALL", "2000");
  lines[21] = number_line("ITMX", "3");
  return lines;
}

std::vector<std::string> mssm_card() {
  auto lines = quick_card();
  lines[0] = number_line("ISUSY", "1");
  lines[3] = number_line("MA MIN", "300.0");
  return lines;
}

using Edit = std::function<void(std::vector<std::string>&)>;

Edit set(std::size_t line, const char* label, const char* value) {
  return [=](std::vector<std::string>& l) { l[line - 1] = number_line(label, value); };
}

Edit both(Edit a, Edit b) {
  return [=](std::vector<std::string>& l) {
    a(l);
    b(l);
  };
}

// What the folder holds after the run besides the card and the tables.
enum class After {
  previous_report,  // the earlier report, untouched
  new_report,       // a complete report of `blocks` blocks
  report_folder,    // ruxa.out is still the folder it was
};

struct Hostile {
  const char* name = "";
  std::vector<std::string> card = quick_card();
  Edit edit = nullptr;
  std::function<void(const RunFolder&)> prepare = nullptr;  // files put in place before the run
  RunOptions options = {};
  int status = 2;
  std::vector<std::string> err = {};  // key words on standard error
  After after = After::previous_report;
  std::size_t blocks = 0;
  std::string out = "";  // standard output, exactly
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

class HostileRun : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileRun, FailsOrRunsAsDocumentedAndLeavesTheFolderClean) {
  const Hostile& h = GetParam();
  RUXA_REQUIRE_PDFDATA(pdfdata);
  RunFolder run;
  auto lines = h.card;
  if (h.edit) h.edit(lines);
  run.card(lines);
  run.link_tables(pdfdata);
  if (h.after == After::report_folder) {
    fs::create_directory(run.path() / "ruxa.out");
  } else {
    run.previous_report();
  }
  if (h.prepare) h.prepare(run);
  const auto r = run_program_in(kExe, run.path(), h.options);
  EXPECT_EQ(r.status, h.status) << r.err;
  EXPECT_EQ(r.signal, 0);
  for (const auto& word : h.err) EXPECT_NE(r.err.find(word), std::string::npos) << "missing: " << word << "\n" << r.err;
  EXPECT_EQ(r.out, h.out);
  switch (h.after) {
    case After::previous_report:
      EXPECT_EQ(run.report_text(), kPrevious);
      break;
    case After::new_report:
      EXPECT_EQ(parse_report(run.path() / "ruxa.out").blocks.size(), h.blocks);
      break;
    case After::report_folder:
      EXPECT_TRUE(fs::is_directory(run.path() / "ruxa.out"));
      break;
  }
  EXPECT_EQ(run.stray_files(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cards, HostileRun,
    ::testing::Values(
        // The end-point cut: only 0 <= EPS < 1/2 is an integration region.
        Hostile{.name = "EpsOneHalf", .edit = set(14, "EPS", "0.5"),
                .err = {"ruxa.in: line 14 (eps): the value 0.5 is not allowed", "0 <= EPS < 0.5"}},
        Hostile{.name = "EpsOne", .edit = set(14, "EPS", "1.0"), .err = {"line 14 (eps): the value 1 "}},
        Hostile{.name = "EpsNegative", .edit = set(14, "EPS", "-1.0D-8"), .err = {"line 14 (eps): the value -1e-08"}},
        Hostile{.name = "EpsZeroRuns", .edit = set(14, "EPS", "0.0"), .status = 0, .after = After::new_report,
                .blocks = 1},
        // Values that mean nothing.
        Hostile{.name = "HiggsMassZero", .edit = set(4, "MASS MIN", "0.0"),
                .err = {"line 4 (ammin): the value 0 is not allowed", "the Higgs mass MH must be > 0"}},
        Hostile{.name = "LastMassNegative", .edit = both(set(6, "NMASS", "2"), set(5, "MASS MAX", "-125.0")),
                .err = {"line 5 (ammax): the value -125 "}},
        Hostile{.name = "ZMassNegative", .edit = set(31, "MZ", "-91.1876"), .err = {"line 31 (amz)", "must be > 0"}},
        Hostile{.name = "TopMassZero", .edit = set(27, "MT", "0.0"), .err = {"line 27 (amt)"}},
        Hostile{.name = "AlphasFive", .edit = set(28, "ALSMZ", "5.0"),
                .err = {"line 28 (alsmz): the value 5 ", "alpha_s(MZ) must lie in (0, 1)"}},
        Hostile{.name = "AlphasZero", .edit = set(28, "ALSMZ", "0.0"), .err = {"line 28 (alsmz)"}},
        Hostile{.name = "Sw2Two", .edit = set(32, "SW2", "2.0"), .err = {"line 32 (sw2)", "(0, 1)"}},
        Hostile{.name = "FermiConstantNegative", .edit = set(33, "GF", "-1.1663787E-5"), .err = {"line 33 (gf)"}},
        Hostile{.name = "ScaleFactorZero", .edit = set(11, "SCMIN", "0.0"), .err = {"line 11 (scmin)"}},
        Hostile{.name = "EnergyZero", .edit = set(8, "ECM", "0.0"), .err = {"line 8 (ecm)"}},
        // What a run gives a meaning to still runs: unused scan ends and MSSM
        // inputs of an SM run, LOOP 0 (LO and NLO, four-loop fit), ITMX <= 0 (one iteration).
        Hostile{.name = "UnusedValuesOfAnSmRun",
                .edit = both(both(set(5, "MASS MAX", "-1.0"), set(12, "SCMAX", "0.0")),
                             both(set(2, "TGBETA", "-10.0"), set(35, "MQL", "0.0"))),
                .status = 0, .after = After::new_report, .blocks = 1},
        Hostile{.name = "LoopZero", .edit = set(29, "LOOP", "0"), .status = 0, .after = After::new_report,
                .blocks = 1},
        Hostile{.name = "ItmxMostNegative", .edit = set(22, "ITMX", "-2147483648"), .status = 0,
                .after = After::new_report, .blocks = 1},
        Hostile{.name = "EmptyScanWithNonsenseMasses",
                .edit = both(set(6, "NMASS", "0"), set(4, "MASS MIN", "-5.0")), .status = 0,
                .after = After::new_report, .blocks = 0},
        // Phase space: MH + MV below the energy for every scan mass.
        Hostile{.name = "LastMassAboveThreshold",
                .edit = both(both(set(8, "ECM", "200.0"), set(4, "MASS MIN", "100.0")),
                             both(set(5, "MASS MAX", "120.0"), set(6, "NMASS", "3"))),
                .err = {"line 5 (ammax): MH + MZ = 120 + 91.1876 = 211.1876 GeV is not below the energy ECM = 200 GeV",
                        "no phase space"}},
        Hostile{.name = "HiggsWAtThreshold",
                .edit = both(both(set(7, "IPROC", "2"), set(8, "ECM", "205.0")), set(4, "MASS MIN", "125.0")),
                .err = {"line 4 (ammin): MH + MW = 125 + 80.379 = 205.379", "GeV is not below the energy ECM = 205 GeV"}},
        // The MSSM: tan(beta) and the soft masses must be positive, MA and the heavy mass below threshold.
        Hostile{.name = "MssmTanBetaNegative", .card = mssm_card(), .edit = set(2, "TGBETA", "-10.0"),
                .err = {"line 2 (tgbeta): the value -10 ", "tan(beta) must be > 0"}},
        Hostile{.name = "MssmSoftMassZero", .card = mssm_card(), .edit = set(36, "MUR", "0.0"),
                .err = {"line 36 (mur)"}},
        Hostile{.name = "MssmPseudoscalarMassNegative", .card = mssm_card(), .edit = set(4, "MA MIN", "-300.0"),
                .err = {"line 4 (ammin)", "the pseudoscalar mass MA must be > 0"}},
        Hostile{.name = "MssmPseudoscalarAboveThreshold", .card = mssm_card(), .edit = set(4, "MA MIN", "13600.0"),
                .err = {"line 4 (ammin): MA + MZ = 13600 + 91.1876"}},
        Hostile{.name = "MssmHeavyHiggsAboveThreshold", .card = mssm_card(),
                .edit = both(both(set(3, "IHIGGS", "2"), set(4, "MA MIN", "100.0")), set(8, "ECM", "200.0")),
                .err = {"line 4 (ammin): the heavy Higgs mass at MA = 100 GeV is MH = ",
                        "is not below the energy ECM = 200 GeV"}},
        // Results that are not finite: every block written, status 6 naming the first point.
        Hostile{.name = "MssmHugeTanBetaIsNotFinite", .card = mssm_card(),
                .edit = both(set(2, "TGBETA", "1000000.0"), both(set(6, "NMASS", "2"), set(5, "MA MAX", "400.0"))),
                .status = 6,
                .err = {"results that are not finite in 2 of 2 grid points, first at MA = 300 GeV (tan(beta) = 1e+06), "
                        "scale factor 1: Mh_MSSM, KQQ"},
                .after = After::new_report, .blocks = 2},
        // Files that are not what they should be.
        Hostile{.name = "CardIsADevice",
                .prepare = [](const RunFolder& r) {
                  fs::remove(r.path() / "ruxa.in");
                  fs::create_symlink("/dev/zero", r.path() / "ruxa.in");
                },
                .err = {"cannot open ruxa.in: it is a device, not a regular file"}},
        Hostile{.name = "CardIsAFifo",
                .prepare = [](const RunFolder& r) {
                  fs::remove(r.path() / "ruxa.in");
                  ASSERT_EQ(::mkfifo((r.path() / "ruxa.in").c_str(), 0600), 0);
                },
                .err = {"cannot open ruxa.in: it is a FIFO (named pipe)"}},
        // Scales and energies beyond the density table: a warning just outside, an error far outside.
        Hostile{.name = "ScaleFactorFarAboveTheTable", .edit = set(11, "SCALE MIN", "1.0D10"), .status = 5,
                .err = {"ruxa.in: the scale factor 1e+10 with MH = 125 GeV (the corrections' scale xi M(HV) at "
                        "threshold) reaches Q = 2.161876e+12 GeV, above the highest Q knot of the CTEQ6 table "
                        "cteq6m.tbl, 10000 GeV: more than a factor 10 beyond the grid"}},
        Hostile{.name = "ScaleFactorJustAboveTheTable", .edit = set(11, "SCALE MIN", "50.0"), .status = 0,
                .err = {"ruxa: warning: ruxa.in: the scale factor 50 with MH = 125 GeV (the corrections' scale xi "
                        "M(HV) at threshold) reaches Q = 10809.38", "above the highest Q knot of the CTEQ6 table "
                        "cteq6m.tbl, 10000 GeV: the densities there are the set's extrapolation"},
                .after = After::new_report, .blocks = 1},
        Hostile{.name = "EnergyFarBeyondTheTablesX", .edit = set(8, "ECM", "1.0D9"), .status = 5,
                .err = {"ruxa.in: ECM = 1e+09 GeV with MH = 125 GeV (the threshold x = (MH + MV)^2/ECM^2) reaches x = ",
                        "below the smallest x knot of the CTEQ6 table cteq6m.tbl, 1e-06: more than a factor 10"}},
        Hostile{.name = "CardIsASymlinkLoop",
                .prepare = [](const RunFolder& r) {
                  fs::remove(r.path() / "ruxa.in");
                  fs::create_symlink("ruxa.in", r.path() / "ruxa.in");
                },
                .err = {"cannot open ruxa.in: it is a loop of symbolic links"}},
        Hostile{.name = "TableIsASymlinkLoop",
                .prepare = [](const RunFolder& r) {
                  fs::remove(r.path() / "cteq6m.tbl");
                  fs::create_symlink("cteq6m.tbl", r.path() / "cteq6m.tbl");
                },
                .status = 5,
                .out = " Data file cteq6m.tbl" + std::string(31, ' ') + "cannot be opened in SetCtq6!!\nCTEQ6 table cteq6m.tbl is a loop of "
                       "symbolic links (following them never reaches a file)\n"},
        Hostile{.name = "EmptyLhapdfDataPath",
                .edit = both(set(16, "NGROUP", "0"), set(17, "NSET", "0")),
                .options = {.environment = {"LHAPDF_DATA_PATH="}},
                .status = 5,
                // (with the LHAPDF library its own data folder is searched as well, and named first)
                .err = {"LHAPDF set 'cteq6l1' not found",
                        "LHAPDF_DATA_PATH is set but names no folder (its value is ''), and while it is set LHAPATH "
                        "is not read"}},
        // A NUL byte in the columns of a field: said as such, never cut short in the message.
        Hostile{.name = "NulInTheSetName",
                .edit = [](auto& l) { l[18] = text_line("PDFNAME", std::string("CT14\0nlo", 8)); },
                .err = {"ruxa.in: line 19 (pdfname): column 16 of the text field (columns 12-111) holds a NUL byte "
                        "(character code 0)"}},
        Hostile{.name = "NulInANumber",
                .edit = [](auto& l) { l[7] = number_line("ECM", std::string("13600.0\0", 8)); },
                .err = {"ruxa.in: line 8 (ecm): column 18 of the value field (columns 11-40) holds a NUL byte"}},
        Hostile{.name = "CardLineWithoutEnd",
                .edit = [](auto& l) { l[0] = number_line("ISUSY", "0" + std::string(5000, ' ')); },
                .err = {"ruxa.in: line 1 (isusy) is longer than 4096 characters"}},
        Hostile{.name = "ReportIsAFolder", .status = 3, .err = {"cannot write the report ./ruxa.out: it is a folder"},
                .after = After::report_folder},
        // The command line and the environment, settled before any file is touched.
        Hostile{.name = "UnknownArgument", .options = {.args = {"--frobnicate"}},
                .err = {"ruxa: unknown argument '--frobnicate'", "usage: ruxa", "exit status"}},
        Hostile{.name = "ArgumentsForARun", .options = {.args = {"ruxa.in"}}, .err = {"unknown argument 'ruxa.in'"}},
        Hostile{.name = "SeedOutOfRange", .options = {.environment = {"RUXA_SEED=12,34,179,78"}},
                .err = {"RUXA_SEED='12,34,179,78': the seed k = 179 is outside 0..178"}},
        Hostile{.name = "SeedsAllOne", .options = {.environment = {"RUXA_SEED=1,1,1,7"}},
                .err = {"i, j and k must not all be 1"}},
        Hostile{.name = "SeedsNotFour", .options = {.environment = {"RUXA_SEED=12,34,56"}},
                .err = {"RUXA_SEED='12,34,56' is not four comma-separated integers"}},
        // Standard output that cannot be written: said on standard error.
        Hostile{.name = "DensityMessageToAFullStandardOutput", .edit = set(17, "NSET", "5"),
                .options = {.stdout_file = "/dev/full"}, .status = 5,
                .err = {"ruxa: cannot write to standard output: No space left on device",
                        "Invalid Iset number in SetCtq6"}},
        Hostile{.name = "DensityMessageToAClosedStandardOutput", .edit = set(17, "NSET", "5"),
                .options = {.close_stdout = true}, .status = 5,
                .err = {"ruxa: cannot write to standard output", "Invalid Iset number in SetCtq6"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---------------------------------------------------------------- command line

TEST(CommandLine, HelpAndVersionPrintAndTouchNothing) {
  for (const char* arg : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(arg);
    RunFolder run;  // no card: nothing is read
    const auto r = run_program_in(kExe, run.path(), {.args = {arg}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    if (std::string(arg) == "--version") {
      EXPECT_EQ(r.out.rfind("ruxa ", 0), 0u) << r.out;
    } else {
      for (const char* word : {"ruxa.in", "ruxa.out", "RUXA_THREADS", "RUXA_SEED", "LHAPDF_DATA_PATH", "LHAPATH",
                               "LHAPDF_VERBOSITY", "exit status", "ruxa-xs"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
    EXPECT_TRUE(fs::is_empty(run.path()));
  }
}

TEST(CommandLine, HelpIntoAFullStandardOutputFailsWithAMessage) {
  RunFolder run;
  const auto r = run_program_in(kExe, run.path(), {.args = {"--help"}, .stdout_file = "/dev/full"});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("cannot write to standard output"), std::string::npos) << r.err;
}

// ---------------------------------------------------------------- seeds

TEST(Seeds, TheDefaultSeedsAreTheUnsetStreamAndOtherSeedsAnIndependentOne) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  const auto unset = run_card_lines(kExe, quick_card(), pdfdata);
  const auto same = run_card_lines(kExe, quick_card(), pdfdata, {.environment = {"RUXA_SEED=12,34,56,78"}});
  const auto other = run_card_lines(kExe, quick_card(), pdfdata, {.environment = {"RUXA_SEED=1,2,3,4"}});
  for (const auto* r : {&unset, &same, &other}) ASSERT_EQ(r->program.status, 0) << r->program.err;
  EXPECT_EQ(same.report.blocks, unset.report.blocks);
  ASSERT_EQ(other.report.blocks.size(), 1u);
  EXPECT_NE(other.report.blocks, unset.report.blocks);
  // The same cross section from another stream: agreement within the errors.
  for (const char* label : {"SIG_LO", "SIG_NLO"}) {
    const auto a = unset.report.values(0, label);
    const auto b = other.report.values(0, label);
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_NE(a[0], b[0]) << label;
    EXPECT_LT(std::fabs(a[0] - b[0]), 5.0 * std::hypot(a[1], b[1])) << label;
  }
}

// ---------------------------------------------------------------- concurrent runs, signals, full disk

// A card whose first grid point takes seconds: time to act before its first block.
std::vector<std::string> slow_card() {
  auto lines = standard_card_lines();
  lines[3] = number_line("MASS MIN", "100.0");
  lines[4] = number_line("MASS MAX", "300.0");
  lines[5] = number_line("NMASS", "400");
  lines[20] = number_line("NCALL", "2000000");
  return lines;
}

// The temporary report of a run in `dir`, once the run has made it.
bool wait_for_temporary_report(const fs::path& dir) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind("ruxa.out.", 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(Folder, ASecondRunInAFolderInUseFailsAtOnceAndLeavesTheFirstAlone) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  RunFolder run;
  run.card(slow_card());
  run.link_tables(pdfdata);
  run.previous_report();
  const int first = start_program_in(kExe, run.path(), {.environment = {"RUXA_THREADS=1"}});
  ASSERT_TRUE(wait_for_temporary_report(run.path()));
  const auto second = run_program_in(kExe, run.path());
  EXPECT_EQ(second.status, 3);
  EXPECT_NE(second.err.find("another run is using the folder " + fs::canonical(run.path()).string()),
            std::string::npos)
      << second.err;
  EXPECT_EQ(run.report_text(), kPrevious);
  ::kill(first, SIGTERM);
  const auto ended = wait_for(first);
  EXPECT_EQ(ended.status, 128 + SIGTERM);
  // The lock goes with the run: the folder takes a new run.
  run.card(quick_card());
  const auto third = run_program_in(kExe, run.path());
  EXPECT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(parse_report(run.path() / "ruxa.out").blocks.size(), 1u);
  EXPECT_EQ(run.stray_files(), std::vector<std::string>{});
}

class SignalBeforeTheFirstBlock : public ::testing::TestWithParam<int> {};

TEST_P(SignalBeforeTheFirstBlock, RemovesTheTemporaryReportAndEndsWith128PlusTheSignal) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  RunFolder run;
  run.card(slow_card());
  run.link_tables(pdfdata);
  run.previous_report();
  const int pid = start_program_in(kExe, run.path());
  ASSERT_TRUE(wait_for_temporary_report(run.path()));
  ::kill(pid, GetParam());
  const auto r = wait_for(pid);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 128 + GetParam());
  EXPECT_EQ(run.report_text(), kPrevious);
  EXPECT_EQ(run.stray_files(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalBeforeTheFirstBlock,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE),
                         [](const auto& param_info) { return std::string(sigabbrev_np(param_info.param)); });

TEST(Folder, AWriteFailureMidScanLeavesOnlyCompleteBlocks) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  auto lines = quick_card();
  lines[3] = number_line("MASS MIN", "120.0");
  lines[4] = number_line("MASS MAX", "130.0");
  lines[5] = number_line("NMASS", "3");
  RunFolder whole;
  whole.card(lines);
  whole.link_tables(pdfdata);
  ASSERT_EQ(run_program_in(kExe, whole.path()).status, 0);
  const std::string full = whole.report_text();
  const auto first_block_end = full.find("\n\n", full.find("MH_SM")) + 2;

  // The disk fills up in the middle of the second block.
  RunFolder run;
  run.card(lines);
  run.link_tables(pdfdata);
  const long limit = static_cast<long>(first_block_end) + 200;
  // The limit caps every file of the process, also the shared-memory file of
  // clang's OpenMP runtime: one thread, no runtime.
  const auto r = run_program_in(kExe, run.path(), {.file_size_limit = limit, .environment = {"RUXA_THREADS=1"}});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("cannot write the report ./ruxa.out: File too large; it ends with the last complete block"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(run.report_text(), full.substr(0, first_block_end));
  EXPECT_EQ(run.stray_files(), std::vector<std::string>{});
}

// ---------------------------------------------------------------- progress on a terminal

// Runs `exe` in `dir` with standard error (and output) on a pseudo-terminal
// and returns what the terminal showed.
std::string run_on_terminal(const fs::path& dir) {
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execl(kExe.c_str(), kExe.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string shown;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the child has closed the terminal
    shown.append(buf, static_cast<std::size_t>(n));
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  return shown;
}

TEST(Progress, ATerminalSeesOneLineThatIsErasedAtTheEndAndAFileSeesNothing) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  auto lines = quick_card();
  lines[3] = number_line("MASS MIN", "120.0");
  lines[4] = number_line("MASS MAX", "130.0");
  lines[5] = number_line("NMASS", "2");
  RunFolder run;
  run.card(lines);
  run.link_tables(pdfdata);
  const std::string shown = run_on_terminal(run.path());
  EXPECT_NE(shown.find("\rruxa: grid point 1 of 2, 0 s elapsed"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\rruxa: grid point 2 of 2, "), std::string::npos) << shown;
  EXPECT_NE(shown.find("left"), std::string::npos) << shown;
  // Erased: the last thing on the terminal is blanks over the line, back at its start.
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), '\r');
  EXPECT_EQ(shown.find('\n'), std::string::npos) << "the indicator stays on one line";

  // NPRN other than 0 prints VEGAS's own lines instead.
  lines[22] = number_line("NPRN", "10");
  run.card(lines);
  EXPECT_EQ(run_on_terminal(run.path()).find("grid point"), std::string::npos);
  // Standard error not a terminal (a file): nothing, as in every other test.
  lines[22] = number_line("NPRN", "0");
  run.card(lines);
  const auto r = run_program_in(kExe, run.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace ruxa::test
