// The strong coupling as the cross-section kernels see it: alpha_s at a scale.
// The classic running (Lambda from alpha_s(MZ), or a table's Lambda) is here;
// the coupling of a PDF set (pdf/lhapdf/set_alphas.hpp) becomes one through
// CouplingOf, instantiated where both layers are visible.
#pragma once

#include <utility>

#include "alphas/strong_coupling.hpp"

namespace ruxa {

class Coupling {
 public:
  virtual ~Coupling() = default;
  // alpha_s(q), q in GeV. Pure: safe to call concurrently.
  virtual double alphas(double q) const = 0;
};

// Any value with `double alphas_q(double q) const` (a set's SetAlphas, say) as a Coupling.
template <class Source>
class CouplingOf final : public Coupling {
 public:
  explicit CouplingOf(Source a) : a_(std::move(a)) {}
  double alphas(double q) const override { return a_.alphas_q(q); }
  const Source& set() const { return a_; }

 private:
  Source a_;
};

// Six flavours only far above the top mass, as the classic program runs alpha_s.
inline constexpr double kTopThresholdScale = 1e8;

// The classic running: Lambda_5 from alpha_s(MZ) at `loops` loops, thresholds
// at the charm and bottom masses, the LO formula for one loop, NLO otherwise.
class RunningCoupling final : public Coupling {
 public:
  RunningCoupling(double alphas_mz, int loops, double mz, double mc, double mb, double mt);
  // From a given Lambda for `nflam` flavours (a CTEQ6 table's), `order` 1 LO or 2 NLO.
  RunningCoupling(double lambda, int nflam, int order, double mc, double mb, double mt);
  double alphas(double q) const override { return c_.alphas(q, order_); }
  double lambda5() const { return c_.als().lam; }

 private:
  StrongCoupling c_;
  int order_;
};

}  // namespace ruxa
