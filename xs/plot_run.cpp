/*
 * Draws the picture of a run by starting a Python interpreter on plot.py as a child process and
 * judging the outcome by its exit status and by the file it leaves. The script is found from the
 * running program's own location, and a trial call with --check tells early whether plotting can
 * work. For the drawing itself, the results reach the script as a JSON file, and the picture
 * appears under a temporary name until it is renamed. Temporary files belong to objects whose
 * destructors remove them, so a thrown error cleans up as well.
 */
#include "xs/plot_run.hpp"

#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/error.hpp"
#include "common/number_text.hpp"

#ifndef RUXA_PLOT_PYTHON
#define RUXA_PLOT_PYTHON "python3"
#endif
// plot.py relative to the folder of the installed program (bin/ -> share/ruxa/).
#ifndef RUXA_PLOT_SCRIPT_INSTALLED
#define RUXA_PLOT_SCRIPT_INSTALLED "../share/ruxa/plot.py"
#endif

extern char** environ;

namespace ruxa::xs {

namespace {

namespace fs = std::filesystem;

// A variable that is set but empty counts as unset.
std::string python() {
  const char* env = std::getenv("RUXA_PLOT_PYTHON");
  return env != nullptr && *env != '\0' ? env : RUXA_PLOT_PYTHON;
}

// The folder of the running program, from the kernel's link to it.
fs::path program_folder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw IoError("--plot: cannot find the program's own location (/proc/self/exe: " + ec.message() + ")");
  return exe.parent_path();
}

// Runs the interpreter on plot.py with `args`; the exit status, or -1 when it
// did not start or ended by a signal.
int run_script(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> all{python(), script};
  all.insert(all.end(), args.begin(), args.end());
  // The pointers lead into the strings of `all`, which must not be changed or resized until the
  // child is started.
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The interpreter is looked up on PATH, and no shell is involved, so spaces or quotes in file
  // names reach the script unchanged.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // A signal may interrupt the wait; without the retry the child's status would be lost.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A new empty file beside `target`, created exclusively (never through a
// planted link), its name ending in `suffix`; removed again by its destructor
// unless released.
class TemporaryFile {
 public:
  TemporaryFile(const fs::path& target, const std::string& suffix) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // mkstemps fills in the XXXXXX in place and needs the suffix length to find it: picture
    // "out/a.png" with suffix ".json" becomes "out/.a.png.XXXXXX.json" before the letters are
    // chosen.
    std::string name = (folder / ("." + target.filename().string() + ".XXXXXX" + suffix)).string();
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
      throw IoError("--plot " + target.string() + ": cannot create a temporary file in " + folder.string() + " (" +
                    std::strerror(errno) + ")");
    }
    fd_ = fd;
    path_ = name;
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    // The -1 keeps the destructor from closing the descriptor a second time.
    fd_ = -1;
  }
  void release() { path_.clear(); }

 private:
  int fd_ = -1;
  std::string path_;
};

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // write may take only part of the text, so the loop goes on from `done`; an interrupted call
    // is repeated, and a return of 0 counts as failure, which rules out an endless loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Whether `file` begins as a PNG or PDF picture does.
bool holds_picture(const std::string& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return false;
  unsigned char head[8] = {};
  const std::size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The count read is tested first, so a file shorter than the signature, an empty one included,
  // is no picture.
  return (n == 8 && std::memcmp(head, png, 8) == 0) || (n >= 5 && std::memcmp(head, "%PDF-", 5) == 0);
}

std::string lower_extension(const fs::path& p) {
  std::string ext = p.extension().string();
  // Changes ASCII letters only, independent of the locale: ".PNG" becomes ".png".
  for (char& ch : ext) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  return ext;
}

}  // namespace

std::string plot_script() {
  const fs::path folder = program_folder();
  const fs::path candidates[] = {folder / RUXA_PLOT_SCRIPT_INSTALLED, folder / "plot.py"};
  for (const fs::path& p : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p.lexically_normal().string();
  }
  throw IoError("--plot: plot.py is not installed beside the program (looked for " +
                candidates[0].lexically_normal().string() + " and " + candidates[1].string() + ")");
}

void check_plotting() {
  const std::string script = plot_script();
  const int rc = run_script(script, {"--check"});
  if (rc == 0) return;
  // Status 3 from --check is taken to mean that matplotlib is missing; other non-zero values, with
  // -1 for a child that did not start, get the general message.
  if (rc == 3) {
    throw IoError("--plot: matplotlib is not installed for " + python() +
                  " (Debian package python3-matplotlib; RUXA_PLOT_PYTHON chooses another interpreter)");
  }
  throw IoError("--plot: cannot run " + python() + " " + script + " (exit status " + number_text(rc) + ")");
}

void draw_plot(const std::string& picture, const std::string& json, const std::string& json_file) {
  const std::string script = plot_script();
  std::string source = json_file;
  std::unique_ptr<TemporaryFile> results;
  // "-" means the JSON went to standard output, so there is no file to hand over and a temporary
  // one is written. `results` lives to the end of the function, which keeps that file in place
  // while the script reads it.
  if (source.empty() || source == "-") {
    results = std::make_unique<TemporaryFile>(fs::path(picture), ".json");
    const bool written = write_all(results->fd(), json);
    results->close();
    if (!written) throw IoError("--plot " + picture + ": cannot write the results beside the picture");
    source = results->path();
  }
  // The picture is drawn under a name of its own (with the picture's
  // extension, which chooses the format) and renamed once it is there.
  TemporaryFile drawn(fs::path(picture), lower_extension(fs::path(picture)));
  // Only the reserved name is needed from here on; the script opens the file by its path.
  drawn.close();
  const int rc = run_script(script, {source, drawn.path()});
  if (rc != 0) {
    throw IoError("--plot " + picture + ": " + python() + " " + script + " failed (exit status " +
                  number_text(rc) + "); no picture written");
  }
  // The temporary file exists, empty, before the script starts, so its presence proves nothing;
  // the first bytes are checked instead.
  if (!holds_picture(drawn.path())) {
    throw IoError("--plot " + picture + ": " + python() + " " + script +
                  " ended with status 0 but wrote no picture; no picture written");
  }
  // Both names are in the same folder, so the rename stays within one file system and replaces an
  // earlier picture in a single step.
  if (std::rename(drawn.path().c_str(), picture.c_str()) != 0) {
    throw IoError("--plot " + picture + ": cannot give the picture its name (" + std::strerror(errno) + ")");
  }
  // After the rename the temporary name is no longer this object's, so the destructor must not
  // unlink it.
  drawn.release();
}

}  // namespace ruxa::xs
