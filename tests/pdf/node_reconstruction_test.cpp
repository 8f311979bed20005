// The densities at the interior nodes of a Q panel as fixed combinations of
// the densities at neighbouring knots, on real grids: an LHAPDF set (cubic in
// ln Q^2) and a CTEQ6 table (cubic in ln ln(Q / Lambda)).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "model/records.hpp"
#include "pdf/cteq6/cteq6.hpp"
#include "pdf/lhapdf/grid.hpp"
#include "pdf/node_reconstruction.hpp"
#include "pdf/struc.hpp"
#include "tests/support/pdfdata.hpp"

namespace ruxa {
namespace {

std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double d = 0.0; in >> d;) v.push_back(d);
  return v;
}

void distinct_increasing(std::vector<double>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

class GridDensities final : public DensityAccess {
 public:
  explicit GridDensities(lhagrid::Grid g) : grid_(std::move(g)) {}

 private:
  void xfxq(double x, double q, PartonArray& f) const override { grid_.xfxq(x, q, f); }
  lhagrid::Grid grid_;
};

// A density grid and its knots, read independently of the program's sources.
struct GridUnderTest {
  std::string name;
  DensityKnots knots;
  std::unique_ptr<DensityAccess> densities;
  std::unique_ptr<Pause> pause;
  std::unique_ptr<Cteq6> cteq;
};

// The knots of an LHAPDF member file: each block after the header is a line of
// x knots, a line of Q knots, a line of parton ids and the values.
GridUnderTest lhapdf_grid(const std::filesystem::path& file) {
  GridUnderTest g;
  g.name = file.stem().string();
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line) && line.rfind("---", 0) != 0) {
  }
  while (std::getline(in, line)) {
    const std::vector<double> x = numbers(line);
    if (x.empty()) break;
    std::getline(in, line);
    const std::vector<double> q = numbers(line);
    g.knots.x.insert(g.knots.x.end(), x.begin(), x.end());
    g.knots.q.insert(g.knots.q.end(), q.begin(), q.end());
    while (std::getline(in, line) && line.rfind("---", 0) != 0) {
    }
  }
  distinct_increasing(g.knots.x);
  distinct_increasing(g.knots.q);
  g.densities = std::make_unique<GridDensities>(lhagrid::Grid::read(file));
  return g;
}

GridUnderTest cteq6_grid(const std::filesystem::path& folder, const char* name, std::int32_t iset) {
  GridUnderTest g;
  g.name = name;
  g.pause = std::make_unique<Pause>(std::cin, std::cerr);
  g.cteq = std::make_unique<Cteq6>(std::cerr, *g.pause, folder);
  g.cteq->setctq6(iset);
  DensitySource lib;
  lib.nset = iset;
  g.densities = std::make_unique<PartonDensities>(lib, g.cteq.get(), nullptr);
  const auto& p1 = g.cteq->ctqpar1();
  for (int i = 0; i <= g.cteq->ctqpar2().nt; ++i)
    g.knots.q.push_back(p1.lamtbl * std::exp(std::exp(p1.tv[static_cast<std::size_t>(i)])));
  for (int i = 0; i <= g.cteq->ctqpar2().nx; ++i)
    if (p1.xv[static_cast<std::size_t>(i)] > 0.0) g.knots.x.push_back(p1.xv[static_cast<std::size_t>(i)]);
  distinct_increasing(g.knots.x);
  distinct_increasing(g.knots.q);
  g.knots.loglog = true;
  g.knots.lambda = p1.lamtbl;
  return g;
}

