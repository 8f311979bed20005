/*
 * Draws a picture by running a Python script as a child process and turning its exit status into
 * an IoError. Both public functions go through run_script, the first with --check, the second with
 * a results file and the picture path. Results that are not yet in a file pass through a temporary
 * one, which is removed whether or not the script succeeds.
 */
#include "xs/plot_run.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/error.hpp"
#include "common/number_text.hpp"

#ifndef RUXA_PLOT_PYTHON
#define RUXA_PLOT_PYTHON "python3"
#endif
#ifndef RUXA_PLOT_SCRIPT
#define RUXA_PLOT_SCRIPT "plot.py"
#endif

// POSIX leaves this declaration to the program; passing it on gives the child the parent's
// environment.
extern char** environ;

namespace ruxa::xs {

namespace {

namespace fs = std::filesystem;

std::string python() {
  const char* env = std::getenv("RUXA_PLOT_PYTHON");
  // An empty variable counts as unset.
  return env != nullptr && *env != '\0' ? env : RUXA_PLOT_PYTHON;
}

// Runs the interpreter on plot.py with `args`; the exit status, or -1 when it did not start.
int run_script(const std::vector<std::string>& args) {
  std::vector<std::string> all{python(), RUXA_PLOT_SCRIPT};
  all.insert(all.end(), args.begin(), args.end());
  // argv points into the strings of all, so all must not grow or go away before the spawn.
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal can interrupt the wait, which is then repeated; a child ended by a signal is
    // reported as -1.
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void check_plotting() {
  const int rc = run_script({"--check"});
  if (rc == 0) return;
  if (rc == 3) {
    throw IoError("--plot: matplotlib is not installed for " + python() +
                  " (Debian package python3-matplotlib; RUXA_PLOT_PYTHON chooses another interpreter)");
  }
  throw IoError("--plot: cannot run " + python() + " " + RUXA_PLOT_SCRIPT + " (exit status " + number_text(rc) + ")");
}

void draw_plot(const std::string& picture, const std::string& json, const std::string& json_file) {
  std::string source = json_file;
  fs::path tmp;
  if (source.empty() || source == "-") {
    const fs::path target(picture);
    tmp = target.parent_path() / ("." + target.filename().string() + ".ruxa-xs-json");
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << json;
    // Closing flushes the buffer, so the test below also sees a write that failed late.
    out.close();
    if (!out) {
      std::error_code ec;
      fs::remove(tmp, ec);
      throw IoError("--plot " + picture + ": cannot write the results beside the picture");
    }
    source = tmp.string();
  }
  const int rc = run_script({source, picture});
  // Removal comes before the status test, because the throw would skip it.
  if (!tmp.empty()) {
    std::error_code ec;
    fs::remove(tmp, ec);
  }
  if (rc != 0) {
    throw IoError("--plot " + picture + ": " + python() + " " + RUXA_PLOT_SCRIPT + " failed (exit status " +
                  number_text(rc) + "); no picture written");
  }
}

}  // namespace ruxa::xs
