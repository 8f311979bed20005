// Parton density access: the 13-entry array from the CTEQ6 tables (ngroup 1)
// or from an LHAPDF set (ngroup 0), and the one-time LHAPDF preparation.
#pragma once

#include "pdf/density_access.hpp"
#include "model/records.hpp"

namespace ruxa {

class Cteq6;   // pdf/cteq6/cteq6.hpp
class Lhapdf;  // pdf/lhapdf/lhapdf.hpp

class PartonDensities final : public DensityAccess {
 public:
  // ngroup 1 reads the table loaded in `cteq` (its set is selected before the
  // scan starts); any other ngroup asks `lhapdf`. Either pointer may be null
  // when its source is not selected.
  PartonDensities(const DensitySource& source, const Cteq6* cteq, const Lhapdf* lhapdf);

  void struc(double x, double q, PartonArray& f) const override;
  void struc_pair(double x1, double x2, double q, PartonArray& f1, PartonArray& f2) const override;

 private:
  int ngroup_;
  const Cteq6* cteq_;
  const Lhapdf* lhapdf_;
};

// Prepares LHAPDF when ngroup is 0: setpdfpath(path), initpdfsetbyname(name),
// initpdf(nset). Does nothing for any other ngroup.
void pdfset(const DensitySource& source, Lhapdf& lhapdf);

}  // namespace ruxa
