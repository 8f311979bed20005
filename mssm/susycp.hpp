// CP-even MSSM Higgs sector: the masses of the light and heavy CP-even bosons
// h and H, their mixing angle alpha, and the factors sin(beta - alpha) and
// cos(beta - alpha) by which their couplings to a pair of weak bosons differ
// from those of a Standard-Model Higgs boson.
//
// Seven effective quartic couplings lambda1..lambda7 (gauge values plus top and
// bottom Yukawa corrections: leading logarithms of M_S/mt, their second-order
// terms in g3^2, ht^2, hb^2, and the A_t, A_b, mu threshold terms) fill the 2x2
// CP-even mass matrix in the basis of the two doublets; its eigenvalues are
// Mh^2 <= MH^2.
#pragma once

#include "alphas/strong_coupling.hpp"
#include "model/records.hpp"

namespace ruxa {

// Higgs masses in GeV (the `hmass` record): MA (input), Mh, MH.
struct HMass {
  double ama = 0.0;
  double amlight = 0.0;
  double amheavy = 0.0;
};

// Higgs-vector-boson coupling factors (the `coup` record): sin(beta - alpha) for h,
// cos(beta - alpha) for H.
struct Coup {
  double gvlight = 0.0;
  double gvheavy = 0.0;
};

// Effective quartic Higgs couplings lambda1..lambda7 (the `hself` record).
struct HSelf {
  double lambda1 = 0.0;
  double lambda2 = 0.0;
  double lambda3 = 0.0;
  double lambda4 = 0.0;
  double lambda5 = 0.0;
  double lambda6 = 0.0;
  double lambda7 = 0.0;
};

// Outputs of subh: Mh, MH (GeV), sin alpha, cos alpha and the quartic couplings.
struct SubhResult {
  double amlight = 0.0;
  double amheavy = 0.0;
  double sa = 0.0;
  double ca = 0.0;
  HSelf hself;

  // False when a mass or the mixing is not a finite number: a light state with
  // negative mass squared (Mh is then not a number), or a not-a-number input,
  // strong coupling or running mass.
  bool finite() const;
};

// sin alpha and cos alpha of the CP-even mixing for the mass-squared matrix
// elements m11, m22, m12 and the eigenvalue splitting delta = MH^2 - Mh^2:
// sin alpha = -sqrt((delta - d)/(2 delta)), cos alpha = -2 m12/(sqrt2 sqrt(delta (delta - d))),
// d = m11 - m22. Where the formula degenerates to 0/0 — m12 = 0 with m11 >= m22,
// so that the first doublet alone is the heavy state — the limit alpha = 0 is
// taken (sin alpha = 0, cos alpha = 1); it is the limit reached from the usual
// side m12 < 0. When m12 is not zero but so small that the rounded splitting
// falls to or below m11 - m22, alpha is taken at its limit 0 or -pi
// (sin alpha = 0, cos alpha = -sign(m12)). With m12 = 0 and m11 < m22 the
// formulas themselves give alpha = -pi/2. Non-finite inputs give non-finite results.
struct Mixing {
  double sa = 0.0;
  double ca = 0.0;
};
Mixing cp_even_mixing(double m11, double m22, double m12, double delta);

// CP-even masses and mixing for pseudoscalar mass ama, tan(beta) tgbeta, soft
// squark masses mql, mur, top pole mass mt, trilinear couplings at, ab and the
// higgsino mass parameter amu (GeV). Uses gf, amw, amz of `ew`, and the
// running bottom and top masses at mt (runm with `masses`, `strange`, `as`) and
// alpha_s(mt) at NLO for the Yukawa and strong couplings.
//
// sin alpha is never positive and cos alpha has the sign opposite to the
// off-diagonal element M12; the degenerate points are resolved as in cp_even_mixing.
SubhResult subh(double ama, double tgbeta, double mql, double mur, double mt, double at, double ab, double amu,
                const Electroweak& ew, const Masses& masses, const Strange& strange, const StrongCoupling& as);

// The fixed inputs of the MSSM Higgs sector of a run.
struct MssmInputs {
  Electroweak ew;
  Masses masses;
  SoftBreaking soft;
  Strange strange;
};

// Masses, coupling factors and quartic couplings at one (MA, tan beta).
struct MssmHiggs {
  HMass hmass;
  Coup coup;
  HSelf hself;

  // False when a mass or coupling factor is not finite: every cross section
  // of that scan mass is then meaningless.
  bool finite() const;
};

// The CP-even sector at pseudoscalar mass ama and tan(beta) tgbeta: a pure
// function of its arguments. Non-finite values are returned as they come
// (see finite()).
MssmHiggs susycp(double ama, double tgbeta, const MssmInputs& inputs, const StrongCoupling& as);

}  // namespace ruxa
