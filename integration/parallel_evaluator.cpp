#include "integration/parallel_evaluator.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <thread>
#include <vector>

namespace ruxa {
namespace {

// The chunks of an iteration shrink as it goes on, as in a guided schedule:
// each takes a share 1/(kShare * threads) of the boxes still to come, between
// kMinChunkPoints and kMaxChunkPoints points. Large chunks early make the
// hand-overs rare; small ones at the end let the threads finish close
// together, within about kMinChunkPoints evaluations (some tens of
// microseconds). Where a chunk ends changes no digit of the result.
constexpr std::int64_t kShare = 4;
constexpr std::int64_t kMinChunkPoints = 32;
constexpr std::int64_t kMaxChunkPoints = 512;

// The first box of every chunk of `boxes` boxes of npg points, and `boxes` at the end.
std::vector<std::int64_t> chunk_starts(std::int64_t boxes, std::int64_t npg, int threads) {
  const std::int64_t least = std::max<std::int64_t>(1, kMinChunkPoints / npg);
  const std::int64_t most = std::max<std::int64_t>(least, kMaxChunkPoints / npg);
  std::vector<std::int64_t> starts;
  std::int64_t first = 0;
  while (first < boxes) {
    starts.push_back(first);
    first += std::clamp((boxes - first) / (kShare * threads), least, most);
  }
  starts.push_back(boxes);
  return starts;
}

// Destructive interference size of the machines we run on: the counters
// that threads poll live on cache lines of their own.
constexpr std::size_t kCacheLine = 64;

// The first failure in the drawing order among the evaluations of one call:
// the point's position (chunk, then point within it) and its exception.
class FirstFailure {
 public:
  // True when a failure before chunk k is known: its evaluation can be skipped.
  bool before(std::int64_t chunk) const { return chunk_.load(std::memory_order_relaxed) < chunk; }
  void record(std::int64_t chunk, std::int64_t point, std::exception_ptr e) {
#pragma omp critical(ruxa_first_failure)
    {
      if (chunk < chunk_.load(std::memory_order_relaxed) ||
          (chunk == chunk_.load(std::memory_order_relaxed) && point < point_)) {
        point_ = point;
        error_ = std::move(e);
        chunk_.store(chunk, std::memory_order_relaxed);
      }
    }
  }
  // Read once the threads are joined.
  bool failed() const { return static_cast<bool>(error_); }
  [[noreturn]] void rethrow() const { std::rethrow_exception(error_); }

 private:
  std::atomic<std::int64_t> chunk_{std::numeric_limits<std::int64_t>::max()};
  std::int64_t point_ = std::numeric_limits<std::int64_t>::max();
  std::exception_ptr error_;
};

// Waits until `counter` exceeds `k`. The thread that raises the counter
// never waits for anyone and is usually microseconds ahead, so the wait
// spins (some tens of microseconds) before it yields the core: a thread that
// yields at once hands its core to any other process that wants it, for a
// whole time slice, and the team then waits for it in turn.
void wait_beyond(const std::atomic<std::int64_t>& counter, std::int64_t k) {
  constexpr int kSpins = 1 << 14;
  for (int spin = 0; counter.load(std::memory_order_acquire) <= k; ++spin) {
    if (spin >= kSpins) std::this_thread::yield();
  }
}

// Adds the finished chunks to the accumulator in the drawing order, on
// whichever thread finds the next one finished; one thread adds at a time.
//
// A thread marks its chunk finished and then tries to become the adder; if
// another thread is adding, that one will see the mark: after giving up the
// role it looks at the next chunk again. Both sides use sequentially
// consistent operations, so that of two threads at least one sees the
// other's store. Whatever is left (nothing, by that argument) is added once
// the team has joined.
class OrderedSums {
 public:
  explicit OrderedSums(const std::vector<std::int64_t>& starts)
      : starts_(starts), chunks_(static_cast<std::int64_t>(starts.size()) - 1),
        finished_(static_cast<std::size_t>(chunks_)) {}

