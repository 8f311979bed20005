/*
 * Evaluates the subtraction terms for a parton emitted from an incoming line. The momenta are
 * first mapped to a configuration without the emission, then the Born at that point is multiplied
 * by a splitting function and the coupling prefactor. The channel functions only choose the
 * emitter, the splitting and the Born slot.
 */
#include "kernel/vhdiff/dipoles.hpp"

#include "common/constants.hpp"

namespace ruxa::vhdiff {

FourVector map_final_momentum(FourVector pa, FourVector pb, FourVector pi, double x, FourVector k) {
  const FourVector kk = pa + pb - pi;
  const FourVector kt = x * pa + pb;
  const FourVector sum = kk + kt;
  // For k = kk the first factor is 1 when kk^2 = kt^2, which leaves kk - sum + 2 kt = kt as
  // wanted. The x of map_initial_initial provides that equality for massless incoming and emitted
  // partons.
  return k - (2.0 * dot(sum, k) / m2(sum)) * sum + (2.0 * dot(kk, k) / m2(kk)) * kt;
}

DipoleMap map_initial_initial(FourVector pa, FourVector pb, FourVector pi, const VhFinal& f) {
  const double ab = dot(pa, pb);
  DipoleMap m;
  m.x = (ab - dot(pi, pa) - dot(pi, pb)) / ab;
  m.vt = dot(pa, pi) / ab;
  m.pa = m.x * pa;
  m.final.l = map_final_momentum(pa, pb, pi, m.x, f.l);
  m.final.lb = map_final_momentum(pa, pb, pi, m.x, f.lb);
  m.final.h = map_final_momentum(pa, pb, pi, m.x, f.h);
  return m;
}

double phat_qq(double x) { return kCf * (2.0 / (1.0 - x) - (1.0 + x)); }
double phat_gq(double x) { return kTr * (1.0 - 2.0 * x * (1.0 - x)); }

Dipole dipole(const Couplings& c, double alphas, double alpha, Splitting split, bool emitter_is_quark,
              FourVector pa, FourVector pb, FourVector pi, const VhFinal& f) {
  Dipole d;
  d.map = map_initial_initial(pa, pb, pi, f);
  // The map is already filled here, but value stays 0 and the Born is not evaluated. The negated
  // test also drops a NaN vt.
  if (!(d.map.vt < alpha)) return d;
  const double b = emitter_is_quark ? born(c, d.map.pa, pb, d.map.final) : born(c, pb, d.map.pa, d.map.final);
  const double p = split == Splitting::qq ? phat_qq(d.map.x) : phat_gq(d.map.x);
  d.value = 8.0 * kPi * alphas / (d.map.x * sij(pa, pi)) * p * b;
  return d;
}

DipolePair dipoles_qqbar(const Couplings& c, double alphas, double alpha, FourVector pq, FourVector pqb,
                         const VhFinal& f, FourVector pg) {
  return {dipole(c, alphas, alpha, Splitting::qq, true, pq, pqb, pg, f),
          dipole(c, alphas, alpha, Splitting::qq, false, pqb, pq, pg, f)};
}

Dipole dipole_qg(const Couplings& c, double alphas, double alpha, FourVector pq, FourVector pg,
                 const VhFinal& f, FourVector pout) {
  // The gluon is the emitter: it splits into pout and an antiquark that meets the incoming quark,
  // hence false for the slot.
  return dipole(c, alphas, alpha, Splitting::gq, false, pg, pq, pout, f);
}

Dipole dipole_qbarg(const Couplings& c, double alphas, double alpha, FourVector pqb, FourVector pg,
                    const VhFinal& f, FourVector pout) {
  return dipole(c, alphas, alpha, Splitting::gq, true, pg, pqb, pout, f);
}

}  // namespace ruxa::vhdiff
