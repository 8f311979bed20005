// What ruxa-xs computes beyond the cross sections of the scale pairs: the PDF
// uncertainty over every member of the set, the alpha_s uncertainty from two
// alpha_s-varied sets, and dsigma/dM(VH) in bins. All at the point's inputs;
// the PDF and alpha_s uncertainties at the central scale pair and at every
// order up to the run's (at NNLO the members ride on the NNLO integration),
// the distribution at every scale pair.
//
// alpha_s: sigma is computed with each of the two sets (each with its own
// coupling); the error is (sigma(SETUP) - sigma(SETDOWN)) / 2 and belongs to
// the alpha_s(MZ) shift of half the span of the two sets. It is added in
// quadrature to the PDF error (the PDF4LHC prescription). A set whose
// ErrorType ends in "+as" carries its own alpha_s members; without
// --alphas-uncertainty their error is the alpha_s error.
#pragma once

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/lhapdf/member_set.hpp"
#include "pdf/lhapdf/uncertainty.hpp"
#include "xs/config.hpp"
#include "xs/distribution.hpp"
#include "xs/pdf_source.hpp"

namespace ruxa::xs {

struct RunResults;
struct ProcessResult;
class PointShare;

// The sets the extras need, opened (and checked) before anything is computed.
class ExtraSources {
 public:
  // Throws PdfError: a set that is not LHAPDF, without members or with a
  // missing member file, an unknown ErrorType; UsageError for alpha_s sets
  // whose alpha_s(MZ) does not rise from SETDOWN to SETUP.
  ExtraSources(const RunConfig& c, const PdfSource& pdf);
  const lhagrid::MemberSet* members() const { return members_.get(); }
  const lhagrid::ErrorRule& rule() const { return rule_; }
  const PdfSource* down() const { return down_.get(); }
  const PdfSource* up() const { return up_.get(); }

 private:
  std::unique_ptr<lhagrid::MemberSet> members_;
  lhagrid::ErrorRule rule_;
  std::unique_ptr<PdfSource> down_, up_;
};

// Per process and mass.
struct AlphasShift {
  double lo_down = 0.0, lo_up = 0.0, nlo_down = 0.0, nlo_up = 0.0;  // sigma with SETDOWN, SETUP
  double nnlo_down = NAN, nnlo_up = NAN;                            // NNLO runs only
  double lo = 0.0, nlo = 0.0, nnlo = NAN;                           // (up - down) / 2
};

struct ProcessExtras {
  std::optional<lhagrid::Uncertainty> pdf_lo, pdf_nlo, pdf_nnlo;  // nnlo: NNLO runs only
  std::optional<AlphasShift> alphas;
  // alpha_s error used in the total (external sets, else the set's +as members); NaN: none
  double alphas_lo = NAN, alphas_nlo = NAN, alphas_nnlo = NAN;
  std::optional<lhagrid::TotalError> total_lo, total_nlo, total_nnlo;
  // dsigma/dM per scale pair and bin, pb/GeV
  std::vector<std::vector<double>> d_lo, d_nlo, d_err_lo, d_err_nlo;
  // g g -> Z H per scale pair and bin, pb/GeV (ZH rows that include it; empty otherwise),
  // already added to the distribution of the run's order
  std::vector<std::vector<double>> d_ggzh;
};

struct RunExtras {
  bool pdf = false;
  lhagrid::ErrorRule rule;
  double conf_level = 0.0;  // of the errors quoted
  double scale = 1.0;       // factor applied to the set's errors
  bool alphas = false;      // external alpha_s sets
  std::string alphas_down, alphas_up;
  double alphas_mz_down = 0.0, alphas_mz_up = 0.0;
  std::vector<double> edges;  // of the distribution; empty: none
  std::size_t evaluations = 0;
  bool converged = true;
  std::vector<ProcessExtras> rows;  // parallel to RunResults::rows
};

// Computes the extras asked for in `c` for every row of `r` (in parallel over
// points and kinds, the numbers independent of the thread count). With a
// share, every process of the job calls it: the tasks (per point each kind)
// are shared among them, and every process returns the whole record.
RunExtras compute_extras(const RunConfig& c, const PdfSource& pdf, const ExtraSources& sources, const RunResults& r,
                         PointShare* share = nullptr);

}  // namespace ruxa::xs
