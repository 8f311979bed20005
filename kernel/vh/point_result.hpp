// The result of integrating a point model: value and error per component of
// the model, in pb, as the integrators return it and the models decode it.
#pragma once

#include <cstddef>
#include <vector>

namespace ruxa::vh {

struct PointResult {
  std::vector<double> value;  // per component of the model, pb
  std::vector<double> error;  // estimated integration error, pb
  std::size_t evaluations = 0;  // inner integrand evaluations
  bool converged = true;       // every level reached its tolerance
  bool knot_panels = false;    // integrated on the knot panels (else nested levels or VEGAS)
};

}  // namespace ruxa::vh
