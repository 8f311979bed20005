// The one place that uses the classic VEGAS integrator.
#include <array>
#include <cmath>
#include <sstream>

#include "integration/random.hpp"
#include "integration/vegas.hpp"
#include "xs/integrate.hpp"

namespace ruxa::xs {

// Integrates each process, scale pair and channel separately. One generator runs on through all of
// them, so the loop order is part of what makes a seed reproducible.
PointResult integrate_vegas(const PointModel& model, const VegasSettings& settings) {
  RandomGenerator rng;
  // The four seeds of the generator from one number, each in its allowed range.
  const std::int32_t s = settings.seed;
  // Splits the seed like mixed-radix digits, with 589 = 19 * 31 and 18259 = 589 * 31. Seed 1000
  // gives 24, 55, 57, 78.
  rng.rstart(12 + s % 19, 34 + (s / 19) % 31, 56 + (s / 589) % 31, 78 + (s / 18259) % 90);
  std::ostringstream log;
  Vegas vegas(rng, log);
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
          // LO is sampled in two dimensions, so x[2] is not read and a fixed 0.5 takes its place.
          // inner() fills the components together, but only slot i is returned.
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
      // Without NLO the two channels keep their initial zeros, so this slot equals LO. The errors
      // add in quadrature: 0.03, 0.04 and 0 give 0.05.
      r.value[model.index(p, k, kNlo)] = (r.value[lo] + r.value[qq]) + r.value[gq];
      r.error[model.index(p, k, kNlo)] =
          std::sqrt(r.error[lo] * r.error[lo] + r.error[qq] * r.error[qq] + r.error[gq] * r.error[gq]);
    }
  }
  return r;
}

}  // namespace ruxa::xs
