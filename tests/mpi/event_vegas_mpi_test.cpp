// Event VEGAS with the chunks of every wave spread over the ranks of an MPI
// job (MpiChunkExecutor), started under mpirun with 1 to 4 ranks: every rank
// ends with the digits of a plain TBB run in one process (sums, estimate,
// chi^2, grid edges), each rank evaluates only its block of chunks, and an
// integrand that throws on one rank makes every rank throw the same error,
// after which the ranks are still in step. Every rank runs every test; the
// program's status is the worst of all ranks'.
#include "integration/event_vegas_mpi.hpp"

#include <gtest/gtest.h>
#include <mpi.h>
#include <tbb/global_control.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "integration/event_vegas.hpp"
#include "integration/mpi_job.hpp"

namespace ruxa {
namespace {

MpiJob* the_job = nullptr;  // MPI_COMM_WORLD

constexpr int kDims = 12;
constexpr int kBins = 10;  // of the histogram of x[0]

// Gaussians on 12 axes (centres 0.3 and 0.7 in turn) recording a histogram
// of x[0] of j f, its total and square sum; counts its points, and throws
// when told to (on one rank, from its `throw_after`th point on).
class Peaks final : public EventIntegrand {
 public:
  int dimensions() const override { return kDims; }
  std::size_t sums_size() const override { return kBins + 2; }
  double evaluate(std::span<const double> x, double jacobian, std::span<double> sums) const override {
    const std::int64_t n = points.fetch_add(1, std::memory_order_relaxed);
    if (throw_rank == rank && n >= throw_after) {
      if (setting) throw SettingError("test: the integrand refuses its point on rank " + std::to_string(throw_rank));
      throw IntegrationError("test: the integrand fails on rank " + std::to_string(throw_rank));
    }
    double arg = 0.0;
    for (int a = 0; a < kDims; ++a) {
      const double d = x[a] - (a % 2 == 0 ? 0.3 : 0.7);
      arg += d * d;
    }
    const double v = std::exp(-arg / (2.0 * 0.15 * 0.15)) * 1e4;
    const double w = jacobian * v;
    sums[static_cast<std::size_t>(x[0] * kBins)] += w;
    sums[kBins] += w;
    sums[kBins + 1] += w * w;
    return v;
  }
  mutable std::atomic<std::int64_t> points{0};
  int rank = the_job->rank();
  int throw_rank = -1;
  std::int64_t throw_after = 0;
  bool setting = false;
};

struct Digits {
  std::vector<double> sums;
  double s1 = 0, s2 = 0, value = 0, error = 0, chi2 = 0;
  std::vector<double> edges;
  bool operator==(const Digits&) const = default;
};

// Two warm-ups and three production iterations, one of them not a whole
// number of chunks.
Digits run(const EventIntegrand& f, EventVegasSettings s) {
  EventVegas vegas(f, s);
  vegas.warm_up(6000);
  vegas.warm_up(6000);
  vegas.iterate(9001);
  vegas.iterate(8000);
  vegas.iterate(8000);
  const auto e = vegas.grid().edges();
  return {{vegas.sums().begin(), vegas.sums().end()},
          vegas.sum(),
          vegas.sum_squares(),
          vegas.estimate().value,
          vegas.estimate().error,
          vegas.chi2_per_dof(),
          {e.begin(), e.end()}};
}

std::int64_t sum_over_ranks(std::int64_t v) {
  std::int64_t total = 0;
  MPI_Allreduce(&v, &total, 1, MPI_INT64_T, MPI_SUM, MPI_COMM_WORLD);
  return total;
}

TEST(MpiChunkExecutor, EveryRankEndsWithTheDigitsOfOneProcess) {
  const MpiJob& job = *the_job;
  Peaks f;
  const EventVegasSettings base{.bins = 40, .seed = 17, .chunk = 250};
  const Digits reference = run(f, base);  // TBB in this process alone
  ASSERT_GT(reference.value, 0.0);
  EXPECT_GT(reference.sums[3], 10.0 * reference.sums[8]);  // the peak at 0.3 is in the histogram
  EXPECT_NE(reference.edges[5], 5.0 / 40.0);               // the grid adapted

  // Automatic waves, waves of fewer chunks than ranks (ranks without any),
  // and of a count that does not divide the iterations.
  for (const int wave : {0, 1, 3, 7}) {
    MpiChunkExecutor executor(*the_job, 2);
    EXPECT_EQ(executor.concurrency(), 2 * job.size());
    EventVegasSettings s = base;
    s.executor = &executor;
    s.wave = wave;
    f.points = 0;
    const Digits d = run(f, s);
    EXPECT_TRUE(d == reference) << "wave " << wave << ", rank " << job.rank() << " of " << job.size()
                                << ": value " << d.value << " against " << reference.value;
    // Every point is evaluated once in the job, each rank about its share of them.
    const std::int64_t all = 2 * 6000 + 9001 + 8000 + 8000;
    EXPECT_EQ(sum_over_ranks(f.points.load()), all) << "wave " << wave;
    EXPECT_EQ(sum_over_ranks(executor.chunks_evaluated()), 2 * 24 + 37 + 32 + 32) << "wave " << wave;
    if (wave == 0) {
      EXPECT_LE(f.points.load(), all / job.size() + 5 * 250) << "rank " << job.rank();
    }
  }
}

// The dealing: consecutive blocks that cover the chunks once, in order, and
// differ by at most one chunk.
TEST(MpiChunkExecutor, BlocksCoverTheWaveInOrder) {
  for (const int size : {1, 2, 3, 4, 7}) {
    for (const int chunks : {0, 1, 2, 5, 64, 1001}) {
      EXPECT_EQ(MpiChunkExecutor::first_chunk(chunks, 0, size), 0);
      EXPECT_EQ(MpiChunkExecutor::first_chunk(chunks, size, size), chunks);
      for (int r = 0; r < size; ++r) {
        const int n = MpiChunkExecutor::first_chunk(chunks, r + 1, size) - MpiChunkExecutor::first_chunk(chunks, r, size);
        EXPECT_GE(n, chunks / size);
        EXPECT_LE(n, chunks / size + 1);
      }
    }
  }
}

// The concurrency is the same on every rank when their thread counts differ.
TEST(MpiChunkExecutor, RanksOfOtherThreadCountsAgreeOnTheWaves) {
  const MpiJob& job = *the_job;
  const MpiChunkExecutor executor(*the_job, 1 + job.rank());
  EXPECT_EQ(executor.concurrency(), job.size() * job.size());
}

// A failure of one rank's point reaches every rank as the same error of the
// same type (the rank named when not 0), the job is settled, and the ranks
// are still in step: a run after it has the one-process digits.
TEST(MpiChunkExecutor, AnIntegrandThatThrowsOnOneRankMakesEveryRankThrow) {
  const MpiJob& job = *the_job;
  Peaks good;
  const EventVegasSettings base{.bins = 20, .seed = 3, .chunk = 100};
  const Digits reference = run(good, base);
  struct Case {
    int rank;
    std::int64_t after;  // the rank's points before the failure
    bool setting;
  };
  const std::vector<Case> cases = {
      {0, 0, false}, {job.size() - 1, 0, false}, {job.size() / 2, 2000, true}, {job.size() - 1, 5000, false}};
  for (const Case& c : cases) {
    MpiJob fresh;  // settled by the failure
    Peaks f;
    f.throw_rank = c.rank;
    f.throw_after = c.after;
    f.setting = c.setting;
    MpiChunkExecutor executor(fresh, 2);
    EventVegasSettings s = base;
    s.executor = &executor;
    std::string message;
    bool right_type = false;
    try {
      run(f, s);
    } catch (const SettingError& e) {
      message = e.what();
      right_type = c.setting;
    } catch (const IntegrationError& e) {
      message = e.what();
      right_type = !c.setting;
    } catch (const std::exception& e) {
      message = std::string("other: ") + e.what();
    }
    const std::string what = c.setting ? "refuses its point" : "fails";
    const std::string expected = (c.rank == 0 ? std::string() : "MPI rank " + std::to_string(c.rank) + " of " +
                                                                   std::to_string(job.size()) + ": ") +
                                 "test: the integrand " + what + " on rank " + std::to_string(c.rank);
    EXPECT_TRUE(right_type) << "rank " << job.rank() << ": " << message;
    EXPECT_EQ(message, expected) << "rank " << job.rank();
    EXPECT_TRUE(fresh.settled());

    MpiChunkExecutor again(*the_job, 2);
    s.executor = &again;
    EXPECT_TRUE(run(good, s) == reference) << "after the failure on rank " << c.rank;
  }
}

// Ranks that run other integrators (here: another seed on rank 1) are
// refused on every rank instead of adding unrelated chunks.
TEST(MpiChunkExecutor, RanksOutOfStepThrowOnEveryRank) {
  const MpiJob& job = *the_job;
  if (job.size() < 2) GTEST_SKIP() << "one rank";
  Peaks f;
  MpiJob fresh;
  MpiChunkExecutor executor(fresh, 2);
  EventVegasSettings s{.seed = job.rank() == 1 ? 99u : 1u, .chunk = 100, .executor = &executor};
  try {
    run(f, s);
    ADD_FAILURE() << "accepted on rank " << job.rank();
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("out of step"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace ruxa

int main(int argc, char** argv) {
  ruxa::MpiSession session(argc, argv);
  ruxa::MpiJob job;
  ruxa::the_job = &job;
  const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 2);
  testing::InitGoogleTest(&argc, argv);
  if (!job.root()) {
    // The other ranks report only their failures, under their rank.
    auto& listeners = testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    struct Failures : testing::EmptyTestEventListener {
      int rank;
      explicit Failures(int r) : rank(r) {}
      void OnTestPartResult(const testing::TestPartResult& r) override {
        if (r.failed()) std::cerr << "[rank " << rank << "] " << r.file_name() << ":" << r.line_number() << ": " << r.summary() << "\n";
      }
    };
    listeners.Append(new Failures(job.rank()));
  }
  const int mine = RUN_ALL_TESTS();
  int worst = 0;
  MPI_Allreduce(&mine, &worst, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
  if (job.root()) std::cout << (worst == 0 ? "all ranks passed\n" : "a rank failed\n");
  return worst;
}
