// A temporary folder for tests that write files, removed when the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ruxa::test {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `content` to the file `name` in the folder and returns its path.
  std::filesystem::path write(std::string_view name, std::string_view content) const;
  // Reads a whole file of the folder.
  std::string read(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace ruxa::test
