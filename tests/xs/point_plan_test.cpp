// The plan of a run and its task runner: the points in mass order with the W
// processes together and ZH apart, and of several failing tasks always the
// first in task order is reported, however the threads finish them.
#include "xs/point_plan.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace ruxa::xs {
namespace {

TEST(PointPlan, PerMassTheWGroupThenZh) {
  RunConfig c;
  c.processes = {Process::z, Process::wminus, Process::wplus};
  c.masses = {120.0, 130.0};
  const auto plan = plan_points(c);
  ASSERT_EQ(plan.size(), 4u);
  for (std::size_t m = 0; m < 2; ++m) {
    EXPECT_EQ(plan[2 * m].mh, c.masses[m]);
    EXPECT_EQ(plan[2 * m].group, (std::vector<Process>{Process::wminus, Process::wplus}));
    EXPECT_EQ(plan[2 * m + 1].group, std::vector<Process>{Process::z});
  }
  c.processes = {Process::z};
  EXPECT_EQ(plan_points(c).size(), 2u);
  const PointSpec s = point_spec(c, plan_points(c)[1]);
  EXPECT_EQ(s.mh, 130.0);
  EXPECT_EQ(s.mv, c.ew.mz);
  EXPECT_TRUE(s.knots.q.empty());  // no grid unless one is given
}

TEST(PointPlan, TheFirstFailureInTaskOrderOnAnyThreadCount) {
  for (int threads : {1, 2, 5}) {
    std::vector<int> ran(9, 0);
    std::vector<std::exception_ptr> failures;
    run_tasks(
        ran.size(), threads,
        [&](std::size_t i) {
          ran[i] = 1;
          if (i == 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the earlier failure comes last
          if (i == 2 || i == 6) throw std::runtime_error("task " + std::to_string(i));
        },
        failures);
    EXPECT_EQ(ran, std::vector<int>(9, 1)) << "a failure does not stop the other tasks";
    try {
      rethrow_first(failures);
      ADD_FAILURE() << "no failure thrown";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "task 2") << threads << " threads";
    }
  }
}

TEST(PointPlan, OnlyTheTasksOfThisProcessRunAndAreCounted) {
  std::vector<int> ran(6, 0);
  std::vector<std::size_t> counts;
  std::vector<std::exception_ptr> failures;
  run_tasks(
      ran.size(), 3, [&](std::size_t i) { ran[i] = 1; }, failures, [](std::size_t i) { return i % 2 == 1; },
      [&](std::size_t n) { counts.push_back(n); });
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_NO_THROW(rethrow_first(failures));
}

}  // namespace
}  // namespace ruxa::xs
