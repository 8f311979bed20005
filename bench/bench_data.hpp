// Where the benchmarks find the parton-density data: RUXA_PDFDATA, or the
// folder CMake was configured with.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace ruxa::bench {

inline std::filesystem::path pdfdata() {
  const char* env = std::getenv("RUXA_PDFDATA");
  return env != nullptr ? std::filesystem::path(env) : std::filesystem::path(RUXA_DEFAULT_PDFDATA);
}

inline std::filesystem::path cteq6_tables() { return pdfdata() / "cteq6"; }

}  // namespace ruxa::bench
