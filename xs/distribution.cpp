/*
 * Integrates the cross section into bins of the pair mass, on knot panels where these apply and
 * otherwise by three nested one-dimensional hcubature calls. On the nested path outer_f fixes s
 * and cuts the t range at the bin edges, middle_f integrates over u, and inner_f evaluates the t
 * integrand on one piece at a time. The three callbacks share one Context, which carries the
 * current point, the work arrays, the counters and a caught exception, so it can serve one
 * integration at a time. Both paths gather cross sections per bin and divide by the bin width only
 * at the end.
 */
#include "xs/distribution.hpp"

#include <cubature.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "xs/integrate.hpp"
#include "xs/integrate_panels.hpp"
#include "xs/nested_levels.hpp"

namespace ruxa::xs {

DistributionModel::DistributionModel(const PointSpec& spec, const DensityAccess& pdf, const Coupling& alphas,
                                     std::vector<double> edges)
    : spec_(spec), central_(spec, pdf, alphas), pdf_(pdf), alphas_(alphas), edges_(std::move(edges)) {
  if (edges_.size() < 2) throw Error("a distribution needs at least one bin");
  for (std::size_t i = 1; i < edges_.size(); ++i) {
    // Written as a negated comparison so that a NaN edge is refused too. Strictly rising edges are
    // what the binary search in bin_of needs, and they keep the bin widths that are divided by
    // later above zero.
    if (!(edges_[i] > edges_[i - 1])) {
      throw Error("the bin edges of a distribution must rise, but " + number_text(edges_[i]) + " follows " +
                  number_text(edges_[i - 1]));
    }
  }
  nb_ = edges_.size() - 1;
  nproc_ = spec.processes.size();
  nscales_ = spec.scales.size();
  L_ = -std::log(central_.tau0());
}

// Bins include their lower edge and exclude their upper one. With edges 200, 300, 400 a mass of
// 300 finds 400 as the first edge above it, at position 2, and so gives bin 1; 400 itself gives
// -1, as does NaN.
long DistributionModel::bin_of(double m) const {
  if (!(m >= edges_.front()) || !(m < edges_.back())) return -1;
  const auto it = std::upper_bound(edges_.begin(), edges_.end(), m);
  return static_cast<long>(it - edges_.begin()) - 1;
}

double DistributionModel::s_at_mass(double m) const {
  // tau = m^2 / S = tau0 exp(L s^2)
  const double l = 2.0 * std::log(m / threshold());
  // A mass below threshold has a negative logarithm and is clamped to s = 0, so the root stays
  // real.
  return std::sqrt(std::max(0.0, l / L_));
}

// Reads only a.o, so outer_f can call it before at() has filled the rest. It needs w > 0, as r is
// divided by it. For r = 0.3125 the answer is t = 0.5, since 0.5^3 * 2.5 = 0.3125; an r of 1 or
// more ends next to t = 0, a negative one next to t = 1.
double DistributionModel::t_at_mass(const AtSU& a, double m) const {
  // 1 - z = w (1 - t)^3 (1 + 3 t) with z = m^2 / shat: bisection of the falling polynomial.
  const double r = ((a.o.shat - m * m) / a.o.shat) / a.o.w;
  double lo = 0.0, hi = 1.0;
  for (int i = 0; i < 200 && hi - lo > 0.0; ++i) {
    const double t = 0.5 * (lo + hi);
    // Once the midpoint rounds to one of the ends, no double lies between them and further halving
    // changes nothing.
    if (t == lo || t == hi) break;
    const double omt = 1.0 - t;
    if ((omt * omt * omt) * (1.0 + 3.0 * t) > r) lo = t;
    else hi = t;
  }
  return 0.5 * (lo + hi);
}

// PointModel::shared at (s, u), per (process, scale pair).
void DistributionModel::at(double s, double u, AtSU& a) const {
  const std::size_t np = pairs();
  // Cleared first because one AtSU is reused for point after point: a closed point, or the NLO
  // terms of an LO run, must leave zeros and not the previous values.
  a.lo.assign(np, 0.0);
  a.constant.assign(np, 0.0);
  a.sub.assign(np, {});
  PointModel::Shared& sh = a.point;
  central_.shared(s, u, sh);
  a.o = sh.o;
  const double b = born(a.o.shat, spec_.mv, spec_.mh, spec_.ew.gf);
  a.open = b != 0.0 && a.o.w > 0.0;
  if (!a.open) return;
  for (std::size_t p = 0; p < nproc_; ++p) {
    for (std::size_t k = 0; k < nscales_; ++k) {
      const std::size_t q = p * nscales_ + k;
      a.lo[q] = sh.constant[central_.index(p, k, kLo)];
      if (!spec_.nlo) continue;
      a.constant[q] = sh.constant[central_.index(p, k, kQq)];
      // The shared subtractions are laid out with kMaxScales slots per process, while the arrays
      // of AtSU are packed with nscales_, hence the two different indices.
      a.sub[q] = sh.sub[p * kMaxScales + k];
    }
  }
}

// PointModel::inner's real emission, split at the bin edges.
void DistributionModel::inner(const AtSU& a, double t, long real, long soft, double* out) const {
  const std::size_t np = pairs();
  // Filled before the early returns, so the integrator reads zeros from a closed point, an LO spec
  // or a t without real emission.
  std::fill(out, out + 2 * np, 0.0);
  if (!spec_.nlo || !a.open) return;
  PointModel::Real r;
  if (!central_.real(a.o, t, r)) return;
  const double dz = r.zp.dz;
  for (std::size_t p = 0; p < nproc_; ++p) {
    for (std::size_t k = 0; k < nscales_; ++k) {
      const std::size_t q = p * nscales_ + k;
      // Also true when both are -1, but middle_f skips such pieces, so here the two share an
      // actual bin and the sum can go into the first slot.
      if (real == soft) {
        const PointModel::RealTerms x = central_.real_terms(a.o, r, p, k, a.sub[q]);
        out[2 * q] = dz * (x.qq + x.gq);
      } else {
        // The real emission without its subtraction, and the subtraction alone in the z = 1 bin.
        if (real >= 0) {
          // The empty subtraction makes real_terms return the bare emission; the part left out is
          // booked below with its minus sign, so the sum over both bins is unchanged.
          const PointModel::RealTerms x = central_.real_terms(a.o, r, p, k, {});
          out[2 * q] = dz * (x.qq + x.gq);
        }
        if (soft >= 0) out[2 * q + 1] = -dz * vh::nlo::subtraction_at_z(a.sub[q], r.zp.omz, r.lomz);
      }
    }
  }
}

namespace {

// Error components ride along (nested::kPassive); only the bin values steer.
using namespace nested;

// A stretch of the t range over which the real emission stays in the single bin `real`, -1 if that
// mass lies outside the edges.
struct Piece {
  double t0, t1;
  long real;
};

// Passed to every callback as the void pointer. outer_f sets s_value, soft, pieces and a.o;
// middle_f then refills a and sets real before each t integration; converged only ever goes from
// true to false.
struct Context {
  const DistributionModel* model;
  double rel, abs;
  std::size_t n = 0;
  std::size_t evaluations = 0;
  bool converged = true;
  std::exception_ptr failure;
  double s_value = 0.0;
  long soft = -1;
  std::vector<Piece> pieces;
  long real = -1;
  DistributionModel::AtSU a;
  std::vector<double> val, err, mval, merr;
};

// Meeting either tolerance is enough, so a bin near zero can pass on the absolute one. With rel
// 1e-3 and abs 1e-6, a value of 0.5 with error 4e-4 passes, as the limit is 5e-4. A NaN error
// fails both tests.
bool reached(double err, double val, double rel, double abs) { return err <= rel * std::fabs(val) || err <= abs; }

// Exceptions must not unwind through the C integrator, so each callback stores them in the context
// and returns 1, which makes hcubature stop; the code that called hcubature then rethrows the
// stored one.
int inner_f(unsigned, const double* x, void* data, unsigned, double* fval) {
  auto& c = *static_cast<Context*>(data);
  try {
    c.model->inner(c.a, x[0], c.real, c.soft, fval);
    ++c.evaluations;
    return 0;
  } catch (...) {
    c.failure = std::current_exception();
    return 1;
  }
}

// The u integrand at the current s: every bin's value, then its error.
int middle_f(unsigned, const double* x, void* data, unsigned fdim, double* fval) {
  auto& c = *static_cast<Context*>(data);
  try {
    const DistributionModel& m = *c.model;
    const std::size_t n = c.n, np = m.pairs(), ns = m.spec().scales.size();
    std::fill(fval, fval + fdim, 0.0);
    m.at(c.s_value, x[0], c.a);
    ++c.evaluations;
    // The Born and z = 1 terms have the mass sqrt(shat), fixed for the whole u integral, so all of
    // them go to the one bin outer_f found. The NLO slot holds the full NLO value, LO included.
    if (c.a.open && c.soft >= 0) {
      const auto bin = static_cast<std::size_t>(c.soft);
      for (std::size_t q = 0; q < np; ++q) {
        fval[m.index(q / ns, q % ns, bin, DistributionModel::kBinLo)] = c.a.lo[q];
        fval[m.index(q / ns, q % ns, bin, DistributionModel::kBinNlo)] = c.a.lo[q] + c.a.constant[q];
      }
    }
    if (m.spec().nlo && c.a.open) {
      for (const Piece& p : c.pieces) {
        // Neither part of this piece lands in a bin, so its integration is spared.
        if (p.real < 0 && c.soft < 0) continue;
        c.real = p.real;
        double* val = c.val.data();
        double* err = c.err.data();
        // A zero return does not promise the tolerance, since hcubature also returns it on running
        // out of evaluations; the errors are therefore tested again below.
        if (hcubature(static_cast<unsigned>(2 * np), inner_f, &c, 1, &p.t0, &p.t1, kMaxEvalInner, c.abs, c.rel,
                      ERROR_INDIVIDUAL, val, err) != 0) {
          if (c.failure) std::rethrow_exception(c.failure);
          throw IntegrationError("the adaptive integration of the z variable of a distribution failed");
        }
        for (std::size_t q = 0; q < np; ++q) {
          for (int part = 0; part < 2; ++part) {
            const long bin = part == 0 ? p.real : c.soft;
            // When both parts share a bin, inner has put everything into part 0 and part 1 is
            // empty. Here q / ns gives the process and q % ns the scale pair: q = 5 with 3 scale
            // pairs is process 1, scale 2.
            if (bin < 0 || (part == 1 && p.real == c.soft)) continue;
            const std::size_t i = m.index(q / ns, q % ns, static_cast<std::size_t>(bin), DistributionModel::kBinNlo);
            fval[i] += val[2 * q + part];
            fval[n + i] += err[2 * q + part];
            if (!reached(err[2 * q + part], val[2 * q + part], c.rel, c.abs)) c.converged = false;
          }
        }
      }
    }
    for (std::size_t i = n; i < fdim; ++i) fval[i] *= kPassive;
    return 0;
  } catch (...) {
    c.failure = std::current_exception();
    return 1;
  }
}

// The s integrand: the u integral at s of every bin, with the t range cut
// where sqrt(z shat) crosses a bin edge.
int outer_f(unsigned, const double* x, void* data, unsigned fdim, double* fval) {
  auto& c = *static_cast<Context*>(data);
  try {
    const DistributionModel& m = *c.model;
    const std::size_t n = c.n;
    c.s_value = x[0];
    // shat and w do not depend on u, so the value outer takes at u = 0.5 holds for the whole u
    // integral and the t cuts need finding only once per s.
    c.a.o = m.outer(x[0]);
    const double top = std::sqrt(c.a.o.shat);
    c.soft = m.bin_of(top);
    c.pieces.clear();
    if (c.a.o.w > 0.0) {
      // Walks up from threshold through the edges below sqrt(shat). With threshold 216, edges 200,
      // 250, 300, 400 and top 350, the pieces are 216-250, 250-300 and 300-350 in bins 0, 1 and 2.
      // Each bin is looked up at the middle of its mass range, as a mass on the edge itself could
      // round to either side.
      double t0 = 0.0, m0 = m.threshold();
      for (double e : m.edges()) {
        if (!(e > m0 && e < top)) continue;
        const double t1 = m.t_at_mass(c.a, e);
        if (t1 > t0) c.pieces.push_back({t0, t1, m.bin_of(0.5 * (m0 + e))});
        t0 = t1;
        m0 = e;
      }
      if (t0 < 1.0) c.pieces.push_back({t0, 1.0, m.bin_of(0.5 * (m0 + top))});
    }
    double* val = c.mval.data();
    double* err = c.merr.data();
    const double lo = 0.0, hi = 1.0;
    if (hcubature(static_cast<unsigned>(2 * n), middle_f, &c, 1, &lo, &hi, kMaxEvalInner, c.abs, c.rel,
                  ERROR_INDIVIDUAL, val, err) != 0) {
      if (c.failure) std::rethrow_exception(c.failure);
      throw IntegrationError("the adaptive integration of the rapidity variable of a distribution failed");
    }
    for (std::size_t i = 0; i < n; ++i) {
      fval[i] = val[i];
      if (!reached(err[i], val[i], c.rel, c.abs)) c.converged = false;
      // The error of the u integral plus the t errors integrated over u. The passive factor comes
      // off the latter before the sum and goes onto the total for the s level.
      fval[n + i] = (err[i] + val[n + i] * kUnscale) * kPassive;
    }
    std::fill(fval + 2 * n, fval + fdim, 0.0);
    return 0;
  } catch (...) {
    c.failure = std::current_exception();
    return 1;
  }
}


// A coarse LO estimate of the smallest total cross section of the point.
double smallest_lo(const DistributionModel& model) {
  // Works on a copy with NLO switched off, to 1 percent, since the result only sets tolerances.
  // Without any process or scale pair it returns infinity, which the callers test for.
  PointSpec lo_spec = model.spec();
  lo_spec.nlo = false;
  double smallest = std::numeric_limits<double>::infinity();
  const PointModel lo_model(lo_spec, model.pdf(), model.coupling());
  const PointResult coarse = integrate_adaptive(lo_model, 1e-2);
  for (std::size_t p = 0; p < lo_spec.processes.size(); ++p)
    for (std::size_t k = 0; k < lo_spec.scales.size(); ++k)
      smallest = std::min(smallest, std::fabs(coarse.value[lo_model.index(p, k, kLo)]));
  return smallest;
}

}  // namespace

DistributionResult integrate_distribution(const DistributionModel& model, double precision) {
  if (std::optional<DistributionResult> r = integrate_distribution_panels(model, precision)) return *std::move(r);
  return integrate_distribution_levels(model, precision);
}

std::optional<DistributionResult> integrate_distribution_panels(const DistributionModel& model, double precision) {
  PanelIntegrator panels(model.central(), model.edges());
  // Asked before the LO estimate, so a spec the panels cannot handle costs no integration here.
  if (!panels.applies()) return std::nullopt;
  // The inner (y) tolerance of the point integration: a tenth of the
  // precision of the smallest LO cross section.
  const double smallest = smallest_lo(model);
  // For a precision of 1e-3 and a smallest cross section of 0.02 pb this is 2e-6 pb; with four
  // bins the floor per bin below becomes 5e-7 pb.
  const double abs_inner = std::isfinite(smallest) ? 0.1 * precision * smallest : kAbsTolerance;
  // A bin need not be resolved below a tenth of the precision of the
  // smallest cross section spread over the bins (as on the nested levels).
  if (std::isfinite(smallest) && smallest > 0.0) panels.set_bin_floor(abs_inner / static_cast<double>(model.bins()));
  const PointResult all = panels.run(precision, std::max(abs_inner, kAbsTolerance));
  DistributionResult r;
  r.edges = model.edges();
  r.value.resize(model.components());
  r.error.resize(model.components());
  const std::size_t nb = model.bins();
  for (std::size_t p = 0; p < model.spec().processes.size(); ++p)
    for (std::size_t k = 0; k < model.spec().scales.size(); ++k)
      for (std::size_t b = 0; b < nb; ++b) {
        const double width = r.edges[b + 1] - r.edges[b];
        for (auto o : {DistributionModel::kBinLo, DistributionModel::kBinNlo}) {
          // The panel integrator numbers its components in its own way, so each one is looked up
          // there and stored under the model's index, which bins() relies on.
          const std::size_t i = panels.bin_index(p, k, b, o);
          r.value[model.index(p, k, b, o)] = all.value[i] / width;
          r.error[model.index(p, k, b, o)] = all.error[i] / width;
        }
      }
  r.evaluations = all.evaluations;
  r.converged = all.converged;
  return r;
}

DistributionResult integrate_distribution_levels(const DistributionModel& model, double precision) {
  // The absolute floor from a coarse LO estimate of the smallest total cross section.
  const double smallest = smallest_lo(model);
  Context c{};
  c.model = &model;
  c.n = model.components();
  c.rel = precision;
  // A zero or infinite estimate would give a useless tolerance, so kAbsTolerance steps in.
  c.abs = std::isfinite(smallest) && smallest > 0.0
              ? 0.1 * precision * smallest / static_cast<double>(model.bins())
              : kAbsTolerance;
  const std::size_t n = c.n;
  c.val.assign(2 * model.pairs(), 0.0);
  c.err.assign(2 * model.pairs(), 0.0);
  // Separate from val and err, because the t integrations write those while the u integration that
  // owns mval and merr is still running.
  c.mval.assign(2 * n, 0.0);
  c.merr.assign(2 * n, 0.0);
  // The s range split where sqrt(shat) crosses an edge.
  std::vector<double> cuts{0.0};
  // Edges at or below threshold are left out, as they would all map to s = 0. The rest rise with
  // the mass, so the cuts come out sorted.
  const double sqrts = model.spec().sqrts;
  for (double e : model.edges())
    if (e > model.threshold() && e < sqrts) cuts.push_back(model.s_at_mass(e));
  cuts.push_back(1.0);
  std::vector<double> total(2 * n, 0.0), val(2 * n), err(2 * n);
  for (std::size_t j = 0; j + 1 < cuts.size(); ++j) {
    if (!(cuts[j + 1] > cuts[j])) continue;
    if (hcubature(static_cast<unsigned>(2 * n), outer_f, &c, 1, &cuts[j], &cuts[j + 1], kMaxEvalOuter, c.abs, c.rel,
                  ERROR_INDIVIDUAL, val.data(), err.data()) != 0) {
      if (c.failure) std::rethrow_exception(c.failure);
      throw IntegrationError("the adaptive integration of the tau variable of a distribution failed");
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (!reached(err[i], val[i], c.rel, c.abs)) c.converged = false;
      total[i] += val[i];
      // Errors of the s pieces are added linearly, not in quadrature, together with the errors
      // carried up from the inner levels.
      total[n + i] += err[i] + val[n + i] * kUnscale;
    }
  }
  DistributionResult r;
  r.edges = model.edges();
  r.value.resize(n);
  r.error.resize(n);
  const std::size_t nb = model.bins();
  for (std::size_t i = 0; i < n; ++i) {
    // Undoes DistributionModel::index: halving drops the order and the remainder gives the bin.
    // With four bins, i = 13 gives 6, then bin 2.
    const std::size_t bin = (i / 2) % nb;
    const double width = r.edges[bin + 1] - r.edges[bin];
    r.value[i] = total[i] / width;
    r.error[i] = total[n + i] / width;
  }
  r.evaluations = c.evaluations;
  r.converged = c.converged;
  return r;
}

std::vector<vh::Estimate> DistributionModel::bins(const PointSpec& spec, const DistributionResult& r,
                                                 std::size_t process, std::size_t scale, vh::Order o) {
  // Repeats the formula of index() with the counts taken from the spec and the edges, so the two
  // must change together. The spec needs the same numbers of processes and scale pairs as the one
  // integrated.
  const std::size_t nb = r.edges.size() - 1, ns = spec.scales.size();
  const std::size_t order = o == vh::Order::lo ? kBinLo : kBinNlo;
  std::vector<vh::Estimate> e(nb);
  for (std::size_t b = 0; b < nb; ++b) {
    const std::size_t i = ((process * ns + scale) * nb + b) * 2 + order;
    e[b] = {r.value[i], r.error[i]};
  }
  return e;
}

}  // namespace ruxa::xs
