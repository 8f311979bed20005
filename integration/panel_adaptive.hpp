// Adaptive vector Gauss-Kronrod integration over given panels: every node
// gives m values, of which the first n carry a rule error and may steer the
// refinement. Each step splits the region whose error is largest measured in
// tolerances, at the preferred cut ("soft" points, e.g. density knots) nearest
// its middle when one lies in its middle half, else in two. Totals are summed
// afresh over the regions in their order, and each region's rule in node
// order, so the digits do not depend on how the nodes were evaluated.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "integration/gauss_kronrod.hpp"

namespace ruxa {

struct PanelRegion {
  double a, b;
  std::size_t offset;  // of the region's m values and n errors in PanelLevel::store
};

// The state of one adaptive integration, reused from call to call.
struct PanelLevel {
  std::vector<PanelRegion> regions;
  std::vector<double> store;  // per region: m rule values, then n |Kronrod - Gauss|
  std::vector<double> total, total_error;
  std::vector<double> buffer, gauss, tolerance;
};

// One rule over a region of width h from its nodes' values (node i's m values
// at values + i m): the Kronrod sums of all m into sum, |Kronrod - Gauss| of
// the first n into error (gauss: n work values).
inline void rule_sums(const GaussKronrod15& r, const double* values, std::size_t m, std::size_t n, double h,
                      double* sum, double* error, double* gauss) {
  const std::size_t nr = r.t.size();
  std::fill(sum, sum + m, 0.0);
  std::fill(gauss, gauss + n, 0.0);
  for (std::size_t i = 0; i < nr; ++i) {
    const double* f = values + i * m;
    for (std::size_t c = 0; c < m; ++c) sum[c] += r.kronrod[i] * f[c];
    if (r.gauss[i] != 0.0)
      for (std::size_t c = 0; c < n; ++c) gauss[c] += r.gauss[i] * f[c];
  }
  for (std::size_t c = 0; c < m; ++c) sum[c] *= h;
  for (std::size_t c = 0; c < n; ++c) error[c] = std::fabs(sum[c] - h * gauss[c]);
}

// Integrates over the panels between consecutive `breaks` (empty panels
// skipped) until every component c < n with steer(c) has its summed error
// within max(rel |total|, abs). f(nodes, values) fills m values per node.
// Returns false when max_regions regions did not suffice (the level then holds
// the last totals).
template <class F, class Steer>
bool panel_adaptive(const GaussKronrod15& r, F&& f, const std::vector<double>& breaks, const std::vector<double>& soft,
                    std::size_t m, std::size_t n, double rel, double abs, std::size_t max_regions, PanelLevel& lv,
                    Steer&& steer) {
  const std::size_t nr = r.t.size();
  lv.regions.clear();
  lv.store.clear();
  lv.total.assign(m, 0.0);
  lv.total_error.assign(n, 0.0);
  lv.gauss.assign(n, 0.0);
  lv.tolerance.assign(n, 0.0);
  // The nodes of a list of regions, values into one buffer per node, then
  // each region's rule summed in node order.
  std::vector<double> nodes;
  std::vector<PanelRegion> batch;
  auto evaluate = [&](const std::vector<PanelRegion>& todo) {
    nodes.clear();
    for (const PanelRegion& g : todo)
      for (std::size_t i = 0; i < nr; ++i) nodes.push_back(g.a + (g.b - g.a) * r.t[i]);
    lv.buffer.resize(nodes.size() * m);
    f(nodes, lv.buffer);
    for (std::size_t q = 0; q < todo.size(); ++q) {
      const std::size_t off = lv.store.size();
      lv.store.resize(off + m + n, 0.0);
      double* sum = lv.store.data() + off;
      rule_sums(r, lv.buffer.data() + q * nr * m, m, n, todo[q].b - todo[q].a, sum, sum + m, lv.gauss.data());
      lv.regions.push_back({todo[q].a, todo[q].b, off});
    }
  };
  batch.clear();
  for (std::size_t i = 0; i + 1 < breaks.size(); ++i)
    if (breaks[i + 1] > breaks[i]) batch.push_back({breaks[i], breaks[i + 1], 0});
  evaluate(batch);

  for (;;) {
    std::fill(lv.total.begin(), lv.total.end(), 0.0);
    std::fill(lv.total_error.begin(), lv.total_error.end(), 0.0);
    for (const PanelRegion& g : lv.regions) {
      const double* sum = lv.store.data() + g.offset;
      for (std::size_t c = 0; c < m; ++c) lv.total[c] += sum[c];
      for (std::size_t c = 0; c < n; ++c) lv.total_error[c] += sum[m + c];
    }
    bool done = true;
    std::vector<double>& tol = lv.tolerance;
    for (std::size_t c = 0; c < n; ++c) {
      tol[c] = std::max(rel * std::fabs(lv.total[c]), abs);
      if (steer(c) && !(lv.total_error[c] <= tol[c])) done = false;
    }
    if (done) return true;
    if (lv.regions.size() >= max_regions) return false;
    std::size_t worst = 0;
    double bad = -1.0;
    for (std::size_t i = 0; i < lv.regions.size(); ++i) {
      const double* err = lv.store.data() + lv.regions[i].offset + m;
      double b = 0.0;
      for (std::size_t c = 0; c < n; ++c)
        if (steer(c)) b = std::max(b, err[c] / tol[c]);
      if (b > bad) {
        bad = b;
        worst = i;
      }
    }
    const PanelRegion w = lv.regions[worst];
    lv.regions.erase(lv.regions.begin() + static_cast<std::ptrdiff_t>(worst));
    const double mid = 0.5 * (w.a + w.b), q = 0.25 * (w.b - w.a);
    double cut = mid;
    auto it = std::lower_bound(soft.begin(), soft.end(), mid - q);
    double best = q;
    for (; it != soft.end() && *it <= mid + q; ++it) {
      if (std::fabs(*it - mid) < best && *it > w.a && *it < w.b) {
        best = std::fabs(*it - mid);
        cut = *it;
      }
    }
    batch.assign({PanelRegion{w.a, cut, 0}, PanelRegion{cut, w.b, 0}});
    evaluate(batch);
  }
}

}  // namespace ruxa
