// The parton densities of a run, chosen by `--pdf SET[/MEMBER]`: an LHAPDF set
// by name or by LHAPDF id, or a CTEQ6 table by name (cteq6m, cteq6d, cteq6l,
// cteq6l1, or the file name NAME.tbl). A name found as an LHAPDF set is that
// set; otherwise the CTEQ6 table of that name.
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
#include "xs/coupling.hpp"
#include "pdf/knots.hpp"

namespace ruxa {
class Cteq6;
class Lhapdf;
}  // namespace ruxa

namespace ruxa::xs {

struct PdfInfo {
  std::string kind;      // "LHAPDF" or "CTEQ6"
  std::string name;      // set name (or table name without .tbl)
  int member = 0;
  long lhapdf_id = -1;   // SetIndex + member; -1 when unknown
  long data_version = -1;
  std::string file;      // the member or table file
  double alphas_mz = 0.0;        // the set's alpha_s(MZ)
  std::string alphas_type;       // ipol, analytic, ode; "lambda" for CTEQ6
  int alphas_loops = 0;
  std::vector<double> q_knots;   // Q grid of the densities (GeV)
  DensityKnots knots;            // the interpolation grid, for integration panels
};

class PdfSource {
 public:
  // Throws PdfError naming what was looked for and where.
  PdfSource(const std::string& spec, const std::string& pdf_path, double mz);
  ~PdfSource();
  PdfSource(const PdfSource&) = delete;
  PdfSource& operator=(const PdfSource&) = delete;

  const DensityAccess& densities() const { return *density_; }
  // The strong coupling of the set.
  const Coupling& coupling() const { return *coupling_; }
  const PdfInfo& info() const { return info_; }
  const std::vector<std::filesystem::path>& folders() const { return folders_; }

 private:
  void open_lhapdf(const std::filesystem::path& folder, const std::string& name, int member, double mz);
  void open_cteq6(const std::filesystem::path& table, const std::string& name);

  PdfInfo info_;
  std::vector<std::filesystem::path> folders_;
  std::unique_ptr<Lhapdf> lhapdf_;
  std::unique_ptr<Cteq6> cteq_;
  std::unique_ptr<DensityAccess> density_;
  std::unique_ptr<Coupling> coupling_;
};

}  // namespace ruxa::xs
