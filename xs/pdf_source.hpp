// The parton densities of a run, chosen by `--pdf SET[/MEMBER]` (opened by
// pdf/density_set.hpp), and the coupling of the set.
//
// The data folders are searched in this order: the --pdf-path folder, then the
// folders of LHAPDF_DATA_PATH (colon separated); CTEQ6 tables also in the
// working directory.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/density_access.hpp"
#include "pdf/density_set.hpp"
#include "pdf/grid_reach.hpp"
#include "xs/coupling.hpp"
#include "pdf/knots.hpp"

namespace ruxa::xs {

// What the set is (kind, name, member, id, version, file, grid) and its coupling.
struct PdfInfo : DensitySetInfo {
  double alphas_mz = 0.0;        // the set's alpha_s(MZ)
  std::string alphas_type;       // ipol, analytic, ode; "lambda" for CTEQ6
  int alphas_loops = 0;
};

class PdfSource {
 public:
  // Throws PdfError naming what was looked for and where.
  PdfSource(const std::string& spec, const std::string& pdf_path, double mz);
  ~PdfSource();
  PdfSource(const PdfSource&) = delete;
  PdfSource& operator=(const PdfSource&) = delete;

  const DensityAccess& densities() const { return set_.densities(); }
  // The strong coupling of the set.
  const Coupling& coupling() const { return *coupling_; }
  const PdfInfo& info() const { return info_; }
  const std::vector<std::filesystem::path>& folders() const { return folders_; }
  // The range of the density grid.
  DensityLimits limits() const;

 private:
  std::vector<std::filesystem::path> folders_;
  DensitySet set_;
  PdfInfo info_;
  std::unique_ptr<Coupling> coupling_;
};

struct RunConfig;

// The smallest x and the lowest and highest factorisation scales of the run
// `c`: x from the lightest threshold, (MH + MV)^2/s; Q from xi_F times the
// threshold scale (MH + MV, half of it for the classic LO scale) over every
// mass, process and scale pair. The dynamic scale runs on above its threshold
// value, with a weight that falls steeply; there the set's extrapolation above
// its grid is taken as it is.
GridReach grid_reach(const RunConfig& c);

// check_reach for the run `c` on the densities of `pdf`: the warnings for a
// reach just outside the grid; PdfError for one far outside.
std::vector<std::string> density_reach_warnings(const RunConfig& c, const PdfSource& pdf);

}  // namespace ruxa::xs
