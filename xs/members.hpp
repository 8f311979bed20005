// The member model of the physics layer (kernel/vh/member_model.hpp) under
// the program's names, and its integrations.
#pragma once

#include "kernel/vh/member_model.hpp"
#include "xs/integrate.hpp"
#include "xs/nnlo_point.hpp"
#include "xs/point.hpp"

namespace ruxa::xs {

using vh::MemberPointModel;
using vh::nnlo_member_estimates;
using vh::nnlo_member_index;

// Every member integrated as above (defined with the other adaptive
// integrations, integrate_adaptive.cpp); value and error per component of
// the model.
PointResult integrate_members(const MemberPointModel& model, double precision);

// Every member at NNLO: the NNLO model of the spec on the set's member 0
// steers the knot-panel integration (so member 0 is the central NNLO
// integration to the last bit), every member evaluated on the final points.
// Value and error of member m's slot (NnloPointModel::Slot) of process p at
// nnlo_member_index(model.spec(), m, p, slot). Throws Error where the spec's
// knots do not span the point's scales (the members need the panels).
PointResult integrate_members_nnlo(const MemberPointModel& model, double precision);
}  // namespace ruxa::xs
