/*
 * Finds, for each Q panel, fixed weights that give the densities at the panel's two interior nodes
 * from those at nearby knots. Densities are sampled at a set of probe x values, a least-squares
 * fit over x and parton yields the weights, and two checks decide whether they are kept. Knot
 * samples are fetched once and shared by all panels, while the interior samples belong to one
 * panel. A panel that fails keeps ok = false, which a caller must test before using its weights.
 */
#include "pdf/node_reconstruction.hpp"

#include <algorithm>
#include <cmath>

namespace ruxa {

// Entry p describes the panel between knots p and p + 1. Fewer than two knots give an empty
// vector; an x range too narrow to probe gives entries that are all unusable. knots.x must not be
// empty, as its ends are read without a check.
std::vector<NodeReconstruction> reconstruct_nodes(const DensityKnots& knots, const DensityAccess& densities) {
  const std::size_t nq = knots.q.size();
  std::vector<NodeReconstruction> recon(nq > 1 ? nq - 1 : 0);
  if (nq < 2) return recon;
  std::vector<double> vq(nq);  // scale variable of the knots
  for (std::size_t i = 0; i < nq; ++i) vq[i] = knots.variable(knots.q[i]);
  // Probe momentum fractions spread over the grid, between its knots.
  std::vector<double> xs;
  const double x_lo = std::max(knots.x.front(), 1e-6), x_hi = std::min(knots.x.back(), 1.0) * 0.8;
  if (!(x_hi > x_lo)) return recon;
  constexpr int kProbes = 11;
  // Spaced evenly in ln x, with the offset 0.37 keeping the probes off both ends. For x_lo = 1e-6
  // and x_hi = 0.8 they run from about 1.6e-6 to 0.37.
  for (int i = 0; i < kProbes; ++i) xs.push_back(x_lo * std::pow(x_hi / x_lo, (i + 0.37) / kProbes));
  std::vector<PartonArray> at_knot(nq * xs.size());
  std::vector<bool> fetched(nq, false);
  // Fills a knot's samples at all probe x on first use. The returned reference stays valid because
  // at_knot is never resized.
  auto knot = [&](std::size_t i, std::size_t ix) -> const PartonArray& {
    if (!fetched[i]) {
      for (std::size_t j = 0; j < xs.size(); ++j) densities.struc(xs[j], knots.q[i], at_knot[i * xs.size() + j]);
      fetched[i] = true;
    }
    return at_knot[i * xs.size() + ix];
  };
  std::vector<PartonArray> target(xs.size());
  for (std::size_t p = 0; p + 1 < nq; ++p) {
    NodeReconstruction best{};
    // The narrower stencil is tried first and kept if it passes. In mid-grid, reach 1 uses 4 knots
    // and reach 2 uses 6, the capacity of weights; at the grid's edges the stencil is clipped, so
    // panel 0 with reach 1 has at most 3.
    for (const std::size_t reach : {std::size_t{1}, std::size_t{2}}) {
      NodeReconstruction r{};
      r.first = p >= reach ? p - reach : 0;
      const std::size_t last = std::min(nq - 1, p + 1 + reach);
      r.count = last - r.first + 1;
      r.ok = true;
      for (std::size_t j = 1; j <= 2 && r.ok; ++j) {
        const double mu = knots.scale(vq[p] + kPanelNodeFraction[j] * (vq[p + 1] - vq[p]));
        for (std::size_t ix = 0; ix < xs.size(); ++ix) densities.struc(xs[ix], mu, target[ix]);
        // Least squares by modified Gram-Schmidt in long double: columns are
        // the knots, rows the (x, parton) probes.
        const std::size_t rows = xs.size() * 13, cols = r.count;
        std::vector<long double> a(rows * cols), b(rows), rr(cols * cols, 0.0L);
        for (std::size_t ix = 0; ix < xs.size(); ++ix)
          for (std::size_t f = 0; f < 13; ++f) {
            const std::size_t row = ix * 13 + f;
            b[row] = target[ix][f];
            for (std::size_t c = 0; c < cols; ++c) a[row * cols + c] = knot(r.first + c, ix)[f];
          }
        std::vector<long double> proj(cols, 0.0L);
        for (std::size_t c = 0; c < cols && r.ok; ++c) {
          long double norm = 0.0L;
          for (std::size_t row = 0; row < rows; ++row) norm += a[row * cols + c] * a[row * cols + c];
          norm = std::sqrt(norm);
          // A zero column, such as a knot where all probed densities vanish, cannot be normalised.
          // The negated test also catches NaN.
          if (!(norm > 0.0L)) {
            r.ok = false;
            break;
          }
          rr[c * cols + c] = norm;
          for (std::size_t row = 0; row < rows; ++row) a[row * cols + c] /= norm;
          for (std::size_t d = c + 1; d < cols; ++d) {
            long double dot = 0.0L;
            for (std::size_t row = 0; row < rows; ++row) dot += a[row * cols + c] * a[row * cols + d];
            rr[c * cols + d] = dot;
            for (std::size_t row = 0; row < rows; ++row) a[row * cols + d] -= dot * a[row * cols + c];
          }
          long double dot = 0.0L;
          for (std::size_t row = 0; row < rows; ++row) dot += a[row * cols + c] * b[row];
          proj[c] = dot;
          // Removing each projection from b at once, as is done for the later columns, limits the
          // build-up of rounding error. It overwrites b, so the check below compares with target.
          for (std::size_t row = 0; row < rows; ++row) b[row] -= dot * a[row * cols + c];
        }
        if (!r.ok) break;
        // Solve R c = Q^T b.
        std::vector<long double> sol(cols, 0.0L);
        // Back substitution from the last column, since each unknown needs those after it. The
        // decrement inside the test lets the unsigned index reach 0 and stop.
        for (std::size_t c = cols; c-- > 0;) {
          long double v = proj[c];
          for (std::size_t d = c + 1; d < cols; ++d) v -= rr[c * cols + d] * sol[d];
          sol[c] = v / rr[c * cols + c];
        }
        for (std::size_t c = 0; c < cols; ++c) r.weights[j - 1][c] = static_cast<double>(sol[c]);
        // Accept only a combination that gives every probe to rounding.
        for (std::size_t ix = 0; ix < xs.size() && r.ok; ++ix) {
          for (std::size_t f = 0; f < 13; ++f) {
            double v = 0.0, scale = std::fabs(target[ix][f]);
            for (std::size_t c = 0; c < cols; ++c) {
              const double k = knot(r.first + c, ix)[f];
              v += r.weights[j - 1][c] * k;
              scale = std::max(scale, std::fabs(k));
            }
            // The tolerance is relative to the largest value entering the sum, so cancellation
            // between knots is not held against the fit. All zeros pass, and NaN fails through the
            // negation.
            if (!(std::fabs(v - target[ix][f]) <= 1e-12 * scale)) {
              r.ok = false;
              break;
            }
          }
        }
      }
      // And the density a cubic between the nodes: at a fifth point of the
      // panel the Lagrange combination of the four node values.
      if (r.ok) {
        // Lies between the nodes at 0.25 and 0.75, so the cubic is really tested; the weights
        // there are -0.112, 0.384, 0.896 and -0.168, which sum to 1.
        const double frac = 0.6;
        const auto l = panel_lagrange(frac);
        const double mu = knots.scale(vq[p] + frac * (vq[p + 1] - vq[p]));
        for (std::size_t ix = 0; ix < xs.size() && r.ok; ++ix) {
          PartonArray probe{};
          densities.struc(xs[ix], mu, probe);
          for (std::size_t f = 0; f < 13; ++f) {
            // The end nodes are knots and are taken directly; the middle two start at zero and are
            // summed from the fitted weights, so this tests the fit and the cubic together.
            double node[4] = {knot(p, ix)[f], 0.0, 0.0, knot(p + 1, ix)[f]};
            double scale = std::fabs(probe[f]);
            for (std::size_t j = 0; j < 2; ++j)
              for (std::size_t c = 0; c < r.count; ++c) node[j + 1] += r.weights[j][c] * knot(r.first + c, ix)[f];
            double v = 0.0;
            for (std::size_t j = 0; j < 4; ++j) {
              v += l[j] * node[j];
              scale = std::max(scale, std::fabs(node[j]));
            }
            if (!(std::fabs(v - probe[f]) <= 1e-11 * scale)) {
              r.ok = false;
              break;
            }
          }
        }
      }
      if (r.ok) {
        best = r;
        break;
      }
    }
    recon[p] = best;
  }
  return recon;
}

}  // namespace ruxa
