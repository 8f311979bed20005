#include "xs/output_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "common/error.hpp"

namespace ruxa::xs {

namespace {

// The temporaries being written, for the signal handler: a fixed table of
// path buffers (no allocation in the handler), a slot in use while its flag is set.
constexpr std::size_t kSlots = 4;
std::array<std::array<char, PATH_MAX>, kSlots> g_paths{};
std::array<std::atomic<bool>, kSlots> g_used{};
std::mutex g_slots;  // taking and giving back slots (not touched by the handler)

constexpr std::array<int, 5> kSignals{SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE};

extern "C" void remove_temporaries(int sig) {
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (g_used[i].load()) ::unlink(g_paths[i].data());
  }
  // The signal's own ending (status 128 + signal for the shell).
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void install_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : kSignals) {
      struct sigaction old {};
      ::sigaction(sig, nullptr, &old);
      if (old.sa_handler == SIG_IGN) continue;  // a signal ignored by the caller stays ignored (nohup)
      struct sigaction sa {};
      sa.sa_handler = remove_temporaries;
      ::sigemptyset(&sa.sa_mask);
      sa.sa_flags = SA_RESETHAND;
      ::sigaction(sig, &sa, nullptr);
    }
  });
}

// A temporary file beside `target`, removed when this ends unless kept.
class Temporary {
 public:
  Temporary(const std::string& target, const std::string& folder, const std::string& name, const char* option)
      : option_(option), target_(target) {
    install_handlers();
    std::string tmpl = folder + "/." + name + ".ruxa-xs-XXXXXX";
    if (tmpl.size() >= PATH_MAX) throw IoError(std::string(option) + " " + target + ": the file name is too long");
    {
      const std::lock_guard<std::mutex> lock(g_slots);
      for (std::size_t i = 0; i < kSlots; ++i) {
        if (!g_used[i].load()) {
          slot_ = i;
          break;
        }
      }
      if (slot_ == kSlots) throw IoError(std::string(option) + " " + target + ": too many outputs written at once");
      std::memcpy(g_paths[slot_].data(), tmpl.c_str(), tmpl.size() + 1);
      // Signals are held while the name is made and recorded, so that the
      // handler never sees a file it does not know of.
      sigset_t all, old;
      ::sigfillset(&all);
      ::pthread_sigmask(SIG_BLOCK, &all, &old);
      fd_ = ::mkostemp(g_paths[slot_].data(), O_CLOEXEC);
      const int e = errno;
      if (fd_ >= 0) g_used[slot_].store(true);
      ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
      if (fd_ < 0) {
        throw IoError(std::string(option) + " " + target + ": cannot create a file in " + folder + " (" +
                      std::strerror(e) + ")");
      }
      path_ = g_paths[slot_].data();
    }
    // mkstemp makes the file 0600; an output is made as any new file is (0666 less the umask).
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
  }
  ~Temporary() {
    if (fd_ >= 0) ::close(fd_);
    if (slot_ < kSlots && g_used[slot_].load()) {
      ::unlink(path_.c_str());
      release();
    }
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  int fd() const { return fd_; }

  // Closes the file and gives it the target's name.
  void publish() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail("cannot write the file", errno);
    if (::rename(path_.c_str(), target_.c_str()) != 0) fail("cannot replace the file", errno);
    release();
  }

  [[noreturn]] void fail(const char* what, int e) const {
    throw IoError(std::string(option_) + " " + target_ + ": " + what + " (" + std::strerror(e) + ")");
  }

 private:
  void release() {
    const std::lock_guard<std::mutex> lock(g_slots);
    g_used[slot_].store(false);
  }

  const char* option_;
  std::string target_;
  std::string path_;
  std::size_t slot_ = kSlots;
  int fd_ = -1;
};

// Writes the whole text to fd; the errno of a failure, or 0.
int write_all(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

namespace {

// A stream buffer over a file descriptor: 64 KiB at a time, the errno of the
// first failed write kept (the stream goes bad then).
class FdBuffer final : public std::streambuf {
 public:
  explicit FdBuffer(int fd) : fd_(fd), buf_(1 << 16) { setp(buf_.data(), buf_.data() + buf_.size()); }
  int error() const { return error_; }
  bool drain() {
    const std::string chunk(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buf_.data(), buf_.data() + buf_.size());
    if (error_ == 0) error_ = write_all(fd_, chunk);
    return error_ == 0;
  }

 protected:
  int_type overflow(int_type ch) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(ch);
      pbump(1);
    }
    return traits_type::not_eof(ch);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  int fd_;
  std::vector<char> buf_;
  int error_ = 0;
};

}  // namespace

struct StreamedOutput::State {
  std::string file;
  const char* option;
  std::unique_ptr<Temporary> tmp;  // a regular file
  int direct = -1;                 // a destination written straight through
  std::unique_ptr<FdBuffer> buf;
  std::unique_ptr<std::ostream> out;
};

StreamedOutput::StreamedOutput(const std::string& file, const char* option) : s_(std::make_unique<State>()) {
  s_->file = file;
  s_->option = option;
  if (file == "-") throw IoError(std::string(option) + ": standard output (-) is not taken; give a file");
  struct stat st {};
  int fd = -1;
  if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) throw IoError(std::string(option) + " " + file + ": is a folder, not a file");
    s_->direct = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (s_->direct < 0) throw IoError(std::string(option) + " " + file + ": cannot write to it (" + std::strerror(errno) + ")");
    fd = s_->direct;
  } else {
    const auto slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    s_->tmp = std::make_unique<Temporary>(file, folder, name, option);
    fd = s_->tmp->fd();
  }
  s_->buf = std::make_unique<FdBuffer>(fd);
  s_->out = std::make_unique<std::ostream>(s_->buf.get());
}

StreamedOutput::~StreamedOutput() {
  if (s_ && s_->direct >= 0) ::close(s_->direct);
}

std::ostream& StreamedOutput::stream() { return *s_->out; }

void StreamedOutput::publish() {
  s_->out->flush();
  s_->buf->drain();
  const int e = s_->buf->error();
  if (s_->direct >= 0) {
    const int fd = s_->direct;
    s_->direct = -1;
    int ce = ::close(fd) != 0 ? errno : 0;
    if (e != 0 || ce != 0) {
      throw IoError(std::string(s_->option) + " " + s_->file + ": cannot write to it (" + std::strerror(e != 0 ? e : ce) +
                    ")");
    }
    return;
  }
  if (e != 0 || !*s_->out) s_->tmp->fail("cannot write the file", e != 0 ? e : EIO);
  s_->tmp->publish();
}

void write_standard_output(const std::string& text) {
  const int e = write_all(STDOUT_FILENO, text);
  if (e != 0) throw IoError(std::string("standard output: cannot write the results (") + std::strerror(e) + ")");
}

void write_output(const std::string& file, const std::string& text, const char* option) {
  if (file == "-") {
    write_standard_output(text);
    return;
  }
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) throw IoError(std::string(option) + " " + file + ": is a folder, not a file");
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw IoError(std::string(option) + " " + file + ": cannot write to it (" + std::strerror(errno) + ")");
    int e = write_all(fd, text);
    if (::close(fd) != 0 && e == 0) e = errno;
    if (e != 0) throw IoError(std::string(option) + " " + file + ": cannot write to it (" + std::strerror(e) + ")");
    return;
  }
  const auto slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  Temporary tmp(file, folder, name, option);
  const int e = write_all(tmp.fd(), text);
  if (e != 0) tmp.fail("cannot write the file", e);
  tmp.publish();
}

}  // namespace ruxa::xs
