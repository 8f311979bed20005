// One cross-section point at NNLO QCD: the Drell-Yan-type corrections of
// q qbar' -> V* -> V H to O(alpha_s^2), with the coefficient functions of
// kernel/nnlo at Q = M(HV) multiplying the Born cross section of kernel/vh
// (the same Born, quark couplings and CKM weights as the NLO point model).
//
// The integration variables are those of PointModel: tau = x1 x2 (outer, s),
// the rapidity (middle, u) and z = M(HV)^2 / shat (inner, t), with the same
// outer maps and a z map one power flatter at z = 1. At fixed (x1, x2) the cross section is
//
//   sigma = int dz sigma_B(z shat) sum_c Delta_c(z; Q^2 = z shat) F_c(x1, x2; mu_F),
//
// every channel c with its own coupling-weighted density product F_c. The
// scale logarithms ln(mu^2/Q^2) are taken at Q^2 = z shat, so the fixed and
// the dynamic scale are the same code; the coefficients of the plus
// distributions then depend on z and belong to the subtracted function:
//
//   int dz D_k(z) c_k(z) G(z) = int_{z0}^1 dz ln^k(1-z)/(1-z) [c_k(z) G(z) - c_k(1) G(1)]
//                               + c_k(1) G(1) ln^(k+1)(1 - z0)/(k+1),
//
// z0 = tau0/tau. The terms at z = 1 (LO, delta(1-z), the end points) depend on
// (s, u) only and are computed once per (s, u) in `shared`.
// Where the spec holds the density knots, PanelIntegrator integrates the same
// sum on panels at the knots (see integrate_panels.hpp); `shared` and `inner`
// serve the nested plain adaptive levels that run otherwise.
//
// What is included: every channel of the Drell-Yan-type coefficient functions
// (quark-antiquark non-singlet, quark-gluon, gluon-gluon, the other quark-
// antiquark pieces and the quark-quark channels; the axial singlet and the
// vector and axial interferences for the Z only). Not included: for Z H the
// loop-induced g g -> Z H and the terms with a top-quark loop coupling to the
// Higgs; for W H and Z H the electroweak corrections.
//
// Components per (process, scale pair), in this order: LO, NLO, NNLO (each
// the whole cross section at that order, with the one set of densities and
// coupling), the O(alpha_s) quark-antiquark and quark-gluon terms, then the
// O(alpha_s^2) term of each channel of ruxa::nnlo::Channel.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "alphas/coupling.hpp"
#include "common/constants.hpp"
#include "kernel/nnlo/coefficients.hpp"
#include "kernel/vh/coefficients.hpp"
#include "kernel/vh/point_model.hpp"
#include "kernel/vh/process.hpp"
#include "kernel/vh/scales.hpp"
#include "kernel/vh/terms.hpp"
#include "kernel/vh/weights.hpp"
#include "pdf/density_access.hpp"

namespace ruxa::vh {

class NnloPointModel {
 public:
  // The component slots of one (process, scale pair).
  enum Slot : std::size_t { kLo = 0, kNlo = 1, kNnlo = 2, kQq1 = 3, kQg1 = 4, kSecond = 5 };
  static constexpr std::size_t kPerPair = kSecond + nnlo::kChannelCount;
  static_assert(kLo == nnlo_slots::lo && kNlo == nnlo_slots::nlo && kNnlo == nnlo_slots::nnlo &&
                kQq1 == nnlo_slots::qq1 && kQg1 == nnlo_slots::qg1 && kSecond == nnlo_slots::second &&
                kPerPair == nnlo_slots::count);
  static constexpr std::size_t kMaxComponents = kMaxProcesses * kMaxScales * kPerPair;

  // The densities and the coupling must outlive the model. Throws Error for
  // more processes or scale pairs than the fixed buffers hold, or for the
  // classic scale choice (an NLO convention of the classic program).
  NnloPointModel(const PointSpec& spec, const DensityAccess& pdf, const Coupling& alphas);

  std::size_t components() const { return ncomp_; }
  std::size_t index(std::size_t process, std::size_t scale, std::size_t slot) const {
    return index(nscales_, process, scale, slot);
  }
  static std::size_t index(std::size_t scales, std::size_t process, std::size_t scale, std::size_t slot) {
    return (process * scales + scale) * kPerPair + slot;
  }
  // The estimates of process `process` at scale pair `scale` in a result of
  // this model for `spec`: every order, the O(alpha_s) and the O(alpha_s^2)
  // channel terms. Needs no model: the layout follows from the spec.
  static PairEstimates decode(const PointSpec& spec, const PointResult& r, std::size_t process, std::size_t scale);
  // The terms this model integrates and where their results go.
  static constexpr const auto& terms() { return kNnloTerms; }
  static std::size_t second(nnlo::Channel c) { return kSecond + static_cast<std::size_t>(nnlo::index(c)); }
  // Whether component i steers the adaptive refinement (the cross sections
  // at each order) or only rides along (the pieces).
  bool steering(std::size_t i) const { return i % kPerPair <= kNnlo; }

  const PointSpec& spec() const { return spec_; }
  const DensityAccess& densities() const { return pdf_; }
  const Coupling& coupling() const { return alphas_; }

  struct Shared {
    PointModel::Outer o;
    std::array<double, kMaxComponents> constant{};
    // Per (process, scale pair), per order and k: c_k(1) G(1) of the plus distributions.
    std::array<std::array<double, 8>, kMaxProcesses * kMaxScales> h1{};
  };
  PointModel::Outer outer(double s, double u) const { return nlo_.outer(s, u); }
  void shared(double s, double u, Shared& sh) const;
  void inner(const Shared& sh, double t, double* out) const;

  double mu_r(std::size_t k, double q2) const { return nlo_.mu_r(k, q2); }
  double mu_f(std::size_t k, double q2) const { return nlo_.mu_f(k, q2); }
  // The NLO model of the same spec: its variables, scales and factor lists.
  const PointModel& base() const { return nlo_; }
  const NnloWeights& process_weights(std::size_t p) const { return weights_[p]; }

 private:
  // Scale logarithms, couplings a = alpha_s/(4 pi) and channel luminosities at Q^2 = q2.
  struct AtQ {
    std::array<nnlo::ScaleLogs, kMaxScales> logs{};
    std::array<double, kMaxScales> a{};
    std::array<std::array<double, nnlo::kChannelCount>, kMaxProcesses * kMaxScales> lum{};
  };
  void at_q(double x1, double x2, double q2, AtQ& q) const;

  PointSpec spec_;
  const DensityAccess& pdf_;
  const Coupling& alphas_;
  PointModel nlo_;  // the NLO model of the same spec: variables, scales and scale set
  std::size_t nproc_ = 0, nscales_ = 0, ncomp_ = 0;
  std::array<NnloWeights, kMaxProcesses> weights_{};
};

}  // namespace ruxa::vh
