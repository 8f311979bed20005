// A classic run built from a card: every value derived from the card and
// every check of what a run can take, in one place. The result is read-only
// while the scan runs.
#pragma once

#include <cstdint>

#include "alphas/strong_coupling.hpp"
#include "integration/vegas.hpp"
#include "model/records.hpp"
#include "mssm/susycp.hpp"
#include "run/card.hpp"
#include "run/driver.hpp"

namespace ruxa {

struct ClassicRun {
  explicit ClassicRun(const StrongCoupling& c) : coupling(c) {}

  Collision collision;
  DensitySource density;
  ScanSpec scan;
  std::int32_t ncall = 0;  // VEGAS main stage: calls per iteration, iterations, print flag
  std::int32_t itmx = 0;
  std::int32_t nprn = 0;
  double ecm = 0.0;        // GeV
  bool mssm = false;       // the MSSM CP-even boson in place of the Standard-Model Higgs
  MssmInputs mssm_inputs;
  StrongCoupling coupling;  // two-loop running with Lambda_5 fitted to alpha_s(MZ)
};

// Derives the run from the card: collider sign, ecm^2, the density source with
// the card's texts trimmed, Lambda_5 fitted to alpha_s(MZ) at the card's order
// and the coupling table matched at the charm and bottom masses (the top
// threshold out of reach). Throws CardError, naming the card's line, for a
// value the program cannot run with, and ConvergenceError from the Lambda fit.
ClassicRun build_run(const Card& card);

}  // namespace ruxa
