/*
 * Estimates an integral by VEGAS iterations that adapt a grid to the integrand. The EventVegas
 * constructor checks the settings and builds a State; warm_up and iterate both lead to State::run,
 * which draws random coordinates wave by wave, has an executor fill one result array per chunk,
 * adds these arrays serially and refines the grid. The built-in executor reaches evaluate_points
 * through evaluate_event_chunk. Only iterate adds to the production totals, from which estimate
 * and chi2_per_dof are formed.
 */
#include "integration/event_vegas.hpp"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <random>
#include <string>

#include "common/error.hpp"

namespace ruxa {

namespace {

std::string format(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// ceil(a / b) for a >= 0, b >= 1, without overflow near the largest int64.
std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// Axes up to which a chunk's per-point work space lives on the stack.
constexpr int stack_axes = 64;

// Evaluates points [first, last) of the wave and overwrites all of result. x and bin are scratch
// space of one entry per axis, reused by each point.
void evaluate_points(const EventWave& wave, std::int64_t first, std::int64_t last, std::span<double> result,
                     std::span<double> x, std::span<int> bin) {
  const EventIntegrand& f = *wave.integrand;
  const EventGrid& grid = *wave.grid;
  const auto dims = static_cast<std::size_t>(grid.dimensions());
  const auto nb = static_cast<std::size_t>(grid.bins());
  const std::size_t records = f.sums_size();
  std::fill(result.begin(), result.end(), 0.0);
  std::span<double> sums = result.subspan(2, records);
  double* weights = result.data() + 2 + records;
  double s1 = 0.0, s2 = 0.0;
  for (std::int64_t n = first; n < last; ++n) {
    const double jacobian = grid.map(wave.u.subspan(static_cast<std::size_t>(n) * dims, dims), x, bin);
    // The integrand returns f without the Jacobian, which is applied here; its records it must
    // scale itself.
    const double v = jacobian * f.evaluate(x, jacobian, sums);
    const double v2 = v * v;
    s1 += v;
    s2 += v2;
    // Each point counts once on every axis: with 2 axes of 50 bins, a point in bins 3 and 7 adds
    // v2 to weights[3] and weights[57].
    for (std::size_t a = 0; a < dims; ++a) weights[a * nb + static_cast<std::size_t>(bin[a])] += v2;
  }
  result[0] = s1;
  result[1] = s2;
}

}  // namespace

std::int64_t EventWave::points() const {
  return static_cast<std::int64_t>(u.size() / static_cast<std::size_t>(grid->dimensions()));
}

int EventWave::chunks() const { return static_cast<int>(ceil_div(points(), chunk)); }

std::size_t EventWave::result_size() const {
  return 2 + integrand->sums_size() +
         static_cast<std::size_t>(grid->dimensions()) * static_cast<std::size_t>(grid->bins());
}

void evaluate_event_chunk(const EventWave& wave, int c, std::span<double> result) {
  const std::int64_t first = static_cast<std::int64_t>(c) * wave.chunk;
  // The last chunk may be short: 2500 points in chunks of 1024 give [0, 1024), [1024, 2048) and
  // [2048, 2500).
  const std::int64_t last = std::min(wave.points(), first + wave.chunk);
  const int dims = wave.grid->dimensions();
  if (dims <= stack_axes) {
    std::array<double, stack_axes> x;
    std::array<int, stack_axes> bin;
    evaluate_points(wave, first, last, result, std::span<double>(x.data(), static_cast<std::size_t>(dims)),
                    std::span<int>(bin.data(), static_cast<std::size_t>(dims)));
  } else {
    std::vector<double> x(static_cast<std::size_t>(dims));
    std::vector<int> bin(static_cast<std::size_t>(dims));
    evaluate_points(wave, first, last, result, x, bin);
  }
}

void TbbChunkExecutor::evaluate(const EventWave& wave, std::span<double> results) {
  const std::size_t size = wave.result_size();
  // Chunks write to disjoint slices of results, so the tasks need no lock.
  tbb::parallel_for(tbb::blocked_range<int>(0, wave.chunks(), 1), [&](const tbb::blocked_range<int>& r) {
    for (int c = r.begin(); c != r.end(); ++c)
      evaluate_event_chunk(wave, c, results.subspan(static_cast<std::size_t>(c) * size, size));
  });
}

int TbbChunkExecutor::concurrency() const {
  const auto allowed = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
  return std::max(1, std::min(tbb::this_task_arena::max_concurrency(), static_cast<int>(allowed)));
}

// Must stay at one address, since executor may point at the tbb_executor member of the same
// object; EventVegas therefore holds it by pointer.
struct EventVegas::State {
  const EventIntegrand& f;
  EventVegasSettings s;
  int dims = 0;
  EventGrid grid;
  TbbChunkExecutor tbb_executor;
  EventChunkExecutor* executor = nullptr;
  std::mt19937_64 rng;

