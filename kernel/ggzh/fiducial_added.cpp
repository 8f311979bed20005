/*
 * Adapts FiducialPoints to the added-process interface of a fiducial run: the constructor
 * translates the run's request into a point generator, and point() hands over its event and
 * weights.
 */
#include "kernel/ggzh/fiducial_added.hpp"

#include <algorithm>

#include "common/error.hpp"

namespace ruxa::ggzh {
namespace {

FiducialPoints points_of(const vhdiff::FiducialRequest& r, double mt, double mb, const DensityAccess& pdf,
                         FunctionRef<double(double)> alphas) {
  if (r.channel != vhdiff::VhChannel::z)
    throw SettingError("g g -> Z H is added to ZH only, not to a W H fiducial run");
  vhdiff::HadronicSetup h = r.hadronic;
  // h is a copy, so the b mass of the cuts replaces the one of the setup without changing the
  // caller's request.
  if (r.analysis.cuts.b_mass) h.ps.mb = *r.analysis.cuts.b_mass;
  const vhdiff::Fermion lepton =
      r.z_decay == vhdiff::ZDecay::neutrinos ? vhdiff::kNeutrino : vhdiff::kChargedLepton;
  const Parameters p{r.ew.gf, r.ew.mz, r.ew.mh, mt, mb};
  return FiducialPoints(p, fiducial_point_setup(h, r.ew, lepton), r.pairs, pdf, alphas);
}

}  // namespace

GgzhAddedProcess::GgzhAddedProcess(const vhdiff::FiducialRequest& request, double mt, double mb,
                                   const DensityAccess& pdf, FunctionRef<double(double)> alphas)
    : points_(points_of(request, mt, mb, pdf, alphas)) {}

bool GgzhAddedProcess::point(std::span<const double> u, vhdiff::FiducialEvent& event,
                             std::span<double> weights) const {
  const FiducialPoint p = points_.at(u);
  // On rejection, event and weights are left untouched.
  if (!p.valid) return false;
  event = p.event;
  // The caller's span sets how many weights are copied, so it must not be longer than p.weight.
  std::copy_n(p.weight.begin(), weights.size(), weights.begin());
  return true;
}

}  // namespace ruxa::ggzh
