/*
 * Loads the density source that ngroup selects, then wraps it in one PartonDensities.
 */
#include "run/densities.hpp"

namespace ruxa {

RunDensities::RunDensities(const DensitySource& source, const std::filesystem::path& dir, std::istream& in,
                           std::ostream& messages, std::ostream& err)
    : pause_(in, err), cteq_(messages, pause_, dir) {
  if (source.ngroup == 0) {
    lhapdf_ = make_lhapdf();
    pdfset(source, *lhapdf_);
  } else {
    cteq_.setctq6(source.nset);
  }
  // lhapdf_ is still null here unless ngroup is 0.
  densities_ = std::make_unique<PartonDensities>(source, &cteq_, lhapdf_.get());
}

}  // namespace ruxa
