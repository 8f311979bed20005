#include "integration/event_grid.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "common/error.hpp"

namespace ruxa {

namespace {

std::string format(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The largest double below 1: where a point whose bin arithmetic rounds up
// to the upper edge 1 is put back, so that x stays in [0, 1).
constexpr double below_one = 1.0 - 0x1.0p-53;

}  // namespace

EventGrid::EventGrid(int dimensions, int bins) : dims_(dimensions), bins_(bins) {
  if (dimensions < 1) throw IntegrationError("event VEGAS grid: " + std::to_string(dimensions) + " axes, at least 1 needed");
  if (bins < 2) throw IntegrationError("event VEGAS grid: " + std::to_string(bins) + " bins per axis, at least 2 needed");
  const auto stride = static_cast<std::size_t>(bins) + 1;
  edges_.resize(static_cast<std::size_t>(dimensions) * stride);
  for (int a = 0; a < dimensions; ++a) {
    double* e = edges_.data() + static_cast<std::size_t>(a) * stride;
    for (int k = 0; k <= bins; ++k) e[k] = static_cast<double>(k) / static_cast<double>(bins);
  }
  scratch_.resize(3 * static_cast<std::size_t>(bins) + 1);
}

EventGrid::EventGrid(int dimensions, int bins, std::span<const double> edges) : EventGrid(dimensions, bins) {
  if (edges.size() != edges_.size())
    throw IntegrationError("event VEGAS grid: " + std::to_string(edges.size()) + " edges for " +
                           std::to_string(dimensions) + " axes of " + std::to_string(bins) + " bins (" +
                           std::to_string(edges_.size()) + " needed)");
  const auto stride = static_cast<std::size_t>(bins) + 1;
  for (int a = 0; a < dimensions; ++a) {
    const auto e = edges.subspan(static_cast<std::size_t>(a) * stride, stride);
    bool ordered = e.front() == 0.0 && e.back() == 1.0;
    for (std::size_t k = 1; ordered && k < stride; ++k) ordered = e[k - 1] <= e[k];
    if (!ordered)
      throw IntegrationError("event VEGAS grid: the edges of axis " + std::to_string(a) +
                             " do not run from 0 to 1 without decreasing");
  }
  std::copy(edges.begin(), edges.end(), edges_.begin());
}

std::span<const double> EventGrid::edges(int axis) const {
  const auto stride = static_cast<std::size_t>(bins_) + 1;
  return std::span<const double>(edges_).subspan(static_cast<std::size_t>(axis) * stride, stride);
}

double EventGrid::map(std::span<const double> u, std::span<double> x, std::span<int> bin) const {
  const auto stride = static_cast<std::size_t>(bins_) + 1;
  const double nb = static_cast<double>(bins_);
  double jacobian = 1.0;
  const double* e = edges_.data();
  for (int a = 0; a < dims_; ++a, e += stride) {
    const double t = u[a] * nb;
    int i = static_cast<int>(t);
    // u * bins may round up to bins for u just below 1.
    i = std::clamp(i, 0, bins_ - 1);
    const double width = e[i + 1] - e[i];
    double xa = e[i] + (t - static_cast<double>(i)) * width;
    if (xa >= 1.0) xa = below_one;
    x[a] = xa;
    bin[a] = i;
    jacobian *= nb * width;
  }
  return jacobian;
}

void EventGrid::refine(std::span<const double> weights, double alpha) {
  const std::size_t n = static_cast<std::size_t>(dims_) * static_cast<std::size_t>(bins_);
  if (weights.size() != n)
    throw IntegrationError("event VEGAS grid: " + std::to_string(weights.size()) + " refinement weights for " +
                           std::to_string(dims_) + " axes of " + std::to_string(bins_) + " bins (" + std::to_string(n) +
                           " needed)");
  if (!(alpha >= 0.0) || !std::isfinite(alpha))
    throw IntegrationError("event VEGAS grid: damping alpha " + format(alpha) + ", a finite value >= 0 needed");
  if (alpha == 0.0) return;
  for (int a = 0; a < dims_; ++a)
    refine_axis(a, weights.subspan(static_cast<std::size_t>(a) * static_cast<std::size_t>(bins_),
                                   static_cast<std::size_t>(bins_)),
                alpha);
}

void EventGrid::refine_axis(int axis, std::span<const double> w, double alpha) {
  const int nb = bins_;
  double wmax = 0.0;
  for (const double v : w) {
    if (!std::isfinite(v) || v < 0.0) return;
    wmax = std::max(wmax, v);
  }
  if (wmax == 0.0) return;

  // Smoothing with the neighbours, (1, 6, 1) / 8 ((7, 1) / 8 at the ends),
  // on weights scaled to at most 1 so that the axis total cannot overflow.
  // The flatter (1, 1, 1) / 3 answers a saw-tooth of the weights with one of
  // the opposite sign: as a bin's weight grows with the square of its
  // content, the refinement then feeds the saw-tooth of the bin contents
  // (it grows by about 1 + alpha / 5 an iteration) and after a few tens of
  // iterations the edges pair up, halving the bins that matter. (1, 6, 1)
  // passes half of a saw-tooth with its sign, so the refinement damps it.
  double* d = scratch_.data();
  double* m = d + nb;
  double* fresh = m + nb;  // nb + 1 new edges
  const double scale = 1.0 / wmax;
  d[0] = (7.0 * w[0] + w[1]) * scale / 8.0;
  for (int i = 1; i + 1 < nb; ++i) d[i] = (w[i - 1] + 6.0 * w[i] + w[i + 1]) * scale / 8.0;
  d[nb - 1] = (w[nb - 2] + 7.0 * w[nb - 1]) * scale / 8.0;
  double total = 0.0;
  for (int i = 0; i < nb; ++i) total += d[i];

  // Damping: a bin's share r becomes ((r - 1) / ln r)^alpha, which rises
  // with r but more slowly, so that one noisy iteration cannot empty the
  // rest of the axis.
  double damped = 0.0;
  for (int i = 0; i < nb; ++i) {
    const double r = d[i] / total;
    double v = 0.0;
    if (r >= 1.0)
      v = 1.0;
    else if (r > 0.0)
      v = std::pow((r - 1.0) / std::log(r), alpha);
    m[i] = v;
    damped += v;
  }
  if (!(damped > 0.0) || !std::isfinite(damped)) return;

  // New edges: every new bin takes damped / nb of the weight, spread
  // uniformly over each old bin.
  const double share = damped / static_cast<double>(nb);
  const double* e = edges_.data() + static_cast<std::size_t>(axis) * (static_cast<std::size_t>(nb) + 1);
  fresh[0] = 0.0;
  int i = 0;          // the old bin the next edge falls into
  double used = 0.0;  // its weight taken by the new bins before
  for (int k = 1; k < nb; ++k) {
    double want = share;
    while (i < nb - 1 && m[i] - used < want) {
      want -= m[i] - used;
      used = 0.0;
      ++i;
    }
    used += want;
    const double fraction = m[i] > 0.0 ? std::min(1.0, used / m[i]) : 1.0;
    fresh[k] = std::clamp(e[i] + fraction * (e[i + 1] - e[i]), fresh[k - 1], 1.0);
  }
  fresh[nb] = 1.0;
  std::copy(fresh, fresh + nb + 1, edges_.data() + static_cast<std::size_t>(axis) * (static_cast<std::size_t>(nb) + 1));
}

}  // namespace ruxa
