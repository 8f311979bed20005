// Locating the real parton-density data for the tests that need it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace ruxa::test {

// The data folder from RUXA_PDFDATA, if it exists; otherwise sets `why`.
std::optional<std::filesystem::path> find_pdfdata(std::string& why);

// True under CI, where missing data is a failure rather than a skip.
bool pdfdata_required();

}  // namespace ruxa::test

// Declares `dir` as the data folder, or skips the test (fails under CI) when it is missing.
#define RUXA_REQUIRE_PDFDATA(dir)                                       \
  std::filesystem::path dir;                                            \
  do {                                                                  \
    std::string why_;                                                   \
    auto found_ = ::ruxa::test::find_pdfdata(why_);                     \
    if (!found_) {                                                      \
      if (::ruxa::test::pdfdata_required()) FAIL() << why_;             \
      GTEST_SKIP() << why_;                                             \
    }                                                                   \
    dir = *found_;                                                      \
  } while (false)
