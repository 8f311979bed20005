/*
 * Compares the opened density sets with the run's request, using their names, their .info settings
 * and the coupling they give at MZ. An order mismatch only produces a warning, while an unsuitable
 * alpha_s pair throws. The pair checks go from cheap to costly, so .info files are read only when
 * the names do not settle the family.
 */
#include "xs/set_checks.hpp"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>

#include "common/number_text.hpp"
#include "pdf/lhapdf/info.hpp"
#include "pdf/lhapdf/set_files.hpp"

namespace ruxa::xs {

namespace {

namespace fs = std::filesystem;

// The .info settings of an LHAPDF set (the folder of its member file), or none for a CTEQ6 table.
lhagrid::Settings set_settings(const PdfInfo& info) {
  // Empty settings let callers treat a table without an .info file as one that has no SetDesc.
  if (info.kind != "LHAPDF") return {};
  const fs::path file = fs::path(info.file).parent_path() / (info.name + ".info");
  return lhagrid::parse_settings(lhagrid::read_limited(file, lhagrid::kMaxSettingsBytes, "set description"),
                                 file.string());
}

// A SetDesc without its digits: the descriptions of one family differ in the alpha_s value only.
std::string without_digits(const std::string& s) {
  std::string out;
  // Descriptions ending in 0.116 and 0.120 both reduce to the same text ending in a lone point.
  for (char ch : s)
    if (!std::isdigit(static_cast<unsigned char>(ch))) out += ch;
  return out;
}

}  // namespace

// Cuts at the first "_as" followed by a digit, with one optional underscore between, and drops
// everything after it. NNPDF31_nnlo_as_0118 becomes NNPDF31_nnlo; the inner 31 survives because
// only trailing digits and underscores are stripped. An "_as" inside a word is passed over.
std::string family_stem(const std::string& name) {
  std::string s = name;
  // "..._as_0118...", "..._as0118...": cut at the alpha_s tag.
  for (std::size_t at = s.find("_as"); at != std::string::npos; at = s.find("_as", at + 1)) {
    std::size_t d = at + 3;
    if (d < s.size() && s[d] == '_') ++d;
    if (d < s.size() && std::isdigit(static_cast<unsigned char>(s[d]))) {
      s.resize(at);
      break;
    }
  }
  while (!s.empty() && (std::isdigit(static_cast<unsigned char>(s.back())) || s.back() == '_')) s.pop_back();
  return s;
}

void check_sets(const RunConfig& c, const PdfSource& pdf, std::ostream& warnings) {
  if (c.nnlo()) {
    const PdfInfo& info = pdf.info();
    if (info.kind == "LHAPDF") {
      const lhagrid::Settings s = set_settings(info);
      // The default -1 marks a set that does not state its order; it fails the test below, so no
      // warning is given.
      const long long order = s.integer_or("OrderQCD", -1);
      if (order >= 0 && order < 2) {
        warnings << "ruxa-xs: warning: --order NNLO with " << info.name << ", whose OrderQCD is " << order << " ("
                 << (order == 0 ? "an LO" : "an NLO")
                 << " fit); an NNLO cross section is computed with NNLO densities (e.g. NNPDF31_nnlo_as_0118)\n";
      }
    } else {
      warnings << "ruxa-xs: warning: --order NNLO with the CTEQ6 table " << info.name
               << ", an LO or NLO fit; an NNLO cross section is computed with NNLO densities (e.g. NNPDF31_nnlo_as_0118)\n";
    }
  }
}

void check_alphas_pair(const RunConfig& c, const PdfSource& down, const PdfSource& up) {
  const std::string both = "--alphas-uncertainty " + c.alphas_down + "," + c.alphas_up;
  const PdfInfo& d = down.info();
  const PdfInfo& u = up.info();
  // All four fields must match: two members of one set, or equal names in different files, pass on
  // to the span test.
  if (d.kind == u.kind && d.name == u.name && d.member == u.member && d.file == u.file) {
    throw UsageError(both + ": both name the set " + d.name + " member " + number_text(d.member) +
                     "; give two alpha_s-varied sets of one family");
  }
  const double ad = down.coupling().alphas(c.ew.mz), au = up.coupling().alphas(c.ew.mz);
  // The negated comparison also rejects a NaN coupling. Values 0.1180 and 0.1183 span 0.0003,
  // below 0.0005, and are refused; 0.116 and 0.120 pass. The absolute value leaves a reversed pair
  // to the next check, which has its own message.
  if (!(std::fabs(au - ad) >= kMinAlphasSpan)) {
    throw UsageError(both + ": alpha_s(MZ) = " + number_text(ad) + " of " + d.name + " and " + number_text(au) +
                     " of " + u.name + " span " + number_text(au - ad) + ", below the smallest span " +
                     number_text(kMinAlphasSpan) + " of an alpha_s uncertainty");
  }
  if (!(ad < au)) {
    throw UsageError(both + ": alpha_s(MZ) = " + number_text(ad) + " of " + d.name + " is not below alpha_s(MZ) = " +
                     number_text(au) + " of " + u.name + "; give the lower set first");
  }
  if (family_stem(d.name) == family_stem(u.name)) return;
  const lhagrid::Settings sd = set_settings(d), su = set_settings(u);
  const std::string* descd = sd.find("SetDesc");
  const std::string* descu = su.find("SetDesc");
  // The emptiness test matters because two blank descriptions would otherwise count as one family.
  if (descd != nullptr && descu != nullptr && !descd->empty() && without_digits(*descd) == without_digits(*descu)) return;
  throw UsageError(both + ": " + d.name + " and " + u.name +
                   " are of different families (their names and SetDesc differ in more than the alpha_s value); "
                   "give two alpha_s-varied sets of one fit, e.g. NNPDF31_nnlo_as_0116,NNPDF31_nnlo_as_0120");
}

}  // namespace ruxa::xs
