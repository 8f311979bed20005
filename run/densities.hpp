// The parton-density source of a run, set up once before the scan: the CTEQ6
// table of the chosen set (read from the run folder) or the LHAPDF set and
// member. Afterwards it is only read.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>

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

 private:
  Pause pause_;
  Cteq6 cteq_;
  std::unique_ptr<Lhapdf> lhapdf_;
  std::unique_ptr<PartonDensities> densities_;
};

}  // namespace ruxa
