/*
 * Collects the run settings from environment variables, passing an unset variable on as nullopt
 * and an empty one as empty text.
 */
#include "run/environment.hpp"

#include <cstdlib>

#include "run/seeds.hpp"
#include "run/threads.hpp"

namespace ruxa {

std::optional<std::string_view> environment_value(const char* name) {
  const char* v = std::getenv(name);
  // The view points into the environment's storage, not a copy.
  return v ? std::optional<std::string_view>(v) : std::nullopt;
}

RunSettings settings_from_environment() {
  RunSettings settings;
  settings.threads = threads_from_environment(environment_value("RUXA_THREADS"));
  settings.seeds = seeds_from_environment(environment_value("RUXA_SEED"));
  return settings;
}

}  // namespace ruxa
