// The cross-section point of the xs tests: MH = 125 GeV, the default
// electroweak inputs with sin^2 theta_W = 1 - MW^2/MZ^2, the boson mass of the
// first process, and `scales` scale pairs (1, 7 or 9) as ruxa-xs varies them.
#pragma once

#include <utility>
#include <vector>

#include "xs/config.hpp"
#include "xs/point.hpp"

namespace ruxa::xs {

inline PointSpec test_point(std::vector<Process> procs, double sqrts, bool ppbar, ScaleChoice choice, int scales = 1) {
  PointSpec s;
  s.sqrts = sqrts;
  s.ppbar = ppbar;
  s.mh = 125.0;
  s.ew.sw2 = 1.0 - (s.ew.mw * s.ew.mw) / (s.ew.mz * s.ew.mz);
  s.mv = boson_mass(procs.front(), s.ew);
  s.processes = std::move(procs);
  s.choice = choice;
  RunConfig c;
  c.scales = scales;
  s.scales = scale_pairs(c);
  return s;
}

}  // namespace ruxa::xs
