// Small text helpers of the LHAPDF readers: the shortest round-trip text of a
// number for error messages (locale independent), and blank trimming.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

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

// Blanks of the set files: spaces, tabs and the carriage return of CRLF line ends.
inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

inline std::string_view trim(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && is_blank(s[b])) ++b;
  while (e > b && is_blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace ruxa::lhagrid
