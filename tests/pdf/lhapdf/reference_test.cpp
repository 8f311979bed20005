// The own reader against the values the LHAPDF library computed for every
// reference file: on and off the knots, on subgrid boundaries and outside the
// grid in x and Q. The reader follows the library's arithmetic step by step,
// so the values agree to rounding level (in practice bit for bit).
#include <algorithm>
#include <charconv>
#include <iostream>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/lhapdf/lhapdf_reader.hpp"
#include "tests/support/pdfdata.hpp"

namespace ruxa {
namespace {

namespace fs = std::filesystem;

std::vector<double> numbers(const std::string& line) {
  std::vector<double> out;
  const char* p = line.data();
  const char* end = p + line.size();
  while (p < end) {
    while (p < end && *p == ' ') ++p;
    if (p == end) break;
    double v = 0.0;
    const auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc()) break;
    out.push_back(v);
    p = r.ptr;
  }
  return out;
}

// The word after `key` in the reference file's settings line ("Extrapolator: continuation").
std::string word_after(const std::string& line, const std::string& key) {
  const auto at = line.find(key);
  if (at == std::string::npos) return {};
  auto b = line.find_first_not_of(' ', at + key.size());
  auto e = line.find(' ', b);
  return line.substr(b, e - b);
}

struct Reference {
  std::string set;
  int member = 0;
  std::string settings_line;  // "# Interpolator: ... Extrapolator: ... ForcePositive: ..."
  std::vector<std::vector<double>> rows;  // x, Q, then x*f for ids -6..6
};

Reference read_reference(const fs::path& file) {
  Reference r;
  const std::string stem = file.stem().string();
  const auto us = stem.rfind('_');
  r.set = stem.substr(0, us);
  r.member = std::stoi(stem.substr(us + 1));
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);  // title
  std::getline(in, r.settings_line);
  while (std::getline(in, line)) {
    if (line.empty() || line.front() == '#') continue;
    EXPECT_EQ(line.find("error"), std::string::npos) << line;
    r.rows.push_back(numbers(line));
    EXPECT_EQ(r.rows.back().size(), 15u) << line;
  }
  return r;
}

std::vector<fs::path> reference_files(const fs::path& data) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(data / "reference")) {
    if (e.path().extension() == ".txt") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Compares every point; returns the number of points that agree bit for bit in all 13 entries.
long compare(const Lhapdf& pdf, const Reference& ref) {
  long exact = 0;
  long bad = 0;
  double worst = 0.0;
  PartonArray f{};
  for (const auto& v : ref.rows) {
    if (v.size() != 15) continue;
    pdf.evolvepdf(v[0], v[1], f);
    bool all_exact = true;
    for (std::size_t i = 0; i < 13; ++i) {
      const double want = v[2 + i];
      const double diff = std::abs(f[i] - want);
      if (f[i] != want) all_exact = false;
      if (want != 0.0) worst = std::max(worst, diff / std::abs(want));
      const bool ok = diff <= 1e-12 * std::abs(want) || diff <= 1e-14;
      if (!ok && ++bad <= 10) {
        ADD_FAILURE() << "x = " << v[0] << " Q = " << v[1] << " parton " << static_cast<int>(i) - 6 << ": got "
                      << f[i] << " want " << want;
      }
    }
    exact += all_exact ? 1 : 0;
  }
  EXPECT_EQ(bad, 0) << "worst relative difference " << worst;
  return exact;
}

TEST(LhapdfReference, EveryReferenceFileIsReproduced) {
  RUXA_REQUIRE_PDFDATA(data);
  const auto files = reference_files(data);
  ASSERT_GE(files.size(), 7u) << "reference files in " << (data / "reference").string();
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const Reference ref = read_reference(file);
    EXPECT_GT(ref.rows.size(), 1000u);
    LhapdfReader pdf;
    pdf.setpdfpath((data / "lhapdf").string());
    pdf.initpdfsetbyname(ref.set);
    pdf.initpdf(ref.member);
    // the settings in force agree with the cascade the library applied
    EXPECT_EQ(word_after(ref.settings_line, "Interpolator:"), pdf.settings().text_or("Interpolator", ""));
    EXPECT_EQ(word_after(ref.settings_line, "Extrapolator:"), pdf.settings().text_or("Extrapolator", ""));
    EXPECT_EQ(word_after(ref.settings_line, "ForcePositive:"), pdf.settings().text_or("ForcePositive", ""));
    const long exact = compare(pdf, ref);
    std::cout << ref.set << " member " << ref.member << ": " << exact << " of " << ref.rows.size()
              << " points bit for bit\n";
  }
}

// The implementation make_lhapdf() picks (the LHAPDF library where the build
// found it) on every reference file, as the own reader above.
TEST(LhapdfReference, ChosenImplementationReproducesReferences) {
  RUXA_REQUIRE_PDFDATA(data);
#ifndef RUXA_HAVE_LHAPDF
  EXPECT_NE(dynamic_cast<LhapdfReader*>(make_lhapdf().get()), nullptr);
#endif
  for (const auto& file : reference_files(data)) {
    SCOPED_TRACE(file.string());
    const Reference ref = read_reference(file);
    auto pdf = make_lhapdf();
    pdf->setpdfpath((data / "lhapdf").string());
    pdf->initpdfsetbyname(ref.set);
    pdf->initpdf(ref.member);
    const long exact = compare(*pdf, ref);
    std::cout << pdf->backend() << ", " << ref.set << " member " << ref.member << ": " << exact << " of "
              << ref.rows.size() << " points bit for bit\n";
  }
}

}  // namespace
}  // namespace ruxa
