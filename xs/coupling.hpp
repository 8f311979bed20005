// The strong coupling used by the corrections: that of the PDF set, or the
// classic running from a given alpha_s(MZ). The couplings themselves live in
// alphas/coupling.hpp and pdf/lhapdf/set_alphas.hpp; this names them for the
// program.
#pragma once

#include <memory>

#include "alphas/coupling.hpp"
#include "pdf/lhapdf/set_alphas.hpp"

namespace ruxa::xs {

using ruxa::Coupling;
using ruxa::RunningCoupling;
using SetCoupling = CouplingOf<SetAlphas>;

// The renormalisation-group equation at `loops` loops (1-4) solved
// numerically from alpha_s(MZ), alpha_s continuous at the charm and bottom
// masses, five flavours above (the coupling of --alphas running at NNLO).
inline std::unique_ptr<Coupling> rge_coupling(double alphas_mz, int loops, double mz, double mc, double mb) {
  return std::make_unique<SetCoupling>(
      ode_alphas(alphas_mz, loops, mz, mc, mb, kTopThresholdScale * 172.5, "--alphas running"));
}

}  // namespace ruxa::xs