  template <class Add>
  void finished(std::int64_t k, Add&& add) {
    finished_[static_cast<std::size_t>(k)].store(true);
    for (;;) {
      if (adding_.exchange(true)) return;  // the adder will see chunk k
      std::int64_t next = next_;
      while (next < chunks_ && finished_[static_cast<std::size_t>(next)].load()) add_chunk(next++, add);
      next_ = next;
      adding_.store(false);
      if (next >= chunks_ || !finished_[static_cast<std::size_t>(next)].load()) return;
    }
  }

  // After the team has joined.
  template <class Add>
  void rest(Add&& add) {
    while (next_ < chunks_) add_chunk(next_++, add);
  }

 private:
  template <class Add>
  void add_chunk(std::int64_t k, Add& add) const {
    const auto i = static_cast<std::size_t>(k);
    add(starts_[i], starts_[i + 1] - starts_[i], k);
  }

  const std::vector<std::int64_t>& starts_;
  std::int64_t chunks_;
  std::vector<std::atomic<bool>> finished_;
  alignas(kCacheLine) std::atomic<bool> adding_{false};
  std::int64_t next_ = 0;  // first chunk not added; changed only by the adder
};

}  // namespace

ParallelEvaluator::ParallelEvaluator(int threads) : threads_(threads) {}

ParallelEvaluator::~ParallelEvaluator() = default;

void ParallelEvaluator::evaluate(Integrand f, const Batch& batch, std::span<double> fx) const {
  const auto points = static_cast<std::int64_t>(batch.size());
  FirstFailure failure;
#pragma omp parallel for num_threads(threads_) schedule(dynamic, 256)
  for (std::int64_t n = 0; n < points; ++n) {
    try {
      fx[static_cast<std::size_t>(n)] = f(batch.point(static_cast<std::size_t>(n)));
    } catch (...) {
      failure.record(0, n, std::current_exception());
    }
  }
  if (failure.failed()) failure.rethrow();
}

void ParallelEvaluator::run_iteration(Integrand f, Sampler& sampler, Accumulator& acc, Batch& batch,
                                      std::vector<double>& fx) const {
  const std::int64_t npg = sampler.points_per_box();
  const std::vector<std::int64_t> starts = chunk_starts(sampler.boxes_left(), npg, threads_);
  const auto chunks = static_cast<std::int64_t>(starts.size()) - 1;

  sampler.begin_split(batch);
  if (fx.size() < batch.size()) fx.resize(batch.size());  // grows only, as the batch
  FirstFailure failure;
  OrderedSums sums(starts);
  // Chunks whose random numbers are taken; raised by the drawing thread only.
  alignas(kCacheLine) std::atomic<std::int64_t> drawn{0};

  // Once a point has failed the sums are never used.
  auto add = [&](std::int64_t first, std::int64_t count, std::int64_t k) {
    if (!failure.before(k + 1)) acc.add(batch, fx, first, count);
  };

#pragma omp parallel num_threads(threads_)
  {
#pragma omp single nowait
    for (std::int64_t k = 0; k < chunks; ++k) {
      const auto i = static_cast<std::size_t>(k);
      sampler.take_numbers(starts[i + 1] - starts[i], batch);
      drawn.store(k + 1, std::memory_order_release);
    }
#pragma omp for schedule(dynamic, 1) nowait
    for (std::int64_t k = 0; k < chunks; ++k) {
      wait_beyond(drawn, k);
      if (!failure.before(k)) {
        const auto i = static_cast<std::size_t>(k);
        sampler.place(batch, starts[i], starts[i + 1] - starts[i]);
        const std::int64_t end = starts[i + 1] * npg;
        for (std::int64_t n = starts[i] * npg; n < end; ++n) {
          try {
            fx[static_cast<std::size_t>(n)] = f(batch.point(static_cast<std::size_t>(n)));
          } catch (...) {
            failure.record(k, n, std::current_exception());
          }
        }
      }
      sums.finished(k, add);
    }
  }
  sums.rest(add);
  if (failure.failed()) failure.rethrow();
}

std::unique_ptr<BatchEvaluator> make_evaluator(int threads) {
  if (threads <= 1) return std::make_unique<SerialEvaluator>();
  return std::make_unique<ParallelEvaluator>(threads);
}

}  // namespace ruxa
