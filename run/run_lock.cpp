#include "run/run_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "common/error.hpp"

namespace ruxa {

namespace {

// The folder as the user knows it: its full path where it can be found.
std::string shown(const std::filesystem::path& dir) {
  std::error_code ec;
  const auto full = std::filesystem::canonical(dir, ec);
  return ec ? dir.string() : full.string();
}

}  // namespace

RunLock::RunLock(const std::filesystem::path& dir) {
  fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    throw IoError("cannot open the run folder " + shown(dir) + " to lock it: " + std::strerror(errno));
  }
  int rc;
  do {
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    if (err == EWOULDBLOCK) {
      throw IoError("another run is using the folder " + shown(dir) +
                    " (it holds the folder's lock): wait until it ends, or run in another folder");
    }
    throw IoError("cannot lock the run folder " + shown(dir) + ": " + std::strerror(err));
  }
}

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace ruxa
