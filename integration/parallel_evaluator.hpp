// Evaluation of VEGAS batches on several threads (OpenMP), with the same
// digits as one thread: the points are drawn from the random stream in its
// order, their values may be computed anywhere, and the sums are formed in
// the drawing order.
//
// An iteration is cut into chunks of boxes. One thread takes the random
// numbers of the chunks from the stream, in order, and publishes how far it
// has come; it is the only serial part of the draw, a few nanoseconds a
// number. Every thread, that one included once it is done, takes the next
// chunk whose numbers are there, places its points in their boxes and bins,
// and evaluates them. The chunks are added up in the drawing order by
// whichever thread finds the next one finished: one team and no barrier for
// the whole iteration.
#pragma once

#include <memory>
#include <span>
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
  // Holds the whole iteration in `batch` and `fx`, as one thread does.
  void run_iteration(Integrand f, Sampler& sampler, Accumulator& acc, Batch& batch,
                     std::vector<double>& fx) const override;

 private:
  int threads_;
};

// The evaluator for a thread count: one point after the other for 1 (no
// thread is started), the team of chunks otherwise.
std::unique_ptr<BatchEvaluator> make_evaluator(int threads);

}  // namespace ruxa
