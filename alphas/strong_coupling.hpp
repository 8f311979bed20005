// Running strong coupling: Lambda for five flavours from alpha_s(MZ), the
// Lambda table for three to six flavours by threshold matching, and
// alpha_s(Q) at LO or NLO.
#pragma once

#include <array>
#include <cstdint>

#include "common/constants.hpp"

namespace ruxa {

// Reference Lambda and flavour thresholds (the `als` record).
struct Als {
  double lam = 0.0;  // GeV, Lambda for nflam flavours
  double thc = 0.0;  // GeV, charm threshold
  double thb = 0.0;  // GeV, bottom threshold
  double tht = 0.0;  // GeV, top threshold
  std::int32_t nflam = 5;
};

// Lambda per flavour number 1..6 (slot nf-1), LO and NLO halves (the `alslam` record).
struct AlsLam {
  std::array<double, 6> lamlo{};
  std::array<double, 6> lamnlo{};
};

// Running strange mass at 1 GeV (the `strange` record).
struct Strange {
  double ams = kStrangeMass;
};

// Most updates the fixed-point iterations of xitla and xiter may take. Valid
// inputs settle within a few dozen; an iteration still moving after this many
// throws ConvergenceError (from common/error.hpp) naming the routine, its
// inputs and the last two iterates.
inline constexpr std::int32_t kIterationCap = 1000;

// Lambda for five flavours from alpha_s(MZ) at 1 to 4 loops (loop 1 LO, 2, 3, any other 4).
// loop 1 is the closed form; otherwise the fixed-point iteration runs until the
// coupling of the new Lambda at MZ matches alsmz to the relative accuracy acc
// (acc >= 1: one update). A relative difference that is not a number ends the
// iteration and the not-a-number Lambda is returned.
double xitla(std::int32_t loop, double alsmz, double acc, double amz);

// Lambda for nfb flavours whose NLO coupling at the threshold m equals that of
// lama with nfa flavours, iterated from lamstart to the relative accuracy acc.
// acc >= 1 returns lamstart unchanged. A not-a-number relative difference ends
// the iteration, as in xitla.
double xiter(double m, double lama, std::int32_t nfa, double lamstart, std::int32_t nfb, double acc);

// Owns `als`, `alslam` and `strange`; read-only once constructed.
class StrongCoupling {
 public:
  // Builds the Lambda table from `als` (alsini with accuracy acc).
  // Throws Error when als.nflam is neither 4 nor 5 (no Lambda4/Lambda5 would be
  // defined) and ConvergenceError from xiter.
  StrongCoupling(const Als& als, double acc, Strange strange = {});

  // alpha_s(q); n = 1 selects the LO formula, any other value NLO. The flavour
  // number is 3 for q < thc, 4 for thc <= q <= thb, 5 for thb < q <= tht, else 6.
  // Pure and allocation-free: safe to call concurrently.
  double alphas(double q, std::int32_t n) const;

  const Als& als() const { return als_; }
  const AlsLam& alslam() const { return alslam_; }
  const Strange& strange() const { return strange_; }

 private:
  void alsini(double acc);

  Als als_;
  AlsLam alslam_;
  Strange strange_;
};

}  // namespace ruxa
