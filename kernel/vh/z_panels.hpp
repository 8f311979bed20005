// The panels of the partonic z = Q^2 / shat integral of one shat, and the maps
// of a panel's rule nodes to z. The integrand of a coefficient function is
// only once differentiable where mu_F(z) or mu_R(z) crosses a knot of the
// densities or of an interpolated coupling, has a square-root threshold at
// z0 = tau0 / tau, and powers of ln(1 - z) at z = 1 (the regular parts and the
// subtracted plus distributions). Panel edges go at the crossings; the maps
// flatten the threshold and the logarithm. 1 - z is carried as a variable of
// its own, so that it keeps its digits near z = 1.
#pragma once

#include <cmath>
#include <span>
#include <vector>

#include "pdf/knots.hpp"

namespace ruxa::vh {

struct ZEdge {
  double z, omz;  // z and 1 - z
};

// What places the panel edges of one shat.
struct ZPanelLayout {
  static constexpr double kMaxRatio = 1.25;        // no panel wider than this factor in z or in 1 - z
  static constexpr double kNnloLastPanel = 0.01;  // NNLO: the last panel's reach, of the panel before it
  const DensityKnots* knots = nullptr;  // Q knots of the densities and of the coupling
  std::span<const double> xi_f;  // the distinct factorisation factors, mu_F = xi_F M(VH)
  std::span<const double> xi_r;  // the distinct renormalisation factors
  bool fixed_scale = false;  // scales independent of z: no crossings
  bool nnlo = false;         // the (1 - t)^4 end panel and its geometric approach
};

// The edges from the threshold (z0, w = 1 - z0) to (1, 0): at every z where a
// scale crosses a knot; for NNLO one more edge a hundredth of the last panel's
// width before z = 1; then wide panels halved geometrically in z, and in
// 1 - z where a panel ends short of z = 1 (there the plus distributions
// subtract the densities at z = 1, and (f(z) - f(1)) / (1 - z) is smooth only
// on the scale of the panel's distance from z = 1).
void z_panel_edges(const ZPanelLayout& layout, double shat, double z0, double w, std::vector<ZEdge>& edges);

// A rule node mapped into a panel: z, 1 - z and dz/dt; for the NLO maps also
// ln(1 - z) as log_c + log_power ln(1 - t), where the product weights of
// ln(1 - t) take the log_power part.
struct ZNode {
  double z, omz, dz;
  double log_c = 0.0, log_power = 0.0;
};

// One panel [a, b] of z, the first from the threshold z0 and/or the last to z = 1.
struct ZPanel {
  ZEdge a, b;
  double z0;
  bool first, end;
  double width() const { return a.omz - b.omz; }

  // NLO: in the first panel the square-root threshold z - z0 = d t^2; in the
  // last 1 - z = d (1 - t), ln(1 - z) = ln d + ln(1 - t) (ln(1 - t) by product
  // weights); both in one panel: z - z0 ~ t^2 and 1 - z = d (1 - t)^2 (1 + 2 t).
  ZNode nlo_node(double t) const {
    const double d = width(), omt = 1.0 - t;
    ZNode n{};
    if (first && end) {
      n.omz = d * (omt * omt) * (1.0 + 2.0 * t);
      n.z = z0 + d * (t * t) * (3.0 - 2.0 * t);
      n.dz = d * 6.0 * t * omt;
      n.log_c = std::log(d * (1.0 + 2.0 * t));
      n.log_power = 2.0;
    } else if (first) {
      n.z = z0 + d * (t * t);
      n.omz = b.omz + d * (1.0 - t * t);
      n.dz = d * 2.0 * t;
      n.log_c = std::log(n.omz);
      n.log_power = 0.0;
    } else if (end) {
      n.omz = d * omt;
      n.z = 1.0 - n.omz;
      n.dz = d;
      n.log_c = std::log(d);
      n.log_power = 1.0;
    } else {
      n.z = a.z + d * t;
      n.omz = b.omz + d * omt;
      n.dz = d;
      n.log_c = std::log(n.omz);
      n.log_power = 0.0;
    }
    return n;
  }

  // NNLO: in the last panel 1 - z = d (1 - t)^4, which leaves the ln^k(1 - z),
  // k <= 3, a factor (1 - t)^3 that the rule integrates well (with the
  // threshold in the same panel, (1 + 4 t) makes z - z0 ~ t^2); the first
  // panel and the others as for NLO.
  ZNode nnlo_node(double t) const {
    const double d = width(), omt = 1.0 - t;
    ZNode n{};
    if (end) {
      const double omt3 = omt * omt * omt;
      if (first) {
        n.omz = d * (omt3 * omt) * (1.0 + 4.0 * t);
        n.dz = d * 20.0 * t * omt3;
      } else {
        n.omz = d * (omt3 * omt);
        n.dz = d * 4.0 * omt3;
      }
      n.z = 1.0 - n.omz;
    } else if (first) {
      n.z = z0 + d * (t * t);
      n.omz = b.omz + d * (1.0 - t * t);
      n.dz = d * 2.0 * t;
    } else {
      n.z = a.z + d * t;
      n.omz = b.omz + d * omt;
      n.dz = d;
    }
    return n;
  }
};

}  // namespace ruxa::vh
