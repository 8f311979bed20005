// The run's settings from the environment and the command line, and the text
// of the progress line.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <vector>
#include <string_view>

#include "common/error.hpp"
#include "run/progress.hpp"
#include "run/seeds.hpp"
#include "run/threads.hpp"
#include "run/usage.hpp"

namespace ruxa {
namespace {

// Unset arrives as nullopt and gives the default, while a set but empty variable is an error. The
// accepted extremes 0 and 178, 168 pin the inclusive ends of the ranges.
TEST(Seeds, UnsetGivesTheDefaultStreamAndFourIntegersWithinTheGeneratorLimits) {
  const Seeds d = seeds_from_environment(std::nullopt);
  EXPECT_EQ((std::array{d.i, d.j, d.k, d.l}), (std::array{12, 34, 56, 78}));
  const Seeds s = seeds_from_environment("0,178,1,168");
  EXPECT_EQ((std::array{s.i, s.j, s.k, s.l}), (std::array{0, 178, 1, 168}));
  const Seeds ones = seeds_from_environment("1,1,2,0");  // only i, j, k all 1 is refused
  EXPECT_EQ(ones.k, 2);
  // 179 and 169 each lie one past a limit, and 99999999999 does not fit a 32-bit integer. Spaces,
  // a plus sign and a trailing comma are refused too, so the text must match exactly.
  for (const char* bad : {"", "12,34,56", "12,34,56,78,9", "12;34;56;78", "12, 34,56,78", "a,b,c,d", "12,34,56,78,",
                          "-1,34,56,78", "12,179,56,78", "12,34,56,169", "1,1,1,5", "99999999999,1,1,1", "+12,34,56,78"}) {
    SCOPED_TRACE(bad);
    try {
      (void)seeds_from_environment(std::string_view(bad));
      // Reached only if nothing was thrown; the failure is not fatal, so the remaining strings are
      // still tried.
      ADD_FAILURE() << "accepted";
    } catch (const SettingError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("RUXA_SEED='") + bad + "'"), std::string::npos) << e.what();
    }
  }
}

TEST(Threads, CountsUpToTheCeilingAreTakenAndMoreAreRefusedNamingTheCeiling) {
  // The expected values are built from the ceiling read at run time, so the test holds no fixed
  // thread count.
  const int ceiling = thread_ceiling();
  ASSERT_GE(ceiling, 1);
  ASSERT_LE(ceiling, kMaxThreads);
  EXPECT_EQ(threads_from_environment("1"), 1);
  EXPECT_EQ(threads_from_environment(std::to_string(ceiling)), ceiling);
  // ceiling + 1 is the smallest refused count. 2147483647 still fits a 32-bit int, so it must fail
  // with the ceiling message, not as an unreadable number.
  for (const std::string bad : {std::to_string(ceiling + 1), std::string("100000"), std::string("2147483647")}) {
    SCOPED_TRACE(bad);
    try {
      (void)threads_from_environment(bad);
      ADD_FAILURE() << "accepted";
    } catch (const SettingError& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find("RUXA_THREADS='" + bad + "' is more threads than a run starts: at most " +
                       std::to_string(ceiling)),
                std::string::npos)
          << m;
    }
  }
}

TEST(CommandLine, OnlyNoArgumentsHelpAndVersionAreKnown) {
  using A = std::vector<std::string_view>;
  EXPECT_EQ(parse_command_line(A{}), CommandLine::run);
  EXPECT_EQ(parse_command_line(A{"--help"}), CommandLine::help);
  EXPECT_EQ(parse_command_line(A{"-h"}), CommandLine::help);
  EXPECT_EQ(parse_command_line(A{"--version"}), CommandLine::version);
  // One empty argument is not the same as no arguments, and a known option followed by another
  // argument is refused as a whole.
  for (const A& bad : {A{""}, A{"-"}, A{"--help", "x"}, A{"--HELP"}, A{"ruxa.in"}, A{"--version=1"}})
    EXPECT_EQ(parse_command_line(bad), CommandLine::bad);
}

TEST(Progress, TextShowsThePointTheTimeAndTheEstimateLeft) {
  // With no point finished there is no time per point, so no estimate is shown.
  EXPECT_EQ(progress_text(1, 10, 0, 0.2), "ruxa: grid point 1 of 10, 0 s elapsed");
  // Four points in 20 s: 5 s each, six to go.
  EXPECT_EQ(progress_text(5, 10, 4, 20.0), "ruxa: grid point 5 of 10, 20 s elapsed, about 30 s left");
  // 59.6 s rounds to 60 before the split into minutes, which avoids "60 s"; one point left at 59.6
  // s gives the same estimate.
  EXPECT_EQ(progress_text(2, 2, 1, 59.6), "ruxa: grid point 2 of 2, 1 min 00 s elapsed, about 1 min 00 s left");
  EXPECT_EQ(duration_text(0.0), "0 s");
  EXPECT_EQ(duration_text(187.0), "3 min 07 s");
  // 7500 s is 2 h and 300 s; from hours on, the seconds are dropped.
  EXPECT_EQ(duration_text(7500.0), "2 h 05 min");
  EXPECT_EQ(duration_text(-1.0), "0 s");
}

TEST(Progress, DrawsOverItselfAndErasesOnlyWhenEnabled) {
  std::ostringstream off;
  {
    Progress p(off, false, 3);
    p.show(0);
    p.show(1);
  }
  EXPECT_EQ(off.str(), "");
  std::ostringstream on;
  {
    // The inner scope ends before the stream is read, because the destructor does the erasing.
    Progress p(on, true, 3);
    p.show(0);
  }
  const std::string s = on.str();
  const std::string line = "ruxa: grid point 1 of 3, 0 s elapsed";
  // The spaces match the line's length, so the whole text is blanked and the cursor ends at column
  // one.
  EXPECT_EQ(s, "\r" + line + "\r" + std::string(line.size(), ' ') + "\r");
}

}  // namespace
}  // namespace ruxa
