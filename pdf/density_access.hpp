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

  // struc at (x1, q) into f1, then at (x2, q) into f2: the two hadrons of a
  // collision at one factorisation scale. Sources may share the work that
  // depends on q alone; the values are those of the two calls.
  virtual void struc_pair(double x1, double x2, double q, PartonArray& f1, PartonArray& f2) const {
    struc(x1, q, f1);
    struc(x2, q, f2);
  }
};

}  // namespace ruxa
