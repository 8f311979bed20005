/*
 * Reads LHAPDF sets straight from their files and answers density requests from the grid of one
 * member. Control runs from folder to set to member: setpdfpath fixes where to look,
 * initpdfsetbyname loads the set's settings, and initpdf reads a grid and gives it its rules. Both
 * init steps work on local objects and assign the members last, so a throw on the way leaves the
 * earlier state usable.
 */
#include "pdf/lhapdf/lhapdf_reader.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/error.hpp"
#include "pdf/lhapdf/number_text.hpp"

namespace ruxa {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Names the file and line a setting came from, in brackets, for the error messages of initpdf.
std::string where(const lhagrid::Settings& s, std::string_view key) { return "(" + s.origin(key) + ")"; }

}  // namespace

void LhapdfReader::setpdfpath(std::string_view path) {
  path_set_ = true;
  path_ = lhagrid::data_path(path);
}

void LhapdfReader::initpdfsetbyname(std::string_view name) {
  // Without an earlier setpdfpath call, the blank path selects the default search.
  if (!path_set_) setpdfpath({});
  // The new set replaces the old one only once it has been read; its member comes with initpdf.
  lhagrid::SetFiles set = lhagrid::open_set(name, path_);
  set_ = std::move(set);
  settings_ = set_.settings;
  // A grid of the previous set must not answer for the new one, so evolvepdf refuses until initpdf
  // runs again.
  grid_.reset();
}

void LhapdfReader::initpdf(int member) {
  if (set_.name.empty()) throw PdfError("LHAPDF initpdf(" + number_text(member) + ") before a set was chosen");
  const fs::path file = lhagrid::member_file(set_, member);
  lhagrid::Grid g = lhagrid::Grid::read(file);
  // Starts from the set's own settings, not settings_, which may still hold the header of a member
  // read before.
  lhagrid::Settings s = set_.settings;
  s.merge(g.header());

  const std::string format = s.text_or("Format", "lhagrid1");
  if (format != "lhagrid1") {
    throw PdfError("LHAPDF member file " + file.string() + ": format '" + format + "' " + where(s, "Format") +
                   " is not lhagrid1");
  }
  // Compared in lower case, so "logCubic" passes. With no entry the text is empty and is refused.
  const std::string interp = lower(s.text_or("Interpolator", ""));
  if (interp != "logcubic") {
    throw PdfError("LHAPDF member file " + file.string() + ": interpolator '" + interp + "' " +
                   where(s, "Interpolator") + " is not supported (only logcubic)");
  }
  const std::string extrap = lower(s.text_or("Extrapolator", ""));
  lhagrid::Extrapolation mode;
  if (extrap == "continuation") {
    mode = lhagrid::Extrapolation::continuation;
  } else if (extrap == "nearest") {
    mode = lhagrid::Extrapolation::nearest;
  } else if (extrap == "error") {
    mode = lhagrid::Extrapolation::error;
  } else {
    throw PdfError("LHAPDF member file " + file.string() + ": extrapolator '" + extrap + "' " +
                   where(s, "Extrapolator") + " is not one of continuation, nearest, error");
  }
  // Taken from the merged settings, so a member's header can override the set's positivity rule.
  g.set_rules(mode, lhagrid::force_positive(s));
  // Nothing is stored before this point, after the checks have passed.
  grid_ = std::move(g);
  settings_ = std::move(s);
}

std::optional<DensityLimits> LhapdfReader::limits() const {
  if (!grid_) return std::nullopt;
  // The grid gives its Q limits squared, while DensityLimits takes Q.
  return DensityLimits{grid_->x_min(), std::sqrt(grid_->q2_min()), std::sqrt(grid_->q2_max())};
}

std::unique_ptr<Lhapdf> make_lhapdf_reader() { return std::make_unique<LhapdfReader>(); }

}  // namespace ruxa
