#include <cubature.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <type_traits>
#include <vector>

#include "common/error.hpp"
#include "xs/integrate.hpp"
#include "xs/integrate_panels.hpp"
#include "xs/nested_levels.hpp"
#include "xs/members.hpp"

namespace ruxa::xs {

namespace {

// The quark-antiquark and gluon-quark pieces and the inner errors ride along
// (nested::kPassive); only the LO and NLO components steer.
using namespace nested;

bool passive(const PointModel&, std::size_t i, std::size_t n) {
  if (i >= n) return true;  // error components
  const std::size_t c = i % kChannels;
  return c == kQq || c == kGq;
}

bool passive(const NnloPointModel& m, std::size_t i, std::size_t n) { return i >= n || !m.steering(i); }

bool passive(const MemberPointModel& m, std::size_t i, std::size_t n) { return i >= n || !m.steers(i); }

// The per-point state of the t integrand: fixed buffers, or those of the
// member model sized to its members.
template <class Model>
typename Model::Shared shared_state(const Model& model) {
  if constexpr (std::is_same_v<Model, MemberPointModel>) return model.make_shared();
  else return typename Model::Shared{};
}

template <class Model>
struct Context {
  const Model* model;
  double rel_outer, rel_inner;
  double abs_inner = kAbsTolerance;
  std::size_t n;
  std::size_t evaluations = 0;
  bool converged = true;
  std::exception_ptr failure;
  // the current outer variable and shared data
  double s = 0.0;
  typename Model::Shared shared{};
  std::vector<double> mid_val, mid_err, out_val, out_err;  // work areas of the levels
};

template <class Model>
int inner_f(unsigned, const double* x, void* data, unsigned fdim, double* fval) {
  auto& c = *static_cast<Context<Model>*>(data);
  try {
    c.model->inner(c.shared, x[0], fval);
    ++c.evaluations;
    for (unsigned i = 0; i < fdim; ++i)
      if (passive(*c.model, i, c.n)) fval[i] *= kPassive;
    return 0;
  } catch (...) {
    c.failure = std::current_exception();
    return 1;
  }
}

// The u integrand at the current s: values and the errors of their t integrals.
template <class Model>
int middle_f(unsigned, const double* x, void* data, unsigned fdim, double* fval) {
  auto& c = *static_cast<Context<Model>*>(data);
  try {
    const std::size_t n = c.n;
    c.model->shared(c.s, x[0], c.shared);
    if (!c.model->spec().nlo) {
      c.model->inner(c.shared, 0.5, fval);
      ++c.evaluations;
      std::fill(fval + n, fval + fdim, 0.0);
    } else {
      double* val = c.mid_val.data();
      double* err = c.mid_err.data();
      const double lo = 0.0, hi = 1.0;
      if (hcubature(static_cast<unsigned>(n), inner_f<Model>, &c, 1, &lo, &hi, kMaxEvalInner, c.abs_inner, c.rel_inner,
                    ERROR_INDIVIDUAL, val, err) != 0) {
        if (c.failure) std::rethrow_exception(c.failure);
        throw IntegrationError("the adaptive integration of the z variable failed");
      }
      for (std::size_t i = 0; i < n; ++i) {
        const double u = passive(*c.model, i, n) ? kUnscale : 1.0;
        fval[i] = val[i] * u;
        if (!passive(*c.model, i, n) && !(err[i] <= c.rel_inner * std::fabs(val[i])) && !(err[i] <= c.abs_inner)) c.converged = false;
        fval[n + i] = err[i] * u;
      }
    }
    for (unsigned i = 0; i < fdim; ++i)
      if (passive(*c.model, i, c.n)) fval[i] *= kPassive;
    return 0;
  } catch (...) {
    c.failure = std::current_exception();
    return 1;
  }
}

template <class Model>
int outer_f(unsigned, const double* x, void* data, unsigned fdim, double* fval) {
  auto& c = *static_cast<Context<Model>*>(data);
  try {
    const std::size_t n = c.n;
    c.s = x[0];
    double* val = c.out_val.data();
    double* err = c.out_err.data();
    const double lo = 0.0, hi = 1.0;
    if (hcubature(static_cast<unsigned>(2 * n), middle_f<Model>, &c, 1, &lo, &hi, kMaxEvalInner, c.abs_inner, c.rel_inner,
                  ERROR_INDIVIDUAL, val, err) != 0) {
      if (c.failure) std::rethrow_exception(c.failure);
      throw IntegrationError("the adaptive integration of the rapidity variable failed");
    }
    for (std::size_t i = 0; i < n; ++i) {
      const double u = passive(*c.model, i, n) ? kUnscale : 1.0;
      fval[i] = val[i] * u;
      if (!passive(*c.model, i, n) && !(err[i] <= c.rel_inner * std::fabs(val[i])) && !(err[i] <= c.abs_inner)) c.converged = false;
      // this level's estimate plus the integrated estimates of the level inside
      fval[n + i] = err[i] * u + val[n + i] * kUnscale;
    }
    for (unsigned i = 0; i < fdim; ++i)
      if (passive(*c.model, i, c.n)) fval[i] *= kPassive;
    return 0;
  } catch (...) {
    c.failure = std::current_exception();
    return 1;
  }
}

template <class Model>
PointResult run_levels(const Model& model, double precision, double abs_inner) {
  Context<Model> c{};
  c.model = &model;
  c.n = model.components();
  c.rel_outer = 0.5 * precision;
  c.rel_inner = 0.2 * precision;
  c.abs_inner = std::max(abs_inner, kAbsTolerance);
  c.shared = shared_state(model);
  const std::size_t n = c.n;
  c.mid_val.assign(n, 0.0);
  c.mid_err.assign(n, 0.0);
  c.out_val.assign(2 * n, 0.0);
  c.out_err.assign(2 * n, 0.0);
  std::vector<double> val(2 * n), err(2 * n);
  const double lo = 0.0, hi = 1.0;
  if (hcubature(static_cast<unsigned>(2 * n), outer_f<Model>, &c, 1, &lo, &hi, kMaxEvalOuter, kAbsTolerance, c.rel_outer,
                ERROR_INDIVIDUAL, val.data(), err.data()) != 0) {
    if (c.failure) std::rethrow_exception(c.failure);
    throw IntegrationError("the adaptive integration of the tau variable failed");
  }
  PointResult r;
  r.value.resize(n);
  r.error.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double u = passive(*c.model, i, n) ? kUnscale : 1.0;
    r.value[i] = val[i] * u;
    r.error[i] = err[i] * u + val[n + i] * kUnscale;
    if (!passive(*c.model, i, n) && !(err[i] <= c.rel_outer * std::fabs(val[i])) && !(err[i] <= kAbsTolerance)) c.converged = false;
  }
  r.evaluations = c.evaluations;
  r.converged = c.converged;
  return r;
}

template <class Model>
PointResult run_any(const Model& model, double precision, double abs_inner) {
  // On the knots where they span the point's scales, else the nested levels.
  PanelIntegrator panels(model);
  if (panels.applies()) return panels.run(precision, std::max(abs_inner, kAbsTolerance));
  return run_levels(model, precision, abs_inner);
}

// The absolute tolerance of the inner levels: they need not resolve,
// relative to their own value, regions that hardly contribute. From a coarse
// LO estimate of the smallest cross section (inner integrals are densities
// over the unit square of (s, u), so their absolute errors add up to at most
// that bound). The evaluations it took are added to `evaluations`.
template <class Model>
double inner_tolerance(const Model& model, double precision, std::size_t& evaluations) {
  PointSpec lo_spec = model.spec();
  lo_spec.nlo = false;
  const PointModel lo_model(lo_spec, model.densities(), model.coupling());
  const PointResult coarse = run_any(lo_model, 1e-3, kAbsTolerance);
  double smallest = std::numeric_limits<double>::infinity();
  for (std::size_t p = 0; p < lo_spec.processes.size(); ++p)
    for (std::size_t k = 0; k < lo_spec.scales.size(); ++k)
      smallest = std::min(smallest, std::fabs(coarse.value[lo_model.index(p, k, kLo)]));
  evaluations += coarse.evaluations;
  return std::isfinite(smallest) ? 0.1 * precision * smallest : kAbsTolerance;
}

template <class Model>
PointResult adaptive(const Model& model, double precision) {
  std::size_t coarse = 0;
  const double abs_inner = inner_tolerance(model, precision, coarse);
  PointResult r = run_any(model, precision, abs_inner);
  r.evaluations += coarse;
  return r;
}

}  // namespace

