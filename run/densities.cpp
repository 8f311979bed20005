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
    const auto name = Cteq6::table_file_name(source.nset);
    require_active_flavours(cteq_, (dir / name.value_or("")).string());
  }
  densities_ = std::make_unique<PartonDensities>(source, &cteq_, lhapdf_.get());
}

}  // namespace ruxa
