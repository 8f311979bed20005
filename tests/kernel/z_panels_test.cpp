// The z panels of one shat and the maps of their rule nodes: edges at every
// knot crossing and no panel too wide, and integrals with the threshold and
// the end-point logarithms that the maps are there to make smooth.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "integration/gauss_kronrod.hpp"
#include "kernel/vh/z_panels.hpp"

namespace ruxa::vh {
namespace {

struct Layout {
  DensityKnots knots;
  std::vector<double> xi_f{0.5, 1.0, 2.0}, xi_r{1.0, 2.0};
  ZPanelLayout of(bool fixed, bool nnlo) const { return {&knots, xi_f, xi_r, fixed, nnlo}; }
};

Layout grid() {
  Layout l;
  for (double q = 1.3; q < 2e4; q *= 1.35) l.knots.q.push_back(q);
  l.knots.x = {1e-5, 0.1, 1.0};
  l.knots.alphas_q = {50.0, 150.0, 400.0};
  return l;
}

TEST(ZPanels, EdgesAtEveryCrossingAndNoPanelTooWide) {
  const Layout l = grid();
  const double shat = 400.0 * 400.0, z0 = 0.05, w = 1.0 - z0;
  for (const bool nnlo : {false, true}) {
    std::vector<ZEdge> e;
    z_panel_edges(l.of(false, nnlo), shat, z0, w, e);
    ASSERT_GT(e.size(), 10u);
    EXPECT_EQ(e.front().z, z0);
    EXPECT_EQ(e.front().omz, w);
    EXPECT_EQ(e.back().z, 1.0);
    EXPECT_EQ(e.back().omz, 0.0);
    for (std::size_t i = 0; i + 1 < e.size(); ++i) {
      EXPECT_LT(e[i].z, e[i + 1].z);
      EXPECT_NEAR(e[i].z + e[i].omz, 1.0, 1e-15);
      EXPECT_LE(e[i + 1].z, ZPanelLayout::kMaxRatio * e[i].z * (1.0 + 1e-15));
      if (i + 2 < e.size()) {
        EXPECT_LE(e[i].omz, ZPanelLayout::kMaxRatio * e[i + 1].omz * (1.0 + 1e-15));
      }
    }
    // Every crossing of a density knot by mu_F = xi_F sqrt(z shat), and of a
    // coupling knot by mu_R, is an edge.
    auto has = [&](double z) {
      for (const ZEdge& g : e)
        if (std::fabs(g.z - z) <= 1e-12 * z) return true;
      return false;
    };
    for (const double xi : l.xi_f)
      for (const double q : l.knots.q) {
        const double z = q * q / (xi * xi * shat);
        if (z > z0 && z < 1.0) {
          EXPECT_TRUE(has(z)) << "mu_F crossing " << q << " at xi " << xi;
        }
      }
    for (const double xi : l.xi_r)
      for (const double q : l.knots.alphas_q) {
        const double z = q * q / (xi * xi * shat);
        if (z > z0 && z < 1.0) {
          EXPECT_TRUE(has(z)) << "mu_R crossing " << q << " at xi " << xi;
        }
      }
    // NNLO: the last panel starts at most a hundredth of the way from the
    // threshold, approached geometrically in 1 - z (checked above).
    if (nnlo) {
      EXPECT_LE(e[e.size() - 2].omz, ZPanelLayout::kNnloLastPanel * w);
    }
  }
  // A fixed scale crosses nothing: only the ratio splits remain, geometric in z.
  std::vector<ZEdge> e;
  z_panel_edges(l.of(true, false), shat, z0, w, e);
  for (std::size_t i = 1; i + 1 < e.size(); ++i) {
    const double r = e[i + 1].z / e[i].z;
    EXPECT_TRUE(r > 1.0 && r <= ZPanelLayout::kMaxRatio * (1.0 + 1e-15)) << i;
  }
}

// Sums over the panels of the rule on the mapped nodes.
struct Sums {
  double plain = 0.0, with_log = 0.0;
};
template <class G, class H>
Sums integrate(const std::vector<ZEdge>& e, double z0, bool nnlo, G&& g, H&& h) {
  const GaussKronrod15& r = gauss_kronrod15();
  Sums s;
  for (std::size_t p = 0; p + 1 < e.size(); ++p) {
    const ZPanel panel{e[p], e[p + 1], z0, p == 0, p + 2 == e.size()};
    for (std::size_t i = 0; i < 15; ++i) {
      const ZNode n = nnlo ? panel.nnlo_node(r.t[i]) : panel.nlo_node(r.t[i]);
      EXPECT_NEAR(n.z + n.omz, 1.0, 1e-15);
      s.plain += r.kronrod[i] * n.dz * g(n.z, n.omz);
      // ln(1 - z) = log_c + log_power ln(1 - t), the second part by product weights
      if (!nnlo) s.with_log += n.dz * h(n.z) * (r.kronrod[i] * n.log_c + n.log_power * r.log_kronrod[i]);
    }
  }
  return s;
}

// The square-root threshold, z ln(1 - z) at NLO (product weights in the last
// panel), and ln^3(1 - z) at NNLO (the (1 - t)^4 map), against their closed
// forms; on panels with crossings and on one panel holding both ends.
TEST(ZPanels, MapsIntegrateTheThresholdAndTheEndPointLogarithms) {
  const Layout l = grid();
  for (const double z0 : {0.05, 0.93}) {
    const double w = 1.0 - z0;
    const double sqrt_exact = 2.0 / 3.0 * w * std::sqrt(w);
    // int_0^w (1 - u) ln u du
    const double zlog_exact = (w * std::log(w) - w) - (w * w / 2.0 * std::log(w) - w * w / 4.0);
    // int_0^w ln^3 u du
    const double lw = std::log(w);
    const double log3_exact = w * (lw * lw * lw - 3.0 * lw * lw + 6.0 * lw - 6.0);
    for (const bool fixed : {false, true}) {
      std::vector<ZEdge> e;
      const double shat = 300.0 * 300.0;
      z_panel_edges(l.of(fixed, false), shat, z0, w, e);
      const Sums nlo = integrate(
          e, z0, false, [z0](double z, double) { return std::sqrt(z - z0); }, [](double z) { return z; });
      EXPECT_NEAR(nlo.plain, sqrt_exact, 1e-13 * sqrt_exact) << z0 << " panels " << e.size();
      EXPECT_NEAR(nlo.with_log, zlog_exact, 1e-13 * std::fabs(zlog_exact)) << z0 << " panels " << e.size();
      z_panel_edges(l.of(fixed, true), shat, z0, w, e);
      const Sums nnlo = integrate(
          e, z0, true,
          [](double, double omz) {
            const double lo = std::log(omz);
            return lo * lo * lo;
          },
          [](double) { return 0.0; });
      EXPECT_NEAR(nnlo.plain, log3_exact, 1e-8 * std::fabs(log3_exact)) << z0 << " panels " << e.size();
    }
  }
}

}  // namespace
}  // namespace ruxa::vh
