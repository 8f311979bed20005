// The renormalisation and factorisation scales of a cross-section point: how
// the central scale is chosen, the (xi_R, xi_F) pairs of a variation, and the
// bookkeeping that lets every pair share the density and coupling evaluations.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace ruxa::vh {

// How the central scale mu0 is chosen.
//   fixed:   mu0 = MH + MV for everything;
//   dynamic: mu0 = M(HV), point by point (at LO M(HV)^2 = shat);
//   classic: LO at xi (MH + MV) / 2, corrections at xi M(HV), xi = xi_r = xi_f.
enum class ScaleChoice { fixed, dynamic, classic };

struct ScalePair {
  double xi_r = 1.0;
  double xi_f = 1.0;
};

inline constexpr std::size_t kMaxScales = 9;

// The distinct xi_F and xi_R factors of a list of scale pairs, in order of
// first appearance, each pair's index into them, and for each distinct factor
// the first pair that uses it (the pair whose scale function evaluates it).
// An integrand evaluates the densities once per distinct xi_F and the
// coupling once per distinct xi_R. A plain value; no allocation.
class ScaleSet {
 public:
  ScaleSet() = default;
  // At most kMaxScales pairs; throws ruxa::Error otherwise.
  explicit ScaleSet(std::span<const ScalePair> pairs);

  std::size_t pairs() const { return npairs_; }
  std::size_t factorisation_count() const { return nf_; }
  std::size_t renormalisation_count() const { return nr_; }
  double xi_f(std::size_t f) const { return xf_[f]; }
  double xi_r(std::size_t r) const { return xr_[r]; }
  // Which distinct factor scale pair k uses.
  std::size_t f_index(std::size_t k) const { return fi_[k]; }
  std::size_t r_index(std::size_t k) const { return ri_[k]; }
  // The first scale pair with factor f (r).
  std::size_t f_pair(std::size_t f) const { return fk_[f]; }
  std::size_t r_pair(std::size_t r) const { return rk_[r]; }
  std::span<const double> xi_f_list() const { return {xf_.data(), nf_}; }
  std::span<const double> xi_r_list() const { return {xr_.data(), nr_}; }

 private:
  std::size_t npairs_ = 0, nf_ = 0, nr_ = 0;
  std::array<double, kMaxScales> xf_{}, xr_{};
  std::array<std::size_t, kMaxScales> fi_{}, ri_{}, fk_{}, rk_{};
};

}  // namespace ruxa::vh
