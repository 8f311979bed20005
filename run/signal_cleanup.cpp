#include "run/signal_cleanup.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace ruxa {
namespace {

// The handler may only read plain memory and call async-signal-safe
// functions (unlink, ftruncate, _exit). The path is copied into a fixed
// buffer before the state says it is there; lock-free atomics order the
// stores against a handler running on the same thread.
char temp_path[PATH_MAX];
std::atomic<int> state{0};  // 0 nothing, 1 temporary file, 2 published report
std::atomic<int> report_fd{-1};
std::atomic<long long> complete{0};
std::atomic<bool> installed{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<long long>::is_always_lock_free);

extern "C" void on_terminating_signal(int sig) {
  const int s = state.load();
  if (s == 1) {
    ::unlink(temp_path);
  } else if (s == 2) {
    const int fd = report_fd.load();
    if (fd >= 0) (void)::ftruncate(fd, static_cast<off_t>(complete.load()));
  }
  ::_exit(128 + sig);
}

}  // namespace

SignalsHeld::SignalsHeld() {
  sigset_t hold;
  sigemptyset(&hold);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&hold, sig);
  ::pthread_sigmask(SIG_BLOCK, &hold, &saved_);
}

SignalsHeld::~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

void install_signal_cleanup() {
  if (installed.exchange(true)) return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_terminating_signal;
  sigfillset(&action.sa_mask);  // no second signal interrupts the clean-up
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) {
    // A signal the caller chose to ignore (nohup, a shell's background job) stays ignored.
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &action, nullptr);
  }
}

void signal_cleanup_track(const char* path, int fd) {
  state.store(0);
  const std::size_t n = std::strlen(path);
  if (n >= sizeof temp_path) return;  // too long to keep: a signal leaves the file
  std::memcpy(temp_path, path, n + 1);
  report_fd.store(fd);
  complete.store(0);
  state.store(1);
}

void signal_cleanup_published() { state.store(2); }

void signal_cleanup_complete(long long bytes) { complete.store(bytes); }

void signal_cleanup_release() {
  state.store(0);
  report_fd.store(-1);
}

}  // namespace ruxa
