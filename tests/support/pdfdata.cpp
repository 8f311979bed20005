/*
 * Reads two environment variables to find the parton-density data and to decide whether its
 * absence is an error.
 */
#include "tests/support/pdfdata.hpp"

#include <cstdlib>

namespace ruxa::test {

std::optional<std::filesystem::path> find_pdfdata(std::string& why) {
  const char* env = std::getenv("RUXA_PDFDATA");
  if (env == nullptr || *env == '\0') {
    why = "RUXA_PDFDATA is not set: run the tests through ctest to get the parton-density data folder";
    return std::nullopt;
  }
  std::filesystem::path dir(env);
  std::error_code ec;
  // The error_code overload does not throw, so an unreadable path counts as missing data; lhapdf/
  // and reference/ are not checked here.
  if (!std::filesystem::is_directory(dir / "cteq6", ec)) {
    why = "parton-density data not found at " + dir.string() + " (expected cteq6/, lhapdf/, reference/)";
    return std::nullopt;
  }
  return dir;
}

bool pdfdata_required() {
  const char* env = std::getenv("RUXA_REQUIRE_PDFDATA");
  return env != nullptr && std::string(env) == "1";
}

}  // namespace ruxa::test
