#include "pdf/lhapdf/lhapdf_library.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <LHAPDF/GridPDF.h>
#include <LHAPDF/LHAPDF.h>

#include "common/error.hpp"
#include "pdf/lhapdf/number_text.hpp"
#include "pdf/lhapdf/set_files.hpp"

namespace ruxa {

namespace {

namespace fs = std::filesystem;

// The library's own data folders: its search path without the environment's
// folders (in practice its install folder share/LHAPDF).
std::vector<fs::path> library_folders() {
  const std::vector<fs::path> env = lhagrid::environment_folders();
  std::vector<fs::path> own;
  for (const std::string& p : LHAPDF::paths()) {
    if (std::find(env.begin(), env.end(), fs::path(p)) == env.end()) own.emplace_back(p);
  }
  return own;
}

// The library prints a banner and a line per loaded member on standard output
// at its default verbosity 1, and the program's standard output must not
// change with the density source. So the library is silenced unless asked:
// LHAPDF_VERBOSITY=N in the environment sets N; otherwise a Verbosity above
// the default in lhapdf.conf (2 or more) is kept. Called once the search path
// is final, because the first call reads lhapdf.conf from it.
void set_library_verbosity() {
  static const bool once = [] {
    int v = LHAPDF::verbosity();
    long long requested = 0;
    if (const char* env = std::getenv("LHAPDF_VERBOSITY"); env != nullptr && lhagrid::parse_integer(env, requested)) {
      v = static_cast<int>(std::clamp(requested, 0LL, 10LL));
    } else if (v <= 1) {
      v = 0;
    }
    LHAPDF::setVerbosity(v);
    return true;
  }();
  (void)once;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

class LhapdfLibrary final : public Lhapdf {
 public:
  void setpdfpath(std::string_view path) override {
    path_set_ = true;
    path_ = lhagrid::data_path(path, library_folders());
  }

  // The set is found and its settings checked by the same code as the own
  // reader's (same messages for the same mistakes); the library then reads it
  // from the same folder, which comes first in its search path.
  void initpdfsetbyname(std::string_view name) override {
    if (!path_set_) setpdfpath({});
    lhagrid::SetFiles set = lhagrid::open_set(name, path_);
    std::vector<std::string> paths;
    for (const auto& f : path_.conf_folders) paths.push_back(f.string());
    LHAPDF::setPaths(paths);
    set_ = std::move(set);
    pdf_.reset();
  }

  void initpdf(int member) override {
    if (set_.name.empty()) throw PdfError("LHAPDF initpdf(" + number_text(member) + ") before a set was chosen");
    const fs::path file = lhagrid::member_file(set_, member);
    lhagrid::Settings s = set_.settings;
    s.merge(lhagrid::member_header(file));
    const int force_positive = lhagrid::force_positive(s);
    set_library_verbosity();
    std::unique_ptr<LHAPDF::PDF> pdf;
    try {
      pdf.reset(LHAPDF::mkPDF(set_.name, member));
    } catch (const std::exception& e) {
      throw PdfError("LHAPDF member file " + file.string() + ": " + e.what());
    }
    // The rules of the settings cascade, for the range checks of evolvepdf.
    const std::string extrapolator = lower(s.text_or("Extrapolator", "continuation"));
    // The grid's end knots, for the messages (PDF::xMin() and friends give the
    // .info's XMin ... entries, which a set need not have).
    if (const auto* grid = dynamic_cast<const LHAPDF::GridPDF*>(pdf.get())) {
      const auto& knots = grid->knotarray();
      x_min_ = knots.xs().front();
      x_max_ = knots.xs().back();
      q_min_ = std::sqrt(knots.q2s().front());
      q_max_ = std::sqrt(knots.q2s().back());
    } else {
      x_min_ = pdf->xMin();
      x_max_ = pdf->xMax();
      q_min_ = pdf->qMin();
      q_max_ = pdf->qMax();
    }
    pdf_ = std::move(pdf);
    file_ = file.string();
    force_positive_ = force_positive;
    refuse_outside_ = extrapolator == "error";
    continuation_ = extrapolator == "continuation";
    for (int k = -6; k <= 6; ++k) has_[static_cast<std::size_t>(parton_slot(k))] = pdf_->hasFlavor(k == 0 ? 21 : k);
  }

  std::optional<DensityLimits> limits() const override {
    if (!pdf_) return std::nullopt;
    return DensityLimits{x_min_, q_min_, q_max_};
  }

  std::string_view backend() const override { return kLibraryBackend; }

 private:
  const std::string* member_file() const override { return pdf_ ? &file_ : nullptr; }

  // At a point Lhapdf::evolvepdf has checked; the grid's own rules as the own reader applies them.
  void xfxq(double x, double q, PartonArray& f) const override {
    const double q2 = q * q;
    const bool inside = pdf_->inRangeXQ2(x, q2);
    if (!inside && refuse_outside_) outside(x, q, "the set's extrapolator is 'error'");
    if (!inside && continuation_ && x > x_max_) outside(x, q, "x lies above the last x knot");
    // Per-thread scratch of the library's 13 values (slot k + 6, gluon at 6):
    // sized once, so later calls do not allocate.
    thread_local std::vector<double> xf(13);
    try {
      pdf_->xfxQ(x, q, xf);
    } catch (const std::exception& e) {
      throw PdfError("LHAPDF member file " + file_ + " at x = " + number_text(x) + ", Q = " + number_text(q) +
                     ": " + e.what());
    }
    // The all-parton call skips the set's positivity rule; it is applied here.
    for (std::size_t i = 0; i < f.size(); ++i) {
      double y = has_[i] ? xf[i] : 0.0;
      if (has_[i] && force_positive_ == 1 && y < 0.0) y = 0.0;
      if (has_[i] && force_positive_ == 2 && y < 1e-10) y = 1e-10;
      f[i] = y;
    }
  }

  [[noreturn]] void outside(double x, double q, const char* why) const {
    throw PdfError("LHAPDF member file " + file_ + ": the point x = " + number_text(x) + ", Q = " +
                   number_text(q) + " lies outside the grid x = " + number_text(x_min_) + " ... " +
                   number_text(x_max_) + ", Q = " + number_text(q_min_) + " ... " + number_text(q_max_) + " (" +
                   why + ")");
  }

  bool path_set_ = false;
  lhagrid::DataPath path_;
  lhagrid::SetFiles set_;
  std::unique_ptr<LHAPDF::PDF> pdf_;
  std::string file_;
  int force_positive_ = 0;
  double x_min_ = 0.0, x_max_ = 0.0, q_min_ = 0.0, q_max_ = 0.0;
  bool refuse_outside_ = false;
  bool continuation_ = true;
  std::array<bool, 13> has_{};
};

}  // namespace

std::unique_ptr<Lhapdf> make_lhapdf_library() { return std::make_unique<LhapdfLibrary>(); }

}  // namespace ruxa
