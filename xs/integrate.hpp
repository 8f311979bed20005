// Integration of one cross-section point: the deterministic nested adaptive
// Gauss-Kronrod integration (cubature's h-adaptive rule in one dimension,
// vector valued, per level) or VEGAS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/vh/point_result.hpp"
#include "xs/nnlo_point.hpp"
#include "xs/point.hpp"

namespace ruxa::xs {

using vh::PointResult;

// Nested adaptive integration: s outside, u in the middle, t inside. The LO
// and NLO components of every process and scale pair are held to the
// relative `precision` (the outer level to half of it, each inner level to a
// fifth of it, relative to its own value); the error of each level is its
// Gauss-Kronrod estimate plus the integral of the inner levels' estimates.
PointResult integrate_adaptive(const PointModel& model, double precision);
// The same for the NNLO model: the LO, NLO and NNLO components steer.
PointResult integrate_adaptive(const NnloPointModel& model, double precision);
struct VegasSettings {
  std::int32_t calls = 100000;
  std::int32_t iterations = 10;
  std::int32_t seed = 1;
};

// VEGAS per component (LO over (s, u), each correction over (s, u, t)) with
// one random stream started from the seed: warm-up then the final iterations.
PointResult integrate_vegas(const PointModel& model, const VegasSettings& settings);

}  // namespace ruxa::xs
