#include "integration/vegas.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "common/error.hpp"
#include "integration/vegas_report.hpp"

namespace ruxa {
namespace {

constexpr double one = 1.0;
constexpr double alph = 1.5;  // damping exponent of the grid refinement
// The region is the unit hypercube: lower limit 0 and upper limit 1 on
// every axis, so the Jacobian of the region is 1.
constexpr double xl = 0.0;
constexpr double xu = 1.0;

using Axis = std::array<double, vegas_ndmx>;

// Moves the inner edges of one axis so that each of the nnew new bins holds
// the same share rc of the weights r of the nold old bins, the weight of an
// old bin being spread evenly over its width. With all weights 1 and
// rc = nold/nnew this keeps the density of points of the old grid.
// In exact arithmetic the search never passes the last old bin; the bound
// on k only keeps rounding from reading beyond the table.
void rebin_axis(Axis& xgrid, const Axis& r, std::int32_t nold, std::int32_t nnew, double rc) {
  Axis xin{};
  std::int32_t k = 0;
  double xn = 0.0;
  double xo = 0.0;
  double dr = 0.0;
  for (std::int32_t i = 1; i < nnew; ++i) {
    while (rc > dr && k < nold) {
      k = k + 1;
      dr = dr + r[static_cast<std::size_t>(k - 1)];
      xo = xn;
      xn = xgrid[static_cast<std::size_t>(k - 1)];
    }
    dr = dr - rc;
    xin[static_cast<std::size_t>(i - 1)] = xn - (xn - xo) * dr / r[static_cast<std::size_t>(k - 1)];
  }
  for (std::int32_t i = 1; i < nnew; ++i) xgrid[static_cast<std::size_t>(i - 1)] = xin[static_cast<std::size_t>(i - 1)];
  xgrid[static_cast<std::size_t>(nnew - 1)] = one;
}

Axis all_ones() {
  Axis r;
  r.fill(one);
  return r;
}

}  // namespace

void Vegas::vegasn(Integrand fxn, double acc, std::int32_t ndim, std::int32_t ncall, std::int32_t itmx,
                   std::int32_t nprn, std::int32_t igraph) {
  if (ncall < 20) {
    throw IntegrationError("VEGAS: vegasn needs ncall >= 20, so that its warm-up with ncall/10 points has a "
                           "stratum; got ncall = " + std::to_string(ncall));
  }
  constexpr std::int32_t itmx_limit = std::numeric_limits<std::int32_t>::max() / 2;
  if (itmx > itmx_limit) {
    throw IntegrationError("VEGAS: vegasn runs 2*itmx warm-up iterations; itmx = " + std::to_string(itmx) +
                           " exceeds " + std::to_string(itmx_limit));
  }
  static_cast<void>(stage_layout(ndim, ncall));  // dimension check before anything changes
  vegas(fxn, acc, ndim, ncall / 10, 2 * itmx, nprn, igraph);
  vegas1(fxn, acc, ndim, ncall, itmx, nprn, igraph);
}

void Vegas::vegas(Integrand fxn, double acc, std::int32_t ndim, std::int32_t ncall, std::int32_t itmx,
                  std::int32_t nprn, std::int32_t /*igraph*/) {
  const StageLayout layout = stage_layout(ndim, ncall);
  run(fxn, acc, ndim, layout, itmx, nprn, true);
}

void Vegas::vegas1(Integrand fxn, double acc, std::int32_t ndim, std::int32_t ncall, std::int32_t itmx,
                   std::int32_t nprn, std::int32_t /*igraph*/) {
  const StageLayout layout = stage_layout(ndim, ncall);
  if (bveg2_.ndold < 1 || grid_axes_ < ndim) {
    throw IntegrationError("VEGAS: vegas1 needs a stored grid for " + std::to_string(ndim) +
                           " axes, but the stored grid covers " + std::to_string(grid_axes_) +
                           "; start with vegas or vegasn");
  }
  run(fxn, acc, ndim, layout, itmx, nprn, false);
}

void Vegas::run(Integrand fxn, double acc, std::int32_t ndim, const StageLayout& g, std::int32_t itmx,
                std::int32_t nprn, bool fresh_grid) {
  Bveg2& b = bveg2_;
  const auto axes = static_cast<std::size_t>(ndim);
  if (fresh_grid) {
    b.ndold = 1;
    for (std::size_t j = 0; j < axes; ++j) b.xgrid[j][0] = one;
    grid_axes_ = ndim;
  }
  b.it = 0;
  b.wisum = 0.0;
  b.i2sum = 0.0;
  b.wsum = 0.0;
  b.wi2sum = 0.0;
  b.callsum = 0.0;

  mds_ = g.mds;
  const std::int32_t nd = g.nd;
  if (nd != b.ndold) {
    const Axis ones = all_ones();
    const double rc = static_cast<double>(b.ndold) / nd;
    for (std::size_t j = 0; j < axes; ++j) rebin_axis(b.xgrid[j], ones, b.ndold, nd, rc);
    b.ndold = nd;
    grid_axes_ = ndim;  // axes beyond ndim keep the old bin count
    if (nprn != 0 && nprn != 10) {
      log_ << vegas_report::input_parameters_block(ndim, g.calls, b.it, itmx, acc, mds_, nd);
    }
  }
  if (nprn == 10) log_ << vegas_report::short_parameters_line(ndim, g.calls, itmx, acc, mds_, nd);

  double avg = 0.0;
  double sd = 0.0;
  double chi2 = 0.0;
  double v = 0.0;
  double flat_sum = 0.0;      // sum of the integrals of the flat iterations (no spread)
  std::int32_t flat_its = 0;  // their number
  do {
    b.it = b.it + 1;
    for (std::size_t j = 0; j < axes; ++j) {
      b.nhits[j].fill(0);
      b.convce[j].fill(0.0);
      b.delti[j].fill(0.0);
    }
    double ti = 0.0;
    double tsi = 0.0;
    sample(fxn, ndim, g, ti, tsi);

    const double integral = ti / g.calls;
    v = tsi * g.dv2g;
    const double i2 = integral * integral;
    // Iteration weight w = I^2/V (the squared integral over its variance).
    // V <= 0 means the points of the iteration showed no spread (a negative V
    // is rounding of the box variances). That is no evidence of an exact
    // estimate (a step can fall between the points of a box), so such a flat
    // iteration carries no error estimate: V = 0 and weight 0, instead of the
    // infinite or undefined weight of the formula. Non-finite values are left
    // to flow through.
    double w = 0.0;
    if (v <= 0.0) {
      v = 0.0;
      flat_sum = flat_sum + integral;
      ++flat_its;
    } else {
      w = i2 / v;
    }
    b.wisum = b.wisum + integral * w;
    b.i2sum = b.i2sum + i2;
    b.wsum = b.wsum + w;
    b.wi2sum = b.wi2sum + i2 * w;
    b.callsum = b.callsum + g.calls;

    if (flat_its == b.it) {
      // Every iteration so far was flat (an integrand that vanishes, or is
      // constant on the grid, everywhere): the result is the plain mean of
      // the iteration integrals with no error, 0 +- 0 for a vanishing integrand.
      avg = flat_sum / flat_its;
      sd = 0.0;
      chi2 = 0.0;
    } else {
      avg = b.wisum / b.wsum;
      const double s = b.it * b.wsum / b.i2sum;
      chi2 = 0.0;
      if (b.it > 1) chi2 = s * (b.wi2sum / b.wsum - avg * avg) / (b.it - 1);
      sd = std::sqrt(one / s);
    }

    if (nprn != 0) {
      v = std::sqrt(v);
      if (nprn == 10) {
        log_ << vegas_report::iteration_line(b.it, integral, v, avg, sd, chi2);
      } else {
        log_ << vegas_report::iteration_block(nprn, b.it, integral, v, avg, sd, chi2);
        if (nprn < 0) {
          for (std::int32_t j = 1; j <= ndim; ++j) log_ << vegas_report::grid_dump(j, b, nd);
        }
      }
      resu_ = avg;
    }
    result_ = Result{avg, sd, integral, v};
    refine(ndim, nd);
  } while (b.it < itmx && std::abs(sd / avg) > std::abs(acc));

  result_ = Result{avg, sd, chi2, v};
}

void Vegas::sample(Integrand fxn, std::int32_t ndim, const StageLayout& g, double& ti, double& tsi) {
  Bveg2& b = bveg2_;
  const auto axes = static_cast<std::size_t>(ndim);
  const std::int32_t nd = g.nd;
  const double xnd = nd;
  std::array<std::int32_t, vegas_mxdim> kg{};  // stratum counters, 1..ng
  std::array<std::int32_t, vegas_mxdim> ia{};  // bin of the current point, 1..nd
  std::array<double, vegas_mxdim> q{};
  std::array<double, vegas_mxdim> x{};
  kg.fill(1);
  const std::span<const double> point(x.data(), axes);

  for (;;) {
    double fb = 0.0;
    double f2b = 0.0;
    for (std::int32_t n = 0; n < g.npg; ++n) {
      for (std::size_t j = 0; j < axes; ++j) q[j] = rng_.randm();
      double weight = one;  // times the Jacobian of the region, 1
      for (std::size_t j = 0; j < axes; ++j) {
        const double xn = (kg[j] - q[j]) * g.dxg + one;
        std::int32_t bin = static_cast<std::int32_t>(xn);
        // A draw of exactly 0 in the last stratum lands on the upper end of
        // the axis, xn = nd + 1: it belongs to the last bin (at its upper edge).
        if (bin > nd) bin = nd;
        ia[j] = bin;
        const Axis& xg = b.xgrid[j];
        double width = 0.0;
        double pos = 0.0;
        if (bin <= 1) {
          width = xg[0];
          pos = (xn - bin) * width;
        } else {
          const auto i = static_cast<std::size_t>(bin - 1);
          width = xg[i] - xg[i - 1];
          pos = xg[i - 1] + (xn - bin) * width;
        }
        x[j] = xl + pos * (xu - xl);
        // Evaluated left to right: (weight * width) * nd.
        weight = weight * width * xnd;
      }
      const double f = fxn(point) * weight;
      fb = fb + f;
      f2b = f2b + f * f;
      for (std::size_t j = 0; j < axes; ++j) {
        const auto i = static_cast<std::size_t>(ia[j] - 1);
        b.nhits[j][i] += 1;
        b.delti[j][i] = b.delti[j][i] + f / g.calls;
        if (mds_ >= 0) b.convce[j][i] = b.convce[j][i] + f * f;
      }
    }
    // npg * sum f^2 - (sum f)^2 of the box, as a product of sum and difference.
    f2b = std::sqrt(f2b * g.npg);
    f2b = (f2b + fb) * (f2b - fb);
    ti = ti + fb;
    tsi = tsi + f2b;
    if (mds_ < 0) {
      for (std::size_t j = 0; j < axes; ++j) {
        const auto i = static_cast<std::size_t>(ia[j] - 1);
        b.convce[j][i] = b.convce[j][i] + f2b;
      }
    }
    // Next box: an odometer over the strata with the last axis turning fastest.
    std::int32_t k = ndim - 1;
    for (; k >= 0; --k) {
      const auto kk = static_cast<std::size_t>(k);
      kg[kk] = kg[kk] % g.ng + 1;
      if (kg[kk] != 1) break;
    }
    if (k < 0) return;
  }
}

void Vegas::refine(std::int32_t ndim, std::int32_t nd) {
  Bveg2& b = bveg2_;
  const auto bins = static_cast<std::size_t>(nd);
  for (std::size_t j = 0; j < static_cast<std::size_t>(ndim); ++j) {
    Axis& cv = b.convce[j];
    for (std::size_t i = 0; i < bins; ++i) {
      if (b.nhits[j][i] > 0) cv[i] = cv[i] / b.nhits[j][i];
    }
    double dt = 0.0;
    for (std::size_t i = 0; i < bins; ++i) dt = dt + cv[i];
    Axis r{};
    double rsum = 0.0;
    for (std::size_t i = 0; i < bins; ++i) {
      r[i] = 0.0;
      if (cv[i] > 0.0) {
        const double t = dt / cv[i];
        // t = 1: the bin holds all the weight of the axis; the damped weight
        // tends to 1 there (the formula itself gives 0/0).
        r[i] = t == one ? one : std::pow((t - one) / t / std::log(t), alph);
      }
      rsum = rsum + r[i];
    }
    const double rc = rsum / nd;
    // No positive finite weight on the axis (the integrand vanished at every
    // point of it, or its weights are not finite): the axis keeps its grid.
    if (!(rc > 0.0) || !std::isfinite(rc)) continue;
    rebin_axis(b.xgrid[j], r, nd, nd, rc);
  }
}

}  // namespace ruxa
