// Shared set-up of the differential-NLO tests: the electroweak inputs of the
// formula sheet's checks and the channels named as in its values file.
#pragma once

#include <stdexcept>
#include <string>

#include "kernel/vhdiff/couplings.hpp"
#include "kernel/vhdiff/dipoles.hpp"
#include "kernel/vhdiff/matrix_elements.hpp"

namespace ruxa::test {

inline constexpr double kAlphas = 0.118;
inline constexpr double kGs2 = 4.0 * 3.141592653589793 * kAlphas;

// G_F = 1.16637e-5, MW = 80.398, MZ = 91.1876, Gamma_W = 2.1054,
// Gamma_Z = 2.4952, MH = 125 (the defaults).
inline vhdiff::ElectroweakInputs sheet_inputs() { return {}; }

// "Z_ee", "Z_nn" with the quark 'u' or 'd'; "W" (|V_ud| = 1).
inline vhdiff::Couplings couplings_of(const std::string& boson, char quark) {
  using namespace vhdiff;
  const auto ew = sheet_inputs();
  if (boson == "W") return w_couplings(ew, 1.0);
  const Fermion q = quark == 'u' ? kUpQuark : kDownQuark;
  if (boson == "Z_ee") return z_couplings(ew, q, kChargedLepton);
  if (boson == "Z_nn") return z_couplings(ew, q, kNeutrino);
  throw std::runtime_error("unknown boson " + boson);
}

}  // namespace ruxa::test
