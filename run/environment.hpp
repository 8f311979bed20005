// The settings every entry point of ruxa takes from its environment, read in
// one place: RUXA_THREADS (run/threads.hpp) and RUXA_SEED (run/seeds.hpp).
#pragma once

#include <optional>
#include <string_view>

#include "run/app.hpp"

namespace ruxa {

// The value of the environment variable `name`; nullopt when it is not set.
std::optional<std::string_view> environment_value(const char* name);

// RunSettings with the thread count of RUXA_THREADS and the seeds of
// RUXA_SEED (progress off: the entry point decides it). Throws SettingError
// naming the variable and its value.
RunSettings settings_from_environment();

}  // namespace ruxa
