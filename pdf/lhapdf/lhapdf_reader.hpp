// The program's own reader of LHAPDF 6 sets: the four LHAPDF operations over
// the set files themselves, with the library's interpolation and extrapolation,
// so that no LHAPDF installation is needed.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/lhapdf/grid.hpp"
#include "pdf/lhapdf/info.hpp"
#include "pdf/lhapdf/lhapdf.hpp"
#include "pdf/lhapdf/set_files.hpp"

namespace ruxa {

class LhapdfReader final : public Lhapdf {
 public:
  // A non-blank `path` is the one folder sets are looked up in; a blank one
  // searches LHAPDF_DATA_PATH (or LHAPATH), see set_files.hpp.
  void setpdfpath(std::string_view path) override;
  // Finds NAME/NAME.info and reads the settings: built-in defaults, then
  // lhapdf.conf (first data folder holding one), then the .info. LHAPDF 5
  // names are understood (see canonical_set_name). On failure the previous
  // set and member stay.
  void initpdfsetbyname(std::string_view name) override;
  // Reads NAME/NAME_MMMM.dat (member 0 ... NumMembers-1); its header settings
  // override the set's. On failure the previous member stays.
  void initpdf(int member) override;
  std::string_view backend() const override { return kReaderBackend; }
  std::optional<DensityLimits> limits() const override;

  const std::vector<std::filesystem::path>& data_folders() const { return path_.folders; }
  // The folder of the set chosen by initpdfsetbyname.
  const std::filesystem::path& set_folder() const { return set_.folder; }
  // Defaults, lhapdf.conf and .info; after initpdf also the member's header.
  const lhagrid::Settings& settings() const { return settings_; }
  // The member read by initpdf; null before.
  const lhagrid::Grid* grid() const { return grid_ ? &*grid_ : nullptr; }

 private:
  const std::string* member_file() const override { return grid_ ? &grid_->file() : nullptr; }
  void xfxq(double x, double q, PartonArray& f) const override { grid_->xfxq(x, q, f); }

  bool path_set_ = false;
  lhagrid::DataPath path_;
  lhagrid::SetFiles set_;      // defaults, conf, .info
  lhagrid::Settings settings_;  // the same plus the member header after initpdf
  std::optional<lhagrid::Grid> grid_;
};

// The own reader, whether or not the LHAPDF library was found.
std::unique_ptr<Lhapdf> make_lhapdf_reader();

}  // namespace ruxa
