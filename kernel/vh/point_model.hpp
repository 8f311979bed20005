// One cross-section point: a group of processes that share the vector-boson
// mass (W+H, W-H, WH together; ZH alone) at one Higgs mass, with every scale
// pair of a variation, as one vector-valued integrand over three variables:
//
//   s in [0, 1]:  tau = x1 x2 = tau0 exp(L s^2), L = -ln tau0, so that the
//                 square-root threshold of the Born cross section is smooth;
//   u in [0, 1]:  y = -ln x1 = -u ln tau;
//   t in [0, 1]:  z = M(HV)^2 / shat with z - z0 = w phi(t) and 1 - z =
//                 w (1 - phi(t)), phi(t) = t^2 (3 - 2 t), w = 1 - z0 and
//                 z0 = tau0 / tau: smooth at the threshold, and ln(1 - z)
//                 tamed at z = 1; 1 - z and w are carried as variables of
//                 their own, so that z never rounds to 1.
//
// The terms at z = 1 (LO, soft and virtual, the end points of the plus
// distributions) depend on (s, u) only and are added to the t integrand as
// constants. All channels and scale pairs share the density and coupling
// evaluations of a point: two density calls per distinct factorisation scale
// and one coupling call per distinct renormalisation scale.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "alphas/coupling.hpp"
#include "common/constants.hpp"
#include "kernel/vh/coefficients.hpp"
#include "kernel/vh/point_result.hpp"
#include "kernel/vh/process.hpp"
#include "kernel/vh/scales.hpp"
#include "kernel/vh/terms.hpp"
#include "kernel/vh/weights.hpp"
#include "pdf/density_access.hpp"
#include "pdf/knots.hpp"

namespace ruxa::vh {


// The result slots of each (process, scale pair), in this order (the terms
// of kNloTerms): LO, the O(alpha_s) quark-antiquark and gluon-quark
// terms, and NLO = LO + qq + gq. Orders and channels as such are Order
// and NloChannel; slot() gives their place.
enum NloSlot : std::size_t { kLo = 0, kQq = 1, kGq = 2, kNlo = 3, kChannels = 4 };
static_assert(kLo == nlo_slots::lo && kQq == nlo_slots::qq && kGq == nlo_slots::gq &&
              kNlo == nlo_slots::nlo && kChannels == nlo_slots::count);
using Channel = NloSlot;  // the former name (the knot-panel integrator indexes with it)
constexpr NloSlot slot(Order o) { return o == Order::lo ? kLo : kNlo; }
constexpr NloSlot slot(NloChannel c) { return c == NloChannel::qq ? kQq : kGq; }

inline constexpr std::size_t kMaxProcesses = 3;
inline constexpr std::size_t kMaxComponents = kMaxProcesses * kMaxScales * kChannels;

struct PointSpec {
  double sqrts = 13600.0;
  bool ppbar = false;
  double mh = 125.0;
  double mv = 80.377;  // the boson mass shared by the processes
  std::vector<Process> processes;
  Electroweak ew;
  Ckm ckm;
  ScaleChoice choice = ScaleChoice::dynamic;
  std::vector<ScalePair> scales{ScalePair{}};
  bool nlo = true;
  // The grid of the densities and of the coupling; when empty, the adaptive
  // integrator cannot place its panels and nests plain adaptive levels.
  DensityKnots knots;
};

class PointModel {
 public:
  // The densities and the coupling must outlive the model. Throws Error for
  // more processes or scale pairs than the fixed buffers hold.
  PointModel(const PointSpec& spec, const DensityAccess& pdf, const Coupling& alphas);

