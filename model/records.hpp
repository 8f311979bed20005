// The plain value types of a run's inputs, shared by every layer above.
//
// A run's fixed inputs (collider, electroweak parameters, quark masses,
// density source, soft-breaking parameters) are built once before any point
// is evaluated and only read afterwards. What changes from one grid point to
// the next is a `Point`, passed by value to whatever evaluates it.
#pragma once

#include <cstdint>
#include <string>

#include "common/constants.hpp"

namespace ruxa {

// +1 proton-proton, -1 proton-antiproton.
struct Collider {
  std::int32_t c = 1;
};

// Electroweak parameters, the one record of both programs. The defaults are
// those of ruxa-xs (PDG values); the classic program sets every field from
// its card. sw2 stays 0 until the caller sets it (ruxa-xs: 1 - MW^2/MZ^2
// unless given).
struct Electroweak {
  double gf = 1.1663788e-5;  // GeV^-2, Fermi constant
  double mw = 80.377;        // GeV, W mass
  double mz = 91.1876;       // GeV, Z mass
  double sw2 = 0.0;          // sin^2 of the weak mixing angle
};

// The fixed inputs of the cross-section kernel: the collision, its process
// and the end-point cut of the integration variables.
struct Collision {
  double ecm2 = 0.0;          // GeV^2, square of the hadronic centre-of-mass energy
  double eps = 0.0;           // end-point cut of every integration variable
  double gev2pb = kGev2Pb;    // pb GeV^2
  std::int32_t iproc = 0;     // 1 = H Z, any other value = H W
  Electroweak ew;
  Collider collider;
};

// Vector-boson mass MV of the process: the Z mass for H Z, the W mass otherwise.
inline double vector_boson_mass(const Collision& c) { return c.iproc == 1 ? c.ew.mz : c.ew.mw; }

// One point of a scan: the Higgs mass the kernel sees, the squared coupling
// factor that multiplies every cross section (1 for the Standard-Model Higgs),
// and the renormalisation and factorisation scale factors xi_R and xi_F.
struct Point {
  double amh = 0.0;   // GeV
  double gv2 = 1.0;
  double xi_r = 1.0;
  double xi_f = 1.0;
};

// Pole masses of the heavy quarks in GeV.
struct Masses {
  double amc = 0.0;  // charm
  double amb = 0.0;  // bottom
  double amt = 0.0;  // top
};

// The five MSSM soft-breaking parameters in GeV: third-generation squark
// masses, trilinear couplings of top and bottom, higgsino mass parameter.
struct SoftBreaking {
  double mql = 0.0;
  double mur = 0.0;
  double atop = 0.0;
  double abot = 0.0;
  double amu = 0.0;
};

// Parton-density source: ngroup 0 = LHAPDF set `name` (member nset) in the
// data folder `path` (empty: the usual search path), 1 = CTEQ6 table nset.
struct DensitySource {
  std::int32_t ngroup = 1;
  std::int32_t nset = 1;
  std::string path;
  std::string name;
};

}  // namespace ruxa
