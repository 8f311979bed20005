// The four seeds of the run's random stream, from RUXA_SEED.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ruxa {

struct Seeds {
  std::int32_t i = 12;
  std::int32_t j = 34;
  std::int32_t k = 56;
  std::int32_t l = 78;
};

// RUXA_SEED="i,j,k,l" starts the random stream from other seeds, for runs
// that are statistically independent of the default one. Unset: the default
// seeds 12,34,56,78. The generator's limits apply: i, j, k in 0..178, not all
// three 1, and l in 0..168; anything else is a SettingError naming the value.
Seeds seeds_from_environment(std::optional<std::string_view> value);

}  // namespace ruxa
