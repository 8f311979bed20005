// The exit status of ruxa-xs for each kind of failure, in one place: 0
// success, 2 a bad option, run-file entry, card or setting, 3 parton
// densities or files (input and output), 4 integration (a result that is not
// finite, or with --strict a precision not reached), 1 anything else.
#pragma once

#include <exception>

namespace ruxa::xs {

inline constexpr int kStatusUsage = 2;
inline constexpr int kStatusFiles = 3;
inline constexpr int kStatusIntegration = 4;
inline constexpr int kStatusOther = 1;

// The status of the error `e` (an exception of the project's tree, or any other).
int exit_status(const std::exception_ptr& e) noexcept;

}  // namespace ruxa::xs
