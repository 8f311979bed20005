// Evaluation of VEGAS batches on several threads (OpenMP tasks), with the
// same digits as one thread: the points are drawn in the random stream's
// order, their values may be computed anywhere, and the sums are formed in
// the drawing order. Within an iteration the three stages overlap as a
// pipeline: while some threads evaluate a run of boxes, the next run is drawn
// and the previous one added up.
#pragma once

#include <memory>
#include <vector>

#include "integration/vegas.hpp"

namespace ruxa {

// An exception thrown by the integrand (a density asked for outside its
// domain, say) ends the iteration: once every evaluation has finished, the
// exception of the first failing point in the drawing order is rethrown, the
// one a single thread would have met.
class ParallelEvaluator final : public BatchEvaluator {
 public:
  // A team of `threads` >= 2 threads.
  explicit ParallelEvaluator(int threads);
  ~ParallelEvaluator() override;
  ParallelEvaluator(const ParallelEvaluator&) = delete;
  ParallelEvaluator& operator=(const ParallelEvaluator&) = delete;

  int threads() const { return threads_; }

  void evaluate(Integrand f, const Batch& batch, std::span<double> fx) const override;
  void run_iteration(Integrand f, Sampler& sampler, Accumulator& acc, Batch& batch,
                     std::vector<double>& fx) const override;

 private:
  struct Chunk;
  int threads_;
  // One chunk per slot of the pipeline: at most `ring_.size()` chunks are in
  // flight, so chunk k reuses the storage of chunk k - ring_.size() once that
  // one has been added up.
  mutable std::vector<Chunk> ring_;
};

// The evaluator for a thread count: one point after the other for 1 (no
// thread is started), the pipeline otherwise.
std::unique_ptr<BatchEvaluator> make_evaluator(int threads);

}  // namespace ruxa
