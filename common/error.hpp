// One small exception tree for every fatal condition of a run.
//
// Library code throws; only main() prints and exits. Each error knows the
// stream its message belongs on (the CTEQ6 range messages go to standard
// output, everything else to standard error) and the exit status.
#pragma once

#include <stdexcept>
#include <string>

namespace ruxa {

enum class Stream { out, err };

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, Stream stream = Stream::err, int status = 1)
      : std::runtime_error(message), stream_(stream), status_(status) {}
  Stream stream() const noexcept { return stream_; }
  int status() const noexcept { return status_; }

 private:
  Stream stream_;
  int status_;
};

// The input card: a missing file, a short card, a field that is not a number,
// or a value the program cannot run with. The message names file, line, field and text.
class CardError : public Error {
 public:
  explicit CardError(const std::string& message) : Error(message, Stream::err, 2) {}
};

// A file that cannot be opened, read or written (report, tables, sets).
class IoError : public Error {
 public:
  explicit IoError(const std::string& message) : Error(message, Stream::err, 3) {}
};

// A stop with a fixed stop text (the random-generator seed checks).
class StopError : public Error {
 public:
  explicit StopError(const std::string& message) : Error(message, Stream::err, 4) {}
};

// Parton densities: the CTEQ6 messages go to standard output, LHAPDF-set errors to standard error.
class PdfError : public Error {
 public:
  explicit PdfError(const std::string& message, Stream stream = Stream::err) : Error(message, stream, 5) {}
};

// Caller errors of the integrator (dimension out of range, a stage without a stratum).
class IntegrationError : public Error {
 public:
  explicit IntegrationError(const std::string& message) : Error(message, Stream::err, 6) {}
};

// A fixed-point iteration that does not settle within its cap.
class ConvergenceError : public Error {
 public:
  explicit ConvergenceError(const std::string& message) : Error(message, Stream::err, 7) {}
};

}  // namespace ruxa
