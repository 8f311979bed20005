/*
 * Fills the parton array from one of two readers, a choice fixed at construction by ngroup.
 * Kinematic limits are not tested in the fill methods: for CTEQ6 the caller is expected to compare
 * x and Q with domain() and call refuse() for a point outside. CTEQ6 values pass through
 * from_cteq6, which reorders and scales them; LHAPDF values arrive in the array's own layout. For
 * ngroup 0, pdfset has to run before the first LHAPDF evaluation.
 */
#include "pdf/struc.hpp"

#include <array>
#include <cmath>
#include <string>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "pdf/cteq6/cteq6.hpp"
#include "pdf/lhapdf/lhapdf.hpp"

namespace ruxa {

PartonDensities::PartonDensities(const DensitySource& source, const Cteq6* cteq, const Lhapdf* lhapdf)
    : ngroup_(source.ngroup), cteq_(cteq), lhapdf_(lhapdf) {
  // The selected source must exist: struc itself checks nothing per call.
  if (ngroup_ == 1 && cteq_ == nullptr) {
    throw PdfError("struc: ngroup = 1 selects the CTEQ6 tables, but no CTEQ6 reader was given");
  }
  if (ngroup_ != 1 && lhapdf_ == nullptr) {
    throw PdfError("struc: ngroup = " + number_text(ngroup_) +
                   " selects an LHAPDF set, but no LHAPDF binding was given");
  }
  // Lambda is copied here, so the floor does not follow a table loaded into the reader later.
  if (ngroup_ == 1) cteq6_domain_.q_floor = cteq_->qcdtable().qcdlam;
}

void PartonDensities::refuse(Fault, double x, double q) const {
  cteq_->check_point(x, q);
  // check_point refuses what the domain refuses; this is reached only if the table changed since.
  throw PdfError("struc: x = " + number_text(x) + ", Q = " + number_text(q) + " lies outside the CTEQ6 table");
}

namespace {

// CTEQ6 numbers up as 1 and down as 2, the array the other way round; the
// table gives f itself, the array holds x*f. No top quark.
void from_cteq6(double x, const std::array<double, 11>& g, PartonArray& f) {
  f[parton_slot(6)] = 0.0;
  f[parton_slot(-6)] = 0.0;
  // For example, i = 1 (up) reads g[6] and fills f[8], i = -2 (anti-down) reads g[3] and fills
  // f[5], and the gluon goes from g[5] to f[6].
  for (int i = -5; i <= 5; ++i) {
    int k = i;
    if (i == 1) k = 2;
    else if (i == 2) k = 1;
    else if (i == -1) k = -2;
    else if (i == -2) k = -1;
    f[parton_slot(k)] = g[static_cast<std::size_t>(i + 5)] * x;
  }
}

}  // namespace

void PartonDensities::xfxq(double x, double q, PartonArray& f) const {
  if (ngroup_ == 1) {
    std::array<double, 11> g;
    cteq_->ctq6pdf_partons(x, q, g);
    from_cteq6(x, g, f);
  } else {
    lhapdf_->evolvepdf(x, q, f);
  }
  // Needed for the LHAPDF branch, where a set may supply a top density; from_cteq6 has already
  // cleared both entries.
  f[parton_slot(6)] = 0.0;
  f[parton_slot(-6)] = 0.0;
}

void PartonDensities::xfxq_pair(double x1, double x2, double q, PartonArray& f1, PartonArray& f2) const {
  // Going through xfxq keeps the top entries zero here too.
  if (ngroup_ != 1) {
    xfxq(x1, q, f1);
    xfxq(x2, q, f2);
    return;
  }
  std::array<double, 11> g1;
  std::array<double, 11> g2;
  cteq_->ctq6pdf_partons_pair(x1, x2, q, g1, g2);
  from_cteq6(x1, g1, f1);
  from_cteq6(x2, g2, f2);
}

void require_active_flavours(const Cteq6& cteq, const std::string& file) {
  const std::int32_t nfmx = cteq.ctqpar2().nfmx;
  if (nfmx < kActiveFlavoursNeeded) {
    throw PdfError("CTEQ6 table " + file + ": NfMx = " + number_text(nfmx) + " active flavours, fewer than the " +
                   number_text(kActiveFlavoursNeeded) +
                   " (d, u, s, c, b) the cross sections need; the missing quarks would count as zero");
  }
}

DensityLimits cteq6_limits(const Cteq6& cteq) {
  const auto& r = cteq.xqrange();
  return DensityLimits{r.xmin, r.qini, r.qmax};
}

void pdfset(const DensitySource& source, Lhapdf& lhapdf) {
  if (source.ngroup != 0) return;
  // The order matters: the path is where the named set is looked up, and nset picks a member of
  // that set.
  lhapdf.setpdfpath(source.path);
  lhapdf.initpdfsetbyname(source.name);
  lhapdf.initpdf(source.nset);
}

}  // namespace ruxa
