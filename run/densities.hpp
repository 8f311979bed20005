// The parton-density source of a run, set up once before the scan: the CTEQ6
// table of the chosen set (read from the run folder) or the LHAPDF set and
// member. Afterwards it is only read.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/records.hpp"
#include "pdf/cteq6/cteq6.hpp"
#include "pdf/cteq6/polint.hpp"
#include "pdf/lhapdf/lhapdf.hpp"
#include "pdf/struc.hpp"

namespace ruxa {

class RunDensities {
 public:
  // Loads the source: for ngroup 1 the CTEQ6 table nset from `dir` (its
  // messages on `messages`, the interpolation pause on `in`/`err`), for
  // ngroup 0 the LHAPDF set and member. Throws PdfError or Cteq6Error.
  RunDensities(const DensitySource& source, const std::filesystem::path& dir, std::istream& in,
               std::ostream& messages, std::ostream& err);
  RunDensities(const RunDensities&) = delete;
  RunDensities& operator=(const RunDensities&) = delete;

  const DensityAccess& access() const { return *densities_; }
  // The grid of the loaded table or member; nothing when the LHAPDF source cannot tell.
  std::optional<DensityLimits> limits() const;

 private:
  Pause pause_;
  Cteq6 cteq_;
  std::unique_ptr<Lhapdf> lhapdf_;
  std::unique_ptr<PartonDensities> densities_;
};

struct ClassicRun;

// The reach of the classic scan on the density grid (see pdf/grid_reach.hpp):
// x from the threshold (MH + MV)^2/ECM^2 and Q from the LO scale
// xi (MH + MV)/2 to the threshold scale xi (MH + MV) of the corrections, over
// the card's masses and scale factors (for the MSSM, whose Higgs masses come
// from the scan, with MH = 0 at both ends: MV alone bounds the threshold).
// The warnings for a reach just outside; PdfError for one far outside.
std::vector<std::string> density_reach_warnings(const ClassicRun& run, const RunDensities& densities);

}  // namespace ruxa
