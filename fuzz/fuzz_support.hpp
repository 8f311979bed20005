// Helpers shared by the libFuzzer targets: a scratch folder of the fuzzing
// process and the rule that only the program's own errors may end an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "common/error.hpp"

namespace ruxa::fuzz {

// The bytes of one fuzz input as text.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A folder private to this process, made on first use and removed at exit.
// The readers under test open files by name, so inputs are written there.
class ProcessDir {
 public:
  static const std::filesystem::path& path() {
    static const ProcessDir dir;
    return dir.path_;
  }

 private:
  ProcessDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ruxa-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ProcessDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& file, std::string_view content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  if (!out) std::abort();  // the scratch folder itself failed, not the reader
}

// Runs `body`; a ruxa::Error is the expected end of a bad input. Any other
// exception escapes, so libFuzzer reports it as a crash (uncaught exception).
template <class Body>
void expect_own_errors(Body&& body) {
  try {
    body();
  } catch (const ruxa::Error&) {
  }
}

}  // namespace ruxa::fuzz
