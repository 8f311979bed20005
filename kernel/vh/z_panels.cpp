/*
 * Builds the ordered panel edges in z for one shat: scale crossings and the two end points are
 * sorted and thinned, NNLO gains an edge near z = 1, and splitting comes last so that it also
 * covers that edge.
 */
#include "kernel/vh/z_panels.hpp"

#include <algorithm>
#include <cstddef>

namespace ruxa::vh {

void z_panel_edges(const ZPanelLayout& layout, double shat, double z0, double w, std::vector<ZEdge>& edges) {
  edges.clear();
  auto crossing = [&](double q, double xi) {
    const double e = xi * xi * shat;  // M(HV)^2 = q^2 / xi^2 at z = q^2 / e
    const double z = (q * q) / e;
    if (z > z0 && z < 1.0) edges.push_back({z, (e - q * q) / e});
  };
  if (!layout.fixed_scale) {
    for (double xi : layout.xi_f)
      for (double q : layout.knots->q) crossing(q, xi);
    for (double xi : layout.xi_r)
      for (double q : layout.knots->alphas_q) crossing(q, xi);
  }
  edges.push_back({z0, w});
  edges.push_back({1.0, 0.0});
  std::sort(edges.begin(), edges.end(), [](const ZEdge& a, const ZEdge& b) { return a.z < b.z; });
  {
    std::size_t out = 0;
    for (std::size_t i = 0; i < edges.size(); ++i)
      if (out == 0 || edges[i].z - edges[out - 1].z > 1e-12 * edges[i].z) edges[out++] = edges[i];
    edges.resize(out);
    // Merging keeps the lower edge of a close pair, so a crossing just below 1 can displace the
    // end point; this restores it exactly.
    edges.back() = {1.0, 0.0};
  }
  if (layout.nnlo) {
    const double om = ZPanelLayout::kNnloLastPanel * edges[edges.size() - 2].omz;
    edges.insert(edges.end() - 1, ZEdge{1.0 - om, om});
  }
  constexpr double ratio = ZPanelLayout::kMaxRatio;
  // The index stays put after a split, so the left part is tested again: [0.25, 0.5] is cut at
  // 0.354, then at 0.297, where the ratio 1.19 passes.
  for (std::size_t i = 0; i + 1 < edges.size();) {
    const ZEdge a = edges[i], b = edges[i + 1];
    if (b.z > ratio * a.z) {
      const double zm = std::sqrt(a.z * b.z);
      edges.insert(edges.begin() + static_cast<std::ptrdiff_t>(i) + 1, ZEdge{zm, 1.0 - zm});
      continue;
    }
    if (b.omz > 0.0 && a.omz > ratio * b.omz) {
      const double om = std::sqrt(a.omz * b.omz);
      edges.insert(edges.begin() + static_cast<std::ptrdiff_t>(i) + 1, ZEdge{1.0 - om, om});
      continue;
    }
    ++i;
  }
}

}  // namespace ruxa::vh
