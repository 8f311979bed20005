// A run folder for the executable and a reader of the report it writes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/run_program.hpp"
#include "tests/run/card_fixture.hpp"
#include "tests/support/scratch_dir.hpp"

namespace ruxa::test {

namespace fs = std::filesystem;

inline const std::string kPrevious = "report of an earlier run\n";

inline std::vector<std::string> read_lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The numbers of one report record: every token after "=" that reads as a number.
inline std::vector<double> numbers(const std::string& record) {
  std::istringstream in(record.substr(record.find('=') + 1));
  std::vector<double> values;
  std::string token;
  while (in >> token) {
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (end != token.c_str() && *end == '\0') values.push_back(v);
  }
  return values;
}

// A report: its header records and its blocks, each a list of records
// without the closing empty one.
struct Report {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> blocks;

  // The numbers of the record whose label starts with `label` in block b.
  std::vector<double> values(std::size_t b, const std::string& label) const {
    for (const auto& r : blocks.at(b))
      if (r.rfind("  " + label, 0) == 0) return numbers(r);
    return {};
  }
};

inline Report parse_report(const fs::path& file) {
  const auto lines = read_lines(file);
  Report report;
  EXPECT_GE(lines.size(), 9u) << "the header has nine records";
  if (lines.size() < 9) return report;
  report.header.assign(lines.begin(), lines.begin() + 9);
  std::vector<std::string> block;
  for (std::size_t i = 9; i < lines.size(); ++i) {
    if (lines[i].empty()) {
      report.blocks.push_back(block);
      block.clear();
    } else {
      block.push_back(lines[i]);
    }
  }
  EXPECT_TRUE(block.empty()) << "the report ends inside a block";
  return report;
}

class RunFolder {
 public:
  RunFolder() = default;
  const fs::path& path() const { return dir_.path(); }
  void card(const std::vector<std::string>& lines) const { dir_.write("ruxa.in", join_card(lines)); }
  void link_tables(const fs::path& pdfdata) const {
    for (const auto& entry : fs::directory_iterator(pdfdata / "cteq6")) {
      fs::create_symlink(entry.path(), path() / entry.path().filename());
    }
  }
  void previous_report() const { dir_.write("ruxa.out", kPrevious); }
  std::string report_text() const { return dir_.read("ruxa.out"); }
  // Files the run left besides the card, the tables and the report.
  std::vector<std::string> stray_files() const {
    std::vector<std::string> stray;
    for (const auto& entry : fs::directory_iterator(path())) {
      const auto name = entry.path().filename().string();
      if (name != "ruxa.in" && name != "ruxa.out" && entry.path().extension() != ".tbl") stray.push_back(name);
    }
    return stray;
  }

 private:
  ScratchDir dir_;
};

// What one run of a card printed and the report it left.
struct CardRun {
  ProgramRun program;
  Report report;
};

// Runs `exe` on the card `lines` in a fresh folder with the CTEQ6 tables of
// `pdfdata` linked in, and reads back its report.
inline CardRun run_card_lines(const fs::path& exe, const std::vector<std::string>& lines, const fs::path& pdfdata,
                              const RunOptions& options = {}) {
  RunFolder run;
  run.card(lines);
  run.link_tables(pdfdata);
  CardRun result;
  result.program = run_program_in(exe, run.path(), options);
  if (fs::exists(run.path() / "ruxa.out")) result.report = parse_report(run.path() / "ruxa.out");
  return result;
}

}  // namespace ruxa::test
