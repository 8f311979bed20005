// One small exception tree for every fatal condition of a run.
//
// Library code throws; the error's type says what went wrong. Only the
// programs' entry points decide where a message is printed and with which
// exit status (run/exit_status.hpp).
#pragma once

#include <stdexcept>
#include <string>

namespace ruxa {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// The input card: a missing file, a short card, a field that is not a number,
// or a value the program cannot run with. The message names file, line, field and text.
class CardError : public Error {
 public:
  using Error::Error;
};

// An environment variable or command-line setting with a value the program
// cannot take (RUXA_THREADS=abc, say). The message names the setting and the value.
class SettingError : public Error {
 public:
  using Error::Error;
};

// A bad command-line option or run-file entry of ruxa-xs: the message names
// the option (or the run file and line), the value and what is allowed.
class UsageError : public SettingError {
 public:
  using SettingError::SettingError;
};

// A file that cannot be opened, read or written (report, tables, sets).
class IoError : public Error {
 public:
  using Error::Error;
};

// A stop with a fixed stop text (the random-generator seed checks).
class StopError : public Error {
 public:
  using Error::Error;
};

// Parton densities: a set or member that cannot be found or read, a point
// outside a density's domain, a malformed data file.
class PdfError : public Error {
 public:
  using Error::Error;
};

// The CTEQ6 table reader's own messages (a table that cannot be opened or
// read, x or Q outside the table's domain): printed where the reader has
// always printed them, on standard output.
class Cteq6Error : public PdfError {
 public:
  using PdfError::PdfError;
};

// Caller errors of the integrator (dimension out of range, a stage without a stratum).
class IntegrationError : public Error {
 public:
  using Error::Error;
};

// A fixed-point iteration that does not settle within its cap.
class ConvergenceError : public Error {
 public:
  using Error::Error;
};

}  // namespace ruxa
