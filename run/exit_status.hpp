// How the programs report a fatal error: the exit status of each error type
// and the stream its message belongs on. Library code only throws; this is
// the one place that maps an error to what the user sees.
#pragma once

#include "common/error.hpp"

namespace ruxa {

// 2 card or setting (environment, options), 3 file input/output, 4 random-generator stop, 5 parton densities,
// 6 integrator, 7 convergence, 1 anything else.
int exit_status(const Error& e) noexcept;

// The CTEQ6 reader's messages go to standard output, every other message to standard error.
bool belongs_on_standard_output(const Error& e) noexcept;

}  // namespace ruxa
