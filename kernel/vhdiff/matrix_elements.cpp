/*
 * Evaluates the Born and the three real-emission squared amplitudes from momentum invariants. The
 * real channels share one kernel, t_kernel: chiral_sum adds its two lepton pairings and
 * real_denominator divides by the propagators. The gluon-initiated channels reuse it by passing
 * crossed momenta with reversed sign.
 */
#include "kernel/vhdiff/matrix_elements.hpp"

namespace ruxa::vhdiff {

double born(const Couplings& c, FourVector pq, FourVector pqb, const VhFinal& f) {
  const double pvq = s_channel(sij(pq, pqb), c);
  const double pv34 = breit_wigner(sij(f.l, f.lb), c);
  // Left and right couplings differ only in which lepton is paired with the quark; swapping f.l
  // and f.lb turns one term into the other.
  const double ll = c.cll * sij(pq, f.lb) * sij(pqb, f.l);
  const double lr = c.clr * sij(pq, f.l) * sij(pqb, f.lb);
  return c.gv2 * (ll + lr) / (kNc * pvq * pv34);
}

double t_kernel(FourVector a, FourVector b, FourVector l, FourVector lb, FourVector k) {
  const double dab = sij(a, b);
  const double dak = sij(a, k);
  const double dbk = sij(b, k);
  const double dal = sij(a, l);
  const double dalb = sij(a, lb);
  const double dbl = sij(b, l);
  const double dblb = sij(b, lb);
  const double dlk = sij(l, k);
  const double dlbk = sij(lb, k);
  const double num = dbl * ((dab - dbk) * (dalb - dlbk) + dak * dblb) +
                     dalb * ((dab - dak) * (dbl - dlk) + dal * dbk);
  // For soft k the numerator tends to 2 dab dbl dalb, giving the Born structure times 2 dab/(dak
  // dbk). It diverges when k is soft or parallel to a or b, and nothing here guards against a zero
  // product.
  return num / (dak * dbk);
}

namespace {

// The propagator product P_V(Q^2) P_V(s34) of a real-emission event.
double real_denominator(const Couplings& c, const VhFinal& f) {
  // Q^2 is taken from the final state, not from the incoming pair, because the emitted parton has
  // carried off part of the energy.
  const double q2 = m2(f.l + f.lb + f.h);
  return kNc * s_channel(q2, c) * breit_wigner(sij(f.l, f.lb), c);
}

// CLL T(a,b;l,lb;k) + CLR T(a,b;lb,l;k).
double chiral_sum(const Couplings& c, FourVector a, FourVector b, const VhFinal& f, FourVector k) {
  return c.cll * t_kernel(a, b, f.l, f.lb, k) + c.clr * t_kernel(a, b, f.lb, f.l, k);
}

}  // namespace

double real_qqbar(const Couplings& c, double gs2, FourVector pq, FourVector pqb, const VhFinal& f,
                  FourVector pg) {
  return 2.0 * kCf * gs2 * c.gv2 * chiral_sum(c, pq, pqb, f, pg) / real_denominator(c, f);
}

double real_qg(const Couplings& c, double gs2, FourVector pq, FourVector pg, const VhFinal& f,
               FourVector pout) {
  // Crossing of q qbar -> g: the outgoing q' is the incoming antiquark -pout,
  // the incoming gluon the outgoing gluon -pg; one fermion crossed: sign -1.
  return -gs2 * c.gv2 * chiral_sum(c, pq, -pout, f, -pg) / real_denominator(c, f);
}

double real_qbarg(const Couplings& c, double gs2, FourVector pqb, FourVector pg, const VhFinal& f,
                  FourVector pout) {
  // Here the outgoing quark takes the first slot, so that the incoming antiquark keeps its own
  // place in the kernel.
  return -gs2 * c.gv2 * chiral_sum(c, -pout, pqb, f, -pg) / real_denominator(c, f);
}

}  // namespace ruxa::vhdiff
