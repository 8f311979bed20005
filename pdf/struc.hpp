// Parton density access: the 13-entry array from the CTEQ6 tables (ngroup 1)
// or from an LHAPDF set (ngroup 0), and the one-time LHAPDF preparation.
#pragma once

#include "pdf/density_access.hpp"
#include "pdf/density_limits.hpp"
#include "model/records.hpp"

#include <string>

namespace ruxa {

class Cteq6;   // pdf/cteq6/cteq6.hpp
class Lhapdf;  // pdf/lhapdf/lhapdf.hpp

class PartonDensities final : public DensityAccess {
 public:
  // ngroup 1 reads the table loaded in `cteq` (its set is selected before
  // this is made, and stays); any other ngroup asks `lhapdf`. Either pointer may be null
  // when its source is not selected.
  PartonDensities(const DensitySource& source, const Cteq6* cteq, const Lhapdf* lhapdf);

 private:
  // CTEQ6: 0 <= x <= 1 and Q above the table's Lambda, refused with the
  // table's messages (Cteq6::check_point). LHAPDF: none here; the set's
  // entry (Lhapdf::evolvepdf) checks.
  const Domain* domain() const override { return ngroup_ == 1 ? &cteq6_domain_ : nullptr; }
  [[noreturn]] void refuse(Fault fault, double x, double q) const override;
  void xfxq(double x, double q, PartonArray& f) const override;
  void xfxq_pair(double x1, double x2, double q, PartonArray& f1, PartonArray& f2) const override;

  int ngroup_;
  Domain cteq6_domain_;
  const Cteq6* cteq_;
  const Lhapdf* lhapdf_;
};

// The cross sections take the quarks d, u, s, c, b of both hadrons: a CTEQ6
// table with fewer active flavours (NfMx below 5) would give zeros for the
// missing ones. Throws PdfError naming the table `file` and its NfMx.
inline constexpr int kActiveFlavoursNeeded = 5;
void require_active_flavours(const Cteq6& cteq, const std::string& file);

// The range of the loaded CTEQ6 table as its header states it: Xmin, Qini, Qmax.
DensityLimits cteq6_limits(const Cteq6& cteq);

// Prepares LHAPDF when ngroup is 0: setpdfpath(path), initpdfsetbyname(name),
// initpdf(nset). Does nothing for any other ngroup.
void pdfset(const DensitySource& source, Lhapdf& lhapdf);

}  // namespace ruxa
