/*
 * Evaluates the closed-form pieces of the O(a) and O(a^2) Drell-Yan coefficients at one momentum
 * fraction. z_functions runs first and computes the logarithms and polylogarithms once; the
 * z-dependent pieces then only combine those stored values with polynomials in z, so one
 * ZFunctions serves several pieces and scales. The scale arguments are lF = ln(Q^2/mu_F^2) and lR
 * = ln(Q^2/mu_R^2), the negatives of the ScaleLogs members. Some pieces carry their whole colour
 * factor while others leave CA, CF or nf to regular_parts, so a change of normalisation has to be
 * made on both sides.
 */
#include "kernel/nnlo/pieces.hpp"

#include <cmath>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "kernel/nnlo/polylog.hpp"

namespace ruxa::nnlo {

// Fills the shared argument of the pieces. The A members are polylogarithms of 1 - z, the B
// members those of -z, and Tp and Tm are Li3 of plus and minus (1 - z)/(1 + z).
ZFunctions z_functions(double z) {
  // The negated conjunction also rejects NaN, for which both comparisons are false. The end points
  // go as well: ln z diverges at 0, and ln(1 - z) and the 1/(1 - z) of the ns pieces diverge at 1.
  if (!(z > 0.0 && z < 1.0)) {
    throw Error("Drell-Yan coefficient function: momentum fraction z = " + number_text(z) +
                " outside the open interval (0, 1)");
  }
  ZFunctions p{};
  p.z = z;
  p.omz = 1.0 - z;
  p.opz = 1.0 + z;
  p.z2 = z * z;
  p.omz2 = p.omz * p.omz;
  p.Lz = std::log(z);
  p.Lz2 = p.Lz * p.Lz;
  p.Lz3 = p.Lz2 * p.Lz;
  // log1p keeps the digits of ln(1 - z) at small z: at z = 1e-20 it gives -1e-20, where 1 - z
  // would round to 1 and its logarithm to 0.
  p.L1 = std::log1p(-z);
  p.L12 = p.L1 * p.L1;
  p.L13 = p.L12 * p.L1;
  p.Lp = std::log1p(z);
  p.Lp2 = p.Lp * p.Lp;
  // 1 - z is exact for z >= 1/2; below, z itself is the accurate distance
  // from 1 that the _one_minus forms take.
  p.A2 = li2_one_minus(z);
  p.B2 = li2(-z);
  p.A3 = li3_one_minus(z);
  p.B3 = li3(-z);
  p.AS = s12_one_minus(z);
  // Li3(1 - z) and S12(1 - z) both tend to zeta3 as z goes to 0. These two members hold the
  // difference for rcdv, which divides it by z; subtracting zeta3 from A3 or AS afterwards would
  // lose the digits to rounding.
  p.A3d = li3_one_minus_less_zeta3(z);
  p.ASd = s12_one_minus_less_zeta3(z);
  p.BS = s12(-z);
  // (1 - z)/(1 + z) = 1 - 2z/(1 + z): its distance from 1 is 2z/(1 + z).
  p.Tp = li3_one_minus(2.0 * z / p.opz);
  // Here the ratio itself is the argument: z = 0.5 gives Tm = Li3(-1/3), while Tp above is Li3(1 -
  // 2/3) = Li3(1/3).
  p.Tm = li3(-(p.omz / p.opz));
  return p;
}

namespace {

constexpr double CA = kCA;
constexpr double CF = kCF;
constexpr double TF = kTF;

}  // namespace

// The 6 lF belongs with the 8 lF of c1_d0 and the -4 (1 + z) lF of dns1_reg. D_0 integrates to
// zero over [0, 1] and 6 - 4 * 3/2 = 0, so a change of mu_F conserves quark number; altering one
// of the three alone breaks that.
double c1_delta(double lF) { return CF * (8. * kZeta2 - 16. + 6. * lF); }

double c1_d0(double lF) { return CF * (8. * lF); }

double c1_d1() { return CF * (16.); }

// What is left of 4 (1 + z^2)/(1 - z) [lF + 2 ln(1 - z) - ln z] once the D_0 and D_1 terms are
// taken out: 8/(1 - z) - 4 (1 + z) = 4 (1 + z^2)/(1 - z), which at z = 0.5 reads 16 - 6 = 10. The
// ln z term can stay whole because ln z/(1 - z) tends to -1 at z = 1.
double dns1_reg(const ZFunctions& p, double lF) {
  const double omz = p.omz;
  const double opz = p.opz;
  const double z2 = p.z2;
  const double Lz = p.Lz;
  const double L1 = p.L1;
  return CF * (-4. * opz * lF - 8. * opz * L1 - 4. * (1. + z2) / omz * Lz);
}

double dqg1(const ZFunctions& p, double lF) {
  const double z = p.z;
  const double z2 = p.z2;
  const double Lz = p.Lz;
  const double L1 = p.L1;
  const double omz2 = p.omz2;
  // z2 + omz2 is the gluon-to-quark splitting polynomial, multiplied by ln[(1 - z)^2 Q^2/(z
  // mu_F^2)]. The rest, 1 + 6z - 7z^2 = (1 - z)(1 + 7z), vanishes at z = 1, so only the
  // logarithmic term survives near threshold.
  return TF * (2. * (z2 + omz2) * (2. * L1 - Lz + lF) + 1. + 6. * z - 7. * z2);
}

// The first three groups are the delta coefficient at mu_R = mu_F. The last line moves the
// coupling to mu_R: it is beta0, written with CA, times lF - lR = ln(mu_R^2/mu_F^2) times
// c1_delta, so it has to follow a change made there. For CA = 3 and nf = 5, beta0 is 11 - 10/3 =
// 23/3.
double c2_delta(double lF, double lR, int nf) {
  return CA * CF *
             (-11. * (lF * lF) + (193. / 3. - 24. * kZeta3) * lF - 12. / 5. * (kZeta2 * kZeta2) + 592. / 9. * kZeta2 +
              28. * kZeta3 - 1535. / 12.) +
         (CF * CF) * ((18. - 32. * kZeta2) * (lF * lF) + (24. * kZeta2 + 176. * kZeta3 - 93.) * lF +
                      8. / 5. * (kZeta2 * kZeta2) - 70. * kZeta2 - 60. * kZeta3 + 511. / 4.) +
         nf * CF * (2. * (lF * lF) - 34. / 3. * lF + 8. * kZeta3 - 112. / 9. * kZeta2 + 127. / 6.) +
         (11. / 3. * CA - 2. / 3. * nf) * (lF - lR) * CF * (6. * lF + 8. * kZeta2 - 16.);
}

// Half the square of the 16 CF in c1_d1, 16 * 16/2 = 128: the leading soft logarithm
// exponentiates, and D_1 convolved with itself starts with D_3.
double c2_d3() { return (CF * CF) * (128.); }

// 192 = 16 * 8 * 3/2 comes from c1_d1 times c1_d0, as D_1 convolved with D_0 starts with 3/2 D_2.
// The other two terms make -16 CF beta0, since 16 * 11/3 = 176/3 and 16 * 2/3 = 32/3. There is no
// lR because D_2 has no O(a) coefficient for the running coupling to rescale.
double c2_d2(double lF, int nf) { return CA * CF * (-176. / 3.) + (CF * CF) * (192. * lF) + nf * CF * (32. / 3.); }

// The terms -176/3 CA lF and 32/3 nf lF add up to -16 beta0 lF and cancel the lF part of the last
// line, which is beta0 (lF - lR) c1_d1. What remains of them is -16 CF beta0 lR, so the two places
// have to be kept in step.
double c2_d1(double lF, double lR, int nf) {
  return CA * CF * (-176. / 3. * lF + 1072. / 9. - 32. * kZeta2) +
         (CF * CF) * (64. * (lF * lF) + 96. * lF - 128. * kZeta2 - 256.) + nf * CF * (32. / 3. * lF - 160. / 9.) +
         (11. / 3. * CA - 2. / 3. * nf) * (lF - lR) * CF * (16.);
}

// The last line is beta0 (lF - lR) c1_d0 and, like c1_d0, vanishes at mu_F = Q; there the D_0
// coefficient does not depend on mu_R. The CA factor 536/9 - 16 zeta2 of the linear term is half
// the constant in c2_d1, the same soft-gluon term in both.
double c2_d0(double lF, double lR, int nf) {
  return CA * CF *
             (-44. / 3. * (lF * lF) + (536. / 9. - 16. * kZeta2) * lF + 56. * kZeta3 + 176. / 3. * kZeta2 -
              1616. / 27.) +
         (CF * CF) * (48. * (lF * lF) - (128. + 64. * kZeta2) * lF + 256. * kZeta3) +
         nf * CF * (8. / 3. * (lF * lF) - 80. / 9. * lF + 224. / 27. - 32. / 3. * kZeta2) +
         (11. / 3. * CA - 2. / 3. * nf) * (lF - lR) * CF * (8. * lF);
}

// The part proportional to nf, with nf itself left to regular_parts. Its lR terms equal 2/3 lR
// times dns1_reg, the nf share of the running coupling: for lF lR, 2/3 * -4 (1 + z) = -8/3 (1 +
// z).
double rns_nf(const ZFunctions& p, double lF, double lR) {
  const double z = p.z;
  const double omz = p.omz;
  const double opz = p.opz;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double L1 = p.L1;
  const double L12 = p.L12;
  const double A2 = p.A2;
  return CF * (opz * (16. / 3. * kZeta2 + 8. / 3. * A2 - 10. / 3. * Lz2 + 32. / 3. * L1 * Lz - 16. / 3. * L12) +
               (-64. / 3. * L1 * Lz - 8. / 3. * A2 + 8. * Lz2 + 40. / 3. * Lz) / omz +
               L1 * (-16. / 9. + 176. / 9. * z) + Lz * (-4. / 3. - 44. / 3. * z) + 188. / 27. - 412. / 27. * z +
               (lF * lF) * (4. / 3. + 4. / 3. * z) + lF * lR * (-8. / 3. - 8. / 3. * z) +
               lF * (Lz * (8. / 3. + 8. / 3. * z - 16. / (3. * omz)) - 8. / 9. + 88. / 9. * z) +
               lR * (Lz * (8. / 3. + 8. / 3. * z - 16. / (3. * omz)) + L1 * (-16. / 3. - 16. / 3. * z)));
}

// The group over omz holds only terms with Lz, A2, A3 or AS, which vanish at z = 1, so the
// quotient grows there no faster than powers of ln(1 - z). A bare constant in that group would
// make the integral over z diverge. The lR terms are -11/3 CA lR times dns1_reg.
double rns_ca(const ZFunctions& p, double lF, double lR) {
  const double z = p.z;
  const double omz = p.omz;
  const double opz = p.opz;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double L1 = p.L1;
  const double L12 = p.L12;
  const double A2 = p.A2;
  const double A3 = p.A3;
  const double AS = p.AS;
  return CA * CF *
         (opz * (20. * AS - 28. * kZeta3 + 16. * L1 * A2 - 8. * Lz * A2 + 16. * L1 * kZeta2 - 8. * Lz * kZeta2 +
                 88. / 3. * L12) +
          (-8. * AS - 24. * A3 - 16. * L1 * A2 + 16. * Lz * A2 + 16. * Lz * kZeta2 + 8. / 3. * A2 +
           280. / 3. * L1 * Lz - 29. * Lz2 - 208. / 3. * Lz) /
              omz -
          A2 * (32. / 3. + 56. / 3. * z) - kZeta2 * (76. / 3. + 100. / 3. * z) - L1 * Lz * (176. / 3. + 176. / 3. * z) +
          Lz2 * (55. / 3. + 55. / 3. * z) - L1 * (152. / 9. + 956. / 9. * z) + Lz * (52. / 3. + 218. / 3. * z) -
          446. / 27. + 2278. / 27. * z + (lF * lF) * (-22. / 3. - 22. / 3. * z) + lF * lR * (44. / 3. + 44. / 3. * z) +
          lF * (Lz * (-44. / 3. - 44. / 3. * z + 52. / (3. * omz)) + A2 * (8. + 8. * z - 16. / omz) +
                kZeta2 * (8. + 8. * z) - 76. / 9. - 496. / 9. * z) +
          lR * (Lz * (-44. / 3. - 44. / 3. * z + 88. / (3. * omz)) + L1 * (88. / 3. + 88. / 3. * z)));
}

// No lR argument: mu_R enters through beta0, which has CA and nf terms but no CF term. The
// steepest term, -64 (1 + z) ln^3(1 - z), completes the 128 D_3 of c2_d3 to 64 (1 + z^2)/(1 - z)
// ln^3(1 - z), the pattern of dns1_reg.
double rns_cf(const ZFunctions& p, double lF) {
  const double z = p.z;
  const double omz = p.omz;
  const double opz = p.opz;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double Lz3 = p.Lz3;
  const double L1 = p.L1;
  const double L12 = p.L12;
  const double L13 = p.L13;
  const double A2 = p.A2;
  const double A3 = p.A3;
  const double AS = p.AS;
  return (CF * CF) *
         (opz * (48. * AS - 32. * A3 - 128. * kZeta3 + 24. * L1 * A2 + 24. * Lz * A2 + 64. * L1 * kZeta2 -
                 96. * Lz * kZeta2 - 64. * L13 + 156. * L12 * Lz - 96. * L1 * Lz2 + 50. / 3. * Lz3) +
          (-64. * AS - 16. * A3 + 48. * L1 * A2 - 48. * Lz * A2 + 128. * Lz * kZeta2 - 248. * L12 * Lz +
           144. * L1 * Lz2 - 24. * Lz3 + 112. * Lz) /
              omz +
          A2 * (-24. - 32. * z) + kZeta2 * (64. - 64. * z) + L12 * (-64. + 64. * z) + L1 * Lz * (64. - 112. * z) +
          Lz2 * (-8. + 24. * z) + L1 * (256. + 12. * z) + Lz * (-104. + 48. * z) - 72. + 48. * z +
          (lF * lF) * (Lz * (24. + 24. * z - 32. / omz) + L1 * (-32. - 32. * z) - 40. - 8. * z) +
          lF * (Lz2 * (-36. - 36. * z + 48. / omz) + Lz * L1 * (144. + 144. * z - 224. / omz) +
                Lz * (56. - 24. * z - 48. / omz) + L12 * (-96. - 96. * z) + L1 * (-112. + 16. * z) +
                A2 * (16. + 16. * z + 32. / omz) + kZeta2 * (32. + 32. * z) + 120. + 16. * z));
}

// For CA = 3 the factor CF - CA/2 is 4/3 - 3/2 = -1/6, so the prefactor is -2/9 and turns the sign
// of the bracket. regular_parts counts this piece twice.
double rns_ac(const ZFunctions& p, double lF) {
  const double z = p.z;
  const double omz = p.omz;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double Lz3 = p.Lz3;
  const double L1 = p.L1;
  const double A2 = p.A2;
  const double A3 = p.A3;
  const double AS = p.AS;
  return CF * (CF - CA / 2.) *
         ((16. / 3. * Lz3 - 16. * Lz2 * L1 + 15. * Lz2 - 24. * Lz * L1 - 24. * Lz * A2 + 24. * Lz - 32. * L1 * A2 -
           12. * A2 + 32. * A3 - 72. * AS) /
              omz +
          Lz3 * (-2. - 2. * z) + Lz2 * L1 * (8. + 8. * z) + Lz2 * (4. + 4. * z) + Lz * L1 * (-16. - 16. * z) +
          Lz * A2 * (16. + 16. * z) + Lz * (32. - 30. * z) + L1 * A2 * (16. + 16. * z) + L1 * (-64. + 56. * z) +
          A2 * (-20. - 20. * z) + A3 * (-24. - 24. * z) + AS * (36. + 36. * z) + 94. - 78. * z +
          lF * (Lz2 * (4. + 4. * z - 8. / omz) + Lz * (-8. - 8. * z - 12. / omz) + A2 * (8. + 8. * z - 16. / omz) -
                32. + 28. * z));
}

// The recurring 1 + z^2 + 2z is (1 + z)^2. At z = 1 the piece goes to zero by cancellation between
// terms: Li2(-1) = -zeta2/2 sets the B2 terms against the zeta2 terms, and B3 leaves 24 zeta3
// against -24 zeta3 from BS. That limit is a quick check after editing a coefficient.
double rbc(const ZFunctions& p) {
  const double z = p.z;
  const double z2 = p.z2;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double Lz3 = p.Lz3;
  const double Lp = p.Lp;
  const double Lp2 = p.Lp2;
  const double A2 = p.A2;
  const double B2 = p.B2;
  const double B3 = p.B3;
  const double AS = p.AS;
  const double BS = p.BS;
  return CF * (CF - CA / 2.) *
         (Lz3 * (4. / 3. + 4. / 3. * z2 + 16. / 3. * z) + Lz2 * Lp * (20. + 20. * z2 + 40. * z) +
          Lz2 * (12. - 30. * z2 - 16. * z) + Lz * Lp2 * (-24. - 24. * z2 - 48. * z) +
          Lz * Lp * (24. + 24. * z2 + 48. * z) + Lz * A2 * (16. + 16. * z2 + 48. * z) +
          Lz * B2 * (24. + 24. * z2 + 48. * z) + Lz * kZeta2 * (8. + 8. * z2 + 16. * z) + Lz * (36. + 44. * z) +
          Lp * B2 * (-48. - 48. * z2 - 96. * z) + Lp * kZeta2 * (-24. - 24. * z2 - 48. * z) + A2 * (36. - 36. * z2) +
          B2 * (24. + 24. * z2 + 48. * z) + kZeta2 * (12. + 12. * z2 + 24. * z) + B3 * (-8. - 8. * z2 - 16. * z) +
          AS * (32. + 32. * z2 + 96. * z) + BS * (-48. - 48. * z2 - 96. * z) + 54. - 26. * z2 - 28. * z);
}

// Vanishes at z = 1, where B2 gives -64/3 * -zeta2/2 = 32/3 zeta2 against -32/3 zeta2 from the
// zeta2 term. Unlike rns_nf it is not multiplied by nf in regular_parts, because the sum over
// flavours sits in the luminosity.
double rnff(const ZFunctions& p) {
  const double z = p.z;
  const double z2 = p.z2;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double Lp = p.Lp;
  const double B2 = p.B2;
  return CF * (Lz2 * (4. / 3. + 4. / 3. * z2 + 8. / 3. * z) + Lz * Lp * (-16. / 3. - 16. / 3. * z2 - 32. / 3. * z) +
               Lz * (4. + 4. * z2 + 16. / 3. * z) + B2 * (-16. / 3. - 16. / 3. * z2 - 32. / 3. * z) +
               kZeta2 * (-8. / 3. - 8. / 3. * z2 - 16. / 3. * z) + 20. / 3. - 20. / 3. * z2);
}

// 16 ln z/(1 - z) tends to -16 at z = 1 and cancels 24 - 8 = 16, so the piece ends at zero there.
double rax1(const ZFunctions& p) {
  const double z = p.z;
  const double omz = p.omz;
  const double Lz = p.Lz;
  return CF * (Lz * (-8. + 8. * z + 16. / omz) + 24. - 8. * z);
}

double dqg_a(const ZFunctions& p) {
  const double z = p.z;
  const double z2 = p.z2;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double Lz3 = p.Lz3;
  const double L1 = p.L1;
  const double L12 = p.L12;
  const double L13 = p.L13;
  const double Lp = p.Lp;
  const double A2 = p.A2;
  const double B2 = p.B2;
  const double A3 = p.A3;
  const double B3 = p.B3;
  const double AS = p.AS;
  const double Tp = p.Tp;
  const double Tm = p.Tm;
  return Lz3 * (-3. - 20. / 3. * z) + Lz2 * L1 * (6. - 4. * z2 + 28. * z) + Lz2 * Lp * (-6. - 12. * z2 - 12. * z) +
         Lz2 * (5. / 2. + 173. / 3. * z2 + 2. * z) + Lz * L12 * (-2. + 12. * z2 - 44. * z) +
         Lz * L1 * Lp * (8. + 16. * z2 + 16. * z) + Lz * L1 * (-10. - 130. * z2 + 16. * z) +
         Lz * Lp * (-4. - 16. * z2 - 20. * z) + Lz * A2 * (8. * z2 - 28. * z) + Lz * B2 * (-8. - 16. * z2 - 16. * z) +
         Lz * kZeta2 * (-16. * z2 + 40. * z) + Lz * (-118. / 3. + 457. / 9. * z2 + 16. / 3. * z) +
         L13 * (-13. / 3. - 26. / 3. * z2 + 26. / 3. * z) + L12 * (-4. + 154. / 3. * z2 - 42. * z - 16. / (3. * z)) +
         L1 * A2 * (-28. - 20. * z2 - 40. * z) + L1 * B2 * (8. + 16. * z2 + 16. * z) +
         L1 * kZeta2 * (16. + 32. * z2 - 16. * z) + L1 * (70. / 3. - 74. / 9. * z2 - 25. / 3. * z - 88. / (9. * z)) +
         A2 * (-22. - 88. / 3. * z2 - 64. * z - 32. / (3. * z)) + B2 * (-4. - 16. * z2 - 20. * z) +
         kZeta2 * (-10. - 214. / 3. * z2 + 56. * z + 16. / (3. * z)) + A3 * (30. + 24. * z2 + 68. * z) +
         B3 * (4. + 8. * z2 + 8. * z) + Tm * (8. + 16. * z2 + 16. * z) + Tp * (-8. - 16. * z2 - 16. * z) +
         AS * (-36. - 16. * z2 - 64. * z) + kZeta3 * (2. + 4. * z2 + 8. * z) - 539. / 18. - 1837. / 54. * z2 +
         613. / 9. * z - 58. / (27. * z);
}

// Holds only scale terms and is zero at lF = lR = 0. The lR terms are -11/3 lR times dqg1 with TF
// = 1/2; the part without logarithms of z, for example, is -11/3 * (1 + 6z - 7z^2)/2 = -11/6 - 11z
// + 77/6 z^2.
double hqg_a(const ZFunctions& p, double lF, double lR) {
  const double z = p.z;
  const double z2 = p.z2;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double L1 = p.L1;
  const double L12 = p.L12;
  const double Lp = p.Lp;
  const double A2 = p.A2;
  const double B2 = p.B2;
  return (lF * lF) * (Lz * (2. + 8. * z) + L1 * (2. + 4. * z2 - 4. * z) + (14. - 9. * z2 + 2. * z + 4. / z) / 3.) +
         lF * lR * (-11. / 3. - 22. / 3. * z2 + 22. / 3. * z) +
         lF * (Lz2 * (-4. - 12. * z) + Lz * L1 * (4. - 8. * z2 + 40. * z) + Lz * Lp * (-4. - 8. * z2 - 8. * z) +
               Lz * (7. + 146. * z2 + 10. * z) / 3. + L12 * (6. + 12. * z2 - 12. * z) +
               L1 * (40. / 3. - 98. / 3. * z2 + 64. / 3. * z + 16. / (3. * z)) + A2 * (12. + 8. * z2 + 24. * z) +
               B2 * (-4. - 8. * z2 - 8. * z) + kZeta2 * (-8. - 16. * z2 + 8. * z) - 47. / 6. - 85. / 18. * z2 +
               29. / 3. * z + 44. / (9. * z)) +
         lR * (Lz * (11. + 22. * z2 - 22. * z) / 3. + L1 * (-22. - 44. * z2 + 44. * z) / 3. - 11. / 6. + 77. / 6. * z2 -
               11. * z);
}

// Subtracted like dqg_a, but with a factor CF. It has no 1/z terms, so the small-z rise of the qg
// channel comes from the CA part. Near z = 1 it dominates instead: its ln^3(1 - z) coefficient
// there is -35/3 against -13/3 in dqg_a.
double dqg_f(const ZFunctions& p) {
  const double z = p.z;
  const double z2 = p.z2;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double Lz3 = p.Lz3;
  const double L1 = p.L1;
  const double L12 = p.L12;
  const double L13 = p.L13;
  const double Lp = p.Lp;
  const double A2 = p.A2;
  const double B2 = p.B2;
  const double A3 = p.A3;
  const double B3 = p.B3;
  const double AS = p.AS;
  return Lz3 * (17. / 6. + 26. / 3. * z2 - 17. / 3. * z) + Lz2 * L1 * (-12. - 40. * z2 + 24. * z) +
         Lz2 * (11. / 4. + z2 - 15. * z) + Lz * L12 * (21. + 66. * z2 - 42. * z) +
         Lz * L1 * (-14. - 96. * z2 + 96. * z) + Lz * Lp * (-8. + 24. * z2 + 16. * z) + Lz * A2 * (-2. + 4. * z) +
         Lz * B2 * (8. + 16. * z2 - 16. * z) + Lz * kZeta2 * (-12. - 48. * z2 + 24. * z) +
         Lz * (31. / 2. + 87. * z2 - 201. / 2. * z) + L13 * (-35. / 3. - 70. / 3. * z2 + 70. / 3. * z) +
         L12 * (23. + 63. * z2 - 80. * z) + L1 * A2 * (6. + 52. * z2 - 12. * z) +
         L1 * kZeta2 * (8. + 16. * z2 - 16. * z) + L1 * (-26. - 88. * z2 + 135. * z) + A2 * (9. - 40. * z2 + 24. * z) +
         B2 * (-8. + 24. * z2 + 16. * z) + kZeta2 * (-10. + 24. * z2 - 4. * z) + A3 * (2. - 36. * z2 - 4. * z) +
         B3 * (-16. - 32. * z2 + 32. * z) + AS * (22. + 68. * z2 - 44. * z) + kZeta3 * (-50. - 100. * z2 + 100. * z) +
         157. / 4. + 305. / 4. * z2 - 221. / 2. * z;
}

// Both groups carry lF, so this is zero at mu_F = Q. As in rns_cf, there is no CF term in beta0
// and hence no lR.
double hqg_f(const ZFunctions& p, double lF) {
  const double z = p.z;
  const double z2 = p.z2;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double L1 = p.L1;
  const double L12 = p.L12;
  const double A2 = p.A2;
  return (lF * lF) * (Lz * (-3. - 12. * z2 + 6. * z) + L1 * (6. + 12. * z2 - 12. * z) - 3. / 2. + 6. * z) +
         lF * (Lz2 * (4. + 16. * z2 - 8. * z) + Lz * L1 * (-20. - 64. * z2 + 40. * z) + Lz * (5. + 46. * z2 - 40. * z) +
               L12 * (18. + 36. * z2 - 36. * z) + L1 * (-16. - 46. * z2 + 68. * z) + A2 * (-24. * z2) +
               kZeta2 * (-4. - 8. * z2 + 8. * z) + 12. + 11. * z2 - 34. * z);
}

// Equals -2/3 (lF - lR) dqg1, the nf share of the running coupling, with TF = 1/2 put in as a
// number; it does not follow kTF. It is zero when mu_R = mu_F, and the factor nf is left to
// regular_parts.
double nqg(const ZFunctions& p, double lF, double lR) {
  const double z = p.z;
  const double z2 = p.z2;
  const double Lz = p.Lz;
  const double L1 = p.L1;
  return 2. / 3. * (lR - lF) * ((lF - Lz + 2. * L1) * (1. + 2. * z2 - 2. * z) + (1. - 7. * z2 + 6. * z) / 2.);
}

// regular_parts supplies the factor CA^2/(CA^2 - 1), 9/8 for CA = 3. At z = 1 the zeta3 terms
// cancel as 8 - 72 + 64 from BS, B3 and the explicit zeta3, and the constants as 191/3 - 48 - 47/3
// = 0.
double rgg_a(const ZFunctions& p) {
  const double z = p.z;
  const double z2 = p.z2;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double Lp = p.Lp;
  const double Lp2 = p.Lp2;
  const double B2 = p.B2;
  const double B3 = p.B3;
  const double AS = p.AS;
  const double BS = p.BS;
  return AS * (-8. * z2 + 16. * z - 8.) + BS * (16. * z2 + 32. * z + 16.) + B3 * (24. * z2 + 48. * z + 24.) +
         kZeta3 * (16. * z2 + 32. * z + 16.) + B2 * Lz * (-24. * z2 - 48. * z - 24.) +
         B2 * Lp * (16. * z2 + 32. * z + 16.) + B2 * (16. * z2 + 32. * z + 16.) / 3. +
         kZeta2 * Lp * (8. * z2 + 16. * z + 8.) + kZeta2 * (8. * z2 + 16. * z + 8.) / 3. +
         Lz2 * Lp * (-12. * z2 - 24. * z - 12.) + Lz2 * (50. * z2 + 4. * z - 4.) / 3. +
         Lz * Lp2 * (8. * z2 + 16. * z + 8.) + Lz * Lp * (16. * z2 + 32. * z + 16.) / 3. +
         Lz * (-50. * z2 - 76. / 3. * z - 4.) + 191. / 3. * z2 - 48. * z - 47. / 3.;
}

// omz stays a factor in several coefficients that vanish at z = 1, so they reach zero without a
// subtraction: (1 - z)(1 + 3z) instead of 1 + 2z - 3z^2, both 0.37 at z = 0.9. This matters where
// they multiply L1 or L12, which grow without bound there.
double rgg_f(const ZFunctions& p, double lF) {
  const double z = p.z;
  const double omz = p.omz;
  const double z2 = p.z2;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double Lz3 = p.Lz3;
  const double L1 = p.L1;
  const double L12 = p.L12;
  const double Lp = p.Lp;
  const double Lp2 = p.Lp2;
  const double A2 = p.A2;
  const double B2 = p.B2;
  const double A3 = p.A3;
  const double B3 = p.B3;
  const double AS = p.AS;
  const double BS = p.BS;
  return A3 * (16. + 64. * z + 64. * z2) + B3 * (-8. - 16. * z + 8. * z2) + AS * (-8. - 80. * z - 56. * z2) +
         BS * (-16. - 32. * z - 16. * z2) + kZeta3 * (-4. - 8. * z + 8. * z2) + L1 * A2 * (-16. - 64. * z - 64. * z2) +
         Lz * A2 * (-4. - 16. * z - 16. * z2) + Lp * B2 * (-16. - 32. * z - 16. * z2) +
         Lz * B2 * (16. + 32. * z + 8. * z2) + Lz * kZeta2 * (12. + 40. * z + 40. * z2) +
         Lp * kZeta2 * (-8. - 16. * z - 8. * z2) + L12 * Lz * (-8. - 32. * z - 32. * z2) +
         L1 * Lz2 * (4. + 16. * z + 16. * z2) + Lz3 * (-2. - 16. / 3. * z - 16. / 3. * z2) +
         Lz2 * Lp * (12. + 24. * z + 12. * z2) + Lz * Lp2 * (-8. - 16. * z - 8. * z2) +
         A2 * (-20. - 16. * z + 56. * z2) + B2 * (8. + 8. * z) + kZeta2 * (20. + 36. * z - 48. * z2) +
         L12 * (-16. * omz * (1. + 3. * z)) + L1 * Lz * (4. + 32. * z - 16. * z2) + Lz2 * (-6. - 14. * z - 8. * z2) +
         Lz * Lp * (8. + 8. * z) + L1 * (omz * (14. + 134. * z)) + Lz * (-23. - 64. * z + 105. * z2) +
         omz * (-32. - 98. * z) + (lF * lF) * (Lz * (-2. - 8. * z - 8. * z2) - 4. * omz * (1. + 3. * z)) +
         lF * (A2 * (-8. - 32. * z - 32. * z2) + L1 * Lz * (-8. - 32. * z - 32. * z2) + Lz2 * (2. + 8. * z + 8. * z2) +
               L1 * (-16. * omz * (1. + 3. * z)) + Lz * (2. + 16. * z - 8. * z2) + omz * (7. + 67. * z));
}

// At z = 1 the coefficients of zeta2, L12 and L1 each sum to zero, and so do the constants, as
// (1779 + 703 - 2598 + 116)/108. At small z and lF = 0 the 1/z terms give (8/3 zeta2 + 29/27)/z =
// 5.46/z. With the factor (CA^2 - 1)/CA = 2 CF from regular_parts that is 10.92 CF/z, the rise of
// the qg channel with CF in place of CA.
double rcc(const ZFunctions& p, double lF) {
  const double z = p.z;
  const double opz = p.opz;
  const double z2 = p.z2;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double Lz3 = p.Lz3;
  const double L1 = p.L1;
  const double L12 = p.L12;
  const double A2 = p.A2;
  const double A3 = p.A3;
  const double AS = p.AS;
  return opz * (-8. * A3 + 12. * AS + 8. * L1 * A2 + 2. * Lz * A2 - 4. * Lz * kZeta2 + 3. / 2. * Lz3 - 4. * Lz2 * L1 +
                4. * Lz * L12) +
         A2 * (13. + 8. / 3. * z2 + 5. * z + 16. / (3. * z)) + kZeta2 * (-2. + 8. / 3. * z2 + 2. * z - 8. / (3. * z)) +
         L12 * (2. - 8. / 3. * z2 - 2. * z + 8. / (3. * z)) + Lz * L1 * (6. + 8. * z2 + 12. * z) +
         Lz2 * (-5. / 4. - 10. / 3. * z2 - 25. / 4. * z) +
         L1 * (-26. / 3. - 44. / 9. * z2 + 26. / 3. * z + 44. / (9. * z)) +
         Lz * (115. / 6. + 10. / 9. * z2 - 8. / 3. * z) + 593. / 36. + 703. / 108. * z2 - 433. / 18. * z +
         29. / (27. * z) + (lF * lF) * (Lz * (1. + z) + 1. / 2. - 2. / 3. * z2 - 1. / 2. * z + 2. / (3. * z)) +
         lF * (A2 * (4. + 4. * z) + Lz2 * (-2. - 2. * z) + Lz * L1 * (4. + 4. * z) + Lz * (3. + 4. * z2 + 6. * z) +
               L1 * (2. - 8. / 3. * z2 - 2. * z + 8. / (3. * z)) - 13. / 3. - 22. / 9. * z2 + 13. / 3. * z +
               22. / (9. * z));
}

// The 1/z factors here multiply functions that vanish at z = 0, which is true of ASd and A3d but
// not of AS and A3. The sum therefore grows at small z only like powers of ln z.
double rcdv(const ZFunctions& p) {
  // The zeta3/z of S12(1-z) and Li3(1-z) cancels at small z against the
  // explicit zeta3 terms: taken out of both (32 (2 + z + 2/z) + 8 (-6 + 3z
  // + 4/z) - 24 (-6 + z + 4/z) = 32 (5 + z)), leaving the small differences.
  const double z = p.z;
  const double opz = p.opz;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double Lz3 = p.Lz3;
  const double Lp = p.Lp;
  const double Lp2 = p.Lp2;
  const double A2 = p.A2;
  const double B2 = p.B2;
  const double A3d = p.A3d;
  const double B3 = p.B3;
  const double ASd = p.ASd;
  const double BS = p.BS;
  // With AS in place of ASd, its 64 zeta3/z alone would be 7.7e9 at z = 1e-8 and take most of the
  // digits of the result with it.
  return CF * TF *
         ((2. + z + 2. / z) *
              (32. * ASd - 96. * BS - 48. * Lp2 * Lz - 48. * kZeta2 * Lp + 40. * Lz2 * Lp - 96. * B2 * Lp) +
          opz * (80. * B2 + 80. * Lz * Lp + 40. * kZeta2) + 8. * (-6. + 3. * z + 4. / z) * A3d -
          16. * (-10. + 3. * z + 10. / z) * B3 + 32. * (5. + z) * kZeta3 + 8. * (10. - z) * A2 * Lz -
          16. / 3. * z * Lz3 + 32. * (2. * z + 5. / z) * B2 * Lz + 8. * (10. + z) * kZeta2 * Lz +
          8. * (5. - 4. * z) * A2 - 52. * z * Lz2 - 16. * (5. + 4. * z) * Lz - 160. * (1. - z));
}

// No coefficient contains 1/z, so plain A3 and AS serve where rcdv needs the differences. At z = 1
// the zeta3 terms cancel as -9 + 3 + 6 from BS, B3 and the explicit zeta3.
double rcda(const ZFunctions& p) {
  const double z = p.z;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double Lz3 = p.Lz3;
  const double Lp = p.Lp;
  const double Lp2 = p.Lp2;
  const double A2 = p.A2;
  const double B2 = p.B2;
  const double A3 = p.A3;
  const double B3 = p.B3;
  const double AS = p.AS;
  const double BS = p.BS;
  return 2. * CF *
         (Lz3 * (-4. / 3. * z) + Lz2 * Lp * (20. + 10. * z) + Lz2 * (-z) + Lz * Lp2 * (-24. - 12. * z) +
          Lz * Lp * (4. + 4. * z) + Lz * A2 * (4. + 6. * z) + 32. * Lz * B2 + Lz * kZeta2 * (4. + 10. * z) - 4. * Lz +
          Lp * B2 * (-48. - 24. * z) + Lp * kZeta2 * (-24. - 12. * z) + 2. * A2 + B2 * (4. + 4. * z) +
          kZeta2 * (2. + 2. * z) + A3 * (4. - 2. * z) + B3 * (-24. + 20. * z) + AS * (16. + 8. * z) +
          BS * (-48. - 24. * z) + kZeta3 * (-12. + 18. * z) - 8. + 8. * z);
}

// At z = 1, where opz is 2, the terms growing like ln(1 - z) cancel: -32 B2 = 16 zeta2 against -16
// zeta2. The lF bracket ends at zero in the same way, through -16 B2 - 8 zeta2. As in dqg_a, Tp
// and Tm enter only as a difference.
double rce(const ZFunctions& p, double lF) {
  const double z = p.z;
  const double opz = p.opz;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double Lz3 = p.Lz3;
  const double L1 = p.L1;
  const double Lp = p.Lp;
  const double Lp2 = p.Lp2;
  const double A2 = p.A2;
  const double B2 = p.B2;
  const double A3 = p.A3;
  const double B3 = p.B3;
  const double AS = p.AS;
  const double BS = p.BS;
  const double Tp = p.Tp;
  const double Tm = p.Tm;
  return CF * (CF - CA / 2.) *
         (Lz3 * (2. - 2. * z - 16. / (3. * opz)) + Lz2 * L1 * (-8. + 8. * z + 16. / opz) +
          Lz2 * Lp * (-24. + 24. * z + 56. / opz) + Lz2 * (-4. - 12. * z) + Lz * L1 * Lp * (32. - 32. * z - 64. / opz) +
          Lz * L1 * (16. + 16. * z) + Lz * Lp2 * (-16. / opz) + Lz * Lp * (8. + 8. * z) +
          Lz * A2 * (-24. + 24. * z + 48. / opz) + Lz * B2 * (-32. + 32. * z + 64. / opz) +
          Lz * kZeta2 * (-8. + 8. * z + 24. / opz) + Lz * (-18. + 14. * z) + L1 * B2 * (32. - 32. * z - 64. / opz) +
          L1 * kZeta2 * (16. - 16. * z - 32. / opz) + L1 * (32. - 32. * z) + Lp * B2 * (-32. / opz) +
          Lp * kZeta2 * (-16. / opz) + A2 * (24. + 8. * z) + B2 * (8. + 8. * z) + kZeta2 * (4. + 4. * z) +
          A3 * (32. - 32. * z - 64. / opz) + B3 * (16. - 16. * z - 16. / opz) + Tm * (32. - 32. * z - 64. / opz) +
          Tp * (-32. + 32. * z + 64. / opz) + AS * (-32. + 32. * z + 64. / opz) + BS * (-32. / opz) +
          kZeta3 * (12. - 12. * z - 8. / opz) - 34. + 34. * z +
          lF * (Lz2 * (-4. + 4. * z + 8. / opz) + Lz * Lp * (16. - 16. * z - 32. / opz) + Lz * (8. + 8. * z) +
                B2 * (16. - 16. * z - 32. / opz) + kZeta2 * (8. - 8. * z - 16. / opz) + 16. - 16. * z));
}

// Apart from the single Lz term, the functions come with multiples of (1 - z)^2, and the constants
// factor as (1 - z)(13z - 15). Near z = 1 that is -2 (1 - z), which cancels the 2 (1 - z) from Lz
// * (-14 + 12z), so the piece falls off faster than 1 - z.
double rcf(const ZFunctions& p) {
  const double z = p.z;
  const double z2 = p.z2;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double Lz3 = p.Lz3;
  const double A2 = p.A2;
  const double A3 = p.A3;
  const double AS = p.AS;
  return 2. * CF * (CF - CA / 2.) *
         (Lz3 * (-4. / 3. - 4. / 3. * z2 + 8. / 3. * z) + Lz2 * (-6. - 6. * z2 + 12. * z) +
          Lz * A2 * (-8. - 8. * z2 + 16. * z) + Lz * (-14. + 12. * z) + A2 * (-12. - 12. * z2 + 24. * z) +
          A3 * (8. + 8. * z2 - 16. * z) + AS * (-8. - 8. * z2 + 16. * z) - 15. - 13. * z2 + 28. * z);
}

// Equal to -16z CA CF K with K = Lz L1 + A2 - Lz2/2, where Lz L1 + A2 = zeta2 - Li2(z). K is zero
// at z = 1 and recurs in the other corr pieces, so the three coefficients have to change together.
double corr_ns_ca(const ZFunctions& p) {
  const double z = p.z;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double L1 = p.L1;
  const double A2 = p.A2;
  return CA * CF * (-16. * z * Lz * L1 + 8. * z * Lz2 - 16. * z * A2);
}

// In terms of the K of corr_ns_ca the bracket is -16 (3 + z) K - 16 ln z.
double corr_ns_cf(const ZFunctions& p) {
  const double z = p.z;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double L1 = p.L1;
  const double A2 = p.A2;
  return (CF * CF) * (-(48. + 16. * z) * Lz * L1 - 16. * Lz + (24. + 8. * z) * Lz2 - (48. + 16. * z) * A2);
}

// The bracket is 8z (K - ln z), K as in corr_ns_ca. Unlike dqg_a and hqg_a it already contains its
// colour factor, here CA TF, so a caller must not multiply by CA again.
double corr_qg_ca(const ZFunctions& p) {
  const double z = p.z;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double L1 = p.L1;
  const double A2 = p.A2;
  return CA * TF * (8. * z * Lz * L1 - 8. * z * Lz - 4. * z * Lz2 + 8. * z * A2);
}

// The bracket is -8 (3 - z) K plus single logarithms and a constant times omz. It goes to zero at
// z = 1, since omz L1 does so despite the divergence of L1.
double corr_qg_cf(const ZFunctions& p) {
  const double z = p.z;
  const double omz = p.omz;
  const double Lz = p.Lz;
  const double Lz2 = p.Lz2;
  const double L1 = p.L1;
  const double A2 = p.A2;
  return CF * TF *
         (-(24. - 8. * z) * Lz * L1 - 24. * omz * L1 + (28. - 44. * z) * Lz + (12. - 4. * z) * Lz2 -
          (24. - 8. * z) * A2 + 12. * omz);
}

}  // namespace ruxa::nnlo
