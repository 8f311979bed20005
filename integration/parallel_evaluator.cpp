#include "integration/parallel_evaluator.hpp"

#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>

namespace ruxa {
namespace {

// Points per pipeline chunk: at most a few milliseconds of integrand
// evaluations, and small enough that every thread has several chunks to take
// even in the short warm-up iterations.
constexpr std::int64_t kMostChunkPoints = 2048;
constexpr std::int64_t kChunksPerThread = 8;

// The first failure in the drawing order among the evaluations of one call:
// the point's position (chunk, then point within it) and its exception.
class FirstFailure {
 public:
  // True when a failure before chunk k is known: its evaluation can be skipped.
  bool before(std::int64_t chunk) const {
    std::int64_t c = 0;
#pragma omp atomic read
    c = chunk_;
    return c < chunk;
  }
  void record(std::int64_t chunk, std::int64_t point, std::exception_ptr e) {
#pragma omp critical(ruxa_first_failure)
    {
      if (chunk < chunk_ || (chunk == chunk_ && point < point_)) {
        point_ = point;
        error_ = std::move(e);
#pragma omp atomic write
        chunk_ = chunk;
      }
    }
  }
  bool failed() const { return static_cast<bool>(error_); }
  [[noreturn]] void rethrow() const { std::rethrow_exception(error_); }

 private:
  std::int64_t chunk_ = std::numeric_limits<std::int64_t>::max();
  std::int64_t point_ = std::numeric_limits<std::int64_t>::max();
  std::exception_ptr error_;
};

}  // namespace

struct ParallelEvaluator::Chunk {
  Batch batch;
  std::vector<double> fx;
};

ParallelEvaluator::ParallelEvaluator(int threads)
    : threads_(threads), ring_(static_cast<std::size_t>(2 * threads + 2)) {}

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

void ParallelEvaluator::run_iteration(Integrand f, Sampler& sampler, Accumulator& acc, Batch& /*batch*/,
                                      std::vector<double>& /*fx*/) const {
  Chunk* ring = ring_.data();
  const auto slots = static_cast<std::int64_t>(ring_.size());
  const std::int64_t npg = sampler.points_per_box();
  const std::int64_t boxes = std::max<std::int64_t>(
      1, std::min(kMostChunkPoints / npg, sampler.boxes_left() / (kChunksPerThread * threads_)));
  const std::int64_t chunks = (sampler.boxes_left() + boxes - 1) / boxes;
  Sampler* draw_from = &sampler;
  Accumulator* add_to = &acc;
  FirstFailure failure;
  FirstFailure* failed = &failure;

  // Three tasks per chunk. The dependences give the order: draws one after
  // the other (on the sampler), sums one after the other (on the
  // accumulator), and each chunk's draw, evaluation and sum in turn, the draw
  // waiting for the sum of the chunk that used its slot before.
#pragma omp parallel num_threads(threads_)
#pragma omp single
  for (std::int64_t k = 0; k < chunks; ++k) {
    Chunk* c = &ring[k % slots];
#pragma omp task default(none) firstprivate(c, draw_from, boxes) depend(inout : draw_from[0], c[0])
    draw_from->draw(boxes, c->batch);
#pragma omp task default(none) firstprivate(c, f, k, failed) depend(inout : c[0])
    {
      c->fx.resize(c->batch.size());
      std::size_t n = 0;
      try {
        if (!failed->before(k)) {
          for (; n < c->batch.size(); ++n) c->fx[n] = f(c->batch.point(n));
        }
      } catch (...) {
        failed->record(k, static_cast<std::int64_t>(n), std::current_exception());
      }
    }
#pragma omp task default(none) firstprivate(c, add_to, k, failed) depend(inout : add_to[0], c[0])
    {
      // Once a point has failed the sums are never used.
      if (!failed->before(k + 1)) add_to->add(c->batch, c->fx);
    }
  }
  if (failure.failed()) failure.rethrow();
}

std::unique_ptr<BatchEvaluator> make_evaluator(int threads) {
  if (threads <= 1) return std::make_unique<SerialEvaluator>();
  return std::make_unique<ParallelEvaluator>(threads);
}

}  // namespace ruxa
