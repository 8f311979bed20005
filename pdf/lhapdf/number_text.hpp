// Shortest round-trip text of a number for error messages (locale independent).
#pragma once

#include <charconv>
#include <string>

namespace ruxa::lhagrid {

inline std::string number_text(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

inline std::string number_text(long long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

inline std::string number_text(int v) { return number_text(static_cast<long long>(v)); }
inline std::string number_text(std::size_t v) { return number_text(static_cast<long long>(v)); }

}  // namespace ruxa::lhagrid
