// The strong coupling alpha_s(Q) of an LHAPDF set, computed as the set's
// .info asks (AlphaS_Type), so that densities and coupling belong together:
//
//   ipol      the tabulated AlphaS_Qs / AlphaS_Vals, cubic Hermite
//             interpolation in ln Q^2 on each subgrid (a repeated Q starts a
//             new subgrid, as at a flavour threshold), derivatives from finite
//             differences of the neighbouring knots; below the first knot a
//             power law in Q^2 continuing the first interval, above the last
//             knot the last value;
//   analytic  the asymptotic expansion in 1/ln(Q^2/Lambda^2) to the set's
//             order, Lambda per flavour number from AlphaS_Lambda3..6;
//   ode       the renormalisation-group equation integrated from
//             (MZ, AlphaS_MZ), the flavour number stepping at the quark masses.
#pragma once

#include <string>
#include <vector>

#include "pdf/lhapdf/info.hpp"

namespace ruxa {

class SetAlphas {
 public:
  enum class Kind { ipol, analytic, ode };

  // Reads the AlphaS_* entries of `settings` (the .info of a set, or the
  // cascade with a member header); `where` names the file in messages.
  // Throws PdfError for a missing or malformed entry or an unknown type.
  SetAlphas(const lhagrid::Settings& settings, const std::string& where);

  // alpha_s at the scale q (GeV, q > 0). Pure and allocation-free.
  double alphas_q(double q) const { return alphas_q2(q * q); }
  double alphas_q2(double q2) const;

  Kind kind() const { return kind_; }
  const char* kind_name() const;
  // Loops of the running: AlphaS_OrderQCD + 1.
  int loops() const { return order_ + 1; }
  // The set's declared alpha_s(MZ) (AlphaS_MZ), NaN when absent.
  double alphas_mz_declared() const { return alphas_mz_; }
  double mz() const { return mz_; }

 private:
  // One run of knots between repeated Q values.
  struct Subgrid {
    std::vector<double> q2, logq2, as;
  };
  double ipol(double q2) const;
  double analytic(double q2) const;
  double ode(double q2) const;
  int flavours(double q) const;

  Kind kind_ = Kind::ipol;
  int order_ = 1;
  double alphas_mz_ = 0.0;
  double mz_ = 91.1876;
  // ipol
  std::vector<double> q2s_, as_;
  std::vector<Subgrid> subgrids_;  // in increasing Q
  std::vector<double> subgrid_start_;
  // analytic and ode
  std::vector<double> lambda_;  // Lambda for 0..6 flavours, NaN where not given
  double mass_[7] = {};         // quark masses for the flavour thresholds, slot nf
  int nf_min_ = 0, nf_max_ = 6;
};

// The renormalisation-group equation at `loops` loops (1-4) solved
// numerically from alpha_s(MZ) (AlphaS_Type ode), alpha_s continuous at the
// charm and bottom masses, the top flavour only above `mt`; `origin` names the
// setting that asked for it in messages.
SetAlphas ode_alphas(double alphas_mz, int loops, double mz, double mc, double mb, double mt,
                     const std::string& origin);

}  // namespace ruxa