// Per panel of the scales of these cross sections (10 GeV to 10 TeV): the
// reconstruction is found; at momentum fractions other than its probes and
// for every parton, the knot combination gives the grid's density at the two
// interior nodes to rounding, and the cubic of the four nodes gives it at
// points between them. Outside a panel its cubic misses (the kink at a knot),
// so a wrong panel or node order cannot pass.
void check(const GridUnderTest& g) {
  const DensityKnots& k = g.knots;
  ASSERT_GT(k.q.size(), 10u) << g.name;
  const std::vector<NodeReconstruction> recon = reconstruct_nodes(k, *g.densities);
  ASSERT_EQ(recon.size(), k.q.size() - 1) << g.name;
  std::size_t checked = 0;
  double worst_node = 0.0, worst_inside = 0.0, outside = 0.0;
  for (std::size_t p = 0; p + 1 < k.q.size(); ++p) {
    if (k.q[p] < 10.0 || k.q[p + 1] > 1e4) continue;
    const NodeReconstruction& r = recon[p];
    ASSERT_TRUE(r.ok) << g.name << " panel " << k.q[p] << " - " << k.q[p + 1] << " GeV";
    ASSERT_LE(r.first, p);
    ASSERT_GE(r.first + r.count, p + 2);
    ASSERT_LE(r.count, 6u);
    ++checked;
    const double v0 = k.variable(k.q[p]), v1 = k.variable(k.q[p + 1]);
    for (const double x : {2.3e-4, 0.0031, 0.047, 0.21, 0.52}) {
      std::vector<PartonArray> at_knot(r.count);
      for (std::size_t c = 0; c < r.count; ++c) g.densities->struc(x, k.q[r.first + c], at_knot[c]);
      std::array<PartonArray, 4> node{};
      node[0] = at_knot[p - r.first];
      node[3] = at_knot[p + 1 - r.first];
      for (std::size_t j = 1; j <= 2; ++j) {
        PartonArray exact{};
        g.densities->struc(x, k.scale(v0 + kPanelNodeFraction[j] * (v1 - v0)), exact);
        for (std::size_t f = 0; f < exact.size(); ++f) {
          double sum = 0.0, scale = std::fabs(exact[f]);
          for (std::size_t c = 0; c < r.count; ++c) {
            sum += r.weights[j - 1][c] * at_knot[c][f];
            scale = std::max(scale, std::fabs(at_knot[c][f]));
          }
          node[j][f] = sum;
          if (scale > 0.0) worst_node = std::max(worst_node, std::fabs(sum - exact[f]) / scale);
        }
      }
      for (const double frac : {0.07, 0.4, 0.93, 1.5}) {
        PartonArray exact{};
        g.densities->struc(x, k.scale(v0 + frac * (v1 - v0)), exact);
        const std::array<double, 4> l = panel_lagrange(frac);
        for (std::size_t f = 0; f < exact.size(); ++f) {
          double sum = 0.0, scale = std::fabs(exact[f]);
          for (std::size_t j = 0; j < 4; ++j) {
            sum += l[j] * node[j][f];
            scale = std::max(scale, std::fabs(node[j][f]));
          }
          if (!(scale > 0.0)) continue;
          const double miss = std::fabs(sum - exact[f]) / scale;
          if (frac < 1.0) {
            worst_inside = std::max(worst_inside, miss);
          } else if (p + 2 < k.q.size()) {
            outside = std::max(outside, miss);
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 5u) << g.name;
  EXPECT_LT(worst_node, 1e-12) << g.name;
  EXPECT_LT(worst_inside, 1e-11) << g.name;
  EXPECT_GT(outside, 1e-7) << g.name;
}

TEST(NodeReconstruction, LhapdfGridNodesFromTheKnots) {
  RUXA_REQUIRE_PDFDATA(dir);
  check(lhapdf_grid(dir / "lhapdf" / "CT14nlo" / "CT14nlo_0000.dat"));
}

TEST(NodeReconstruction, Cteq6TableNodesFromTheKnots) {
  RUXA_REQUIRE_PDFDATA(dir);
  check(cteq6_grid(dir / "cteq6", "cteq6m", 1));
}

// The Lagrange weights of the panel nodes: a partition of unity, exact at the
// nodes, and exact for a cubic.
TEST(NodeReconstruction, PanelLagrangeWeightsInterpolateCubics) {
  auto cubic = [](double r) { return 1.0 - 2.0 * r + 0.5 * r * r * r; };
  for (std::size_t j = 0; j < 4; ++j) {
    const std::array<double, 4> l = panel_lagrange(kPanelNodeFraction[j]);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(l[i], i == j ? 1.0 : 0.0);
  }
  for (const double r : {-0.3, 0.1, 0.6, 1.2}) {
    const std::array<double, 4> l = panel_lagrange(r);
    double sum = 0.0, one = 0.0;
    for (std::size_t j = 0; j < 4; ++j) {
      sum += l[j] * cubic(kPanelNodeFraction[j]);
      one += l[j];
    }
    EXPECT_NEAR(one, 1.0, 1e-15);
    EXPECT_NEAR(sum, cubic(r), 1e-14);
  }
}

}  // namespace
}  // namespace ruxa
