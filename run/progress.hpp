// A one-line progress indicator for a terminal: grid point i of N, the time
// elapsed and an estimate of the time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace ruxa {

// The text of the indicator when grid point `current` of `total` is being
// computed (from 1), `done` points are finished and `elapsed_s` seconds have
// passed: "ruxa: grid point 3 of 10, 12 s elapsed, about 28 s left". The time
// left is the mean time per finished point times the points still to do;
// with none finished it is not estimated.
std::string progress_text(std::int64_t current, std::int64_t total, std::int64_t done, double elapsed_s);

// Durations as a person reads them: "42 s", "3 min 07 s", "2 h 05 min".
std::string duration_text(double seconds);

// Writes the indicator over itself on `err` (carriage return, the text,
// blanks over a longer earlier text) and erases it at the end. Does nothing
// when not enabled, so that a stream that is not a terminal never sees it.
class Progress {
 public:
  Progress(std::ostream& err, bool enabled, std::int64_t total);
  ~Progress();  // erases the line
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Grid point `done` + 1 is next.
  void show(std::int64_t done);
  void erase();

 private:
  std::ostream& err_;
  bool enabled_;
  std::int64_t total_;
  std::size_t shown_ = 0;  // length of the text on the line
  std::chrono::steady_clock::time_point start_;
};

}  // namespace ruxa
