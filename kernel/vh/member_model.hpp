// One cross-section point for every member of a PDF set at once, at the
// central scale pair: the integrand of PointModel (same variables, same
// operations in the same order) with the parton luminosities formed per
// member. The Born factor, the coupling, the kernels and the variable maps are
// shared by all members, and the densities of all members come from one
// look-up per (x, Q) (MemberSet). Member m's components are those PointModel
// gives with member m alone, bit for bit.
//
// Integrated by integrate_members: where the spec holds the set's knots, on
// the knot panels of integrate_adaptive with member 0 steering and every
// member evaluated on its final points (PanelIntegrator); otherwise the
// nested adaptive levels in which member 0's LO and NLO steer the refinement
// and every other member rides along on the same points (scaled out of the
// error test). Either way member 0 equals the central run to the last bit and
// the members differ only by their densities, not by integration noise.
// At NNLO (integrate_members_nnlo) the members ride on the NNLO knot panels
// in the same way; the nested levels are not offered there.
#pragma once

#include <cstddef>
#include <vector>

#include "alphas/coupling.hpp"
#include "common/constants.hpp"
#include "kernel/vh/coefficients.hpp"
#include "kernel/vh/nnlo_model.hpp"
#include "kernel/vh/point_model.hpp"
#include "kernel/vh/point_result.hpp"
#include "kernel/vh/process.hpp"
#include "kernel/vh/scales.hpp"
#include "kernel/vh/terms.hpp"
#include "kernel/vh/weights.hpp"
#include "pdf/lhapdf/member_set.hpp"

namespace ruxa::vh {

class MemberPointModel {
 public:
  // Uses spec.scales[0] only. The set and coupling must outlive the model.
  MemberPointModel(const PointSpec& spec, const lhagrid::MemberSet& set, const Coupling& alphas);
  MemberPointModel(const MemberPointModel&) = delete;  // central_ refers to member0_
  MemberPointModel& operator=(const MemberPointModel&) = delete;

  std::size_t members() const { return nm_; }
  std::size_t components() const { return ncomp_; }
  std::size_t index(std::size_t member, std::size_t process, Channel c) const {
    return (member * nproc_ + process) * kChannels + c;
  }
  // Member by member, the estimates at order o (LO or NLO) of process
  // `process` in a result of this model for `spec` (any number of members).
  // Needs no model: the layout follows from the spec and the result's size.
  static std::vector<Estimate> member_estimates(const PointSpec& spec, const PointResult& r, std::size_t process,
                                                    Order o);
  const PointSpec& spec() const { return spec_; }
  const lhagrid::MemberSet& set() const { return set_; }
  // The single-member model of the set's member 0 at the same point.
  const PointModel& central() const { return central_; }
  const Coupling& coupling() const { return alphas_; }
  // Whether component i steers the adaptive refinement: member 0's LO and NLO.
  bool steers(std::size_t i) const {
    const std::size_t c = i % kChannels;
    return i < nproc_ * kChannels && (c == kLo || c == kNlo);
  }

  struct Shared {
    PointModel::Outer o{};
    std::vector<double> constant;              // per component
    std::vector<nlo::Subtraction> sub;     // per (member, process)
  };
  Shared make_shared() const;
  void shared(double s, double u, Shared& sh) const;
  void inner(const Shared& sh, double t, double* out) const;

 private:
  void densities(double x1, double x2, double q) const;

  // Member 0 alone through its own grid.
  struct CentralMember final : DensityAccess {
    explicit CentralMember(const lhagrid::MemberSet& s) : set(s) {}
    void xfxq(double x, double q, PartonArray& f) const override;
    const lhagrid::MemberSet& set;
  };

  PointSpec spec_;
  CentralMember member0_;
  PointModel central_;  // the variable maps and scales, member 0
  const lhagrid::MemberSet& set_;
  const Coupling& alphas_;
  std::size_t nm_ = 0, nproc_ = 0, ncomp_ = 0;
  std::array<Weights, kMaxProcesses> weights_{};
};

inline std::size_t nnlo_member_index(const PointSpec& spec, std::size_t member, std::size_t process, std::size_t slot) {
  return (member * spec.processes.size() + process) * NnloPointModel::kPerPair + slot;
}
// Member by member, the estimates at order o of process `process` in a
// result of the NNLO member integration (xs/members.hpp) for `spec`.
std::vector<Estimate> nnlo_member_estimates(const PointSpec& spec, const PointResult& r, std::size_t process,
                                                Order o);

}  // namespace ruxa::vh
