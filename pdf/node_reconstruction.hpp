// Densities inside a Q panel from the densities at the knots. Between two
// neighbouring Q knots the interpolated density at fixed x is a cubic in the
// scale variable of DensityKnots, fixed by four nodes of the panel (its two
// knots and two interior points). The interpolation in Q is linear in the
// grid's values at the knots around the panel, with weights that depend on
// neither x nor the parton, so the density at each interior node is a fixed
// combination of the densities at a few neighbouring knots. A z integral over
// the scale then needs the densities at the knots only.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "pdf/density_access.hpp"
#include "pdf/knots.hpp"

namespace ruxa {

// The four interpolation nodes of a Q panel, as fractions of its width in the
// scale variable: the Chebyshev-Lobatto points of a cubic.
inline constexpr std::array<double, 4> kPanelNodeFraction{0.0, 0.25, 0.75, 1.0};

// Lagrange weights of the four panel nodes at fraction r of the panel.
inline std::array<double, 4> panel_lagrange(double r) {
  std::array<double, 4> l{};
  for (std::size_t j = 0; j < 4; ++j) {
    double p = 1.0;
    for (std::size_t i = 0; i < 4; ++i)
      if (i != j) p *= (r - kPanelNodeFraction[i]) / (kPanelNodeFraction[j] - kPanelNodeFraction[i]);
    l[j] = p;
  }
  return l;
}

// The densities at the interior nodes 1 and 2 of one Q panel as
// f(node j) = sum_c weights[j - 1][c] f(knot first + c), c < count.
struct NodeReconstruction {
  bool ok = false;  // the combination reproduces the grid (else unusable)
  std::size_t first = 0, count = 0;
  std::array<std::array<double, 6>, 2> weights{};
};

// One reconstruction per Q panel of knots.q, found by least squares on probe
// densities (x spread over the grid, every parton) from the knots one and
// then two beyond the panel on each side, and accepted only where the
// combination reproduces the probes to rounding (1e-12 relative) and the
// four nodes' cubic reproduces the density at a fifth point (1e-11).
std::vector<NodeReconstruction> reconstruct_nodes(const DensityKnots& knots, const DensityAccess& densities);

}  // namespace ruxa
