// The pieces of the Drell-Yan coefficient functions of a virtual W or Z of
// mass Q to second order in the strong coupling (Hamberg, van Neerven and
// Matsuura, with the 2002 erratum that corrects the quark-antiquark and
// quark-gluon regular parts), one function per piece.
//
// Normalisation: expansion in a = alpha_s(mu_R^2) / (4 pi) (MSbar, nf light
// flavours), Delta_c = Delta_c^(0) + a Delta_c^(1) + a^2 Delta_c^(2); with
// A = alpha_s / pi the coefficients are Delta^(1)/4 and Delta^(2)/16. All
// pieces are dimensionless and multiply the Born cross section stripped of
// its quark couplings (see coefficients.hpp for the channels they make).
//
// Scale logarithms here are those of the formulas: lF = ln(Q^2/mu_F^2),
// lR = ln(Q^2/mu_R^2) (note the sign: the opposite of the ScaleLogs of
// coefficients.hpp). Colour factors are those of SU(3); nf enters only where
// it appears explicitly (the nf pieces are coefficients of nf).
//
// Distribution coefficients (c1_*, c2_*) multiply delta(1-z) and
// D_k(z) = [ln^k(1-z)/(1-z)]_+; every other piece is a regular function of z
// in (0, 1) taking the logarithms and polylogarithms of one z at a time.
#pragma once

namespace ruxa::nnlo {

inline constexpr double kCA = 3.0;
inline constexpr double kCF = 4.0 / 3.0;
inline constexpr double kTF = 0.5;

// The functions of z that every regular piece is written in, formed once per z.
// Logarithms of 1 - z and 1 + z are taken with log1p, and the polylogarithms
// of 1 - z from 1 - z's own digits, so that nothing is lost near z = 0 or 1.
struct ZFunctions {
  double z;
  double omz;           // 1 - z
  double opz;           // 1 + z
  double z2;            // z^2
  double omz2;          // (1 - z)^2
  double Lz, Lz2, Lz3;  // ln z and its powers
  double L1, L12, L13;  // ln(1 - z) and its powers
  double Lp, Lp2;       // ln(1 + z) and its square
  double A2;            // Li2(1 - z)
  double B2;            // Li2(-z)
  double A3;            // Li3(1 - z)
  double B3;            // Li3(-z)
  double AS;            // S12(1 - z)
  double A3d;           // Li3(1 - z) - zeta3, accurate where it is small (z -> 0)
  double ASd;           // S12(1 - z) - zeta3, likewise
  double BS;            // S12(-z)
  double Tp;            // Li3((1 - z)/(1 + z))
  double Tm;            // Li3(-(1 - z)/(1 + z))
};

// The functions at z; throws ruxa::Error unless 0 < z < 1.
ZFunctions z_functions(double z);

// ---- O(a): quark-antiquark (NS) and quark-gluon ----------------------------
double c1_delta(double lF);
double c1_d0(double lF);
double c1_d1();
double dns1_reg(const ZFunctions& p, double lF);
// Per orientation: the same for q g, g q, qbar g, g qbar.
double dqg1(const ZFunctions& p, double lF);

// ---- O(a^2): quark-antiquark non-singlet ------------------------------------
double c2_delta(double lF, double lR, int nf);
double c2_d3();
double c2_d2(double lF, int nf);
double c2_d1(double lF, double lR, int nf);
double c2_d0(double lF, double lR, int nf);
// Regular part: nf * rns_nf + rns_ca + rns_cf + 2 * rns_ac (the last being
// one of the two equal halves of the interference of the CF - CA/2 colour factor).
double rns_nf(const ZFunctions& p, double lF, double lR);
double rns_ca(const ZFunctions& p, double lF, double lR);
double rns_cf(const ZFunctions& p, double lF);
double rns_ac(const ZFunctions& p, double lF);

// ---- O(a^2): the other quark-antiquark pieces (scale independent) ------------
double rbc(const ZFunctions& p);   // V from one line, interfering with the other
double rnff(const ZFunctions& p);  // V from a final-state q qbar pair
double rax1(const ZFunctions& p);  // axial singlet, Z only

// ---- O(a^2): quark-gluon, per orientation ----------------------------------
// Delta_qg^(2) = CA (hqg_a - dqg_a) + CF (hqg_f - dqg_f) + nf nqg: the d
// pieces are the parts at mu = Q, the h pieces the scale logarithms.
double dqg_a(const ZFunctions& p);
double hqg_a(const ZFunctions& p, double lF, double lR);
double dqg_f(const ZFunctions& p);
double hqg_f(const ZFunctions& p, double lF);
double nqg(const ZFunctions& p, double lF, double lR);

// ---- O(a^2): gluon-gluon and the quark-quark channels -----------------------
// Delta_gg^(2) = CA^2/(CA^2 - 1) rgg_a + rgg_f.
double rgg_a(const ZFunctions& p);
double rgg_f(const ZFunctions& p, double lF);
// Delta_CC^(2) = (CA^2 - 1)/CA rcc.
double rcc(const ZFunctions& p, double lF);
double rcdv(const ZFunctions& p);            // vector-vector interference, Z only
double rcda(const ZFunctions& p);            // axial-axial interference, Z only
double rce(const ZFunctions& p, double lF);  // identical quarks, with the CE luminosity
double rcf(const ZFunctions& p);             // identical quarks, with the CF luminosity

// ---- The erratum ----------------------------------------------------------
// What the 2002 erratum added to the 1991 regular parts (already contained in
// rns_ca, rns_cf, CA (hqg_a - dqg_a) and CF (hqg_f - dqg_f) respectively):
// regular, scale independent terms only.
double corr_ns_ca(const ZFunctions& p);
double corr_ns_cf(const ZFunctions& p);
double corr_qg_ca(const ZFunctions& p);
double corr_qg_cf(const ZFunctions& p);

}  // namespace ruxa::nnlo
