// Parton luminosity densities at one point (tau = x1 x2, y = -ln x1) of the
// momentum-fraction plane, with the quark couplings to the Z or the W.
//
// Hadron 1 is a proton at x1 = exp(-y), hadron 2 a proton (collider.c = +1)
// or an antiproton (collider.c = -1, the collider of the collision) at x2 = tau / x1; the antiproton is read
// from the proton densities at the charge-conjugate parton index. Both
// luminosities are divided by tau, so they are sums of f(x1) f(x2).
#pragma once

#include "pdf/density_access.hpp"
#include "model/records.hpp"

namespace ruxa {

// Quark-antiquark luminosity at factorisation scale q (GeV). H Z: down, strange,
// bottom with (1 - 4/3 sw2)^2 + 1, up, charm with (1 - 8/3 sw2)^2 + 1. H W: the
// two charge states of d-u and s-c with factor 4, no bottom, no mixing.
double dlumqq(double tau, double y, double q, const Collision& c, const DensityAccess& pdf);

// Gluon-quark luminosity at scale q: every flavour as quark plus antiquark,
// from either hadron with the gluon of the other. The same for p p and p pbar.
double dlumgq(double tau, double y, double q, const Collision& c, const DensityAccess& pdf);

}  // namespace ruxa