  // Production totals.
  std::int64_t points = 0;
  double s1 = 0.0, s2 = 0.0;
  std::vector<double> sums;
  std::vector<double> iteration_means, iteration_variances;

  // One iteration's totals and two sets of wave buffers (the one being
  // evaluated and the one being drawn), kept between iterations.
  std::vector<double> it_sums, it_weights;
  std::vector<double> u[2], results[2];

  State(const EventIntegrand& fn, EventVegasSettings st)
      : f(fn), s(st), dims(fn.dimensions()), grid(fn.dimensions(), st.bins), rng(st.seed) {
    executor = s.executor != nullptr ? s.executor : &tbb_executor;
    sums.assign(f.sums_size(), 0.0);
    it_sums.assign(f.sums_size(), 0.0);
    it_weights.assign(static_cast<std::size_t>(dims) * static_cast<std::size_t>(s.bins), 0.0);
  }

  // The largest value is (2^53 - 1) * 2^-53, so 1 is never returned.
  double uniform() { return static_cast<double>(rng() >> 11) * 0x1.0p-53; }

  // The iteration's sums build up in i1, i2, it_sums and it_weights and reach the production
  // totals only after the last wave and the finiteness test, so an exception before that leaves
  // those totals as they were.
  void run(std::int64_t calls, bool keep) {
    if (calls < 2) throw IntegrationError("event VEGAS: " + std::to_string(calls) + " points per iteration, at least 2 needed");
    const std::int64_t chunks = ceil_div(calls, s.chunk);
    const std::int64_t wave_chunks =
        s.wave > 0 ? s.wave : 4 * static_cast<std::int64_t>(std::max(1, executor->concurrency()));
    const std::size_t records = f.sums_size();
    const auto nweights = it_weights.size();

    double i1 = 0.0, i2 = 0.0;
    std::fill(it_sums.begin(), it_sums.end(), 0.0);
    std::fill(it_weights.begin(), it_weights.end(), 0.0);
    // 10000 calls in chunks of 1024 make 10 chunks; with 4 chunks per wave that is 3 waves, of
    // 4096, 4096 and 1808 points.
    const std::int64_t waves = ceil_div(chunks, wave_chunks);
    // The points of wave w into buffer b, from the stream in serial order.
    const auto draw = [&](int b, std::int64_t w) {
      const std::int64_t remaining = calls - w * wave_chunks * s.chunk;
      // Compares chunk counts, not points, so that wave_chunks * s.chunk is formed only when it is
      // below remaining and cannot overflow.
      const std::int64_t n = ceil_div(remaining, s.chunk) <= wave_chunks ? remaining : wave_chunks * s.chunk;
      u[b].resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(dims));
      for (double& v : u[b]) v = uniform();
    };
    // With the built-in executor the next wave is drawn on this thread while
    // the pool evaluates the current one; another executor (MPI) is called
    // from this thread only, one wave after the other.
    const bool overlap = executor == &tbb_executor;
    draw(0, 0);
    for (std::int64_t w = 0; w < waves; ++w) {
      const int b = static_cast<int>(w & 1);
      // Holds a span of u[b], not a copy: u[b] must not be redrawn before this wave is evaluated,
      // hence the two alternating buffers.
      const EventWave wave{&f, &grid, u[b], s.chunk};
      const std::size_t size = wave.result_size();
      results[b].resize(static_cast<std::size_t>(wave.chunks()) * size);
      if (overlap && w + 1 < waves) {
        tbb::task_group evaluation;
        evaluation.run([&] { executor->evaluate(wave, results[b]); });
        try {
          draw(1 - b, w + 1);
        } catch (...) {
          // The running task refers to wave, a local of this loop, so it must end before unwinding
          // destroys it.
          evaluation.wait();
          throw;
        }
        evaluation.wait();  // rethrows what the integrand threw
      } else {
        executor->evaluate(wave, results[b]);
        if (w + 1 < waves) draw(1 - b, w + 1);
      }
      // Serial, and into totals that run on across waves: floating-point addition depends on
      // order, so this keeps the digits independent of threads and wave length.
      for (int c = 0; c < wave.chunks(); ++c) {
        const double* r = results[b].data() + static_cast<std::size_t>(c) * size;
        i1 += r[0];
        i2 += r[1];
        for (std::size_t k = 0; k < records; ++k) it_sums[k] += r[2 + k];
        for (std::size_t k = 0; k < nweights; ++k) it_weights[k] += r[2 + records + k];
      }
    }
    // Later additions cannot make a non-finite sum finite again, so one test at the end catches a
    // bad point in any wave, and overflow too.
    if (!std::isfinite(i1) || !std::isfinite(i2))
      throw IntegrationError("event VEGAS: an iteration of " + std::to_string(calls) +
                             " points summed to the non-finite S1 = " + format(i1) + ", S2 = " + format(i2));
    // Waits for the last wave, since evaluation reads the grid and all points of an iteration must
    // share one.
    grid.refine(it_weights, s.alpha);
    if (!keep) return;
    points += calls;
    s1 += i1;
    s2 += i2;
    for (std::size_t k = 0; k < records; ++k) sums[k] += it_sums[k];
    const double nc = static_cast<double>(calls);
    const double mean = i1 / nc;
    iteration_means.push_back(mean);
    // Variance of the iteration's mean, clamped because rounding can push it below 0. Values 1 and
    // 3 give i1 = 4, i2 = 10, mean 2 and (5 - 4) / 1 = 1.
    iteration_variances.push_back(std::max(0.0, (i2 / nc - mean * mean) / (nc - 1.0)));
  }
};

EventVegas::EventVegas(const EventIntegrand& f, EventVegasSettings s) {
  if (f.dimensions() < 1) throw IntegrationError("event VEGAS: " + std::to_string(f.dimensions()) + " axes, at least 1 needed");
  if (s.bins < 2) throw IntegrationError("event VEGAS: " + std::to_string(s.bins) + " grid bins per axis, at least 2 needed");
  if (s.chunk < 1) throw IntegrationError("event VEGAS: chunk of " + std::to_string(s.chunk) + " points, at least 1 needed");
  if (s.wave < 0) throw IntegrationError("event VEGAS: wave of " + std::to_string(s.wave) + " chunks, at least 0 needed (0: automatic)");
  // NaN fails the first comparison, as it does any ordered one, and +infinity fails the second
  // test.
  if (!(s.alpha >= 0.0) || !std::isfinite(s.alpha))
    throw IntegrationError("event VEGAS: grid damping alpha " + format(s.alpha) + ", a finite value >= 0 needed");
  state_ = std::make_unique<State>(f, s);
}

// Defined here because the unique_ptr needs State to be complete to delete it.
EventVegas::~EventVegas() = default;

void EventVegas::warm_up(std::int64_t calls) { state_->run(calls, false); }
void EventVegas::iterate(std::int64_t calls) { state_->run(calls, true); }
std::int64_t EventVegas::points() const { return state_->points; }
double EventVegas::sum() const { return state_->s1; }
double EventVegas::sum_squares() const { return state_->s2; }
std::span<const double> EventVegas::sums() const { return state_->sums; }
int EventVegas::iterations() const { return static_cast<int>(state_->iteration_means.size()); }
const EventGrid& EventVegas::grid() const { return state_->grid; }

EventEstimate EventVegas::estimate() const {
  const State& st = *state_;
  if (st.points < 2) return {st.points == 1 ? st.s1 : 0.0, 0.0};
  const double n = static_cast<double>(st.points);
  const double mean = st.s1 / n;
  return {mean, std::sqrt(std::max(0.0, (st.s2 / n - mean * mean) / (n - 1.0)))};
}

// Two equally long iterations with means 1 and 3, each of variance 1, pool to 2 and give (1 + 1) /
// 1 = 2.
double EventVegas::chi2_per_dof() const {
  const State& st = *state_;
  const std::size_t k = st.iteration_means.size();
  if (k < 2) return 0.0;
  const double mean = estimate().value;
  double chi2 = 0.0;
  for (std::size_t i = 0; i < k; ++i) {
    // An iteration whose points all gave the same value can have variance 0, which cannot be
    // divided by.
    if (st.iteration_variances[i] > 0.0) {
      const double d = st.iteration_means[i] - mean;
      chi2 += d * d / st.iteration_variances[i];
    }
  }
  return chi2 / static_cast<double>(k - 1);
}

}  // namespace ruxa
