// Parton densities opened by name, `SET[/MEMBER]`: an LHAPDF set by name or by
// LHAPDF id, or a CTEQ6 table by name (cteq6m, cteq6d, cteq6l, cteq6l1, or the
// file name NAME.tbl). A name found as an LHAPDF set is that set; otherwise the
// CTEQ6 table of that name.
//
// The data folders are searched in the order given (see search_folders);
// CTEQ6 tables also in the working directory and in the cteq6/ folder of each.
// The settings files read here (.info, pdfsets.index) are read no further
// than lhagrid::kMaxSettingsBytes.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/density_access.hpp"
#include "pdf/knots.hpp"
#include "pdf/lhapdf/set_alphas.hpp"

namespace ruxa {

class Cteq6;
class Lhapdf;
class Pause;

// The folder `first` (when not empty), then those of LHAPDF_DATA_PATH (colon
// separated, empty parts skipped).
std::vector<std::filesystem::path> search_folders(const std::string& first);

// "a, b, c", or the hint that no folder was given at all.
std::string folder_list(const std::vector<std::filesystem::path>& folders);

struct DensitySetInfo {
  std::string kind;      // "LHAPDF" or "CTEQ6"
  std::string name;      // set name (or table name without .tbl)
  int member = 0;
  long lhapdf_id = -1;   // SetIndex + member; -1 when unknown
  long data_version = -1;
  std::string file;      // the member or table file
  std::vector<double> q_knots;   // Q grid of the densities (GeV), as the file lists it
  DensityKnots knots;            // the interpolation grid (Q knots each once, increasing)
};

// The Lambda of a CTEQ6 table and what its running needs.
struct TableLambda {
  double lambda = 0.0;  // GeV
  int flavours = 5;     // the flavours Lambda is given for
  int order = 2;        // 1 LO, 2 NLO
  double mc = 0.0, mb = 0.0, mt = 0.0;  // GeV, the table's quark masses
};

class DensitySet {
 public:
  // `option` names the setting in messages ("--pdf"). CTEQ6 tables print
  // their warnings to `messages` and wait through `pause`. Throws PdfError
  // naming what was looked for and where.
  DensitySet(const std::string& spec, const std::vector<std::filesystem::path>& folders, std::ostream& messages,
             const Pause& pause, const std::string& option = "--pdf");
  ~DensitySet();
  DensitySet(const DensitySet&) = delete;
  DensitySet& operator=(const DensitySet&) = delete;

  const DensityAccess& densities() const { return *density_; }
  const DensitySetInfo& info() const { return info_; }
  // The strong coupling of an LHAPDF set (.info with the member's header on top).
  const std::optional<SetAlphas>& set_alphas() const { return set_alphas_; }
  // The Lambda of a CTEQ6 table.
  const std::optional<TableLambda>& table_lambda() const { return table_lambda_; }

 private:
  void open_lhapdf(const std::filesystem::path& folder, const std::string& name, int member);
  void open_cteq6(const std::filesystem::path& table, const std::string& name, std::ostream& messages,
                  const Pause& pause);

  std::string option_;
  DensitySetInfo info_;
  std::unique_ptr<Lhapdf> lhapdf_;
  std::unique_ptr<Cteq6> cteq_;
  std::unique_ptr<DensityAccess> density_;
  std::optional<SetAlphas> set_alphas_;
  std::optional<TableLambda> table_lambda_;
};

}  // namespace ruxa
