/*
 * Draws random points from finished integration grids and turns them into weighted events for a
 * sink. The entry function builds the integrands from the request, checks that the grids fit them,
 * then runs one templated pass per integrand, with one generator and a running point offset
 * carried through. Each pass works block by block: random numbers are drawn serially, points are
 * evaluated in parallel, and non-empty groups are delivered serially.
 */
#include "kernel/vhdiff/fiducial_events.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "kernel/vhdiff/fiducial_integrands.hpp"

namespace ruxa::vhdiff {
namespace {

// Points drawn, then evaluated together: bounds the memory of the groups.
constexpr std::int64_t kBlock = 2048;

// A double in [0, 1): the top 53 bits of the generator, as EventVegas draws.
double uniform(std::mt19937_64& rng) { return static_cast<double>(rng() >> 11) * 0x1.0p-53; }

// The pass over one integrand: `points` points from `grid`, the groups to
// the sink in drawing order, numbered from `first`.
template <class Events>
void pass(const EventGrid& grid, int dims, std::int64_t points, std::int64_t first, std::mt19937_64& rng,
          const Events& events, FiducialEventSink& sink) {
  if (grid.dimensions() != dims) {
    throw SettingError("fiducial events: a grid of " + std::to_string(grid.dimensions()) + " axes for an integrand of " +
                       std::to_string(dims));
  }
  const auto d = static_cast<std::size_t>(dims);
  // Divides by the points of the whole pass, not of a block: 5000 points run as blocks of 2048,
  // 2048 and 904, all weighted by 1/5000.
  const double inverse_n = 1.0 / static_cast<double>(points);
  std::vector<double> u;
  std::vector<EventGroup> groups;
  for (std::int64_t start = 0; start < points; start += kBlock) {
    const auto m = static_cast<std::size_t>(std::min(kBlock, points - start));
    // Each point owns d + 1 consecutive numbers, the last for the channel choice: with d = 3,
    // point 2 has u[8] to u[10] as coordinates and u[11] as the extra one.
    u.resize(m * (d + 1));
    for (std::size_t i = 0; i < m * (d + 1); ++i) u[i] = uniform(rng);
    // Resets every group to n = 0, so that no events of the previous block remain.
    groups.assign(m, EventGroup{});
    // Tasks share u read-only and write only their own groups[i]; x and bin are scratch space per
    // task.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, m, 16), [&](const tbb::blocked_range<std::size_t>& r) {
      std::vector<double> x(d);
      std::vector<int> bin(d);
      for (std::size_t i = r.begin(); i != r.end(); ++i) {
        const std::span<const double> ui(u.data() + i * (d + 1), d);
        const double jacobian = grid.map(ui, x, bin);
        EventGroup& g = groups[i];
        events(std::span<const double>(x), jacobian, u[i * (d + 1) + d], g);
        for (int e = 0; e < g.n; ++e) {
          WeightedEvent& ev = g.events[static_cast<std::size_t>(e)];
          for (double& w : ev.lo) w *= inverse_n;
          for (double& w : ev.nlo) w *= inverse_n;
        }
      }
    });
    for (std::size_t i = 0; i < m; ++i) {
      // Points without events are skipped but keep their number, so the sink can see gaps.
      if (groups[i].n == 0) continue;
      groups[i].point = first + start + static_cast<std::int64_t>(i);
      sink.group(groups[i]);
    }
  }
}

}  // namespace

std::int64_t fiducial_events(const FiducialRequest& request, const FiducialGrids& grids, const DensityAccess& pdf,
                             FunctionRef<double(double)> alphas, std::int64_t points, FiducialEventSink& sink) {
  if (points < 1) throw SettingError("fiducial events: " + std::to_string(points) + " points per integrand, at least 1");
  const FiducialModel model = fiducial_model(request);
  const BornLikeIntegrand born_f(model, pdf, alphas);
  const RealIntegrand real_f(model, pdf, alphas);
  std::unique_ptr<AddedIntegrand> added_f;
  if (request.added != nullptr) added_f = std::make_unique<AddedIntegrand>(model, *request.added);
  // The real grid must be present exactly when the model is NLO, the added grid exactly when the
  // request has an added process.
  if (!grids.born || model.nlo != grids.real.has_value() || (added_f != nullptr) != grids.added.has_value()) {
    throw SettingError("fiducial events: the grids are not those of the request's integrators");
  }
  std::mt19937_64 rng(fiducial_stream_seed(request.seed, 4));
  std::int64_t first = 0;
  pass(*grids.born, born_f.dimensions(), points, first, rng,
       [&](std::span<const double> x, double j, double r, EventGroup& g) { born_f.events(x, j, r, g); }, sink);
  first += points;
  if (grids.real) {
    pass(*grids.real, real_f.dimensions(), points, first, rng,
         [&](std::span<const double> x, double j, double r, EventGroup& g) { real_f.events(x, j, r, g); }, sink);
    first += points;
  }
  if (added_f) {
    // The channel number goes unused here, though pass still draws it for each point.
    pass(*grids.added, added_f->dimensions(), points, first, rng,
         [&](std::span<const double> x, double j, double, EventGroup& g) { added_f->events(x, j, g); }, sink);
    first += points;
  }
  // Counts drawn points, including those that gave no events.
  return first;
}

}  // namespace ruxa::vhdiff
