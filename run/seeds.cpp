/*
 * Turns the seed text into four numbers in two passes: the first reads integers separated by
 * single commas up to the end of the text, the second checks their limits. Each rejection throws
 * SettingError quoting the value and the expected form.
 */
#include "run/seeds.hpp"

#include <array>
#include <charconv>
#include <string>

#include "common/error.hpp"

namespace ruxa {

Seeds seeds_from_environment(std::optional<std::string_view> value) {
  // Only an unset value gives the defaults; an empty one fails at the first number.
  if (!value) return Seeds{};
  const std::string shown = "RUXA_SEED='" + std::string(*value) + "'";
  const std::string form =
      ": give four seeds i,j,k,l with i, j, k in 0..178 (not all three 1) and l in 0..168, for example "
      "RUXA_SEED=12,34,56,78 (the default when RUXA_SEED is unset)";
  std::array<std::int32_t, 4> s{};
  const char* p = value->data();
  const char* const last = p + value->size();
  for (std::size_t n = 0; n < s.size(); ++n) {
    if (n > 0) {
      if (p == last || *p != ',') throw SettingError(shown + " is not four comma-separated integers" + form);
      ++p;
    }
    // from_chars skips no blanks, so "12, 34,56,78" fails at the second seed; a number too large
    // for 32 bits also fails here, not in the range check.
    const auto [end, ec] = std::from_chars(p, last, s[n]);
    if (ec != std::errc{} || end == p) throw SettingError(shown + " is not four comma-separated integers" + form);
    p = end;
  }
  if (p != last) throw SettingError(shown + " is not four comma-separated integers" + form);
  const char* names[] = {"i", "j", "k", "l"};
  for (std::size_t n = 0; n < s.size(); ++n) {
    const std::int32_t limit = n < 3 ? 178 : 168;
    if (s[n] < 0 || s[n] > limit) {
      throw SettingError(shown + ": the seed " + names[n] + " = " + std::to_string(s[n]) + " is outside 0.." +
                         std::to_string(limit) + form);
    }
  }
  if (s[0] == 1 && s[1] == 1 && s[2] == 1) throw SettingError(shown + ": i, j and k must not all be 1" + form);
  return Seeds{s[0], s[1], s[2], s[3]};
}

}  // namespace ruxa
