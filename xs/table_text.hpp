// Number and column formatting of ruxa-xs's table, with std::to_chars (no
// locale): fixed and scientific forms with a given number of digits ("-" for
// a value that is not finite) and left or right padding to a column width.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace ruxa::xs::table {

inline std::string fixed(double v, int digits) {
  if (!std::isfinite(v)) return "-";
  std::array<char, 64> b{};
  const auto r = std::to_chars(b.data(), b.data() + b.size(), v, std::chars_format::fixed, digits);
  return std::string(b.data(), r.ptr);
}

inline std::string sci(double v, int digits) {
  if (!std::isfinite(v)) return "-";
  std::array<char, 64> b{};
  const auto r = std::to_chars(b.data(), b.data() + b.size(), v, std::chars_format::scientific, digits);
  return std::string(b.data(), r.ptr);
}

inline std::string pad(const std::string& s, std::size_t w) {
  return s.size() >= w ? s + " " : s + std::string(w - s.size(), ' ');
}
inline std::string rpad(const std::string& s, std::size_t w) {
  return s.size() >= w ? " " + s : std::string(w - s.size(), ' ') + s;
}

}  // namespace ruxa::xs::table
