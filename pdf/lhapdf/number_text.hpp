// Text helpers of the LHAPDF readers: blank trimming, and the shortest
// round-trip text of numbers for messages.
#pragma once

#include <string_view>

#include "common/number_text.hpp"

namespace ruxa::lhagrid {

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
