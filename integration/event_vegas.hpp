// VEGAS for event samples: importance sampling on a separable adaptive grid
// over the unit hypercube of any number of axes, for integrands whose points
// record more than one number (the bins of histograms, the totals of several
// scale pairs and orders), as a fully differential Monte Carlo needs.
//
// An iteration's points are drawn from one random stream in its order and
// cut into chunks of a fixed number of points. Every chunk has an array of
// EventIntegrand::sums_size() doubles, zeroed at its start, into which the
// integrand adds what each of its points records, in point order; the chunk
// arrays are then added element by element in chunk order. As the chunk
// length is a setting and not the number of threads, the sums have the same
// digits whichever threads (or ranks) evaluated the chunks.
//
// Every point of an iteration is drawn from that iteration's grid and given
// its Jacobian j, so that j f(x) is an unbiased estimate of the integral of f
// whatever the grid. The production iterations (after the warm-up, whose
// points only adapt the grid) are pooled: over all N production points,
//   estimate  = S1 / N,   variance of it = (S2 / N - (S1 / N)^2) / (N - 1),
// with S1 = sum j f and S2 = sum (j f)^2; the integrand's own records are
// normalised the same way by the caller (it adds j f_k and (j f_k)^2 of its
// slots k, combining the events of one point first). The grid keeps adapting
// in the production iterations: the pooled estimate stays unbiased, since
// each point is an unbiased estimate with the grid it was drawn from.
//
// The grid is EventGrid (integration/event_grid.hpp), refined after every
// iteration, warm-up and production alike, from the iteration's sums of
// (j f)^2 per bin. The points are drawn from one std::mt19937_64 stream per
// integrator (seeded with the settings' seed; a double is the top 53 bits
// times 2^-53, so the digits do not depend on the standard library) point
// after point and axis after axis, on the calling thread. An iteration runs
// as waves of a bounded number of chunks: a wave's points are drawn, its
// chunks evaluated by an EventChunkExecutor (by default concurrently with
// TBB in the caller's arena, which draws the next wave on the calling thread
// meanwhile), and the chunk results added into the iteration totals in chunk
// order; a production iteration's totals are then added to the production
// totals (S1, S2, sums()). The grouping into waves, the threads and
// the executor never change the digits; the chunk length does (at rounding
// level, since the same points are drawn whatever the chunk length).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "integration/event_grid.hpp"

namespace ruxa {

class EventChunkExecutor;

class EventIntegrand {
 public:
  virtual ~EventIntegrand() = default;
  // Number of axes of the unit hypercube, at least 1.
  virtual int dimensions() const = 0;
  // Doubles of a chunk's record array (may be 0).
  virtual std::size_t sums_size() const = 0;
  // The integrand at x (dimensions() coordinates in [0, 1)) for a point of
  // grid Jacobian `jacobian`: returns f(x), the value the grid adapts to and
  // the estimate and its error are formed from, and adds the point's records
  // (scaled by the Jacobian as the caller's layout says) into `sums`. Called
  // concurrently from several threads, each on its own chunk's array: it must
  // be pure apart from writing `sums`.
  virtual double evaluate(std::span<const double> x, double jacobian, std::span<double> sums) const = 0;
};

struct EventVegasSettings {
  int bins = 50;               // grid bins per axis
  double alpha = 1.5;          // damping of the grid refinement (0: the grid stays uniform)
  std::uint64_t seed = 1;      // the random stream
  std::int64_t chunk = 1024;   // points per chunk: fixes the digits, not a thread count
  // Chunks drawn and evaluated together (0: four times the executor's
  // concurrency). Bounds the memory of the drawn points; never changes the
  // digits.
  int wave = 0;
  // Evaluates the chunks of a wave (not owned; must outlive the integrator).
  // Null: TBB in the caller's arena (tbb::global_control or a task_arena
  // sets the threads).
  EventChunkExecutor* executor = nullptr;
};

// The points of a wave of consecutive chunks of an iteration, drawn from
// `grid` (the iteration's grid) for `integrand`: chunk c holds the points
// [c chunk, min((c + 1) chunk, points())) of the wave.
struct EventWave {
  const EventIntegrand* integrand = nullptr;
  const EventGrid* grid = nullptr;
  std::span<const double> u;  // unit-cube coordinates, point after point, grid->dimensions() each
  std::int64_t chunk = 1;     // points per chunk

