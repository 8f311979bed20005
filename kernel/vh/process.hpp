// The Higgs-strahlung processes p p(bar) -> V* -> H V + X of the physics layer:
// which boson, its mass, the moduli of the CKM matrix and the Born cross
// section they share.
//
// Normalisations: the Born cross section carries MV^4 GF^2 / (288 pi s) and no
// quark couplings; the luminosities (weights.hpp) carry them, (v^2 + a^2) with
// a = 1 for the Z (v = 1 - 4 |Q| sw2) and 4 |V_ij|^2 for the W.
#pragma once

#include <string_view>

#include "kernel/born.hpp"
#include "kernel/constants.hpp"
#include "model/records.hpp"

namespace ruxa::vh {

// W+H, W-H, their sum WH, and ZH.
enum class Process { wplus, wminus, wsum, z };

// "W+H", "W-H", "WH", "ZH".
std::string_view process_name(Process p);

// Moduli of the CKM matrix elements that connect the light quarks.
struct Ckm {
  double vud = 0.97373, vus = 0.2243, vub = 0.00382;
  double vcd = 0.221, vcs = 0.975, vcb = 0.0408;
  static Ckm pdg() { return {}; }
  static Ckm unit() { return {1.0, 0.0, 0.0, 0.0, 1.0, 0.0}; }
};

// The Z couplings to up- and down-type quarks in the normalisation of the
// luminosities: vector v = 1 - 4 |Q| sw2 (up: 1 - 8/3 sw2, down: 1 - 4/3 sw2),
// axial a = 1, and the factor v^2 + a^2 the Born pairs carry.
inline double z_vector_up(double sw2) { return 1.0 - kEightThirds * sw2; }
inline double z_vector_down(double sw2) { return 1.0 - kFourThirds * sw2; }
inline double z_coupling_up(double sw2) {
  const double v = z_vector_up(sw2);
  return v * v + 1.0;
}
inline double z_coupling_down(double sw2) {
  const double v = z_vector_down(sw2);
  return v * v + 1.0;
}

// The vector-boson mass of a process.
inline double boson_mass(Process p, const Electroweak& ew) { return p == Process::z ? ew.mz : ew.mw; }

// lambda(a/s, b/s) = (1 - a/s - b/s)^2 - 4 a b / s^2 (ruxa::dlam).
inline double kallen(double a, double b, double s) { return dlam(a, b, s); }

// Born cross section of q qbar' -> H V in GeV^-2 at the energy squared s,
// without the quark couplings; 0 at and below the threshold (mh + mv)^2 and
// where lambda rounds below zero just above it.
inline double born(double s, double mv, double mh, double gf) {
  const double threshold = (mh + mv) * (mh + mv);
  if (!(s > threshold)) return 0.0;
  const double mv2 = mv * mv;
  double lambda = dlam(mv2, mh * mh, s);
  if (lambda < 0.0) lambda = 0.0;
  return born_of_lambda(s, mv2, lambda, gf);
}

}  // namespace ruxa::vh
