/*
 * Runs one fiducial calculation from request to result. Up to three integrators (Born-like, real
 * minus dipoles at NLO, an optional added process) are warmed up, then iterated side by side until
 * the central total is precise enough or the iterations run out. They write records of one common
 * layout, so one (pair, order, slot) index reads the same quantity from each, and their means add
 * while their errors combine in quadrature. Totals and histogram bins are formed after the loop
 * from the accumulated sums.
 */
#include "kernel/vhdiff/fiducial_run.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/error.hpp"
#include "kernel/vhdiff/fiducial_events.hpp"
#include "kernel/vhdiff/fiducial_integrands.hpp"

namespace ruxa::vhdiff {

// SplitMix64: distinct, well-mixed seeds of the random streams from the
// request's one seed.
std::uint64_t fiducial_stream_seed(std::uint64_t seed, std::uint64_t stream) {
  // Unsigned arithmetic wraps, so large seeds and stream numbers are well defined. Changing a
  // constant here changes the digits of every seeded run.
  std::uint64_t z = seed + stream * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

namespace {

std::uint64_t derived_seed(std::uint64_t seed, std::uint64_t stream) { return fiducial_stream_seed(seed, stream); }

// The pooled mean and error of one slot of an integrator's record sums.
FiducialEstimate pooled(const EventVegas& v, const RecordLayout& layout, std::size_t k, int o, std::size_t s) {
  // The error is that of the mean, sqrt((<f^2> - <f>^2)/(n - 1)). With n = 4, a value sum of 8 and
  // a square sum of 20: mean 2, variance 5 - 4 = 1, error sqrt(1/3) = 0.58. One point gives no
  // spread, hence error 0; the max keeps rounding from putting a negative number under the root.
  const std::int64_t n = v.points();
  if (n < 1) return {};
  const std::span<const double> sums = v.sums();
  const std::size_t i = layout.index(k, o, s);
  const double nn = static_cast<double>(n);
  const double mean = sums[i] / nn;
  if (n < 2) return {mean, 0.0};
  return {mean, std::sqrt(std::max(0.0, (sums[i + 1] / nn - mean * mean) / (nn - 1.0)))};
}

// Adding in quadrature assumes independent estimates, which is why each integrator gets a seed of
// its own.
FiducialEstimate added(FiducialEstimate a, FiducialEstimate b) {
  return {a.value + b.value, std::hypot(a.error, b.error)};
}

// The integrators of a run: the Born-like one (LO and NLO records), the real
// emission minus dipoles (NLO records) and the added process (records of the
// run's highest order), each absent where the run has none.
struct Integrators {
  const EventVegas* born = nullptr;
  const EventVegas* real = nullptr;
  const EventVegas* added = nullptr;
  int top_order = 1;
};

// Slot s of pair k and order o over the integrators that fill it.
FiducialEstimate slot_estimate(const Integrators& v, const RecordLayout& layout, std::size_t k, int o,
                               std::size_t s) {
  // `born` must be set; the other two may be null. The added process enters only the highest
  // order, so in an NLO run the LO numbers do not contain it.
  FiducialEstimate e = pooled(*v.born, layout, k, o, s);
  if (o == 1 && v.real != nullptr) e = added(e, pooled(*v.real, layout, k, o, s));
  if (o == v.top_order && v.added != nullptr) e = added(e, pooled(*v.added, layout, k, o, s));
  return e;
}

}  // namespace

FiducialResult run_fiducial(const FiducialRequest& request, const DensityAccess& pdf,
                            FunctionRef<double(double)> alphas, FiducialGrids* grids) {
  // The integrands keep references to `model`, so it has to stay in place and unchanged until the
  // last result is read.
  const FiducialModel model = fiducial_model(request);
  const BornLikeIntegrand born_f(model, pdf, alphas);
  const RealIntegrand real_f(model, pdf, alphas);
  const RecordLayout& layout = born_f.layout();

  // Stream numbers are fixed per integrator, so switching the added process on or off leaves the
  // seeds of the other two as they were.
  EventVegasSettings sb = request.vegas;
  sb.seed = derived_seed(request.seed, 1);
  EventVegasSettings sr = request.vegas;
  sr.seed = derived_seed(request.seed, 2);
  EventVegasSettings sa = request.vegas;
  sa.seed = derived_seed(request.seed, 3);
  EventVegas born(born_f, sb);
  std::unique_ptr<EventVegas> real;
  if (model.nlo) real = std::make_unique<EventVegas>(real_f, sr);
  std::unique_ptr<AddedIntegrand> added_f;
  std::unique_ptr<EventVegas> added_v;
  if (request.added != nullptr) {
    added_f = std::make_unique<AddedIntegrand>(model, *request.added);
    added_v = std::make_unique<EventVegas>(*added_f, sa);
  }
  const int top = model.nlo ? 1 : 0;
  const Integrators v{&born, real.get(), added_v.get(), top};

  // A quarter of the production calls, e.g. 25000 for 100000, and never fewer than 2.
  const std::int64_t warm_calls = std::max<std::int64_t>(2, request.calls / 4);
  for (int i = 0; i < request.warmup; ++i) {
    born.warm_up(warm_calls);
    if (real) real->warm_up(warm_calls);
    if (added_v) added_v->warm_up(warm_calls);
  }
  FiducialResult out;
  for (int it = 0; it < request.iterations; ++it) {
    born.iterate(request.calls);
    if (real) real->iterate(request.calls);
    if (added_v) added_v->iterate(request.calls);
    out.iterations = it + 1;
    // Only the total of the central pair (pair 0, slot 0) decides when to stop; other pairs and
    // bins may be less precise.
    const FiducialEstimate c = slot_estimate(v, layout, 0, top, 0);
    // At precision 1e-3 a total of 50 pb needs an error of at most 0.05 pb. The test on zero keeps
    // a run in which no event has passed yet (0 with error 0) from counting as converged.
    if (c.error <= request.precision * std::abs(c.value) && c.value != 0.0) {
      out.precision_reached = true;
      break;
    }
  }

  // Grids of absent integrators are reset, so a reused `grids` object carries nothing over from an
  // earlier run.
  if (grids != nullptr) {
    grids->born = born.grid();
    if (real) grids->real = real->grid();
    else grids->real.reset();
    if (added_v) grids->added = added_v->grid();
    else grids->added.reset();
  }
  out.cuts = model.cuts;
  out.branching = model.branching;
  out.points = born.points() + (real ? real->points() : 0) + (added_v ? added_v->points() : 0);
  // Read with `pooled`, not `slot_estimate`, to keep the shares of the integrators apart.
  out.central_born = pooled(born, layout, 0, top, 0);
  if (real) out.central_real = pooled(*real, layout, 0, top, 0);
  out.points_born = born.points();
  out.points_real = real ? real->points() : 0;
  out.chi2_born = born.chi2_per_dof();
  out.chi2_real = real ? real->chi2_per_dof() : 0.0;
  if (added_v) {
    out.has_added = true;
    out.central_added = pooled(*added_v, layout, 0, top, 0);
    out.points_added = added_v->points();
    out.chi2_added = added_v->chi2_per_dof();
  }
  for (std::size_t k = 0; k < model.pairs.size(); ++k) {
    FiducialPairResult p;
    p.pair = model.pairs[k];
    p.lo = slot_estimate(v, layout, k, 0, 0);
    if (model.nlo) p.nlo = slot_estimate(v, layout, k, 1, 0);
    if (added_v) p.added = pooled(*added_v, layout, k, top, 0);
    for (std::size_t h = 0; h < model.histograms.size(); ++h) {
      FiducialHistogramResult hr;
      hr.spec = model.histograms[h];
      const std::size_t first = layout.histogram_slot(h);
      // Four edges make three bins: slots first to first + 2, then underflow at first + 3 and
      // overflow at first + 4, the order in which the records are filled.
      const std::size_t nb = hr.spec.edges.size() - 1;
      for (std::size_t b = 0; b < nb; ++b) {
        hr.lo.push_back(slot_estimate(v, layout, k, 0, first + b));
        if (model.nlo) hr.nlo.push_back(slot_estimate(v, layout, k, 1, first + b));
      }
      hr.underflow_lo = slot_estimate(v, layout, k, 0, first + nb);
      hr.overflow_lo = slot_estimate(v, layout, k, 0, first + nb + 1);
      if (model.nlo) {
        hr.underflow_nlo = slot_estimate(v, layout, k, 1, first + nb);
        hr.overflow_nlo = slot_estimate(v, layout, k, 1, first + nb + 1);
      }
      p.histograms.push_back(std::move(hr));
    }
    out.pairs.push_back(std::move(p));
  }
  return out;
}

}  // namespace ruxa::vhdiff
