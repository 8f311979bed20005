// Small text helpers shared by the readers of fixed-column and key-value files.
#pragma once

#include <string_view>

namespace ruxa {

// `text` without its trailing blanks (spaces only: a fixed-column field is
// padded with spaces, and any other character is part of the value).
inline std::string_view trim_trailing_blanks(std::string_view text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

}  // namespace ruxa
