// The tabulated values of the Drell-Yan coefficient pieces beside the
// physics formula sheet (physics/nnlo-drell-yan-values.txt next to the
// parton-density folder): name, z, lF = ln(Q^2/muF^2), lR = ln(Q^2/muR^2), value.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ruxa::test {

struct SheetValue {
  std::string name;
  double z;
  double lF;
  double lR;
  double value;
};

// The file's path, or nullopt with `why` set when it cannot be found.
std::optional<std::filesystem::path> find_sheet_values(std::string& why);

// Every row of the file; throws std::runtime_error on a malformed line.
std::vector<SheetValue> read_sheet_values(const std::filesystem::path& file);

}  // namespace ruxa::test
