#include "integration/parallel_evaluator.hpp"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <thread>

namespace ruxa {
namespace {

// Points per chunk: enough that the hand-over of a chunk (a few atomic
// operations) costs nothing against its evaluation (about a microsecond a
// point), few enough that the threads finish an iteration close together.
// Short iterations get at least kChunksPerThread chunks per thread.
constexpr std::int64_t kChunkPoints = 128;
constexpr std::int64_t kChunksPerThread = 4;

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

// Waits, briefly spinning and then yielding the core, until `counter`
// exceeds `k`. The thread that raises the counter never waits for anyone.
void wait_beyond(const std::atomic<std::int64_t>& counter, std::int64_t k) {
  for (int spin = 0; counter.load(std::memory_order_acquire) <= k; ++spin) {
    if (spin >= 64) std::this_thread::yield();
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
  OrderedSums(std::int64_t chunks, std::int64_t chunk_boxes, std::int64_t boxes)
      : chunks_(chunks), chunk_boxes_(chunk_boxes), boxes_(boxes), finished_(static_cast<std::size_t>(chunks)) {}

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
    const std::int64_t first = k * chunk_boxes_;
    add(first, std::min(chunk_boxes_, boxes_ - first), k);
  }

  std::int64_t chunks_, chunk_boxes_, boxes_;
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
  const std::int64_t boxes = sampler.boxes_left();
  const std::int64_t chunk_points =
      std::clamp(boxes * npg / (kChunksPerThread * threads_), std::int64_t{1}, kChunkPoints);
  const std::int64_t chunk_boxes = std::max<std::int64_t>(1, chunk_points / npg);
  const std::int64_t chunks = (boxes + chunk_boxes - 1) / chunk_boxes;

  sampler.begin_split(batch);
  fx.resize(batch.size());
  FirstFailure failure;
  OrderedSums sums(chunks, chunk_boxes, boxes);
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
      sampler.take_numbers(chunk_boxes, batch);
      drawn.store(k + 1, std::memory_order_release);
    }
#pragma omp for schedule(dynamic, 1) nowait
    for (std::int64_t k = 0; k < chunks; ++k) {
      wait_beyond(drawn, k);
      if (!failure.before(k)) {
        const std::int64_t first = k * chunk_boxes;
        const std::int64_t count = std::min(chunk_boxes, boxes - first);
        sampler.place(batch, first, count);
        const std::int64_t begin = first * npg;
        const std::int64_t end = begin + count * npg;
        for (std::int64_t n = begin; n < end; ++n) {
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
