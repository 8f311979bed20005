#include "pdf/struc.hpp"

#include <array>

#include <charconv>
#include <string>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "pdf/cteq6/cteq6.hpp"
#include "pdf/lhapdf/lhapdf.hpp"

namespace ruxa {

PartonDensities::PartonDensities(const Pdflib& pdflib, const Cteq6* cteq, const Lhapdf* lhapdf)
    : ngroup_(pdflib.ngroup), cteq_(cteq), lhapdf_(lhapdf) {
  // The selected source must exist: struc itself checks nothing per call.
  if (ngroup_ == 1 && cteq_ == nullptr) {
    throw PdfError("struc: ngroup = 1 selects the CTEQ6 tables, but no CTEQ6 reader was given");
  }
  if (ngroup_ != 1 && lhapdf_ == nullptr) {
    throw PdfError("struc: ngroup = " + number_text(ngroup_) +
                   " selects an LHAPDF set, but no LHAPDF binding was given");
  }
}

void PartonDensities::struc(double x, double q, PartonArray& f) const {
  if (ngroup_ == 1) {
    f[parton_slot(6)] = 0.0;
    f[parton_slot(-6)] = 0.0;
    // CTEQ6 numbers up as 1 and down as 2, the array the other way round;
    // the table gives f itself, the array holds x*f.
    std::array<double, 11> g;
    cteq_->ctq6pdf_partons(x, q, g);
    for (int i = -5; i <= 5; ++i) {
      int k = i;
      if (i == 1) k = 2;
      else if (i == 2) k = 1;
      else if (i == -1) k = -2;
      else if (i == -2) k = -1;
      f[parton_slot(k)] = g[static_cast<std::size_t>(i + 5)] * x;
    }
  } else {
    lhapdf_->evolvepdf(x, q, f);
  }
  f[parton_slot(6)] = 0.0;
  f[parton_slot(-6)] = 0.0;
}

std::string_view trim_card_text(std::string_view text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

void pdfset(const Pdflib& pdflib, std::string_view path, std::string_view name, Lhapdf& lhapdf) {
  if (pdflib.ngroup != 0) return;
  lhapdf.setpdfpath(trim_card_text(path));
  lhapdf.initpdfsetbyname(trim_card_text(name));
  lhapdf.initpdf(pdflib.nset);
}

}  // namespace ruxa
