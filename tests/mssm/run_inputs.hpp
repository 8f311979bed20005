// The quark masses and strong coupling of a typical run, as the driver sets
// them up: Lambda5 fitted at two loops to alpha_s(MZ), thresholds at the pole
// masses, the top threshold out of reach.
#pragma once

#include "alphas/strong_coupling.hpp"
#include "model/records.hpp"

namespace ruxa::test {

inline Masses run_masses() {
  Masses m;
  m.amc = 1.42;
  m.amb = 4.62;
  m.amt = 175.0;
  return m;
}

inline Als run_als(const Masses& m, double alsmz = 0.118) {
  Als a;
  a.lam = xitla(2, alsmz, 1e-10, 91.187);
  a.thc = m.amc;
  a.thb = m.amb;
  a.tht = 1e8 * m.amt;
  a.nflam = 5;
  return a;
}

}  // namespace ruxa::test
