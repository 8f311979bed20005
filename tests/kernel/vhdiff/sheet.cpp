/*
 * Locates a text table near the parton-density folder and serves lookups from it. The constructor
 * splits the file once into whitespace-separated fields, dropping blank and # lines, so every
 * stored line has a first field and the lookups can test it unchecked. Fields stay text until a
 * momentum is requested, so a malformed number throws at that lookup, not on loading.
 */
#include "tests/kernel/vhdiff/sheet.hpp"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/pdfdata.hpp"

namespace ruxa::test {

std::optional<std::filesystem::path> VhSheet::find(std::string& why) {
  auto data = find_pdfdata(why);
  if (!data) return std::nullopt;
  std::filesystem::path dir = data->lexically_normal();
  // A trailing slash leaves an empty filename, and parent_path() would then strip only the slash:
  // /a/pdf/ becomes /a/pdf here, so the parent taken below is /a.
  if (dir.filename().empty()) dir = dir.parent_path();
  const auto file = dir.parent_path() / "physics" / "nlo-vh-differential-values.txt";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    why = "differential NLO values not found at " + file.string();
    return std::nullopt;
  }
  return file;
}

double VhSheet::number(const std::string& text) {
  double v = 0.0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end-pointer test rejects trailing characters, so 1.5x throws instead of reading as 1.5.
  if (res.ec != std::errc{} || res.ptr != text.data() + text.size()) {
    throw std::runtime_error("not a number: " + text);
  }
  return v;
}

VhSheet::VhSheet(const std::filesystem::path& file) : file_(file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot open " + file.string());
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<std::string> f;
    std::string w;
    while (fields >> w) f.push_back(w);
    if (!f.empty()) lines_.push_back(std::move(f));
  }
}

std::vector<std::vector<std::string>> VhSheet::rows(const std::string& head) const {
  std::vector<std::vector<std::string>> out;
  for (const auto& l : lines_) {
    if (l[0] == head) out.push_back(l);
  }
  return out;
}

namespace {

vhdiff::FourVector momentum(const std::vector<std::string>& l) {
  if (l.size() < 5) throw std::runtime_error("short momentum line " + l[0]);
  return {VhSheet::number(l[1]), VhSheet::number(l[2]), VhSheet::number(l[3]), VhSheet::number(l[4])};
}

}  // namespace

std::array<vhdiff::FourVector, 6> VhSheet::point(const std::string& name) const {
  std::array<vhdiff::FourVector, 6> p{};
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i][0] != "point" || lines_[i].size() < 2 || lines_[i][1] != name) continue;
    // The momenta must directly follow their point line; the first other head ends the block, and
    // labels not found stay zero.
    for (std::size_t j = i + 1; j < lines_.size() && lines_[j][0].size() == 2 && lines_[j][0][0] == 'p'; ++j) {
      const int k = lines_[j][0][1] - '1';
      if (k >= 0 && k < 6) p[static_cast<std::size_t>(k)] = momentum(lines_[j]);
    }
    return p;
  }
  throw std::runtime_error("no point " + name + " in " + file_.string());
}

vhdiff::FourVector VhSheet::map_momentum(int n, const std::string& name) const {
  int seen = -1;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i][0] != "map") continue;
    if (++seen != n) continue;
    // n counts map lines from 0. The search stops at the next map or D_ line, so a missing name
    // throws rather than matching a later block.
    for (std::size_t j = i + 1; j < lines_.size() && lines_[j][0] != "map" && lines_[j][0].rfind("D_", 0) != 0; ++j) {
      if (lines_[j][0] == name) return momentum(lines_[j]);
    }
  }
  throw std::runtime_error("no map momentum " + name);
}

}  // namespace ruxa::test
