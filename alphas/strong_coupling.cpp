// Running strong coupling: Lambda5 from alpha_s(MZ), the Lambda table for
// three to six flavours and alpha_s(Q) at LO and NLO.
//
// The arithmetic follows the written formulas term by term (no regrouping), so
// that the numbers can be compared digit by digit with independent codes.
#include "alphas/strong_coupling.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "common/error.hpp"
#include "common/number_text.hpp"

namespace ruxa {

namespace {

// Turns a measured coupling at MZ into a Lambda parameter, and a Lambda into a coupling at any
// scale above it. xitla supplies a five-flavour Lambda that a caller can put into Als.
// Constructing StrongCoupling runs alsini, which carries the reference Lambda across the
// thresholds, in closed form at LO and through xiter at NLO. alphas then only reads that table,
// picking the slot by scale. xitla and xiter share one scheme: solve a quadratic for
// ln(scale^2/Lambda^2) with the double logarithm taken from the previous Lambda, then test the
// coupling it gives.
constexpr double kTwelvePi = 37.69911184307752;  // 12 pi
constexpr double kZeta3 = 1.2020569031595942;

// Coefficients of the beta function in the normalisation of the coupling
// formulas: b0 = 33 - 2 nf, b1 = 153 - 19 nf.
double b0_of(std::int32_t nf) { return 33.0 - 2.0 * nf; }
double b1_of(std::int32_t nf) { return 153.0 - 19.0 * nf; }

// alpha_s at two loops (NLO) for scale q, parameter lam and nf flavours.
double alphas_nlo(double q, double lam, std::int32_t nf) {
  const double b0 = b0_of(nf);
  const double b1 = b1_of(nf);
  // q must lie above lam: at q = lam el is zero, and below it log(el) has no real value. With lam
  // = 0.226, q = 91.1876 and nf = 5, el is about 12.0 and the result about 0.118.
  const double el = std::log(q * q / (lam * lam));
  return kTwelvePi / (b0 * el) * (1.0 - 6.0 * b1 / (b0 * b0) * std::log(el) / el);
}

// Both iterates go into the message so that a reader can tell an oscillation from a slow drift.
[[noreturn]] void no_convergence(const std::string& routine, const std::string& inputs, double previous,
                                 double last) {
  throw ConvergenceError(routine + ": no convergence after " + std::to_string(kIterationCap) +
                         " iterations (" + inputs + "); last two iterates Lambda = " + number_text(previous) +
                         " and " + number_text(last) + " GeV");
}

}  // namespace

double xitla(std::int32_t loop, double alsmz, double acc, double amz) {
  constexpr std::int32_t nf = 5;
  const double b0 = b0_of(nf);
  const double b1 = b1_of(nf);
  // c1, c2 and c3 weigh the two-, three- and four-loop terms of the expansion in 1/el; for five
  // flavours c1 = 348/529, about 0.658.
  const double c1 = 6.0 * b1 / (b0 * b0);
  const double c2 = (27.0 / 2.0) * (2857.0 - (5033.0 / 9.0) * nf + (325.0 / 27.0) * (nf * nf)) / (b0 * b0 * b0);
  const double c3 = 81.0 *
                    ((149753.0 / 6.0 + 3564.0 * kZeta3) - (1078361.0 / 162.0 + (6508.0 / 27.0) * kZeta3) * nf +
                     (50065.0 / 162.0 + (6472.0 / 81.0) * kZeta3) * (nf * nf) + (1093.0 / 729.0) * (nf * nf * nf)) /
                    (b0 * b0 * b0 * b0);
  const double k0 = kTwelvePi / (b0 * alsmz);
  const double k1 = c1 / k0;
  const double k2 = c2 / k0;
  const double k3 = c3 / k0;

  // Inverts the one-loop formula. An alsmz of 0.118 with MZ = 91.1876 gives about 0.088 GeV, which
  // is also the start value for the higher loops.
  double lam = amz * std::exp(-(kTwelvePi / b0) / (2.0 * alsmz));
  if (loop == 1) return lam;

  // Coupling at MZ for the loop order, for a given Lambda.
  const auto coupling = [&](double x) {
    const double el = std::log(amz * amz / (x * x));
    const double l = std::log(el);
    const double lead = kTwelvePi / (b0 * el);
    if (loop == 2) return lead * (1.0 - c1 * l / el);
    const double three = 1.0 - c1 * l / el + (c1 * c1 * (l * l - l - 1.0) + c2) / (el * el);
    if (loop == 3) return lead * three;
    return lead * (three - (c1 * c1 * c1 * (l * l * l - (5.0 / 2.0) * (l * l) - 2.0 * l + 1.0 / 2.0) +
                            3.0 * c1 * c2 * l - c3 / 2.0) /
                               (el * el * el));
  };

  double previous = lam;
  for (std::int32_t step = 0;; ++step) {
    if (step == kIterationCap) {
      no_convergence("xitla",
                     "loop = " + std::to_string(loop) + ", alphas(MZ) = " + number_text(alsmz) + ", acc = " + number_text(acc) +
                         ", MZ = " + number_text(amz) + " GeV",
                     previous, lam);
    }
    const double t = std::log(amz * amz / (lam * lam));
    const double l = std::log(t);
    double s = 1.0;
    // s folds the higher-loop terms of coupling into the linear term of the quadratic below, so
    // the two expressions must change together. Two loops keep s = 1.
    if (loop == 3) {
      s = 1.0 - (k2 / k1 + k0 * k1 * (l * l - l - 1.0)) / (t * l);
    } else if (loop != 2) {
      s = 1.0 - (k2 / k1 + k0 * k1 * (l * l - l - 1.0)) / (t * l) +
          (-k3 / (2.0 * k1) + (k0 * k0) * (k1 * k1) * (l * l * l - (5.0 / 2.0) * (l * l) - 2.0 * l + 1.0 / 2.0) +
           3.0 * k0 * k2 * l) /
              (t * t * l);
    }
    // At two loops the condition coupling = alsmz reads el^2 - k0 el + k0^2 k1 l = 0; this is its
    // larger root, which tends to the one-loop value k0 as k1 goes to zero. From the 0.088 GeV
    // start, the first pass yields el of about 11.86 and Lambda of about 0.242 GeV.
    const double el = (k0 / 2.0) * (1.0 + std::sqrt(1.0 - 4.0 * k1 * l * s));
    previous = lam;
    lam = amz * std::exp(-el / 2.0);
    const double a = coupling(lam);
    // A not-a-number difference fails the test and ends the iteration.
    if (!(std::fabs(a - alsmz) / alsmz >= acc)) break;
  }
  return lam;
}

// Same quadratic as the two-loop case of xitla, but the target is the coupling a on the other side
// of the threshold. lamstart enters only through log(t), so it needs to be close, not exact.
double xiter(double m, double lama, std::int32_t nfa, double lamstart, std::int32_t nfb, double acc) {
  double x = lamstart;
  if (acc >= 1.0) return x;
  const double b0 = b0_of(nfb);
  const double b1 = b1_of(nfb);
  double previous = x;
  for (std::int32_t step = 0;; ++step) {
    if (step == kIterationCap) {
      no_convergence("xiter",
                     "threshold = " + number_text(m) + " GeV, Lambda = " + number_text(lama) + " GeV for " + std::to_string(nfa) +
                         " flavours, start = " + number_text(lamstart) + " GeV for " + std::to_string(nfb) +
                         " flavours, acc = " + number_text(acc),
                     previous, x);
    }
    const double t = std::log(m * m / (x * x));
    const double a = alphas_nlo(m, lama, nfa);
    const double k0 = kTwelvePi / (b0 * a);
    const double k1 = (6.0 * b1 / (b0 * b0)) / (kTwelvePi / b0) * a;
    const double el = (k0 / 2.0) * (1.0 + std::sqrt(1.0 - 4.0 * k1 * std::log(t)));
    previous = x;
    x = m * std::exp(-el / 2.0);
    const double b = alphas_nlo(m, x, nfb);
    if (!(std::fabs(b - a) / a >= acc)) break;
  }
  return x;
}

// alsini reads als_, so the initialiser list has to fill it first.
StrongCoupling::StrongCoupling(const Als& als, double acc, Strange strange) : als_(als), strange_(strange) {
  alsini(acc);
}

void StrongCoupling::alsini(double acc) {
  if (als_.nflam != 4 && als_.nflam != 5) {
    throw Error("alsini: flavour number of the reference Lambda nflam = " + std::to_string(als_.nflam) +
                " is neither 4 nor 5");
  }
  const double lam = als_.lam;
  const double thc = als_.thc;
  const double thb = als_.thb;
  const double tht = als_.tht;

  // Slots hold 1..6 flavours at index nf - 1; one and two flavours stay zero.
  alslam_.lamlo.fill(0.0);
  alslam_.lamnlo.fill(0.0);

  // LO: the closed-form matching b0(a) ln(m^2/La^2) = b0(b) ln(m^2/Lb^2).
  {
    double l4 = 0.0;
    double l5 = 0.0;
    if (als_.nflam == 4) {
      l4 = lam;
      // The exponent is b0(4)/b0(5) - 1 = 25/23 - 1; the other exponents follow likewise. For
      // example, Lambda5 = 0.226 GeV and thb = 4.5 GeV give Lambda4 of about 0.287 GeV.
      l5 = l4 * std::pow(l4 / thb, 2.0 / 23.0);
    } else {
      l5 = lam;
      l4 = l5 * std::pow(l5 / thb, -2.0 / 25.0);
    }
    const double l3 = l4 * std::pow(l4 / thc, -2.0 / 27.0);
    const double l6 = l5 * std::pow(l5 / tht, 2.0 / 21.0);
    alslam_.lamlo[2] = l3;
    alslam_.lamlo[3] = l4;
    alslam_.lamlo[4] = l5;
    alslam_.lamlo[5] = l6;
  }

  // NLO: closed-form start values refined by xiter.
  {
    double l4 = 0.0;
    double l5 = 0.0;
    if (als_.nflam == 4) {
      l4 = lam;
      // The logarithm's exponent is 3 (b1(5)/b0(5) - b1(4)/b0(4)) / b0(5) = -963/13225. Lambda
      // must lie below the threshold, or the power has a base that is not positive.
      const double s = l4 * std::pow(l4 / thb, 2.0 / 23.0) * std::pow(2.0 * std::log(thb / l4), -963.0 / 13225.0);
      l5 = xiter(thb, l4, 4, s, 5, acc);
    } else {
      l5 = lam;
      const double s = l5 * std::pow(l5 / thb, -2.0 / 25.0) * std::pow(2.0 * std::log(thb / l5), 963.0 / 14375.0);
      l4 = xiter(thb, l5, 5, s, 4, acc);
    }
    // Three flavours are reached from l4 and six from l5, so both must be final before this step.
    const double s3 = l4 * std::pow(l4 / thc, -2.0 / 27.0) * std::pow(2.0 * std::log(thc / l4), 107.0 / 2025.0);
    const double l3 = xiter(thc, l4, 4, s3, 3, acc);
    const double s6 = l5 * std::pow(l5 / tht, 2.0 / 21.0) * std::pow(2.0 * std::log(tht / l5), -107.0 / 1127.0);
    const double l6 = xiter(tht, l5, 5, s6, 6, acc);
    alslam_.lamnlo[2] = l3;
    alslam_.lamnlo[3] = l4;
    alslam_.lamnlo[4] = l5;
    alslam_.lamnlo[5] = l6;
  }
}

double StrongCoupling::alphas(double q, std::int32_t n) const {
  // The table half and the formula must be of the same order, since each half was matched with its
  // own formula.
  const std::array<double, 6>& half = (n == 1) ? alslam_.lamlo : alslam_.lamnlo;
  // Six flavours also catch a not-a-number q, which fails all three comparisons.
  std::int32_t nf = 6;
  if (q < als_.thc) {
    nf = 3;
  } else if (q <= als_.thb) {
    nf = 4;
  } else if (q <= als_.tht) {
    nf = 5;
  }
  const double lam = half[static_cast<std::size_t>(nf - 1)];
  const double el = std::log(q * q / (lam * lam));
  const double b0 = b0_of(nf);
  const double b1 = b1_of(nf);
  if (n == 1) return kTwelvePi / (b0 * el);
  // Same two-loop expression as alphas_nlo, which xiter matched, so the NLO coupling is continuous
  // at the thresholds to within acc.
  return kTwelvePi / (b0 * el) * (1.0 + (-6.0 * b1 / (b0 * b0)) * std::log(el) / el);
}

}  // namespace ruxa
