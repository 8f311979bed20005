// dsigma/dM(VH): the cross section of one point (the processes and scale
// pairs of a PointSpec) in bins of the invariant mass of the Higgs-vector
// boson pair, at LO and NLO: on the knot panels of the point integration
// (xs/integrate_panels_distribution.cpp) or by nested adaptive Gauss-Kronrod
// integration (below).
//
// In the variables of PointModel (s for tau, u for the rapidity, t for z),
// M(VH)^2 = z tau S: the Born term and the terms at z = 1 (soft and virtual
// pieces, the end points and subtractions of the plus distributions) sit at
// M = sqrt(shat), which depends on s alone; the real emission at z < 1 sits at
// M = sqrt(z shat), increasing with t from MH + MV at t = 0 to sqrt(shat) at
// t = 1. So the bin edges become integration limits: the s range is split
// where sqrt(shat) crosses an edge, and at each s the t range where sqrt(z
// shat) does. On each piece the integrand is smooth; on the last t piece
// (z -> 1) the real term and the plus-distribution subtraction fall into the
// same bin and are combined before integration, as in PointModel, so that the
// 1/(1 - z) singularity cancels point by point. Summed over bins that cover
// MH + MV ... sqrt(S), the result is the total cross section.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "pdf/density_access.hpp"
#include "xs/coupling.hpp"
#include "xs/point.hpp"

namespace ruxa::xs {

struct DistributionResult {
  std::vector<double> edges;  // GeV, bins + 1 rising values
  // dsigma/dM in pb/GeV per component (see DistributionModel::index) and
  // their integration errors.
  std::vector<double> value, error;
  std::size_t evaluations = 0;
  bool converged = true;
};

class DistributionModel {
 public:
  // `edges` rising, at least two. The densities and coupling must outlive the model.
  DistributionModel(const PointSpec& spec, const DensityAccess& pdf, const Coupling& alphas, std::vector<double> edges);

  enum Order : std::size_t { kBinLo = 0, kBinNlo = 1 };
  std::size_t bins() const { return nb_; }
  std::size_t components() const { return nproc_ * nscales_ * nb_ * 2; }
  std::size_t index(std::size_t process, std::size_t scale, std::size_t bin, Order o) const {
    return ((process * nscales_ + scale) * nb_ + bin) * 2 + o;
  }
  // Bin by bin, dsigma/dM at order o (LO or NLO) of process `process` and
  // scale pair `scale` in a result of this model for `spec`. Needs no model:
  // the layout follows from the spec and the result's edges.
  static std::vector<vh::Estimate> bins(const PointSpec& spec, const DistributionResult& r, std::size_t process,
                                        std::size_t scale, vh::Order o);
  const PointSpec& spec() const { return spec_; }
  const PointModel& central() const { return central_; }
  const DensityAccess& pdf() const { return pdf_; }
  const Coupling& coupling() const { return alphas_; }
  const std::vector<double>& edges() const { return edges_; }
  // The bin holding invariant mass m, or -1 outside the edges.
  long bin_of(double m) const;

  // What a point (s, u) gives: the Born and z = 1 terms per (process, scale)
  // and the values the t integrand needs.
  struct AtSU {
    PointModel::Outer o{};
    bool open = false;  // above the threshold
    std::vector<double> lo, constant;        // per (process, scale): LO, NLO z = 1 terms
    std::vector<vh::nlo::Subtraction> sub;   // per (process, scale): the plus-distribution subtractions
    PointModel::Shared point;                // work area: PointModel::shared at (s, u)
  };
  void at(double s, double u, AtSU& a) const;
  // The t integrand on a piece where the real emission falls into bin `real`
  // and the z = 1 point into bin `soft` (either -1 when outside): per
  // (process, scale), out[2 q] the part in `real`, out[2 q + 1] the part in
  // `soft` (both 0 when not wanted; with real == soft everything is in out[2 q]).
  void inner(const AtSU& a, double t, long real, long soft, double* out) const;

  // z at the inner variable t for the point a, and the t where sqrt(z shat) = m.
  double t_at_mass(const AtSU& a, double m) const;
  double s_at_mass(double m) const;  // the s where sqrt(shat) = m
  PointModel::Outer outer(double s) const { return central_.outer(s, 0.5); }
  double threshold() const { return spec_.mh + spec_.mv; }
  std::size_t pairs() const { return nproc_ * nscales_; }

 private:
  PointSpec spec_;
  PointModel central_;  // the variable maps and the scales
  const DensityAccess& pdf_;
  const Coupling& alphas_;
  std::vector<double> edges_;
  std::size_t nb_ = 0, nproc_ = 0, nscales_ = 0;
  double L_ = 0.0;  // -ln tau0
};

// Integrates every bin to the relative `precision`: on the knot panels
// where they apply (integrate_distribution_panels), else on the nested levels.
DistributionResult integrate_distribution(const DistributionModel& model, double precision);

// The bins as splits of the knot-panel integration of the point
// (PanelIntegrator), all bins in one pass, the tau nodes on every thread:
// nothing where the spec holds no knots or they do not span its scales.
std::optional<DistributionResult> integrate_distribution_panels(const DistributionModel& model, double precision);

// The nested adaptive levels (cubature) with the s and t ranges cut at the
// bin edges, for any densities (absolute floor: precision / 10 of the point's
// LO cross section spread over the bins).
DistributionResult integrate_distribution_levels(const DistributionModel& model, double precision);

}  // namespace ruxa::xs
