/*
 * Sums products of parton densities from two hadrons, weighted by the squared couplings of the Z
 * or W. Both luminosities first build a HadronPair, whose single density call fills the two arrays
 * that the flavour loops then read.
 */
#include "kernel/luminosity.hpp"

#include <cmath>

#include "kernel/vh/process.hpp"
#include "pdf/parton_array.hpp"

namespace ruxa {

namespace {

// Vector plus axial coupling squared of the Z to up- and down-type quarks,
// normalised to an axial coupling squared of 1.
using vh::z_coupling_down;
using vh::z_coupling_up;

// Densities x f(x, q) of both hadrons as proton densities, hadron 1 first.
struct HadronPair {
  PartonArray a;
  PartonArray b;

  // Needs 0 <= y <= -ln tau to keep both fractions at or below 1: tau = 0.01 with y = ln 10 gives
  // x1 = x2 = 0.1.
  HadronPair(double tau, double y, double q, const DensityAccess& pdf) {
    const double x1 = std::exp(-y);
    const double x2 = tau / x1;
    pdf.struc_pair(x1, x2, q, a, b);
  }

  double A(int k) const { return a[parton_slot(k)]; }
  double B(int k) const { return b[parton_slot(k)]; }
};

}  // namespace

double dlumqq(double tau, double y, double q, const Collision& col, const DensityAccess& pdf) {
  const HadronPair h(tau, y, q, pdf);
  const int c = col.collider.c;
  if (col.iproc == 1) {
    double sd = 0.0;
    double su = 0.0;
    for (int i = 1; i <= 5; i += 2) {
      // With c = -1 and i = 1 this adds A(-1) B(-1) + A(1) B(1).
      sd = h.A(-i) * h.B(c * i) + (h.A(i) * h.B(-c * i) + sd);
      const int j = i + 1;
      // At i = 5 the partner would be 6, beyond the five flavours summed.
      if (j <= 5) su = h.A(-j) * h.B(c * j) + (h.A(j) * h.B(-c * j) + su);
    }
    return (z_coupling_down(col.ew.sw2) * sd + z_coupling_up(col.ew.sw2) * su) / tau;
  }
  double s = 0.0;
  for (int i = 1; i <= 3; i += 2) {
    const int j = i + 1;
    s = (((h.A(i) * h.B(-c * j) + s) + h.A(j) * h.B(-c * i)) + h.A(-j) * h.B(c * i)) + h.A(-i) * h.B(c * j);
  }
  return 4.0 * s / tau;
}

double dlumgq(double tau, double y, double q, const Collision& col, const DensityAccess& pdf) {
  const HadronPair h(tau, y, q, pdf);
  const bool hz = col.iproc == 1;
  const double cu = hz ? z_coupling_up(col.ew.sw2) : 4.0;
  const double cd = hz ? z_coupling_down(col.ew.sw2) : 4.0;
  const int n = hz ? 5 : 3;
  double sd = 0.0;
  double su = 0.0;
  for (int i = 1; i <= n; i += 2) {
    // Quark and antiquark enter as a sum, so charge conjugation of hadron 2 changes nothing and
    // collider.c is not needed.
    sd = h.B(0) * (h.A(-i) + h.A(i)) + (h.A(0) * (h.B(-i) + h.B(i)) + sd);
    const int j = i + 1;
    if (j <= 5) su = h.B(0) * (h.A(-j) + h.A(j)) + (h.A(0) * (h.B(-j) + h.B(j)) + su);
  }
  return (cd * sd + cu * su) / tau;
}

}  // namespace ruxa
