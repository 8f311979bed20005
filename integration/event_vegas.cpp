#include "integration/event_vegas.hpp"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "common/error.hpp"

namespace ruxa {

// A first, serial form: the points are drawn on a uniform grid (Jacobian 1)
// from a 64-bit Mersenne twister, evaluated chunk by chunk and summed in
// chunk order.
struct EventVegas::State {
  const EventIntegrand& f;
  EventVegasSettings s;
  int dims = 0;
  std::mt19937_64 rng;
  std::int64_t points = 0;
  double s1 = 0.0, s2 = 0.0;
  std::vector<double> sums;
  std::vector<double> chunk_sums;
  std::vector<double> x;
  std::vector<double> iteration_means, iteration_variances;

  State(const EventIntegrand& fn, EventVegasSettings st) : f(fn), s(st), dims(fn.dimensions()), rng(st.seed) {}

  double uniform() { return static_cast<double>(rng() >> 11) * 0x1.0p-53; }

  // One iteration: returns S1, S2 and adds the records to `into` (or drops them).
  void run(std::int64_t calls, bool keep) {
    if (calls < 2) throw IntegrationError("event VEGAS: " + std::to_string(calls) + " points per iteration, at least 2 needed");
    double i1 = 0.0, i2 = 0.0;
    for (std::int64_t start = 0; start < calls; start += s.chunk) {
      const std::int64_t end = std::min(calls, start + s.chunk);
      std::fill(chunk_sums.begin(), chunk_sums.end(), 0.0);
      double c1 = 0.0, c2 = 0.0;
      for (std::int64_t n = start; n < end; ++n) {
        for (double& u : x) u = uniform();
        const double v = f.evaluate(x, 1.0, chunk_sums);
        c1 += v;
        c2 += v * v;
      }
      i1 += c1;
      i2 += c2;
      if (keep) {
        for (std::size_t k = 0; k < sums.size(); ++k) sums[k] += chunk_sums[k];
      }
    }
    if (!keep) return;
    points += calls;
    s1 += i1;
    s2 += i2;
    const double n = static_cast<double>(calls);
    const double mean = i1 / n;
    iteration_means.push_back(mean);
    iteration_variances.push_back(std::max(0.0, (i2 / n - mean * mean) / (n - 1.0)));
  }
};

EventVegas::EventVegas(const EventIntegrand& f, EventVegasSettings s) {
  if (f.dimensions() < 1) throw IntegrationError("event VEGAS: " + std::to_string(f.dimensions()) + " axes, at least 1 needed");
  if (s.bins < 2) throw IntegrationError("event VEGAS: " + std::to_string(s.bins) + " grid bins per axis, at least 2 needed");
  if (s.chunk < 1) throw IntegrationError("event VEGAS: chunk of " + std::to_string(s.chunk) + " points, at least 1 needed");
  state_ = std::make_unique<State>(f, s);
  state_->sums.assign(f.sums_size(), 0.0);
  state_->chunk_sums.assign(f.sums_size(), 0.0);
  state_->x.assign(static_cast<std::size_t>(f.dimensions()), 0.0);
}

EventVegas::~EventVegas() = default;

void EventVegas::warm_up(std::int64_t calls) { state_->run(calls, false); }
void EventVegas::iterate(std::int64_t calls) { state_->run(calls, true); }
std::int64_t EventVegas::points() const { return state_->points; }
double EventVegas::sum() const { return state_->s1; }
double EventVegas::sum_squares() const { return state_->s2; }
std::span<const double> EventVegas::sums() const { return state_->sums; }
int EventVegas::iterations() const { return static_cast<int>(state_->iteration_means.size()); }

EventEstimate EventVegas::estimate() const {
  const State& st = *state_;
  if (st.points < 2) return {st.points == 1 ? st.s1 : 0.0, 0.0};
  const double n = static_cast<double>(st.points);
  const double mean = st.s1 / n;
  return {mean, std::sqrt(std::max(0.0, (st.s2 / n - mean * mean) / (n - 1.0)))};
}

double EventVegas::chi2_per_dof() const {
  const State& st = *state_;
  const std::size_t k = st.iteration_means.size();
  if (k < 2) return 0.0;
  const double mean = estimate().value;
  double chi2 = 0.0;
  for (std::size_t i = 0; i < k; ++i) {
    if (st.iteration_variances[i] > 0.0) {
      const double d = st.iteration_means[i] - mean;
      chi2 += d * d / st.iteration_variances[i];
    }
  }
  return chi2 / static_cast<double>(k - 1);
}

}  // namespace ruxa