PointResult integrate_adaptive(const PointModel& model, double precision) { return adaptive(model, precision); }
PointResult integrate_adaptive(const NnloPointModel& model, double precision) { return adaptive(model, precision); }

PointResult integrate_members(const MemberPointModel& model, double precision) {
  // The inner tolerance of the central run (member 0 alone), so that member 0
  // is the central run to the last bit.
  std::size_t coarse = 0;
  const double abs_inner = inner_tolerance(model.central(), precision, coarse);
  PanelIntegrator panels(model.central(), model.set());
  PointResult r;
  if (panels.applies()) {
    // Only the member components are returned.
    const PointResult all = panels.run(precision, std::max(abs_inner, kAbsTolerance));
    r.value.resize(model.components());
    r.error.resize(model.components());
    for (std::size_t m = 0; m < model.members(); ++m)
      for (std::size_t p = 0; p < model.spec().processes.size(); ++p)
        for (Channel c : {kLo, kQq, kGq, kNlo}) {
          r.value[model.index(m, p, c)] = all.value[panels.member_index(m, p, c)];
          r.error[model.index(m, p, c)] = all.error[panels.member_index(m, p, c)];
        }
    r.evaluations = all.evaluations;
    r.converged = all.converged;
  } else {
    r = run_levels(model, precision, abs_inner);
  }
  r.evaluations += coarse;
  return r;
}

PointResult integrate_members_nnlo(const MemberPointModel& model, double precision) {
  // The central NNLO run's inner tolerance and panels, member 0 steering.
  const NnloPointModel central(model.spec(), model.central().densities(), model.coupling());
  std::size_t coarse = 0;
  const double abs_inner = inner_tolerance(central, precision, coarse);
  PanelIntegrator panels(central, model.set());
  if (!panels.applies())
    throw Error("the members of " + model.set().name() +
                " at NNLO ride on the knot panels, but the set's knots do not span the point's scales");
  const PointResult all = panels.run(precision, std::max(abs_inner, kAbsTolerance));
  const PointSpec& sp = model.spec();
  const std::size_t n = model.members() * sp.processes.size() * NnloPointModel::kPerPair;
  PointResult r;
  r.value.resize(n);
  r.error.resize(n);
  for (std::size_t m = 0; m < model.members(); ++m)
    for (std::size_t p = 0; p < sp.processes.size(); ++p)
      for (std::size_t slot = 0; slot < NnloPointModel::kPerPair; ++slot) {
        r.value[nnlo_member_index(sp, m, p, slot)] = all.value[panels.member_index(m, p, slot)];
        r.error[nnlo_member_index(sp, m, p, slot)] = all.error[panels.member_index(m, p, slot)];
      }
  r.evaluations = all.evaluations + coarse;
  r.converged = all.converged;
  return r;
}

}  // namespace ruxa::xs
