// What a process model computes, as values: the perturbative orders, the
// partonic channels, the terms of a model ({luminosity of (f1, f2), kernel,
// power of alpha_s, result component}) and the estimates it returns.
//
// A Higgs-strahlung point model integrates, per (process, scale pair),
//   sum over its terms  alpha_s^power  x  kernel(z)  x  luminosity(f1, f2)
// times the Born cross section at M(HV)^2 = z shat. The result components of
// one (process, scale pair) are the cross section at each order (the sums)
// followed by the terms' own integrals.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <span>

#include "kernel/nnlo/coefficients.hpp"

namespace ruxa::vh {

// An integral and its estimated error.
struct Estimate {
  double value = 0.0;
  double error = 0.0;
};

// The perturbative orders: the power of alpha_s the corrections reach.
enum class Order { lo = 0, nlo = 1, nnlo = 2 };

// The partonic channels of the O(alpha_s) correction. At O(alpha_s^2) the
// channels are those of nnlo::Channel (ns is the quark-antiquark channel, qg
// the gluon-quark one).
enum class NloChannel { qq, gq };

// The kernels a term multiplies its luminosity with (kernel/vh/coefficients.hpp):
//   born:  delta(1 - z), the LO term;
//   nlo:   the O(alpha_s) coefficient function of the channel (qq: delta, D_0,
//          D_1 and regular part; gq: regular part);
//   nnlo:  the O(alpha_s^2) coefficient function of the channel (ns: delta,
//          D_0..D_3 and regular part; every other channel: regular part).
enum class Kernel { born, nlo, nnlo };

// One term of a process model. The luminosity of the channel is that of
// Weights / NnloWeights for the process (nnlo::Channel::ns the Born pairs,
// qg the gluon-quark pairs).
struct Term {
  nnlo::Channel luminosity;
  Kernel kernel;
  int alphas_power;
  std::size_t component;  // the result slot within one (process, scale pair)
};

// The NLO point model: per (process, scale pair) the slots LO, the
// quark-antiquark and gluon-quark O(alpha_s) terms, and NLO = LO + qq + gq.
namespace nlo_slots {
inline constexpr std::size_t lo = 0, qq = 1, gq = 2, nlo = 3, count = 4;
}
inline constexpr std::array<Term, 3> kNloTerms{{
    {nnlo::Channel::ns, Kernel::born, 0, nlo_slots::lo},
    {nnlo::Channel::ns, Kernel::nlo, 1, nlo_slots::qq},
    {nnlo::Channel::qg, Kernel::nlo, 1, nlo_slots::gq},
}};

// The NNLO point model: LO, NLO, NNLO (each the whole cross section at that
// order), the O(alpha_s) quark-antiquark and quark-gluon terms, then the
// O(alpha_s^2) term of each nnlo::Channel.
namespace nnlo_slots {
inline constexpr std::size_t lo = 0, nlo = 1, nnlo = 2, qq1 = 3, qg1 = 4, second = 5;
inline constexpr std::size_t count = second + nnlo::kChannelCount;
}
constexpr std::array<Term, 3 + nnlo::kChannelCount> nnlo_terms() {
  std::array<Term, 3 + nnlo::kChannelCount> t{{
      {nnlo::Channel::ns, Kernel::born, 0, nnlo_slots::lo},
      {nnlo::Channel::ns, Kernel::nlo, 1, nnlo_slots::qq1},
      {nnlo::Channel::qg, Kernel::nlo, 1, nnlo_slots::qg1},
  }};
  for (int c = 0; c < nnlo::kChannelCount; ++c) {
    t[3 + static_cast<std::size_t>(c)] = {static_cast<nnlo::Channel>(c), Kernel::nnlo, 2,
                                          nnlo_slots::second + static_cast<std::size_t>(c)};
  }
  return t;
}
inline constexpr auto kNnloTerms = nnlo_terms();

// The results of one (process, scale pair), decoded from a model's result
// components: the cross section at each order, the O(alpha_s) channel terms
// and the O(alpha_s^2) channel terms. NaN where the model does not compute
// them (NLO beyond a LO run, NNLO and the O(alpha_s^2) terms beyond an NLO run).
struct PairEstimates {
  Estimate lo{NAN, NAN}, nlo{NAN, NAN}, nnlo{NAN, NAN};
  Estimate qq{NAN, NAN}, gq{NAN, NAN};
  std::array<Estimate, nnlo::kChannelCount> second{};

  PairEstimates() { second.fill({NAN, NAN}); }
  const Estimate& at(Order o) const { return o == Order::lo ? lo : o == Order::nlo ? nlo : nnlo; }
  const Estimate& at(NloChannel c) const { return c == NloChannel::qq ? qq : gq; }
};

}  // namespace ruxa::vh
