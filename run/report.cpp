#include "run/report.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "common/error.hpp"
#include "run/signal_cleanup.hpp"

namespace ruxa {
namespace {

constexpr int kRealWidth = 25;
constexpr int kFixedWidth = 20;  // fixed form: 20 columns of digits, then 5 blanks
constexpr int kIntegerWidth = 11;

std::string right_aligned(std::string_view s, int width) {
  if (static_cast<int>(s.size()) >= width) return std::string(s);
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + std::string(s);
}

}  // namespace

std::string format_real(double value) {
  if (std::isnan(value)) return right_aligned("NaN", kRealWidth);
  if (std::isinf(value)) return right_aligned(value > 0 ? "Infinity" : "-Infinity", kRealWidth);

  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  std::string body;

  if (magnitude == 0.0) {
    body = "0.0000000000000000";
  } else {
    // Round to 17 significant digits to decide the form; the decimal exponent of
    // the rounded value fixes the number of digits before the point.
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::scientific, 16);
    std::string_view sci(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
    const auto epos = sci.find('e');
    int exponent = 0;
    const char* first = sci.data() + epos + 1;
    if (*first == '+') ++first;  // from_chars takes no plus sign
    std::from_chars(first, sci.data() + sci.size(), exponent);

    if (exponent >= -1 && exponent < 17) {
      std::string digits;  // the 17 significant digits
      digits.push_back(sci[0]);
      digits.append(sci.substr(2, epos - 2));
      const int before = exponent + 1;  // digits before the point
      if (before <= 0) {
        body.assign("0.");
        body.append(digits);
      } else {
        body = digits.substr(0, static_cast<std::size_t>(before)) + "." + digits.substr(static_cast<std::size_t>(before));
      }
    } else {
      // Exponent form: 18 significant digits, the exponent signed in three digits.
      res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::scientific, 17);
      sci = std::string_view(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
      const auto e = sci.find('e');
      int exp18 = 0;
      const char* efirst = sci.data() + e + 1;
      if (*efirst == '+') ++efirst;
      std::from_chars(efirst, sci.data() + sci.size(), exp18);
      std::array<char, 8> ebuf{};
      const int absexp = exp18 < 0 ? -exp18 : exp18;
      ebuf[0] = exp18 < 0 ? '-' : '+';
      ebuf[1] = static_cast<char>('0' + absexp / 100);
      ebuf[2] = static_cast<char>('0' + (absexp / 10) % 10);
      ebuf[3] = static_cast<char>('0' + absexp % 10);
      std::string text(negative ? "-" : "");
      text.append(sci.substr(0, e));
      text.push_back('E');
      text.append(ebuf.data(), 4);
      return right_aligned(text, kRealWidth);
    }
  }
  if (negative) body.insert(body.begin(), '-');
  return right_aligned(body, kFixedWidth) + std::string(kRealWidth - kFixedWidth, ' ');
}

std::string format_integer(std::int32_t value) {
  std::array<char, 16> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  return right_aligned(std::string_view(buf.data(), static_cast<std::size_t>(res.ptr - buf.data())), kIntegerWidth);
}

std::string format_record(const std::vector<ReportItem>& items) {
  std::string line;
  for (const auto& item : items) {
    line.push_back(' ');
    if (const auto* label = std::get_if<std::string_view>(&item)) {
      line.append(*label);
    } else if (const auto* integer = std::get_if<std::int32_t>(&item)) {
      line.append(format_integer(*integer));
    } else {
      line.append(format_real(std::get<double>(item)));
    }
  }
  line.push_back('\n');
  return line;
}

std::string format_header(const HeaderValues& h) {
  using L = std::string_view;
  std::string out;
  out += format_record({L(h.iproc == 1 ? " PP ---> HZ + X" : " PP ---> HW + X")});
  out += format_record({L(" ==============")});
  out += format_record({});
  out += format_record({L(" NGROUP   = "), h.ngroup, L("   NSET = "), h.nset});
  out += format_record({L(" W        = "), h.ecm, L(" GEV")});
  out += format_record({L(" LOOP     = "), h.loop});
  out += format_record({L(" LAMBDA_5 = "), h.lambda5});
  out += format_record({L(" ----------------------------------------------------")});
  out += format_record({});
  return out;
}

std::string format_block(const BlockValues& b) {
  using L = std::string_view;
  const L gev("      GEV");
  const L pm("      +- ");
  std::string out;
  if (b.isusy == 0) {
    out += format_record({L(" MH_SM    = "), b.amh, gev});
  } else {
    out += format_record({L(" MA_MSSM  = "), b.ama, gev});
    out += format_record({L(" TG(BETA) = "), b.tgbeta});
    if (b.ihiggs == 1) {
      out += format_record({L(" Mh_MSSM  = "), b.amh, gev});
      out += format_record({L(" G_V^h**2 = "), b.gv2});
    } else {
      out += format_record({L(" MH_MSSM  = "), b.amh, gev});
      out += format_record({L(" G_V^H**2 = "), b.gv2});
    }
  }
  out += format_record({L(" SCALE    = "), b.scalefac});
  if (b.loop != 1) {
    out += format_record({L(" KQQ      = "), b.kqq, pm, b.dkqq});
    out += format_record({L(" KGQ      = "), b.kgq, pm, b.dkgq});
    out += format_record({L(" KTOT     = "), b.ktot, pm, b.dktot});
  }
  out += format_record({L(" SIG_LO   = ("), b.siglo, pm, b.dsiglo, L(") PB")});
  if (b.loop != 1) out += format_record({L(" SIG_NLO  = ("), b.signlo, pm, b.dsignlo, L(") PB")});
  out += format_record({});
  return out;
}

ReportFile::ReportFile(std::filesystem::path final_path) : final_path_(std::move(final_path)) {
  // A folder in the report's place would be found only by the rename at the
  // first block, after a grid point's work; look before any work. A link is
  // replaced by the rename, never written through.
  struct stat st;
  if (::lstat(final_path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    throw IoError("cannot write the report " + final_path_.string() +
                  ": it is a folder; remove or rename it, or run in another folder");
  }
  const auto folder = final_path_.has_parent_path() ? final_path_.parent_path() : std::filesystem::path(".");
  std::string pattern = (folder / (final_path_.filename().string() + ".XXXXXX")).string();
  {
    // No terminating signal between creating the file and handing its name to
    // the clean-up: it would leave the file behind.
    const SignalsHeld held;
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) {
      throw IoError("cannot create the report " + final_path_.string() + ": " + std::strerror(errno));
    }
    signal_cleanup_track(pattern.c_str(), fd_);
  }
  temp_path_ = pattern;
  // mkstemp creates the file for the owner only; give it the permissions of an ordinary new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, static_cast<mode_t>(0666 & ~mask));
}

ReportFile::~ReportFile() {
  // The file goes before the clean-up forgets it: a signal in between finds
  // nothing left to remove.
  if (!published_ && !temp_path_.empty()) {
    std::error_code ec;
    std::filesystem::remove(temp_path_, ec);
  }
  signal_cleanup_release();
  if (fd_ >= 0) ::close(fd_);
}

void ReportFile::write(std::string_view text) {
  if (fd_ < 0) throw IoError("the report " + final_path_.string() + " is already closed");
  while (!text.empty()) {
    const ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      // The report keeps only complete blocks: cut off what part of this one got written.
      const bool cut = ::ftruncate(fd_, static_cast<off_t>(complete_bytes_)) == 0;
      throw IoError("cannot write the report " + final_path_.string() + ": " + std::strerror(err) +
                    (published_ ? (cut ? "; it ends with the last complete block"
                                       : "; it may end inside a block (cutting it back failed too)")
                                : ""));
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void ReportFile::publish() {
  if (published_) return;
  std::error_code ec;
  std::filesystem::rename(temp_path_, final_path_, ec);
  if (ec) throw IoError("cannot create the report " + final_path_.string() + ": " + ec.message());
  published_ = true;
  signal_cleanup_published();
}

void ReportFile::write_header(const HeaderValues& h) {
  const std::string text = format_header(h);
  write(text);
  complete_bytes_ += text.size();
  signal_cleanup_complete(static_cast<long long>(complete_bytes_));
}

void ReportFile::write_block(const BlockValues& b) {
  const std::string text = format_block(b);
  write(text);
  complete_bytes_ += text.size();
  signal_cleanup_complete(static_cast<long long>(complete_bytes_));
  // The block is in the kernel's hands once write() returns; fdatasync would
  // also survive a machine crash, which the report does not need to.
  publish();
}

void ReportFile::finish() {
  publish();
  signal_cleanup_release();
  if (fd_ >= 0) {
    if (::close(fd_) != 0) {
      fd_ = -1;
      throw IoError("cannot write the report " + final_path_.string() + ": " + std::strerror(errno));
    }
    fd_ = -1;
  }
}

}  // namespace ruxa
