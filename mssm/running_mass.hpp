// Running (MS-bar) quark masses of the strange, charm, bottom and top quark at
// any scale, from the pole masses and the running strange mass at 1 GeV.
#pragma once

#include <cstdint>

#include "alphas/strong_coupling.hpp"
#include "model/records.hpp"

namespace ruxa {

// Running mass of flavour nf (3 strange, 4 charm, 5 bottom, 6 top) at the scale q
// in GeV. The charm, bottom and top pole masses of `masses` are both the anchors
// m(M) = M / (1 + 4/3 alpha_s(M)/pi) and the flavour thresholds of the running;
// the strange mass starts from strange.ams at 1 GeV. alpha_s is taken from `as`
// at NLO. The mass is continuous at the thresholds; the active flavour number is
// 3 below Mc, 4 for Mc <= q <= Mb, 5 for Mb < q <= Mt and 6 above Mt.
//
// Below Mc, flavours 4 to 6 are carried down from their value at Mc with three
// active flavours, so that every flavour's mass stays continuous at Mc; the
// strange mass below Mc runs from its 1 GeV value as above.
//
// Throws Error for a flavour outside 3..6 (the light quarks are massless here).
double runm(double q, std::int32_t nf, const Masses& masses, const Strange& strange, const StrongCoupling& as);

}  // namespace ruxa
