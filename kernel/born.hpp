// The partonic Born cross section of Higgs-strahlung, q qbar -> V* -> H V
// (V = Z or W), without the quark couplings, and the two-body phase-space
// function lambda.
#pragma once

#include "model/records.hpp"

namespace ruxa {

// lambda(a/s, b/s) = (1 - a/s - b/s)^2 - 4 a b / s^2 for squared masses a, b
// and an energy squared s; dimensionless and symmetric in a and b.
double dlam(double a, double b, double s);

// Born cross section in GeV^-2 at the partonic energy squared s (GeV^2), for
// the vector boson of c.iproc and the Higgs mass amh. The quark couplings
// live in the luminosities. At the threshold (amh + MV)^2 the result is 0
// (a lambda rounded below zero there counts as 0); below it lambda is negative
// and the result is not a number; callers stay at or above it.
double sig0(double s, const Collision& c, double amh);

}  // namespace ruxa
