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

#include <string>

namespace ruxa::xs {

// Writes `text` to `file` (named by `option` in errors). Throws IoError.
void write_output(const std::string& file, const std::string& text, const char* option);

// Writes `text` to standard output. Throws IoError when it cannot be written whole.
void write_standard_output(const std::string& text);

}  // namespace ruxa::xs
