// What a run leaves when a terminating signal arrives.
//
// TERM, INT, HUP, QUIT and PIPE end the run with status 128 + the signal
// number. Before the report has its name the temporary file is removed (an
// earlier ruxa.out stays as it was); afterwards the report is cut back to its
// last complete block. SIGKILL cannot be caught: it leaves the temporary file
// ruxa.out.XXXXXX of a run killed before its first block, and a report that
// may end inside a block.
#pragma once

#include <signal.h>

namespace ruxa {

// Installs the handlers (once per process; later calls do nothing).
void install_signal_cleanup();

// Holds the terminating signals back on the calling thread while it lives
// (they are delivered when it ends).
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;  // the previous signal mask
};

// The report being written: its temporary path (removed on a signal while
// `temporary` is set) and its descriptor. Called by the report file only.
void signal_cleanup_track(const char* temp_path, int fd);
// The report has its final name: from now on a signal truncates it to
// `complete_bytes`, the end of its last complete block.
void signal_cleanup_published();
void signal_cleanup_complete(long long complete_bytes);
// The report is closed: a signal has nothing left to clean up.
void signal_cleanup_release();

}  // namespace ruxa
