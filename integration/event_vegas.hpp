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
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ruxa {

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
};

// Mean and standard deviation of the pooled production points.
struct EventEstimate {
  double value = 0.0;
  double error = 0.0;
};

class EventVegas {
 public:
  // `f` must outlive the integrator. Throws IntegrationError for
  // dimensions() < 1, bins < 2 or chunk < 1.
  EventVegas(const EventIntegrand& f, EventVegasSettings s);
  ~EventVegas();
  EventVegas(const EventVegas&) = delete;
  EventVegas& operator=(const EventVegas&) = delete;

  // One iteration of `calls` points (>= 2) that adapts the grid and whose
  // sums are then dropped.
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

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ruxa
