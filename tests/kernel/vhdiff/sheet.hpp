// The tabulated values beside the formula sheet of the differential NLO
// calculation (physics/nlo-vh-differential-values.txt next to the
// parton-density folder): phase-space points, squared amplitudes, dipoles,
// limit ratios and integrated checks, read as whitespace-separated lines.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kernel/vhdiff/lorentz.hpp"

namespace ruxa::test {

class VhSheet {
 public:
  // Throws std::runtime_error when the file cannot be read or a number is malformed.
  explicit VhSheet(const std::filesystem::path& file);

  // The file's path, or nullopt with `why` set when it cannot be found.
  static std::optional<std::filesystem::path> find(std::string& why);

  // The lines (split into fields) whose first field is `head`, in file order.
  std::vector<std::vector<std::string>> rows(const std::string& head) const;

  // Momenta p1..p6 of a point (p6 zero at Born points).
  std::array<vhdiff::FourVector, 6> point(const std::string& name) const;

  // The momentum line `name` (pt_a, kt3, ...) following the n-th "map" line.
  vhdiff::FourVector map_momentum(int n, const std::string& name) const;

  static double number(const std::string& text);

 private:
  std::filesystem::path file_;
  std::vector<std::vector<std::string>> lines_;
};

}  // namespace ruxa::test
