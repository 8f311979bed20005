// Evaluation of VEGAS batches on several threads (TBB), with the same digits
// as one thread: the points are drawn in the random stream's order, their
// values may be computed anywhere, and the sums are formed in the drawing
// order. Within an iteration the three stages overlap as a pipeline: while
// some threads evaluate a run of boxes, the next run is drawn and the
// previous one added up.
#pragma once

#include <memory>
#include <vector>

#include "integration/vegas.hpp"

namespace ruxa {

class ParallelEvaluator final : public BatchEvaluator {
 public:
  // `threads` >= 2 worker threads of its own task arena.
  explicit ParallelEvaluator(int threads);
  ~ParallelEvaluator() override;
  ParallelEvaluator(const ParallelEvaluator&) = delete;
  ParallelEvaluator& operator=(const ParallelEvaluator&) = delete;

  int threads() const { return threads_; }

  void evaluate(Integrand f, const Batch& batch, std::span<double> fx) const override;
  void run_iteration(Integrand f, Sampler& sampler, Accumulator& acc, Batch& batch,
                     std::vector<double>& fx) const override;

 private:
  struct Impl;
  int threads_;
  std::unique_ptr<Impl> impl_;
};

// The evaluator for a thread count: one point after the other for 1 (no
// thread is started), the pipeline otherwise.
std::unique_ptr<BatchEvaluator> make_evaluator(int threads);

}  // namespace ruxa
