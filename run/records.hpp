// The shared run records filled from the input card at start-up.
//
// The scan driver owns one instance of each; every other subsystem receives
// them as const references. Only amh and scalefac change during a run.
#pragma once

#include <cstdint>

namespace ruxa {

// Collider and electroweak parameters (the `param` record).
struct Param {
  double ecm2 = 0.0;      // GeV^2, square of the hadronic centre-of-mass energy
  double amh = 0.0;       // GeV, Higgs mass of the current scan point
  double scalefac = 0.0;  // scale factor of the current scan point
  double eps = 0.0;       // end-point cut of every integration variable
  double gf = 0.0;        // GeV^-2, Fermi constant
  double amw = 0.0;       // GeV, W mass
  double amz = 0.0;       // GeV, Z mass
  double sw2 = 0.0;       // sin^2 of the weak mixing angle
  double gev2pb = 389379660.0;  // pb GeV^2, conversion of GeV^-2 into picobarn
  std::int32_t iproc = 0;       // 1 = H Z, any other value = H W
};

// Vector-boson mass MV of the process: the Z mass for H Z, the W mass otherwise.
inline double vector_boson_mass(const Param& p) { return p.iproc == 1 ? p.amz : p.amw; }

// Quark masses in GeV (the `masses` record).
struct Masses {
  double ams = 0.19;  // strange, fixed
  double amc = 0.0;   // charm
  double amb = 0.0;   // bottom
  double amt = 0.0;   // top
};

// The five MSSM soft-breaking parameters and the last mass of the scan (the `break` record).
struct Break {
  double mql = 0.0;
  double mur = 0.0;
  double atop = 0.0;
  double abot = 0.0;
  double amu = 0.0;
  double ammax = 0.0;
};

// +1 proton-proton, -1 proton-antiproton (the `collider` record).
struct Collider {
  std::int32_t c = 1;
};

// Parton-density source (the `pdflib` record): ngroup 0 = LHAPDF, 1 = CTEQ6 tables.
struct Pdflib {
  std::int32_t ngroup = 1;
  std::int32_t nset = 1;
};

}  // namespace ruxa
