// A ruxa-xs run: every (Higgs mass, process group) point integrated, in
// parallel over points with TBB. Each point is integrated on its own, so the
// numbers do not depend on the thread count.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "kernel/nnlo/coefficients.hpp"
#include "xs/config.hpp"
#include "xs/extras.hpp"
#include "xs/pdf_source.hpp"

namespace ruxa::xs {

struct ProcessResult {
  Process process{};
  double mh = 0.0;
  // Per scale pair, central first.
  std::vector<ScalePair> scales;
  std::vector<double> lo, nlo, qq, gq;
  std::vector<double> err_lo, err_nlo, err_qq, err_gq;
  // NNLO runs (NaN otherwise): sigma_NNLO per scale pair, and at the central
  // pair the O(alpha_s^2) term of each channel (ruxa::nnlo::Channel order).
  std::vector<double> nnlo, err_nnlo;
  std::array<double, nnlo::kChannelCount> second{}, err_second{};
  bool converged = true;
};

struct RunResults {
  std::vector<ProcessResult> rows;  // by mass, then in the order of --process
  std::size_t evaluations = 0;
  double achieved_precision = 0.0;  // largest error / |value| of the central cross sections
  bool converged = true;
  int threads = 1;
  double wall_time = 0.0;  // s
  double alphas_mz = 0.0;  // alpha_s(MZ) of the coupling used
  double lambda5 = 0.0;    // Lambda_5 of --alphas running, else 0
  RunExtras extras;        // uncertainties and distribution, when asked for
};

// Progress: points done, points in all, seconds so far.
using Progress = std::function<void(std::size_t, std::size_t, double)>;

// Throws Error (IntegrationError for a result that is not finite).
RunResults run(const RunConfig& config, const PdfSource& pdf, const Progress& progress);

// The worker threads a run uses: --threads, or the cores this process may use.
int usable_threads(const RunConfig& config);

}  // namespace ruxa::xs
