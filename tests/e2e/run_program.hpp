// Runs the ruxa executable in a folder, as a user would, and captures what it prints.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ruxa::test {

struct ProgramRun {
  int status = -1;       // exit status, or -1 when killed by a signal
  int signal = 0;        // the signal that ended it, if any
  std::string out;       // standard output
  std::string err;       // standard error
};

struct RunOptions {
  std::optional<long> file_size_limit = std::nullopt;  // RLIMIT_FSIZE in bytes (a full disk)
  std::vector<std::string> environment = {};           // extra NAME=value entries
  std::vector<std::string> args = {};                  // command-line arguments
  std::optional<std::string> stdout_file = std::nullopt;  // standard output into this file (e.g. /dev/full)
  bool close_stdout = false;                           // standard output closed
};

// Runs `exe` with the working directory `dir`, standard input closed.
ProgramRun run_program_in(const std::filesystem::path& exe, const std::filesystem::path& dir,
                          const RunOptions& options = {});

// Starts `exe` in `dir` in the background and returns its process id.
int start_program_in(const std::filesystem::path& exe, const std::filesystem::path& dir, const RunOptions& options = {});

// Waits for the process `pid` started above and returns how it ended.
ProgramRun wait_for(int pid);

}  // namespace ruxa::test
