/*
 * Locates the table of reference values and parses it into rows. A missing file is reported
 * through the return value and why, so a caller can skip, while an unreadable or malformed one
 * throws.
 */
#include "tests/kernel/nnlo/sheet_values.hpp"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/pdfdata.hpp"

namespace ruxa::test {

std::optional<std::filesystem::path> find_sheet_values(std::string& why) {
  auto data = find_pdfdata(why);
  if (!data) return std::nullopt;
  std::filesystem::path dir = data->lexically_normal();
  // A trailing slash leaves an empty filename: "/a/pdf/" must first become "/a/pdf", or the parent
  // taken next would be "/a/pdf" instead of "/a".
  if (dir.filename().empty()) dir = dir.parent_path();
  const auto file = dir.parent_path() / "physics" / "nnlo-drell-yan-values.txt";
  std::error_code ec;
  // The error_code overload turns a file system error into "not found" instead of an exception.
  if (!std::filesystem::is_regular_file(file, ec)) {
    why = "coefficient-function values not found at " + file.string();
    return std::nullopt;
  }
  return file;
}

namespace {

double number(const std::string& text, const std::filesystem::path& file, int line) {
  double v = 0.0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole field must be consumed, so "1.5x" is rejected.
  if (res.ec != std::errc{} || res.ptr != text.data() + text.size()) {
    throw std::runtime_error(file.string() + ":" + std::to_string(line) + ": not a number: " + text);
  }
  return v;
}

}  // namespace

std::vector<SheetValue> read_sheet_values(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot open " + file.string());
  std::vector<SheetValue> rows;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // Skipped lines count too, keeping error messages on the file's real line numbers.
    ++n;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, z, lF, lR, value, extra;
    // Reading a sixth field must fail.
    if (!(fields >> name >> z >> lF >> lR >> value) || (fields >> extra)) {
      throw std::runtime_error(file.string() + ":" + std::to_string(n) + ": expected five fields");
    }
    rows.push_back({name, number(z, file, n), number(lF, file, n), number(lR, file, n), number(value, file, n)});
  }
  return rows;
}

}  // namespace ruxa::test
