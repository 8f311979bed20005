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
#include <vector>

#include "pdf/density_access.hpp"
#include "xs/coupling.hpp"
#include "pdf/knots.hpp"
#include "xs/physics.hpp"

namespace ruxa::xs {

// How the central scale mu0 is chosen.
//   fixed:   mu0 = MH + MV for everything;
//   dynamic: mu0 = M(HV), point by point (at LO M(HV)^2 = shat);
//   classic: LO at xi (MH + MV) / 2, corrections at xi M(HV), xi = xi_r = xi_f.
enum class ScaleChoice { fixed, dynamic, classic };

struct ScalePair {
  double xi_r = 1.0;
  double xi_f = 1.0;
};

// The channels of each (process, scale pair), in this order in the results.
enum Channel : std::size_t { kLo = 0, kQq = 1, kGq = 2, kNlo = 3, kChannels = 4 };

inline constexpr std::size_t kMaxProcesses = 3;
inline constexpr std::size_t kMaxScales = 9;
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
  std::size_t index(std::size_t process, std::size_t scale, Channel c) const {
    return (process * nscales_ + scale) * kChannels + c;
  }
  const PointSpec& spec() const { return spec_; }
  const DensityAccess& densities() const { return pdf_; }
  const Coupling& coupling() const { return alphas_; }
  double tau0() const { return tau0_; }
  double hadron_s() const { return S_; }
  const Weights& process_weights(std::size_t p) const { return weights_[p]; }
  // Distinct factorisation and renormalisation factors, and which of them scale pair k uses.
  const std::vector<double>& xi_f_list() const { return xf_; }
  const std::vector<double>& xi_r_list() const { return xr_; }
  std::size_t f_index(std::size_t k) const { return fi_[k]; }
  std::size_t r_index(std::size_t k) const { return ri_[k]; }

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
    std::array<double, kMaxProcesses * kMaxScales> g0{}, g1{};
  };
  // The z variable at t of the point o: 1 - z, z, dz/dt, M(HV)^2 = z shat and
  // the Born factor there (0 at or below the threshold).
  struct ZPoint {
    double omz, z, dz, q2, born;
  };
  ZPoint z_point(const Outer& o, double t) const;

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
  // Distinct factorisation and renormalisation factors and the index of each
  // scale pair into them.
  std::vector<double> xf_, xr_;
  std::array<std::size_t, kMaxScales> fi_{}, ri_{};
};

}  // namespace ruxa::xs
