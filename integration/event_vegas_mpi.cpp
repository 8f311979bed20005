#include "integration/event_vegas_mpi.hpp"

#include <mpi.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/error.hpp"

namespace ruxa {
namespace {

void check(int rc, const char* what) {
  if (rc != MPI_SUCCESS) throw Error(std::string("MPI: ") + what + " failed");
}

// Waits for a non-blocking collective: polls for up to a millisecond (the
// ranks of a wave usually end within that of each other), then sleeps
// between polls, from 0.05 ms doubling to 1 ms, so that a rank whose share
// is done leaves its core to the ranks still evaluating.
void wait_patiently(MPI_Request& request, const char* what) {
  using clock = std::chrono::steady_clock;
  int done = 0;
  const auto start = clock::now();
  for (;;) {
    check(MPI_Test(&request, &done, MPI_STATUS_IGNORE), what);
    if (done != 0) return;
    if (clock::now() - start > std::chrono::milliseconds(1)) break;
  }
  auto pause = std::chrono::microseconds(50);
  for (;;) {
    std::this_thread::sleep_for(pause);
    check(MPI_Test(&request, &done, MPI_STATUS_IGNORE), what);
    if (done != 0) return;
    pause = std::min(pause * 2, std::chrono::microseconds(1000));
  }
}

// A print of what a wave is made of on this rank: the grid it is drawn
// from and its first point. Ranks with another seed, grid or iteration
// differ here.
std::int64_t wave_print(const EventWave& wave) {
  const auto edges = wave.grid->edges();
  std::uint64_t h = hash_bytes(std::string_view(reinterpret_cast<const char*>(edges.data()), edges.size_bytes()));
  const std::size_t first = std::min(wave.u.size(), static_cast<std::size_t>(wave.grid->dimensions()));
  h = hash_bytes(std::string_view(reinterpret_cast<const char*>(wave.u.data()), first * sizeof(double)), h);
  std::int64_t s = 0;
  std::memcpy(&s, &h, sizeof s);
  return s;
}

constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();

}  // namespace

int MpiChunkExecutor::first_chunk(int chunks, int r, int size) {
  return static_cast<int>(static_cast<std::int64_t>(chunks) * r / size);
}

MpiChunkExecutor::MpiChunkExecutor(MpiJob& job, int threads) : job_(job) {
  const int local = threads > 0 ? threads : TbbChunkExecutor().concurrency();
  int most = local;
  check(MPI_Allreduce(&local, &most, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD), "MPI_Allreduce");
  const std::int64_t c = static_cast<std::int64_t>(most) * job_.size();
  concurrency_ = static_cast<int>(std::min<std::int64_t>(c, INT_MAX / 8));
}

void MpiChunkExecutor::evaluate(const EventWave& wave, std::span<double> results) {
  const int n = job_.size();
  const int r = job_.rank();
  const int chunks = wave.chunks();
  const std::size_t size = wave.result_size();
  const int lo = first_chunk(chunks, r, n);
  const int hi = first_chunk(chunks, r + 1, n);

  using clock = std::chrono::steady_clock;
  const auto t0 = clock::now();
  // This rank's block; the lowest failing chunk of it and its error.
  std::atomic<int> lowest{INT_MAX};
  std::exception_ptr error;
  std::mutex error_mutex;
  tbb::parallel_for(tbb::blocked_range<int>(lo, hi, 1), [&](const tbb::blocked_range<int>& range) {
    for (int c = range.begin(); c != range.end(); ++c) {
      if (c > lowest.load(std::memory_order_relaxed)) continue;  // a lower chunk failed: the wave is lost
      try {
        evaluate_event_chunk(wave, c, results.subspan(static_cast<std::size_t>(c) * size, size));
      } catch (...) {
        const std::lock_guard<std::mutex> lock(error_mutex);
        if (c < lowest.load(std::memory_order_relaxed)) {
          lowest.store(c, std::memory_order_relaxed);
          error = std::current_exception();
        }
      }
    }
  });
  evaluated_ += hi - lo;
  const auto t1 = clock::now();
  evaluating_ += std::chrono::duration<double>(t1 - t0).count();
  // Counted whether the wave ends in an error or not.
  struct Stopwatch {
    double& total;
    clock::time_point start;
    ~Stopwatch() { total += std::chrono::duration<double>(clock::now() - start).count(); }
  } stopwatch{exchanging_, t1};

  // The ranks agree on the wave and find the lowest failing chunk: the
  // minimum of each word, the maxima as minima of the negated (~) words.
  const std::int64_t print = wave_print(wave);
  const std::int64_t failed = lowest.load() == INT_MAX ? kNone : lowest.load();
  const std::int64_t mine[7] = {failed, chunks, -static_cast<std::int64_t>(chunks), static_cast<std::int64_t>(size),
                                -static_cast<std::int64_t>(size), print, ~print};
  std::int64_t all[7];
  MPI_Request request;
  check(MPI_Iallreduce(mine, all, 7, MPI_INT64_T, MPI_MIN, MPI_COMM_WORLD, &request), "MPI_Iallreduce");
  wait_patiently(request, "MPI_Iallreduce");
  if (all[1] != -all[2] || all[3] != -all[4] || all[5] != ~all[6]) {
    job_.settle(job_.describe(std::make_exception_ptr(Error(
        "event VEGAS on " + std::to_string(n) + " MPI ranks: the ranks are out of step (waves of " +
        std::to_string(all[1]) + " to " + std::to_string(-all[2]) + " chunks of " + std::to_string(all[3]) + " to " +
        std::to_string(-all[4]) + " doubles" + (all[5] != ~all[6] ? ", drawn from other grids or streams" : "") +
        "): every rank must run the same integrator with the same settings and seed"))));
  }

  if (all[0] != kNone) {
    // The rank that owns the lowest failing chunk tells the others its error.
    int owner = 0;
    while (owner + 1 < n && first_chunk(chunks, owner + 1, n) <= all[0]) ++owner;
    std::vector<char> bytes;
    if (owner == r) {
      FailureText f = job_.describe(error);
      if (owner != 0) f = job_.from_rank(owner, f);
      bytes = pack_failure(f);
    }
    std::int64_t length = static_cast<std::int64_t>(bytes.size());
    check(MPI_Ibcast(&length, 1, MPI_INT64_T, owner, MPI_COMM_WORLD, &request), "MPI_Ibcast");
    wait_patiently(request, "MPI_Ibcast");
    bytes.resize(static_cast<std::size_t>(length));
    check(MPI_Ibcast(bytes.data(), static_cast<int>(length), MPI_CHAR, owner, MPI_COMM_WORLD, &request), "MPI_Ibcast");
    wait_patiently(request, "MPI_Ibcast");
    job_.settle(unpack_failure(bytes.data(), bytes.size()));
  }

  if (n == 1) return;
  if (static_cast<std::uint64_t>(chunks) * size > static_cast<std::uint64_t>(INT_MAX)) {
    throw IntegrationError("event VEGAS on MPI ranks: a wave of " + std::to_string(chunks) + " chunks of " +
                           std::to_string(size) + " doubles is more than one exchange can carry; use smaller waves");
  }
  counts_.resize(static_cast<std::size_t>(n));
  starts_.resize(static_cast<std::size_t>(n));
  for (int q = 0; q < n; ++q) {
    const int a = first_chunk(chunks, q, n), b = first_chunk(chunks, q + 1, n);
    counts_[static_cast<std::size_t>(q)] = static_cast<int>(static_cast<std::size_t>(b - a) * size);
    starts_[static_cast<std::size_t>(q)] = static_cast<int>(static_cast<std::size_t>(a) * size);
  }
  check(MPI_Iallgatherv(MPI_IN_PLACE, 0, MPI_DATATYPE_NULL, results.data(), counts_.data(), starts_.data(), MPI_DOUBLE,
                        MPI_COMM_WORLD, &request),
        "MPI_Iallgatherv");
  wait_patiently(request, "MPI_Iallgatherv");
  received_ += static_cast<std::int64_t>(static_cast<std::size_t>(chunks - (hi - lo)) * size);
}

}  // namespace ruxa
