#include "integration/parallel_evaluator.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstddef>

namespace ruxa {
namespace {

// Points per pipeline chunk: at most a few milliseconds of integrand
// evaluations, and small enough that every thread has several chunks to take
// even in the short warm-up iterations.
constexpr std::int64_t kMostChunkPoints = 2048;
constexpr std::int64_t kChunksPerThread = 8;

struct Chunk {
  Batch batch;
  std::vector<double> fx;
};

}  // namespace

struct ParallelEvaluator::Impl {
  explicit Impl(int threads) : arena(threads) {}
  tbb::task_arena arena;
  // One chunk per token of the pipeline: at most `ring.size()` chunks are in
  // flight, so chunk k may reuse the storage of chunk k - ring.size().
  mutable std::vector<Chunk> ring;
};

ParallelEvaluator::ParallelEvaluator(int threads) : threads_(threads), impl_(std::make_unique<Impl>(threads)) {
  impl_->ring.resize(static_cast<std::size_t>(2 * threads + 2));
}

ParallelEvaluator::~ParallelEvaluator() = default;

void ParallelEvaluator::evaluate(Integrand f, const Batch& batch, std::span<double> fx) const {
  impl_->arena.execute([&] {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, batch.size(), 256),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                        for (std::size_t n = r.begin(); n != r.end(); ++n) fx[n] = f(batch.point(n));
                      });
  });
}

void ParallelEvaluator::run_iteration(Integrand f, Sampler& sampler, Accumulator& acc, Batch& /*batch*/,
                                      std::vector<double>& /*fx*/) const {
  std::vector<Chunk>& ring = impl_->ring;
  const std::size_t tokens = ring.size();
  const std::int64_t npg = sampler.points_per_box();
  const std::int64_t boxes = std::max<std::int64_t>(
      1, std::min(kMostChunkPoints / npg, sampler.boxes_left() / (kChunksPerThread * threads_)));
  std::size_t next = 0;
  impl_->arena.execute([&] {
    tbb::parallel_pipeline(
        tokens,
        // Draw, in the stream's order.
        tbb::make_filter<void, Chunk*>(tbb::filter_mode::serial_in_order,
                                       [&](tbb::flow_control& fc) -> Chunk* {
                                         if (sampler.boxes_left() == 0) {
                                           fc.stop();
                                           return nullptr;
                                         }
                                         Chunk* c = &ring[next++ % tokens];
                                         sampler.draw(boxes, c->batch);
                                         return c;
                                       }) &
            // Evaluate, anywhere.
            tbb::make_filter<Chunk*, Chunk*>(tbb::filter_mode::parallel,
                                             [&](Chunk* c) {
                                               c->fx.resize(c->batch.size());
                                               for (std::size_t n = 0; n < c->batch.size(); ++n) {
                                                 c->fx[n] = f(c->batch.point(n));
                                               }
                                               return c;
                                             }) &
            // Add up, in the drawing order.
            tbb::make_filter<Chunk*, void>(tbb::filter_mode::serial_in_order,
                                           [&](Chunk* c) { acc.add(c->batch, c->fx); }));
  });
}

std::unique_ptr<BatchEvaluator> make_evaluator(int threads) {
  if (threads <= 1) return std::make_unique<SerialEvaluator>();
  return std::make_unique<ParallelEvaluator>(threads);
}

}  // namespace ruxa
