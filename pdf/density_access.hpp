// The one access routine of the kernel to the parton densities.
#pragma once

#include "pdf/parton_array.hpp"

namespace ruxa {

// x*f(x, Q) of all partons of the proton at one momentum fraction x and scale Q (GeV).
// Implementations are read-only once set up, so that struc may be called concurrently.
class DensityAccess {
 public:
  virtual ~DensityAccess() = default;
  virtual void struc(double x, double q, PartonArray& f) const = 0;
};

}  // namespace ruxa
