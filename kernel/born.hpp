// The partonic Born cross section of Higgs-strahlung, q qbar -> V* -> H V
// (V = Z or W), without the quark couplings, and the two-body phase-space
// function lambda: the one formula of both programs.
#pragma once

#include <cmath>

#include "common/constants.hpp"
#include "model/records.hpp"

namespace ruxa {

// lambda(a/s, b/s) = (1 - a/s - b/s)^2 - 4 a b / s^2 for squared masses a, b
// and an energy squared s; dimensionless and symmetric in a and b.
inline double dlam(double a, double b, double s) {
  const double u = (1.0 - a / s) - b / s;
  return u * u + ((-4.0 * a) * b) / (s * s);
}

// The Born cross section in GeV^-2 from its phase-space factor: at the energy
// squared s, for the squared boson mass mv2, lambda = dlam(mv2, MH^2, s) (not
// negative) and the Fermi constant gf:
//   MV^4 GF^2 / (288 pi s) sqrt(lambda) (lambda + 12 MV^2/s) / (1 - MV^2/s)^2.
inline double born_of_lambda(double s, double mv2, double lambda, double gf) {
  const double mv4 = mv2 * mv2;
  const double prefactor = mv4 * (gf * gf) / 288.0 / kPi / s;
  const double d = 1.0 - mv2 / s;
  return prefactor * std::sqrt(lambda) * (lambda + 12.0 * mv2 / s) / (d * d);
}

// Born cross section in GeV^-2 at the partonic energy squared s (GeV^2), for
// the vector boson of c.iproc and the Higgs mass amh. The quark couplings
// live in the luminosities. At the threshold (amh + MV)^2 the result is 0
// (a lambda rounded below zero there counts as 0); below it lambda is negative
// and the result is not a number; callers stay at or above it.
double sig0(double s, const Collision& c, double amh);

}  // namespace ruxa
