// The strong coupling used by the corrections: that of the PDF set, or the
// classic running from a given alpha_s(MZ).
#pragma once

#include <memory>

#include "alphas/strong_coupling.hpp"
#include "pdf/lhapdf/set_alphas.hpp"

namespace ruxa::xs {

class Coupling {
 public:
  virtual ~Coupling() = default;
  // alpha_s(q), q in GeV. Pure: safe to call concurrently.
  virtual double alphas(double q) const = 0;
};

class SetCoupling final : public Coupling {
 public:
  explicit SetCoupling(SetAlphas a) : a_(std::move(a)) {}
  double alphas(double q) const override { return a_.alphas_q(q); }
  const SetAlphas& set() const { return a_; }

 private:
  SetAlphas a_;
};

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

// The renormalisation-group equation at `loops` loops (1-4) solved
// numerically from alpha_s(MZ), alpha_s continuous at the charm and bottom
// masses, five flavours above (the coupling of --alphas running at NNLO).
std::unique_ptr<Coupling> rge_coupling(double alphas_mz, int loops, double mz, double mc, double mb);

}  // namespace ruxa::xs
