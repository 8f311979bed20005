/*
 * Builds the progress text and redraws it in place on one line of the stream. show() and erase()
 * share shown_, the length of the text now on the line, so that each knows how many columns to
 * blank.
 */
#include "run/progress.hpp"

#include <cmath>
#include <ostream>

namespace ruxa {
namespace {

std::string two_digits(long v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

std::string duration_text(double seconds) {
  // Written as a negation so that NaN also becomes 0; the cap below keeps lround within a 32-bit
  // long.
  if (!(seconds >= 0.0)) seconds = 0.0;
  if (seconds > 1e9) seconds = 1e9;
  // Rounded before the form is chosen: 59.6 becomes 60 and prints "1 min 00 s", not "60 s".
  const long s = std::lround(seconds);
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min " + two_digits(s % 60) + " s";
  return std::to_string(s / 3600) + " h " + two_digits((s % 3600) / 60) + " min";
}

std::string progress_text(std::int64_t current, std::int64_t total, std::int64_t done, double elapsed_s) {
  std::string text = "ruxa: grid point " + std::to_string(current) + " of " + std::to_string(total) + ", " +
                     duration_text(elapsed_s) + " elapsed";
  if (done > 0 && total >= done) {
    // With 3 of 10 points done after 30 s: 10 s each times 7 gives "1 min 10 s".
    const double left = elapsed_s / static_cast<double>(done) * static_cast<double>(total - done);
    text += ", about " + duration_text(left) + " left";
  }
  return text;
}

Progress::Progress(std::ostream& err, bool enabled, std::int64_t total)
    : err_(err), enabled_(enabled && total > 0), total_(total), start_(std::chrono::steady_clock::now()) {}

Progress::~Progress() { erase(); }

void Progress::show(std::int64_t done) {
  if (!enabled_ || done >= total_) return;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const std::string text = progress_text(done + 1, total_, done, elapsed);
  err_ << '\r' << text;
  // Blanks cover the tail of a longer earlier text; writing the text again leaves the cursor at
  // its end.
  if (shown_ > text.size()) err_ << std::string(shown_ - text.size(), ' ') << '\r' << text;
  err_.flush();
  shown_ = text.size();
}

void Progress::erase() {
  if (!enabled_ || shown_ == 0) return;
  err_ << '\r' << std::string(shown_, ' ') << '\r';
  err_.flush();
  shown_ = 0;
}

}  // namespace ruxa
