// Tree-level squared amplitudes of Higgs-strahlung with the V decay,
// averaged over the initial spins and colours and summed over the final
// ones, in four dimensions, all fermions massless, H stable and on shell.
//
// V* -> V H -> l lbar' H is attached to the q qbar' current, so every
// amplitude is the Drell-Yan one with the lepton current replaced by the
// V H l lbar' system: the V propagators P_V(Q^2) and P_V(s34) divide the
// result. The argument order names the role of each momentum ("quark" is the
// line carrying the quark arrow; an incoming antiquark from hadron A is
// handled by passing the momenta in the other order).
#pragma once

#include "kernel/vhdiff/couplings.hpp"
#include "kernel/vhdiff/lorentz.hpp"

namespace ruxa::vhdiff {

inline constexpr double kNc = 3.0;
inline constexpr double kCf = 4.0 / 3.0;
inline constexpr double kTr = 0.5;

// Fixed-width Breit-Wigner denominator P_V(x) = (x - MV^2)^2 + (MV GammaV)^2
// of the lepton pair, and the s-channel one with gamma_s.
constexpr double breit_wigner(double x, const Couplings& c) {
  const double d = x - c.mv * c.mv;
  const double w = c.mv * c.gamma_v;
  return d * d + w * w;
}
constexpr double s_channel(double x, const Couplings& c) {
  const double d = x - c.mv * c.mv;
  const double w = c.mv * c.gamma_s;
  return d * d + w * w;
}

// The final state of a q qbar' -> V H event: lepton l, antilepton lbar'
// (from V) and the Higgs.
struct VhFinal {
  FourVector l;
  FourVector lb;
  FourVector h;
};

// Born q(pq) qbar'(pqb) -> l lbar' H, GeV^-2.
double born(const Couplings& c, FourVector pq, FourVector pqb, const VhFinal& f);

// The kernel T(a, b; l, lb; k) of q(a) qbar(b) -> l lb + g(k) for one
// chirality pairing (quark with antilepton, antiquark with lepton), built
// from the signed four-vectors as given (crossed momenta are passed negated).
double t_kernel(FourVector a, FourVector b, FourVector l, FourVector lb, FourVector k);

// Real emissions, GeV^-4; gs2 = 4 pi alpha_s(muR).
//   q(pq) qbar'(pqb) -> l lbar' H g(pg)
double real_qqbar(const Couplings& c, double gs2, FourVector pq, FourVector pqb, const VhFinal& f,
                  FourVector pg);
//   q(pq) g(pg) -> l lbar' H q'(pout)
double real_qg(const Couplings& c, double gs2, FourVector pq, FourVector pg, const VhFinal& f,
               FourVector pout);
//   qbar'(pqb) g(pg) -> l lbar' H qbar(pout)
double real_qbarg(const Couplings& c, double gs2, FourVector pqb, FourVector pg, const VhFinal& f,
                  FourVector pout);

}  // namespace ruxa::vhdiff
