#include "pdf/lhapdf/lhapdf_reader.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/error.hpp"
#include "pdf/lhapdf/number_text.hpp"

namespace ruxa {

namespace fs = std::filesystem;

namespace {

// Card texts are left-justified in their fields: only trailing blanks are padding.
std::string_view trim_trailing(std::string_view s) {
  const auto e = s.find_last_not_of(" \t");
  return e == std::string_view::npos ? std::string_view{} : s.substr(0, e + 1);
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PdfError("cannot open the LHAPDF file " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw PdfError("cannot read the LHAPDF file " + file.string());
  return std::move(text).str();
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

lhagrid::Settings defaults() {
  lhagrid::Settings s;
  s.set("Interpolator", "logcubic", "built-in default");
  s.set("Extrapolator", "continuation", "built-in default");
  s.set("ForcePositive", "0", "built-in default");
  return s;
}

std::string where(const lhagrid::Settings& s, std::string_view key) { return "(" + s.origin(key) + ")"; }

}  // namespace

void LhapdfReader::setpdfpath(std::string_view path) {
  path_set_ = true;
  folders_.clear();
  const std::string_view p = trim_trailing(path);
  if (!p.empty()) folders_.emplace_back(std::string(p));
  if (const char* env = std::getenv("LHAPDF_DATA_PATH")) {
    std::string_view rest(env);
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      const std::string_view part = rest.substr(0, colon);
      if (!part.empty()) folders_.emplace_back(std::string(part));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
}

void LhapdfReader::initpdfsetbyname(std::string_view name_in) {
  if (!path_set_) setpdfpath({});
  const std::string name(trim_trailing(name_in));
  if (name.empty()) throw PdfError("LHAPDF set name is blank");
  if (folders_.empty()) {
    throw PdfError("LHAPDF set '" + name + "' not found: no data folder is given and LHAPDF_DATA_PATH is not set");
  }
  fs::path dir;
  fs::path info;
  for (const auto& f : folders_) {
    if (is_file(f / name / (name + ".info"))) {
      dir = f / name;
      info = dir / (name + ".info");
      break;
    }
  }
  if (dir.empty()) {
    for (const auto& f : folders_) {
      if (is_dir(f / name)) {
        throw PdfError("LHAPDF set folder " + (f / name).string() + " has no info file " +
                       (f / name / (name + ".info")).string());
      }
    }
    std::string searched;
    for (const auto& f : folders_) searched += (searched.empty() ? "" : ", ") + (f / name).string();
    throw PdfError("LHAPDF set '" + name + "' not found: no set folder " + searched);
  }

  lhagrid::Settings s = defaults();
  for (const auto& f : folders_) {
    const fs::path conf = f / "lhapdf.conf";
    if (is_file(conf)) {
      s.merge(lhagrid::parse_settings(read_file(conf), conf.string()));
      break;
    }
  }
  s.merge(lhagrid::parse_settings(read_file(info), info.string()));
  // The new set replaces the old one only once it has been read; its member comes with initpdf.
  set_settings_ = std::move(s);
  settings_ = set_settings_;
  name_ = name;
  set_dir_ = dir;
  grid_.reset();
}

void LhapdfReader::initpdf(int member) {
  if (name_.empty()) throw PdfError("LHAPDF initpdf(" + number_text(member) + ") before a set was chosen");
  const long long n = set_settings_.integer_or("NumMembers", -1);
  if (member < 0 || (n >= 0 && member >= n)) {
    std::string limit = n >= 0 ? "0 ... " + number_text(n - 1) + " (NumMembers " +
                                     number_text(n) + " in " + set_settings_.origin("NumMembers") + ")"
                               : "0 or more";
    throw PdfError("LHAPDF set '" + name_ + "': member " + number_text(member) + " out of range " + limit);
  }
  std::string digits = number_text(member);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  const fs::path file = set_dir_ / (name_ + "_" + digits + ".dat");
  if (!is_file(file)) throw PdfError("LHAPDF member file " + file.string() + " is missing");

  lhagrid::Grid g = lhagrid::Grid::parse(read_file(file), file.string());
  lhagrid::Settings s = set_settings_;
  s.merge(g.header());

  const std::string format = s.text_or("Format", "lhagrid1");
  if (format != "lhagrid1") {
    throw PdfError("LHAPDF member file " + file.string() + ": format '" + format + "' " + where(s, "Format") +
                   " is not lhagrid1");
  }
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
  const long long fp = s.integer_or("ForcePositive", 0);
  if (fp < 0 || fp > 2) {
    throw PdfError("LHAPDF member file " + file.string() + ": ForcePositive " + number_text(fp) + " " +
                   where(s, "ForcePositive") + " is not 0, 1 or 2");
  }
  g.set_rules(mode, static_cast<int>(fp));
  grid_ = std::move(g);
  settings_ = std::move(s);
}

void LhapdfReader::evolvepdf(double x, double q, PartonArray& f) const {
  if (!grid_) throw PdfError("LHAPDF evolvepdf called before initpdf read a member");
  grid_->xfxq(x, q, f);
}

std::unique_ptr<Lhapdf> make_lhapdf_reader() { return std::make_unique<LhapdfReader>(); }

}  // namespace ruxa
