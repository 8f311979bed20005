// The one place that uses the classic VEGAS integrator.
#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <vector>

#include "integration/random.hpp"
#include "integration/vegas.hpp"
#include "xs/integrate.hpp"

namespace ruxa::xs {

namespace {

// At most this many points of an iteration are held at once (their
// coordinates, bins, weights and values: about 2.5 MB for three axes), so
// that the memory of a run does not grow with --calls.
constexpr std::int64_t kChunkPoints = 1 << 16;

// Draws and evaluates an iteration a run of whole boxes at a time, in the
// stream's order: the points and the sums are those of the whole-iteration
// batch, bit for bit (Sampler::draw cuts one draw at box boundaries, and the
// accumulator adds batches in the order they were drawn).
class ChunkedEvaluator final : public BatchEvaluator {
 public:
  void evaluate(Integrand f, const Batch& batch, std::span<double> fx) const override {
    for (std::size_t n = 0; n < batch.size(); ++n) fx[n] = f(batch.point(n));
  }
  void run_iteration(Integrand f, Sampler& sampler, Accumulator& acc, Batch& batch,
                     std::vector<double>& fx) const override {
    const std::int64_t boxes = std::max<std::int64_t>(1, kChunkPoints / std::max<std::int64_t>(1, sampler.points_per_box()));
    while (sampler.boxes_left() > 0) {
      sampler.draw(boxes, batch);
      if (fx.size() < batch.size()) fx.resize(batch.size());
      const std::span<double> values(fx.data(), batch.size());
      evaluate(f, batch, values);
      acc.add(batch, values);
    }
  }
};

}  // namespace

PointResult integrate_vegas(const PointModel& model, const VegasSettings& settings) {
  RandomGenerator rng;
  // The four seeds of the generator from one number, each in its allowed range.
  const std::int32_t s = settings.seed;
  rng.rstart(12 + s % 19, 34 + (s / 19) % 31, 56 + (s / 589) % 31, 78 + (s / 18259) % 90);
  std::ostringstream log;
  const ChunkedEvaluator chunks;
  Vegas vegas(rng, log, chunks);
  const std::size_t n = model.components();
  PointResult r;
  r.value.assign(n, 0.0);
  r.error.assign(n, 0.0);
  const auto& spec = model.spec();
  for (std::size_t p = 0; p < spec.processes.size(); ++p) {
    for (std::size_t k = 0; k < spec.scales.size(); ++k) {
      for (Channel ch : {kLo, kQq, kGq}) {
        if (!spec.nlo && ch != kLo) continue;
        const std::size_t i = model.index(p, k, ch);
        auto f = [&](std::span<const double> x) {
          PointModel::Shared sh{};
          model.shared(x[0], x[1], sh);
          std::array<double, kMaxComponents> out{};
          model.inner(sh, ch == kLo ? 0.5 : x[2], out.data());
          ++r.evaluations;
          return out[i];
        };
        ::ruxa::VegasSettings vs;
        vs.acc = 0.0;
        vs.ndim = ch == kLo ? 2 : 3;
        vs.ncall = settings.calls;
        vs.itmx = settings.iterations;
        vs.nprn = 0;
        const VegasResult res = vegas.vegasn(f, vs);
        r.value[i] = res.integral;
        r.error[i] = res.stddev;
      }
      const std::size_t lo = model.index(p, k, kLo), qq = model.index(p, k, kQq), gq = model.index(p, k, kGq);
      r.value[model.index(p, k, kNlo)] = (r.value[lo] + r.value[qq]) + r.value[gq];
      r.error[model.index(p, k, kNlo)] =
          std::sqrt(r.error[lo] * r.error[lo] + r.error[qq] * r.error[qq] + r.error[gq] * r.error[gq]);
    }
  }
  return r;
}

}  // namespace ruxa::xs
