// The own reader against the values the LHAPDF library computed for every
// reference file: on and off the knots, on subgrid boundaries and outside the
// grid in x and Q. The reader follows the library's arithmetic step by step,
// so the values agree to rounding level (in practice bit for bit).
#include <charconv>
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

TEST(LhapdfReference, EveryReferenceFileIsReproduced) {
  RUXA_REQUIRE_PDFDATA(data);
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(data / "reference")) {
    if (e.path().extension() == ".txt") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 7u) << "reference files in " << (data / "reference").string();

  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const std::string stem = file.stem().string();
    const auto us = stem.rfind('_');
    ASSERT_NE(us, std::string::npos);
    const std::string set = stem.substr(0, us);
    const int member = std::stoi(stem.substr(us + 1));

    LhapdfReader pdf;
    pdf.setpdfpath((data / "lhapdf").string());
    pdf.initpdfsetbyname(set);
    pdf.initpdf(member);

    std::ifstream in(file);
    ASSERT_TRUE(in) << "cannot open";
    std::string line;
    std::getline(in, line);  // title
    std::getline(in, line);  // settings in force
    EXPECT_EQ(word_after(line, "Extrapolator:"), pdf.settings().text_or("Extrapolator", ""));
    EXPECT_EQ(word_after(line, "ForcePositive:"), pdf.settings().text_or("ForcePositive", ""));
    std::getline(in, line);  // column legend

    long points = 0;
    long exact = 0;
    long bad = 0;
    double worst = 0.0;
    PartonArray f{};
    while (std::getline(in, line)) {
      if (line.empty() || line.front() == '#') continue;
      ASSERT_EQ(line.find("error"), std::string::npos) << line;
      const std::vector<double> v = numbers(line);
      ASSERT_EQ(v.size(), 15u) << line;
      pdf.evolvepdf(v[0], v[1], f);
      ++points;
      bool all_exact = true;
      for (std::size_t i = 0; i < 13; ++i) {
        const double want = v[2 + i];
        const double diff = std::abs(f[i] - want);
        if (f[i] != want) all_exact = false;
        const bool ok = diff <= 1e-12 * std::abs(want) || diff <= 1e-14;
        if (want != 0.0) worst = std::max(worst, diff / std::abs(want));
        if (!ok && ++bad <= 10) {
          ADD_FAILURE() << "x = " << v[0] << " Q = " << v[1] << " parton " << static_cast<int>(i) - 6
                        << ": got " << f[i] << " want " << want;
        }
      }
      exact += all_exact ? 1 : 0;
    }
    EXPECT_GT(points, 1000);
    EXPECT_EQ(bad, 0) << "worst relative difference " << worst;
    RecordProperty(set + "_" + std::to_string(member) + "_bitwise", std::to_string(exact) + "/" + std::to_string(points));
    std::cout << set << " member " << member << ": " << points << " points, " << exact
              << " bit for bit, worst relative difference " << worst << "\n";
  }
}

}  // namespace
}  // namespace ruxa
