#include "integration/parallel_evaluator.hpp"

#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>

namespace ruxa {
namespace {

// Points per group: many points per thread so that the fork and join of a
// group cost little, and at least 16 groups per iteration where the
// iteration is large, so that the draw and the sums of a group hide behind
// the evaluation of the next.
constexpr std::int64_t kGroupPointsPerThread = 128;
constexpr std::int64_t kGroupsPerIteration = 16;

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

struct ParallelEvaluator::Group {
  Batch batch;
  std::vector<double> fx;
  std::int64_t index = -1;  // position of the group in the iteration
};

ParallelEvaluator::ParallelEvaluator(int threads) : threads_(threads), ring_(3) {}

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
  const std::int64_t npg = sampler.points_per_box();
  const std::int64_t total = sampler.boxes_left() * npg;
  const std::int64_t group_points =
      std::max<std::int64_t>(kGroupPointsPerThread * threads_, total / kGroupsPerIteration);
  const std::int64_t boxes = std::max<std::int64_t>(1, group_points / npg);
  const std::int64_t groups = (sampler.boxes_left() + boxes - 1) / boxes;
  FirstFailure failure;

  auto slot = [this](std::int64_t g) -> Group& { return ring_[static_cast<std::size_t>(g % 3)]; };
  auto draw = [&](std::int64_t g) {
    Group& d = slot(g);
    sampler.draw(boxes, d.batch);
    d.fx.resize(d.batch.size());
    d.index = g;
  };
  auto add = [&](std::int64_t g) {
    // Once a point has failed the sums are never used.
    if (!failure.before(g + 1)) acc.add(slot(g).batch, slot(g).fx);
  };

  // One team for the whole iteration; a barrier ends each group, so that
  // the draw of g + 1 and the sums of g - 1 are done before g + 1 is
  // evaluated and g + 2 drawn into the slot of g - 1.
  draw(0);
#pragma omp parallel num_threads(threads_)
  for (std::int64_t g = 0; g < groups; ++g) {
    Group& e = slot(g);
    const auto points = static_cast<std::int64_t>(e.batch.size());
#pragma omp single nowait
    if (g + 1 < groups) draw(g + 1);
#pragma omp single nowait
    if (g > 0) add(g - 1);
#pragma omp for schedule(dynamic, 32) nowait
    for (std::int64_t n = 0; n < points; ++n) {
      if (failure.before(g)) continue;
      try {
        e.fx[static_cast<std::size_t>(n)] = f(e.batch.point(static_cast<std::size_t>(n)));
      } catch (...) {
        failure.record(g, n, std::current_exception());
      }
    }
#pragma omp barrier
  }
  if (groups > 0) add(groups - 1);
  if (failure.failed()) failure.rethrow();
}

std::unique_ptr<BatchEvaluator> make_evaluator(int threads) {
  if (threads <= 1) return std::make_unique<SerialEvaluator>();
  return std::make_unique<ParallelEvaluator>(threads);
}

}  // namespace ruxa
