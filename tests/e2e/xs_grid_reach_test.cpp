// ruxa-xs with momentum fractions or factorisation scales outside the density
// grid: a warning naming the limit just outside, an error (status 3) far
// outside, and nothing on standard error for a run on the grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/run_program.hpp"
#include "tests/support/pdfdata.hpp"
#include "tests/support/scratch_dir.hpp"

namespace ruxa::test {
namespace {

// Runs ruxa-xs once per table row and checks its exit status and both output streams. Each Reach
// row adds its own options to a common leading-order ZH command line, and one parameterised test
// body judges them all. Warnings go with status 0 and a printed result, errors with status 3 and
// an empty standard output.
struct Reach {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::vector<std::string> err;  // key words on standard error; none: it stays empty
};

class XsGridReach : public ::testing::TestWithParam<Reach> {};

TEST_P(XsGridReach, WarnsOrFailsNamingTheLimit) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  const Reach& c = GetParam();
  ScratchDir dir;
  RunOptions o;
  o.environment.push_back("LHAPDF_DATA_PATH=" + (pdfdata / "lhapdf").string());
  o.args = {"--order", "LO", "--process", "ZH", "--precision", "1e-3"};
  o.args.insert(o.args.end(), c.args.begin(), c.args.end());
  // The table of cases cannot know the data folder, which is found only inside the test body, so
  // rows write a placeholder that is replaced here.
  for (std::string& a : o.args) {
    if (a == "@PDFDATA@") a = pdfdata.string();
  }
  const ProgramRun r = run_program_in(RUXA_XS_EXE, dir.path(), o);
  EXPECT_EQ(r.status, c.status) << r.err;
  // An empty list demands silence; without this check such a row would pass with any warning,
  // since the loop below would have nothing to look for.
  if (c.err.empty()) EXPECT_EQ(r.err, "");
  for (const std::string& w : c.err) EXPECT_NE(r.err.find(w), std::string::npos) << "missing: " << w << "\n" << r.err;
  if (c.status != 0) {
    EXPECT_EQ(r.out, "");
  } else {
    EXPECT_NE(r.out.find("ZH"), std::string::npos) << r.out;
  }
}

// Ends at the opening bracket, so the text inside the brackets is not checked; rows look for what
// follows it as a separate key word.
const std::string kCt14 = "of the densities CT14nlo (";

INSTANTIATE_TEST_SUITE_P(
    Cases, XsGridReach,
    ::testing::Values(
        Reach{"OnTheGrid", {"--scales", "7"}, 0, {}},
        Reach{"ScaleJustBelow", {"--xi-f", "0.005"}, 0,
              {"ruxa-xs: warning: xi_F = 0.005 with MH = 125 GeV, ZH (the scale xi_F (MH + MV)) reaches Q = 1.080938 "
               "GeV, below the lowest Q knot " + kCt14,
               "1.295 GeV: the densities there are the set's extrapolation beyond its grid"}},
        Reach{"ScaleFarBelow", {"--xi-f", "0.001"}, 3,
              {"ruxa-xs: error: xi_F = 0.001 with MH = 125 GeV, ZH (the scale xi_F (MH + MV)) reaches Q = 0.2161876 "
               "GeV, below the lowest Q knot " + kCt14,
               "1.295 GeV: more than a factor 2 beyond the grid"}},
        Reach{"ClassicLoScaleJustBelow", {"--scale", "classic", "--xi-r", "0.01", "--xi-f", "0.01"}, 0,
              {"ruxa-xs: warning: xi_F = 0.01 with MH = 125 GeV, ZH (the LO scale xi_F (MH + MV)/2) reaches Q = "
               "1.080938 GeV"}},
        Reach{"ScaleJustAbove", {"--xi-f", "1000"}, 0,
              {"ruxa-xs: warning: xi_F = 1000 with MH = 125 GeV, ZH (the scale xi_F (MH + MV) at threshold) reaches Q "
               "= 216187.6 GeV, above the highest Q knot " + kCt14}},
        Reach{"ScaleFarAbove", {"--xi-f", "1000", "--mh", "1000"}, 3, {"ruxa-xs: error: xi_F = 1000 with MH = 1000 GeV", "more than a factor 10"}},
        Reach{"EnergyJustBeyondX", {"--sqrts", "2e7"}, 0,
              {"ruxa-xs: warning: --sqrts 2e+07 with MH = 125 GeV, ZH (the threshold x = (MH + MV)^2/s) reaches x = "
               "1.168426959844e-10, below the smallest x knot " + kCt14}},
        Reach{"EnergyFarBeyondX", {"--sqrts", "1e9"}, 3,
              {"ruxa-xs: error: --sqrts 1e+09", "below the smallest x knot " + kCt14, "1e-09: more than a factor 10"}},
        Reach{"Cteq6TableJustAbove", {"--pdf", "cteq6m", "--pdf-path", "@PDFDATA@", "--xi-f", "60"}, 0,
              {"ruxa-xs: warning: xi_F = 60", "above the highest Q knot of the densities cteq6m ("}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace ruxa::test
