#include "pdf/lhapdf/lhapdf_library.hpp"

#include <array>
#include <exception>
#include <string>
#include <vector>

#include <LHAPDF/LHAPDF.h>

#include "common/error.hpp"
#include "pdf/lhapdf/number_text.hpp"

namespace ruxa {

namespace {

class LhapdfLibrary final : public Lhapdf {
 public:
  // The given folder goes in front of the library's own search path.
  void setpdfpath(std::string_view path) override {
    if (!path.empty()) LHAPDF::pathsPrepend(std::string(path));
  }

  void initpdfsetbyname(std::string_view name) override {
    name_ = std::string(name);
    pdf_.reset();
  }

  void initpdf(int member) override {
    try {
      pdf_.reset(LHAPDF::mkPDF(name_, member));
    } catch (const std::exception& e) {
      throw PdfError("LHAPDF set '" + name_ + "' member " + number_text(member) + ": " + e.what());
    }
    // The all-parton call below skips the set's positivity rule; it is applied here.
    force_positive_ = pdf_->info().get_entry_as<int>("ForcePositive", 0);
    for (int k = -6; k <= 6; ++k) has_[static_cast<std::size_t>(parton_slot(k))] = pdf_->hasFlavor(k == 0 ? 21 : k);
  }

  void evolvepdf(double x, double q, PartonArray& f) const override {
    if (!pdf_) throw PdfError("LHAPDF evolvepdf called before initpdf read a member");
    if (!(x > 0.0 && x <= 1.0)) {
      throw PdfError("LHAPDF set '" + name_ + "': momentum fraction x = " + number_text(x) +
                     " lies outside (0, 1]");
    }
    // Per-thread scratch of the library's 13 values (slot k + 6, gluon at 6):
    // sized once, so later calls do not allocate.
    thread_local std::vector<double> xf(13);
    try {
      pdf_->xfxQ(x, q, xf);
    } catch (const std::exception& e) {
      throw PdfError("LHAPDF set '" + name_ + "' at x = " + number_text(x) +
                     ", Q = " + number_text(q) + ": " + e.what());
    }
    for (std::size_t i = 0; i < f.size(); ++i) {
      double y = has_[i] ? xf[i] : 0.0;
      if (has_[i] && force_positive_ == 1 && y < 0.0) y = 0.0;
      if (has_[i] && force_positive_ == 2 && y < 1e-10) y = 1e-10;
      f[i] = y;
    }
  }

 private:
  std::string name_;
  std::unique_ptr<LHAPDF::PDF> pdf_;
  int force_positive_ = 0;
  std::array<bool, 13> has_{};
};

}  // namespace

std::unique_ptr<Lhapdf> make_lhapdf_library() { return std::make_unique<LhapdfLibrary>(); }

}  // namespace ruxa
