// CP-even MSSM Higgs masses, mixing and coupling factors from the effective
// quartic couplings of the two-doublet potential. The arithmetic follows the
// written formulas term by term (no regrouping).
#include "mssm/susycp.hpp"

#include <cmath>

#include "common/constants.hpp"
#include "mssm/running_mass.hpp"

namespace ruxa {

// Turns MA, tan(beta) and the soft-breaking inputs into the CP-even masses, mixing and weak-boson
// coupling factors. susycp unpacks the run's inputs and calls subh, which builds gauge and Yukawa
// couplings, then the quartics, then the mass matrix, and solves that in closed form.
// cp_even_mixing gets the same matrix and splitting, so masses and angle belong together. Nothing
// is thrown or stored here: a failed square root travels on as not-a-number until a caller asks
// finite().
bool SubhResult::finite() const {
  return std::isfinite(amlight) && std::isfinite(amheavy) && std::isfinite(sa) && std::isfinite(ca);
}

// For m11 = m22 = 2 and m12 = -1, d = 0 and delta = 2, so sa = -sqrt(2/4) = -0.707 and ca =
// 2/(sqrt(2) sqrt(4)) = 0.707. A not-a-number input fails both comparisons and reaches the last
// branch, which passes it on.
Mixing cp_even_mixing(double m11, double m22, double m12, double delta) {
  const double d = m11 - m22;
  Mixing mix;
  if (m12 == 0.0 && d >= 0.0) {
    // Diagonal matrix, first doublet heavy: alpha = 0.
    mix.sa = 0.0;
    mix.ca = 1.0;
  } else if (delta - d <= 0.0) {
    // Nearly diagonal: the rounded splitting does not exceed M11 - M22 and the
    // mixing formula would divide by zero; take its limit alpha = 0 or -pi.
    mix.sa = 0.0;
    mix.ca = m12 > 0.0 ? -1.0 : 1.0;
  } else {
    mix.sa = -std::sqrt((delta - d) / (2.0 * delta));
    mix.ca = -2.0 * m12 / (std::sqrt(2.0) * std::sqrt(delta * (delta - d)));
  }
  return mix;
}

SubhResult subh(double ama, double tgbeta, double mql, double mur, double mt, double at, double ab, double amu,
                const Electroweak& ew, const Masses& masses, const Strange& strange, const StrongCoupling& as) {
  const double p = 1.0 / (16.0 * kPi * kPi);

  // Couplings and scales. v is about 174 GeV.
  const double v = std::pow(2.0 * std::sqrt(2.0) * ew.gf, -0.5);
  const double v2 = v * v;
  // cw2 comes from the mass ratio, and ew.sw2 is not read. This keeps g1sq + g2sq = 2 MZ^2/v2, so
  // 2 v2 g below equals MZ^2. With the default record g2sq is about 0.426 and g1sq about 0.122.
  const double cw2 = (ew.mw * ew.mw) / (ew.mz * ew.mz);
  const double g2sq = 2.0 * (ew.mw * ew.mw) / v2;
  const double g1sq = g2sq * (1.0 - cw2) / cw2;
  const double g3sq = 4.0 * kPi * as.alphas(mt, 2);

  const double sb = tgbeta / std::sqrt(1.0 + tgbeta * tgbeta);
  const double cb = 1.0 / std::sqrt(1.0 + tgbeta * tgbeta);

  // The top mass comes from the second doublet (v sb), the bottom mass from the first (v cb), so
  // tgbeta must not be 0. At tgbeta = 3, 1/cb = 3.16 enhances yb.
  const double yt = runm(mt, 6, masses, strange, as) / (v * sb);
  const double yb = runm(mt, 5, masses, strange, as) / (v * cb);
  const double ht2 = yt * yt;
  const double hb2 = yb * yb;
  const double ht4 = ht2 * ht2;
  const double hb4 = hb2 * hb2;

  // mql and mur enter only as squares, and ms2 >= mt^2 keeps t >= 0. For mql = mur = 1000 and mt =
  // 173, ms2 = 1029929 and t = 3.54.
  const double ms2 = mt * mt + (mql * mql + mur * mur) / 2.0;
  const double ms = std::sqrt(ms2);
  const double ms4 = ms2 * ms2;
  const double t = std::log(ms2 / (mt * mt));

  const double at2 = at * at;
  const double ab2 = ab * ab;
  const double mu2 = amu * amu;
  // xt is largest at at^2 = 6 ms2, where it is 12 (1 - 1/2) = 6, and turns negative beyond 12 ms2.
  const double xt = (2.0 * at2 / ms2) * (1.0 - at2 / (12.0 * ms2));
  const double xb = (2.0 * ab2 / ms2) * (1.0 - ab2 / (12.0 * ms2));
  const double xtb = (3.0 * ((at + ab) * (at + ab)) / ms2 - 6.0 * mu2 / ms2 -
                      ((mu2 - at * ab) * (mu2 - at * ab)) / ms4) /
                     6.0;

  // The quartic couplings.
  const double g = (g1sq + g2sq) / 4.0;
  HSelf h;
  h.lambda1 = g * (1.0 - 6.0 * p * hb2 * t) +
              6.0 * p * hb4 * (t + xb / 2.0 + p * (xb * t + t * t) * (-8.0 * g3sq + (3.0 / 2.0) * hb2 + (1.0 / 2.0) * ht2)) -
              (p / 2.0) * ht4 * ((mu2 * mu2) / ms4) * (1.0 + p * t * (-16.0 * g3sq + 9.0 * ht2 - 5.0 * hb2));
  // lambda1 with top and bottom exchanged (ht2 with hb2, xt with xb); lambda7 mirrors lambda6
  // likewise. A change to one needs the same change in its partner.
  h.lambda2 = g * (1.0 - 6.0 * p * ht2 * t) +
              6.0 * p * ht4 * (t + xt / 2.0 + p * (xt * t + t * t) * (-8.0 * g3sq + (3.0 / 2.0) * ht2 + (1.0 / 2.0) * hb2)) -
              (p / 2.0) * hb4 * ((mu2 * mu2) / ms4) * (1.0 + p * t * (-16.0 * g3sq + 9.0 * hb2 - 5.0 * ht2));

  const double r = 1.0 - 3.0 * p * t * (ht2 + hb2);
  // y enters lambda3 and lambda4 with opposite signs, and the mass matrix uses only their sum, so
  // y changes the returned couplings but not the masses or mixing.
  const double y = 6.0 * p * ht2 * hb2 * (t + xtb / 2.0 + p * (xtb * t + t * t) * (-8.0 * g3sq + ht2 + hb2));
  const double eb = (p / 2.0) * hb4 * (3.0 * mu2 / ms2 - mu2 * ab2 / ms4);
  const double et = (p / 2.0) * ht4 * (3.0 * mu2 / ms2 - mu2 * at2 / ms4);

  // The brackets multiplying eb and et are deliberately not mirror images.
  h.lambda3 = ((g2sq - g1sq) / 4.0) * r + y + eb * (1.0 + p * t * (-16.0 * g3sq + 6.0 * hb2 - 2.0 * ht2)) +
              et * (1.0 + p * t * (-16.0 * g3sq + 6.0 * ht2 - hb2));
  h.lambda4 = -(g2sq / 2.0) * r - y + eb * (1.0 + p * t * (-16.0 * g3sq + 6.0 * hb2 - ht2)) +
              et * (1.0 + p * t * (-16.0 * g3sq + 6.0 * ht2 - 2.0 * hb2));
  h.lambda5 = -(p / 2.0) * ht4 * (mu2 * at2 / ms4) * (1.0 - p * t * (16.0 * g3sq + 2.0 * hb2 - 6.0 * ht2)) -
              (p / 2.0) * hb4 * (mu2 * ab2 / ms4) * (1.0 - p * t * (16.0 * g3sq + 2.0 * ht2 - 6.0 * hb2));
  // lambda6 and lambda7 are odd in amu, so its sign matters here, unlike in the other five
  // couplings.
  h.lambda6 = (p / 2.0) * hb4 * (amu / ms) * ((ab * ab * ab) / (ms * ms * ms) - 6.0 * ab / ms) *
                  (1.0 - p * t * (16.0 * g3sq + (1.0 / 2.0) * ht2 - (9.0 / 2.0) * hb2)) +
              (p / 2.0) * ht4 * ((amu * amu * amu) * at / ms4) *
                  (1.0 - p * t * (16.0 * g3sq + (7.0 / 2.0) * hb2 - (15.0 / 2.0) * ht2));
  h.lambda7 = (p / 2.0) * ht4 * (amu / ms) * ((at * at * at) / (ms * ms * ms) - 6.0 * at / ms) *
                  (1.0 - p * t * (16.0 * g3sq + (1.0 / 2.0) * hb2 - (9.0 / 2.0) * ht2)) +
              (p / 2.0) * hb4 * ((amu * amu * amu) * ab / ms4) *
                  (1.0 - p * t * (16.0 * g3sq + (7.0 / 2.0) * ht2 - (15.0 / 2.0) * hb2));

  // The CP-even mass matrix.
  const double sb2 = sb * sb;
  const double cb2 = cb * cb;
  const double ma2 = ama * ama;
  const double a11 = h.lambda1 * cb2 + h.lambda5 * sb2 + 2.0 * h.lambda6 * sb * cb;
  const double a22 = h.lambda2 * sb2 + h.lambda5 * cb2 + 2.0 * h.lambda7 * sb * cb;
  const double a12 = h.lambda6 * cb2 + h.lambda7 * sb2 + (h.lambda3 + h.lambda4) * sb * cb;
  const double m11 = ma2 * sb2 + 2.0 * v2 * a11;
  const double m22 = ma2 * cb2 + 2.0 * v2 * a22;
  const double m12 = 2.0 * v2 * a12 - ma2 * sb * cb;
  // Equals m11 + m22, as sb2 + cb2 = 1.
  const double trace = ma2 + 2.0 * v2 * (a11 + a22);
  // Expanded determinant: the MA^4 terms of M11 M22 - M12^2 cancel analytically.
  const double det = 2.0 * v2 * ma2 * (sb2 * a22 + cb2 * a11 + 2.0 * sb * cb * a12) +
                     4.0 * (v2 * v2) * (a11 * a22 - a12 * a12);
  // The radicand is (m11 - m22)^2 + 4 m12^2 written through trace and determinant. With the loop
  // corrections off, MA = 200 and tgbeta = 10 give trace = 48315 and delta = 32498, hence masses
  // of 201.0 and 88.9.
  const double delta = std::sqrt(trace * trace - 4.0 * det);

  SubhResult out;
  out.amheavy = std::sqrt((trace + delta) / 2.0);
  out.amlight = std::sqrt((trace - delta) / 2.0);
  out.hself = h;

  const Mixing mix = cp_even_mixing(m11, m22, m12, delta);
  out.sa = mix.sa;
  out.ca = mix.ca;
  return out;
}

MssmHiggs susycp(double ama, double tgbeta, const MssmInputs& in, const StrongCoupling& as) {
  const SoftBreaking& b = in.soft;
  const SubhResult r =
      subh(ama, tgbeta, b.mql, b.mur, in.masses.amt, b.atop, b.abot, b.amu, in.ew, in.masses, in.strange, as);
  MssmHiggs out;
  out.hmass.ama = ama;
  out.hmass.amlight = r.amlight;
  out.hmass.amheavy = r.amheavy;
  out.hself = r.hself;
  const double beta = std::atan(tgbeta);
  // These are sin(beta - alpha) and cos(beta - alpha) expanded, so their squares add up to 1. If
  // alpha = beta - pi/2, the light state has factor 1 and the heavy one 0.
  out.coup.gvlight = std::sin(beta) * r.ca - std::cos(beta) * r.sa;
  out.coup.gvheavy = std::cos(beta) * r.ca + std::sin(beta) * r.sa;
  return out;
}

// hself is not tested: a not-a-number quartic coupling spreads through the mass matrix into both
// masses.
bool MssmHiggs::finite() const {
  return std::isfinite(hmass.amlight) && std::isfinite(hmass.amheavy) && std::isfinite(coup.gvlight) &&
         std::isfinite(coup.gvheavy);
}

}  // namespace ruxa
