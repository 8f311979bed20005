// The 13-entry parton array: x*f(x, Q) for parton index k = -6..6,
// anti-top ... anti-down, gluon, down, up, strange, charm, bottom, top.
// Entry k is stored at position k + 6; the entries +-6 are always 0.
#pragma once

#include <array>

namespace ruxa {

using PartonArray = std::array<double, 13>;

constexpr int parton_slot(int k) { return k + 6; }

}  // namespace ruxa
