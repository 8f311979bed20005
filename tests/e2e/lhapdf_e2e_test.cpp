// The program on LHAPDF cards, with whichever density source the build chose:
// the report must be byte for byte the stored golden one (so the library and
// the own reader give identical reports), nothing may appear on standard
// output or error, and a faulty set must stop the run with status 5 and the
// same message from either source.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/run_folder.hpp"
#include "tests/e2e/run_program.hpp"
#include "tests/run/card_fixture.hpp"
#include "tests/support/pdfdata.hpp"
#include "tests/support/scratch_dir.hpp"

namespace ruxa::test {
namespace {

const fs::path kExe = RUXA_EXE;
const fs::path kGolden = RUXA_GOLDEN;

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The golden LHAPDF card with the given PDFPATH, PDFNAME and NSET.
std::vector<std::string> card(const std::string& path, const std::string& name, const std::string& member = "0") {
  auto lines = read_lines(kGolden / "lhc-hz-lo-lhapdf" / "ruxa.in");
  lines[16] = number_line("NSET", member);
  lines[17] = text_line("PDFPATH", path);
  lines[18] = text_line("PDFNAME", name);
  return lines;
}

ProgramRun run_in(const RunFolder& run, const std::vector<std::string>& lines, const std::string& data_path) {
  run.card(lines);
  RunOptions options;
  options.environment.push_back("LHAPDF_DATA_PATH=" + data_path);
  return run_program_in(kExe, run.path(), options);
}

// The same set reached in the ways a card can name it gives the golden report.
TEST(LhapdfCards, EveryWayOfNamingTheSetGivesTheGoldenReport) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  const std::string expected = read_all(kGolden / "lhc-hz-lo-lhapdf" / "expected" / "ruxa.out");
  ASSERT_FALSE(expected.empty());
  const std::string sets = (pdfdata / "lhapdf").string();
  ScratchDir empty;
  struct Way {
    const char* what;
    std::string path;
    std::string name;
    std::string data_path;
  };
  for (const Way& w : {Way{"search path", "", "CT14nlo", sets}, Way{"PDFPATH", sets, "CT14nlo", empty.path().string()},
                       Way{"LHAPDF 5 name", sets, "CT14nlo.LHgrid", empty.path().string()}}) {
    SCOPED_TRACE(w.what);
    RunFolder run;
    const auto r = run_in(run, card(w.path, w.name), w.data_path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(run.report_text(), expected);
  }
}

struct Fault {
  const char* what;
  std::string member = "0";
  std::string info_extra{};    // appended to the copy of CT14nlo.info
  std::string name = "CT14nlo";
  std::function<void(std::vector<std::string>&)> edit = [](auto&) {};
  std::string message{};  // "@" stands for the folder of the copied set
};

// Faults in a copy of CT14nlo (its .info edited, its members linked) given as PDFPATH.
TEST(LhapdfCards, AFaultySetStopsTheRunWithStatusFiveAndItsMessage) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  const fs::path original = pdfdata / "lhapdf" / "CT14nlo";
  std::vector<Fault> faults = {
      {.what = "unknown set", .name = "NoSuchSet", .message = "LHAPDF set 'NoSuchSet' not found in the PDFPATH folder @ (sets found there: CT14nlo)"},
      {.what = "member above NumMembers", .member = "57", .message = "member 57 out of range 0 ... 56"},
      {.what = "member file missing", .member = "3", .message = "LHAPDF member file @/CT14nlo/CT14nlo_0003.dat is missing"},
      {.what = "broken .info", .info_extra = "Broken: [1, 2\n", .message = "LHAPDF settings file @/CT14nlo/CT14nlo.info line "},
      {.what = "ForcePositive 7", .info_extra = "ForcePositive: 7\n", .message = "ForcePositive 7 is not 0, 1 or 2"},
  };
  for (const char* fp : {"0", "1", "2"}) {
    // Q = 0.01 (125 + 91.19) / 2 lies below the grid (close enough for a mere
    // warning before the run), which this set refuses to extrapolate.
    faults.push_back({.what = "scale below the grid of a set that refuses to extrapolate",
                      .info_extra = std::string("Extrapolator: error\nForcePositive: ") + fp + "\n",
                      .edit = [](auto& l) { l[10] = number_line("SCMIN", "0.01"); l[11] = number_line("SCMAX", "0.01"); },
                      .message = "Q = 1.080938 lies outside the grid x = 1e-09 ... 1, Q = 1.295 ... 1e+05 (the set's extrapolator is 'error')"});
    // Q = 0.001 (125 + 91.19) / 2 lies far below the grid: refused before the run.
    faults.push_back({.what = "scale far below the grid",
                      .info_extra = std::string("ForcePositive: ") + fp + "\n",
                      .edit = [](auto& l) { l[10] = number_line("SCMIN", "0.001"); l[11] = number_line("SCMAX", "0.001"); },
                      .message = "ruxa.in: the scale factor 0.001 with MH = 125 GeV (the LO scale xi (MH + MV)/2) reaches Q = 0.1080938 GeV, below the lowest Q knot of the LHAPDF set CT14nlo member 0, 1.295 GeV: more than a factor 2 beyond the grid, where its extrapolation means nothing"});
  }
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    ScratchDir sets;
    fs::create_directories(sets.path() / "CT14nlo");
    sets.write("CT14nlo/CT14nlo.info", read_all(original / "CT14nlo.info") + f.info_extra);
    for (const char* m : {"CT14nlo_0000.dat", "CT14nlo_0001.dat"}) fs::create_symlink(original / m, sets.path() / "CT14nlo" / m);
    auto lines = card(sets.path().string(), f.name, f.member);
    f.edit(lines);
    RunFolder run;
    run.previous_report();
    const auto r = run_in(run, lines, sets.path().string());
    EXPECT_EQ(r.status, 5) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    std::string want;
    for (const char ch : f.message) want += ch == '@' ? sets.path().string() : std::string(1, ch);
    EXPECT_NE(r.err.find(want), std::string::npos) << r.err << "\nmissing: " << want;
  }
}

}  // namespace
}  // namespace ruxa::test
