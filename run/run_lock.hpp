// An exclusive lock on a run folder, so that two runs never write one report.
#pragma once

#include <filesystem>

namespace ruxa {

// Takes an exclusive flock on the folder itself (opened as a directory), so
// that no lock file is left behind. A second run in the same folder fails at
// once with IoError saying that another run is using the folder. The lock is
// released when the object goes away, or with the process.
class RunLock {
 public:
  explicit RunLock(const std::filesystem::path& dir);
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace ruxa
