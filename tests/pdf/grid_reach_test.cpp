// A run's reach on the density grid: on it nothing is said, just outside a
// warning naming the limit, far outside an error naming it.
#include <gtest/gtest.h>

#include <string>

#include "common/error.hpp"
#include "pdf/grid_reach.hpp"

namespace ruxa {
namespace {

// A reach that lies inside these limits (smallest x 1e-6, Q from 1.3 to 1e4 GeV) is moved past one
// or more of them and handed to check_reach. That call answers in two ways: it returns a list of
// warnings, empty when there is nothing to say, or it throws PdfError when the reach is too far
// out. The tests check which answer comes and that its text names the quantity and the limit.
const DensityLimits kGrid{1e-6, 1.3, 1e4};

// The three origin labels differ, so the text of a message shows which limit it is about.
GridReach on_grid() {
  GridReach r;
  r.x_min = 1e-4;
  r.x_min_from = "x from";
  r.q_min = 50.0;
  r.q_min_from = "low Q from";
  r.q_max = 500.0;
  r.q_max_from = "high Q from";
  return r;
}

enum class Verdict { silent, warning, error };

// The edit is a plain function pointer, so the lambdas in the table cannot capture anything.
struct Case {
  const char* what;
  void (*edit)(GridReach&);
  Verdict verdict;
  std::string words;  // in the warning or the error
};

TEST(GridReach, OnTheGridSilentJustOutsideAWarningFarOutsideAnErrorEachNamingTheLimit) {
  // The allowed factor depends on the side: 10 below in x, 2 below in Q, 10 above in Q. For
  // example x = 2e-7 is 1e-6 / 5 and only warns, while 5e-8 is 1e-6 / 20 and throws.
  const Case cases[] = {
      {"on the grid", [](GridReach&) {}, Verdict::silent, ""},
      {"at the limits, up to rounding of the knots",
       [](GridReach& r) {
         // Each value lies outside its limit by one part in 1e12, which must still count as on the
         // grid.
         r.x_min = 1e-6 * (1 - 1e-12);
         r.q_min = 1.3 * (1 - 1e-12);
         r.q_max = 1e4 * (1 + 1e-12);
       },
       Verdict::silent, ""},
      {"x a factor 5 below", [](GridReach& r) { r.x_min = 2e-7; }, Verdict::warning,
       "x from reaches x = 2e-07, below the smallest x knot of set S, 1e-06: the densities there are the set's "
       "extrapolation beyond its grid"},
      {"x a factor 20 below", [](GridReach& r) { r.x_min = 5e-8; }, Verdict::error,
       "x from reaches x = 5e-08, below the smallest x knot of set S, 1e-06: more than a factor 10 beyond the grid"},
      {"Q a factor 1.5 below", [](GridReach& r) { r.q_min = 1.3 / 1.5; }, Verdict::warning,
       "low Q from reaches Q = 0.8666666666666667 GeV, below the lowest Q knot of set S, 1.3 GeV"},
      {"Q a factor 3 below", [](GridReach& r) { r.q_min = 1.3 / 3; }, Verdict::error,
       "below the lowest Q knot of set S, 1.3 GeV: more than a factor 2 beyond the grid"},
      {"Q a factor 5 above", [](GridReach& r) { r.q_max = 5e4; }, Verdict::warning,
       "high Q from reaches Q = 50000 GeV, above the highest Q knot of set S, 10000 GeV"},
      {"Q a factor 20 above", [](GridReach& r) { r.q_max = 2e5; }, Verdict::error,
       "above the highest Q knot of set S, 10000 GeV: more than a factor 10 beyond the grid"},
      {"Q a hundred millionfold above (scale factor 1e10)", [](GridReach& r) { r.q_max = 2e12; }, Verdict::error,
       "reaches Q = 2e+12 GeV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh reach for each case keeps one edit from leaking into the next.
    GridReach r = on_grid();
    c.edit(r);
    try {
      const auto warnings = check_reach(kGrid, r, "set S");
      ASSERT_NE(c.verdict, Verdict::error) << "no error";
      if (c.verdict == Verdict::silent) {
        // The streamed front() is evaluated only when the check fails, that is when the list has
        // an entry.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
      } else {
        // ASSERT stops the test here, so that warnings[0] is not read from an empty list.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.words), std::string::npos) << warnings[0];
      }
    } catch (const PdfError& e) {
      EXPECT_EQ(c.verdict, Verdict::error) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
  }
}

TEST(GridReach, EveryLimitJustOutsideGivesOneWarningEach) {
  GridReach r = on_grid();
  // The three values are off by factors 2, 1.3 and 2, all within the warning range, so nothing
  // throws and the warnings come in the order x, low Q, high Q.
  r.x_min = 5e-7;
  r.q_min = 1.0;
  r.q_max = 2e4;
  const auto warnings = check_reach(kGrid, r, "set S");
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0].rfind("x from", 0), 0u);
  EXPECT_EQ(warnings[1].rfind("low Q from", 0), 0u);
  EXPECT_EQ(warnings[2].rfind("high Q from", 0), 0u);
}

}  // namespace
}  // namespace ruxa
