// Evaluation of VEGAS batches on several threads (OpenMP), with the same
// digits as one thread: the points are drawn in the random stream's order,
// their values may be computed anywhere, and the sums are formed in the
// drawing order. An iteration is cut into groups of boxes that overlap as a
// pipeline: while the team evaluates group g, one thread draws group g + 1
// and another adds up group g - 1, each then joining the evaluation.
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
  struct Group;
  int threads_;
  // Three groups in flight: drawn, evaluated, added up; reused in turn.
  mutable std::vector<Group> ring_;
};

// The evaluator for a thread count: one point after the other for 1 (no
// thread is started), the pipeline otherwise.
std::unique_ptr<BatchEvaluator> make_evaluator(int threads);

}  // namespace ruxa
