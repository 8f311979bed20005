// The luminosity weights of the Higgs-strahlung processes: which parton pairs
// of the two hadrons make the boson and with which coupling factor, at LO
// and NLO (quark-antiquark and gluon-quark) and for the channels of NNLO.
//
// Hadron arrays: a (or f1) of hadron 1 and b (or f2) of hadron 2, the latter
// already charge conjugated for an antiproton (conjugate()).
#pragma once

#include <array>
#include <cstddef>

#include "kernel/nnlo/coefficients.hpp"
#include "kernel/vh/process.hpp"
#include "pdf/parton_array.hpp"

namespace ruxa::vh {

// The parton pairs of one process: the quark-antiquark luminosity is
// sum_k w_k a[i_k] b[j_k] over the hadron arrays, the gluon-quark one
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

// The coupling-weighted density products of the NNLO channels of one process.
// The quark-antiquark and quark-gluon channels are those of Weights; the rest
// are built from the same pair list.
struct NnloWeights {
  Weights base;                  // ns (lum_qq) and qg (lum_gq)
  std::array<double, 13> c{};    // c_a per parton slot: the partons that can emit the boson
  double G = 0.0;                // sum of g_ab over the distinct pairs
  std::array<double, 6> kappa{}; // per quark flavour 1..5: c_q + c_qbar
  bool z = false;                // the Z-only channels
  std::array<double, 6> v{}, a{};// signed Z couplings per flavour
  double sa = 0.0;               // sum of the axial couplings over the five flavours

  // Every channel's density product into l[index(Channel)].
  void luminosities(const PartonArray& f1, const PartonArray& f2, std::array<double, nnlo::kChannelCount>& l) const;
};

NnloWeights nnlo_weights(Process p, const Ckm& ckm, double sw2);

}  // namespace ruxa::vh