  std::int64_t points() const;
  int chunks() const;
  // Doubles of one chunk's result:
  //   [S1, S2, the integrand's records (sums_size()), the grid weights
  //    (sum of (j f)^2 per bin, dimensions() * bins(), axis after axis)].
  std::size_t result_size() const;
};

// The reference evaluation of chunk c of a wave: zeroes `result`
// (wave.result_size() doubles) and evaluates the chunk's points in order,
// mapping each through the grid, adding j f and (j f)^2 to S1 and S2, the
// integrand's records and (j f)^2 to the point's bin on every axis. Safe to
// call concurrently for different chunks; allocates nothing for up to 64
// axes.
void evaluate_event_chunk(const EventWave& wave, int c, std::span<double> result);

// Who evaluates the chunks of a wave: threads here, ranks for an MPI layer.
// An implementation must leave in results[c * result_size(), (c + 1) *
// result_size()) exactly (bit for bit) what evaluate_event_chunk gives for
// chunk c, for every chunk of the wave; how it spreads the chunks and in
// which order it evaluates them is free. It is called from the integrator's
// thread, one wave at a time.
class EventChunkExecutor {
 public:
  virtual ~EventChunkExecutor() = default;
  // `results` holds wave.chunks() * wave.result_size() doubles.
  virtual void evaluate(const EventWave& wave, std::span<double> results) = 0;
  // Chunks it evaluates at once (threads times ranks), for the default wave.
  virtual int concurrency() const = 0;
};

// The default: the chunks of a wave by tbb::parallel_for in the caller's
// arena, one chunk per task.
class TbbChunkExecutor final : public EventChunkExecutor {
 public:
  void evaluate(const EventWave& wave, std::span<double> results) override;
  int concurrency() const override;
};

// Mean and standard deviation of the pooled production points.
struct EventEstimate {
  double value = 0.0;
  double error = 0.0;
};

class EventVegas {
 public:
  // `f` must outlive the integrator. Throws IntegrationError for
  // dimensions() < 1, bins < 2, chunk < 1, wave < 0 or an alpha that is
  // negative or not finite.
  EventVegas(const EventIntegrand& f, EventVegasSettings s);
  ~EventVegas();
  EventVegas(const EventVegas&) = delete;
  EventVegas& operator=(const EventVegas&) = delete;

  // One iteration of `calls` points (>= 2) that adapts the grid and whose
  // sums are then dropped. Both throw IntegrationError for calls < 2, and
  // for an iteration whose S1 or S2 is not finite (before anything of it is
  // kept and before the grid adapts; the random stream has moved on).
  void warm_up(std::int64_t calls);
  // One production iteration of `calls` points (>= 2): its sums are added to
  // the production sums, and the grid adapts.
  void iterate(std::int64_t calls);

  // Production points so far.
  std::int64_t points() const;
  // S1 and S2 of the integrand's returned values over the production points.
  double sum() const;
  double sum_squares() const;
  // The pooled estimate of the integral and its error (0 +- 0 before any
  // production point).
  EventEstimate estimate() const;
  // The integrand's record array summed over the production chunks, in chunk
  // order (sums_size() doubles).
  std::span<const double> sums() const;
  // Production iterations so far and chi^2 per degree of freedom of their
  // separate estimates about the pooled one (0 for fewer than two).
  int iterations() const;
  double chi2_per_dof() const;
  // The grid the next iteration draws from.
  const EventGrid& grid() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ruxa
