/*
 * Starts a program in a forked child and turns its wait status into a ProgramRun. A foreground run
 * sends the output to temporary files, waits, and reads them back; files, unlike pipes, cannot
 * fill up and block the child while the parent waits. A background run discards the output by
 * default and hands back a process id, which must then go to wait_for to collect the child.
 */
#include "tests/e2e/run_program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace ruxa::test {
namespace {

std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs in the child and never returns. Exit status 126 means the setup failed and 127 that execv
// did; _exit keeps the child from flushing stdio buffers copied from the test process.
[[noreturn]] void exec_child(const std::filesystem::path& exe, const std::filesystem::path& dir, int out_fd,
                             int err_fd, const RunOptions& options) {
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  const int null_fd = ::open("/dev/null", O_RDONLY);
  ::dup2(null_fd, 0);
  ::dup2(out_fd, 1);
  ::dup2(err_fd, 2);
  if (options.stdout_file) {
    // Opened without O_CREAT, so the file must already exist; a relative name is resolved in dir,
    // after the chdir.
    const int fd = ::open(options.stdout_file->c_str(), O_WRONLY);
    if (fd < 0) ::_exit(126);
    ::dup2(fd, 1);
    ::close(fd);
  }
  if (options.close_stdout) ::close(1);
  if (options.file_size_limit) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG, as on a full disk
    rlimit limit{static_cast<rlim_t>(*options.file_size_limit), static_cast<rlim_t>(*options.file_size_limit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // putenv keeps the pointer instead of copying, so the strings must live until execv; options
  // does.
  for (const auto& entry : options.environment) ::putenv(const_cast<char*>(entry.c_str()));
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const auto& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(exe.c_str(), argv.data());
  ::_exit(127);
}

}  // namespace

ProgramRun run_program_in(const std::filesystem::path& exe, const std::filesystem::path& dir,
                          const RunOptions& options) {
  // The captured streams live outside the run folder, so that they do not show
  // up among the files the program leaves there.
  char pattern[] = "/tmp/ruxa-e2e-out-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  const std::filesystem::path capture(pattern);
  const auto out_file = capture / "stdout";
  const auto err_file = capture / "stderr";
  const int out_fd = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err_fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t pid = ::fork();
  if (pid == 0) exec_child(exe, dir, out_fd, err_fd, options);
  ::close(out_fd);
  ::close(err_fd);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  ProgramRun run;
  // Exit code 3 gives status 3 and signal 0; death by SIGKILL leaves status at -1 and sets signal
  // to 9.
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) run.signal = WTERMSIG(wstatus);
  run.out = slurp(out_file);
  run.err = slurp(err_file);
  std::filesystem::remove_all(capture);
  return run;
}

int start_program_in(const std::filesystem::path& exe, const std::filesystem::path& dir, const RunOptions& options) {
  const int null_fd = ::open("/dev/null", O_WRONLY);
  const pid_t pid = ::fork();
  if (pid == 0) exec_child(exe, dir, null_fd, null_fd, options);
  ::close(null_fd);
  return pid;
}

// Fills only status and signal; out and err stay empty because a background run captures nothing.
ProgramRun wait_for(int pid) {
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  ProgramRun run;
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) run.signal = WTERMSIG(wstatus);
  return run;
}

}  // namespace ruxa::test
