// The loop-induced g g -> Z H channel of the ZH rows (kernel/ggzh/): its
// hadronic cross section at a Higgs mass and collider energy, at the run's
// scale pairs, for the central densities, the members of a set, or another
// set with its own coupling. It is of O(alpha_s^2) (its leading order), with
// muR = xi_R mu0 and muF = xi_F mu0, mu0 the run's central scale: M(ZH)
// (dynamic), MH + MZ (fixed) or (MH + MZ)/2 (classic, as the classic LO).
#pragma once

#include <memory>
#include <vector>

#include "alphas/coupling.hpp"
#include "pdf/density_access.hpp"
#include "pdf/lhapdf/member_set.hpp"
#include "xs/config.hpp"

namespace ruxa::xs {

// Whether this build has the channel (RUXA_GGZH).
bool ggzh_available();

class GgzhPoint {
 public:
  // The channel at Higgs mass `mh` and the run's collider energy, electroweak
  // inputs and loop masses. Throws UsageError without the channel in the
  // build, ruxa::Error for parameters the channel refuses.
  GgzhPoint(const RunConfig& c, double mh);
  ~GgzhPoint();
  GgzhPoint(GgzhPoint&&) noexcept;

  // sigma(g g -> Z H) in pb at the scale pair (xi_R, xi_F).
  double sigma(const DensityAccess& pdf, const Coupling& coupling, ScalePair pair) const;
  // The same for every member of a set (member order), at one scale pair.
  std::vector<double> sigma_members(const lhagrid::MemberSet& set, const Coupling& coupling, ScalePair pair) const;
  // dsigma/dM(ZH) averaged over the bin [lo, hi], pb/GeV.
  double bin_average(double lo, double hi, const DensityAccess& pdf, const Coupling& coupling, ScalePair pair) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ruxa::xs
