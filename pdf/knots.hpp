// The interpolation grid of a density set and of its coupling: where the
// integrand is only once differentiable (kinks in x at the x knots, in the
// scale at the Q knots), and the variable in which the densities are cubic
// in Q between two neighbouring Q knots.
#pragma once

#include <cmath>
#include <vector>

namespace ruxa {

struct DensityKnots {
  std::vector<double> x;  // momentum-fraction knots, increasing
  std::vector<double> q;  // Q knots (GeV), increasing, repeated subgrid edges kept once
  // Between neighbouring Q knots the densities at fixed x are cubic in
  // v = ln Q^2 (LHAPDF grids) or in v = ln ln(Q / lambda) (CTEQ6 tables).
  bool loglog = false;
  double lambda = 0.0;  // GeV, for loglog
  std::vector<double> alphas_q;  // Q knots of an interpolated coupling (GeV); empty for a smooth one

  bool empty() const { return x.size() < 2 || q.size() < 2; }
  // The scale variable v of Q, and Q of v.
  double variable(double scale) const { return loglog ? std::log(std::log(scale / lambda)) : 2.0 * std::log(scale); }
  double scale(double v) const { return loglog ? lambda * std::exp(std::exp(v)) : std::exp(0.5 * v); }
};

}  // namespace ruxa
