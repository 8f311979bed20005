// Higgs-strahlung q qbar' -> V* -> H V at LO and NLO QCD: the Born cross
// section, the quark couplings of the Z and of the W (with the CKM matrix),
// and the NLO coefficient functions of the quark-antiquark and gluon-quark
// channels at separate renormalisation and factorisation scales.
//
// Normalisations: the Born cross section carries MV^4 GF^2 / (288 pi s) and no
// quark couplings; the luminosities carry them, (v^2 + a^2) with a = 1 for the
// Z (v = 1 - 4 |Q| sw2) and 4 |V_ij|^2 for the W.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "pdf/parton_array.hpp"

namespace ruxa::xs {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kCf = 4.0 / 3.0;
inline constexpr double kGev2Pb = 389379660.0;  // pb GeV^2

// W+H, W-H, their sum WH, and ZH.
enum class Process { wplus, wminus, wsum, z };

std::string_view process_name(Process p);

// Moduli of the CKM matrix elements that connect the light quarks.
struct Ckm {
  double vud = 0.97373, vus = 0.2243, vub = 0.00382;
  double vcd = 0.221, vcs = 0.975, vcb = 0.0408;
  static Ckm pdg() { return {}; }
  static Ckm unit() { return {1.0, 0.0, 0.0, 0.0, 1.0, 0.0}; }
};

struct Electroweak {
  double gf = 1.1663788e-5;  // GeV^-2
  double mw = 80.377;        // GeV
  double mz = 91.1876;       // GeV
  double sw2 = 0.0;          // sin^2 theta_W; 1 - MW^2/MZ^2 when built by with_default_sw2
};

// The vector-boson mass of a process.
double boson_mass(Process p, const Electroweak& ew);

// lambda(a/s, b/s) = (1 - a/s - b/s)^2 - 4 a b / s^2.
double kallen(double a, double b, double s);

// Born cross section of q qbar' -> H V in GeV^-2 at the energy squared s,
// without the quark couplings; 0 at and below the threshold (mh + mv)^2.
double born(double s, double mv, double mh, double gf);

// The parton pairs of one process: the quark-antiquark luminosity is
// sum_k w_k a[i_k] b[j_k] over the hadron arrays a (hadron 1) and b (hadron
// 2, already charge conjugated for an antiproton), the gluon-quark one
// sum_k g_k (a[s_k] b[g] + a[g] b[s_k]).
struct Weights {
  struct Pair {
    int a, b;  // PartonArray slots
    double w;
  };
  std::array<Pair, 24> qq{};
  std::size_t nqq = 0;
  std::array<Pair, 12> gq{};  // a = the quark slot, b unused
  std::size_t ngq = 0;

  double lum_qq(const PartonArray& a, const PartonArray& b) const;
  double lum_gq(const PartonArray& a, const PartonArray& b) const;
};

Weights weights(Process p, const Ckm& ckm, double sw2);

// The antiproton densities from those of the proton: slot k holds parton -k.
PartonArray conjugate(const PartonArray& f);

// The terms of the NLO quark-antiquark correction, in units of
// sigma0 * alpha_s/pi * luminosity, and of the gluon-quark correction.
// shat is the partonic energy squared, z = M(HV)^2 / shat, omz = 1 - z carried
// on its own, lf = ln(muF^2 / shat) at the point.
//
// Soft and virtual terms at z = 1 (with lf of z = 1):
double qq_soft_virtual(double lf1);
// The kernels of the plus distributions: [h0(z)]/(1-z)+ and [h1(z) ln(1-z)/(1-z)]+.
inline double qq_plus0(double lf) { return -2.0 * kCf * lf; }
inline double qq_plus1() { return 4.0 * kCf; }
// The regular quark-antiquark remainder.
double qq_hard(double z, double omz, double lf);
// The gluon-quark kernel.
double gq_kernel(double z, double omz, double lf);
// The same two kernels as a + b ln(1 - z): the parts without and with the
// logarithm, for rules that integrate ln(1 - z) times a smooth function exactly.
struct LogSplit {
  double a, b;
};
inline LogSplit qq_hard_split(double z, double lf) { return {kCf * ((1.0 + z) * lf), kCf * (-2.0 * (1.0 + z))}; }
inline LogSplit gq_kernel_split(double z, double omz, double lf) {
  const double split = (omz * omz + z * z) / 2.0;
  return {(1.0 + 6.0 * z - 7.0 * (z * z)) / 8.0 - (split / 2.0) * lf, split};
}

}  // namespace ruxa::xs
