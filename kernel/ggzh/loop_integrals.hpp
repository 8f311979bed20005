// Scalar one-loop integrals with equal internal masses, from QCDLoop 2.x,
// in the conventions of the g g -> Z H amplitudes:
//
//   measure d^4l/(i pi^2), propagators 1/(l^2 - m^2 + i0), momenta of the
//   propagators 0, p1, p1+p2 (, p1+p2+p3); the value returned is the finite
//   part (coefficient of eps^0) of QCDLoop's
//   mu^{2 eps} Gamma(1-2eps)/(Gamma(1+eps) Gamma(1-eps)^2) int d^dl/(i pi^{d/2}).
//
// C0 and D0 with massive propagators are finite, so this is their value in
// four dimensions and does not depend on mu^2. B0 is UV divergent; its finite
// part depends on mu^2: B0 = 1/eps + ln(mu^2/m^2) + ... .
//
// Masses are real and positive; the Feynman prescription m^2 - i0 is
// QCDLoop's. Each thread has its own QCDLoop objects (they keep the last
// result as a cache and are not safe to share), created on the thread's first
// call; after that a call allocates nothing. The library's start-up banner,
// which it writes to standard output, is swallowed once per process.
#pragma once

#include <complex>

namespace ruxa::ggzh {

using Complex = std::complex<double>;

// B0(p^2; m, m), finite part at scale mu2 (GeV^2, > 0).
Complex b0(double p2, double m2, double mu2);

// C0(p1^2, p2^2, p3^2; m, m, m), p3 = -(p1 + p2).
Complex c0(double p1s, double p2s, double p3s, double m2);

// D0(p1^2, p2^2, p3^2, p4^2; (p1+p2)^2, (p2+p3)^2; m, m, m, m).
Complex d0(double p1s, double p2s, double p3s, double p4s, double s12, double s23, double m2);

}  // namespace ruxa::ggzh