  std::size_t components() const { return ncomp_; }
  std::size_t index(std::size_t process, std::size_t scale, Channel c) const { return index(nscales_, process, scale, c); }
  static std::size_t index(std::size_t scales, std::size_t process, std::size_t scale, Channel c) {
    return (process * scales + scale) * kChannels + c;
  }
  // The estimates of process `process` (its place in spec.processes) at scale
  // pair `scale` in a result of this model for `spec`; NaN beyond LO for a
  // LO spec. Needs no model: the layout follows from the spec.
  static PairEstimates decode(const PointSpec& spec, const PointResult& r, std::size_t process, std::size_t scale);
  // The terms this model integrates and where their results go.
  static constexpr const auto& terms() { return kNloTerms; }
  const PointSpec& spec() const { return spec_; }
  const DensityAccess& densities() const { return pdf_; }
  const Coupling& coupling() const { return alphas_; }
  double tau0() const { return tau0_; }
  double hadron_s() const { return S_; }
  const Weights& process_weights(std::size_t p) const { return weights_[p]; }
  // Distinct factorisation and renormalisation factors, and which of them scale pair k uses.
  const ScaleSet& scale_set() const { return scales_; }
  std::span<const double> xi_f_list() const { return scales_.xi_f_list(); }
  std::span<const double> xi_r_list() const { return scales_.xi_r_list(); }
  std::size_t f_index(std::size_t k) const { return scales_.f_index(k); }
  std::size_t r_index(std::size_t k) const { return scales_.r_index(k); }

  // Variables of the outer two integrations.
  struct Outer {
    double tau, ltau, shat, w, lw, jac;  // jac: ds du -> dtau dy, times the pb conversion
    double x1, x2;
  };
  Outer outer(double s, double u) const;

  // Everything a point (s, u) shares with its t integrand: the terms at z = 1
  // per component and the subtraction values of the plus distributions.
  struct Shared {
    Outer o;
    std::array<double, kMaxComponents> constant{};
    // The plus-distribution subtractions per (process, scale pair).
    std::array<nlo::Subtraction, kMaxProcesses * kMaxScales> sub{};
  };
  // The z variable at t of the point o: 1 - z, z, dz/dt, M(HV)^2 = z shat and
  // the Born factor there (0 at or below the threshold).
  struct ZPoint {
    double omz, z, dz, q2, born;
  };
  ZPoint z_point(const Outer& o, double t) const;

  // The real emission at t of the point o: the z variable, ln(1 - z), and per
  // distinct scale factor (scale_set()) the luminosities and lf = ln(muF^2/shat)
  // at muF, and alpha_s/pi at muR, both at M(HV)^2 = z shat.
  struct Real {
    ZPoint zp{};
    double lomz = 0.0;
    // Filled by real() for the processes and distinct factors in use only.
    std::array<double, kMaxProcesses * kMaxScales> lqq, lgq;  // [process * kMaxScales + f]
    std::array<double, kMaxScales> lf, a;                      // [f], [r]
  };
  // False where nothing is emitted at t (at or below the threshold, z rounded to 1).
  bool real(const Outer& o, double t, Real& r) const;
  // The O(alpha_s) integrands at the emission r of process p and scale pair k,
  // per unit z: the quark-antiquark term less the plus-distribution
  // subtraction g, and the gluon-quark term.
  struct RealTerms {
    double qq, gq;
  };
  RealTerms real_terms(const Outer& o, const Real& r, std::size_t p, std::size_t k, nlo::Subtraction g) const;

  // Fills `sh` at (s, u); the LO components are complete there.
  void shared(double s, double u, Shared& sh) const;

  // The t integrand (constants included) into out[0..components()), in pb
  // per unit s, u, t.
  void inner(const Shared& sh, double t, double* out) const;

  // The renormalisation and factorisation scales of scale pair k at M(HV)^2 = q2.
  double mu_r(std::size_t k, double q2) const;
  double mu_f(std::size_t k, double q2) const;
  // The factorisation scale of the LO term of scale pair k at the energy squared shat.
  double mu_f_lo(std::size_t k, double shat) const;

 private:
  double mu0(double q2) const;
  void densities(double x1, double x2, double q, PartonArray& a, PartonArray& b) const;

  PointSpec spec_;
  const DensityAccess& pdf_;
  const Coupling& alphas_;
  double S_ = 0.0, tau0_ = 0.0, L_ = 0.0;
  std::size_t nproc_ = 0, nscales_ = 0, ncomp_ = 0;
  std::array<Weights, kMaxProcesses> weights_{};
  ScaleSet scales_;
};

}  // namespace ruxa::vh
