// How ruxa-xs writes its outputs. A regular file is written to a temporary
// made with mkstemp (O_EXCL, a name unique to the run) in the file's own
// folder and renamed over the file when complete, so that a reader never
// sees half a file, a symlink planted at the temporary's name is never
// followed, and of two runs writing the same file the last rename wins with
// a complete file. The temporary is removed on every failure and on the
// terminating signals (TERM, INT, HUP, QUIT, PIPE; SIGKILL cannot be caught).
// A destination that exists and is not a regular file (a device such as
// /dev/null, a named pipe) is written straight through: renaming over it
// would replace the device itself. "-" is standard output. Every write is
// checked: a full disk or a full standard output is an IoError.
#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace ruxa::xs {

// Writes `text` to `file` (named by `option` in errors). Throws IoError.
void write_output(const std::string& file, const std::string& text, const char* option);

// An output too large to hold as one text, written as write_output writes
// a file: to a temporary beside it through stream(), renamed over the file
// by publish(); the temporary is removed when the object ends unpublished
// (an error on the way, a signal). A destination that exists and is not a
// regular file is written straight through. "-" is not taken.
class StreamedOutput {
 public:
  // Throws IoError naming `option` and the file when it cannot be made.
  StreamedOutput(const std::string& file, const char* option);
  ~StreamedOutput();
  StreamedOutput(const StreamedOutput&) = delete;
  StreamedOutput& operator=(const StreamedOutput&) = delete;

  std::ostream& stream();
  // Writes what is buffered, checks every write and gives the file its
  // name. Throws IoError.
  void publish();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Writes `text` to standard output. Throws IoError when it cannot be written whole.
void write_standard_output(const std::string& text);

}  // namespace ruxa::xs
