// Catani-Seymour subtraction for an initial-state emitter with an
// initial-state spectator, the only dipoles of a colour-neutral final state
// (S. Catani, M. H. Seymour, Nucl. Phys. B485 (1997) 291, section 5.5).
//
// Emitter a and spectator b are incoming, the emitted parton i outgoing. The
// mapping keeps the spectator, rescales the emitter to x p_a and carries the
// colour-neutral final state K = p_a + p_b - p_i by a Lorentz transformation
// onto K~ = x p_a + p_b, so invariants among the final momenta and K^2 stay.
#pragma once

#include "kernel/vhdiff/couplings.hpp"
#include "kernel/vhdiff/lorentz.hpp"
#include "kernel/vhdiff/matrix_elements.hpp"

namespace ruxa::vhdiff {

// x = (pa.pb - pi.pa - pi.pb)/pa.pb, v~ = pa.pi/pa.pb, the mapped emitter
// x pa and the mapped final state.
struct DipoleMap {
  double x = 0.0;
  double vt = 0.0;
  FourVector pa;  // x p_a
  VhFinal final;
};

DipoleMap map_initial_initial(FourVector pa, FourVector pb, FourVector pi, const VhFinal& f);

// Any further final-state momentum (a decay product generated before the
// mapping) carried by the same transformation as the map's final state.
FourVector map_final_momentum(FourVector pa, FourVector pb, FourVector pi, double x, FourVector k);

// Four-dimensional splitting functions P^(ai) of the dipoles (x < 1).
double phat_qq(double x);  // q -> q + g
double phat_gq(double x);  // g -> q + qbar, q entering the hard process

// A dipole with the mapped Born and the splitting function. The Born is
// evaluated with x p_a in the quark slot (`emitter_is_quark`) or the
// antiquark slot. alpha: the dipole is kept only where v~ < alpha
// (alpha = 1: everywhere). alphas = alpha_s(muR).
struct Dipole {
  DipoleMap map;
  double value = 0.0;  // GeV^-4; 0 outside the alpha region
};

enum class Splitting { qq, gq };

Dipole dipole(const Couplings& c, double alphas, double alpha, Splitting split, bool emitter_is_quark,
              FourVector pa, FourVector pb, FourVector pi, const VhFinal& f);

// The subtraction of each real channel (hadron A's parton first; the
// mirrored channels pass the momenta swapped):
//   q(p1) qbar'(p2) -> ... g(p6):  D(a=p1, b=p2) + D(a=p2, b=p1), both qq
//   q(p1) g(p2) -> ... q'(p6):     D(a=p2, b=p1), gq, x p2 in the antiquark slot
//   qbar'(p1) g(p2) -> ... qbar(p6): D(a=p2, b=p1), gq, x p2 in the quark slot
struct DipolePair {
  Dipole first;   // emitter p1 (q qbar' only) or the only dipole
  Dipole second;  // emitter p2 (q qbar' only); value 0 otherwise
  double sum() const { return first.value + second.value; }
};

DipolePair dipoles_qqbar(const Couplings& c, double alphas, double alpha, FourVector pq, FourVector pqb,
                         const VhFinal& f, FourVector pg);
Dipole dipole_qg(const Couplings& c, double alphas, double alpha, FourVector pq, FourVector pg,
                 const VhFinal& f, FourVector pout);
Dipole dipole_qbarg(const Couplings& c, double alphas, double alpha, FourVector pqb, FourVector pg,
                    const VhFinal& f, FourVector pout);

}  // namespace ruxa::vhdiff
