// The shortest decimal text that reads back to the same number, for messages
// (locale independent: std::to_chars). Non-finite doubles give "nan", "inf".
#pragma once

#include <array>
#include <charconv>
#include <concepts>
#include <string>

namespace ruxa {

inline std::string number_text(double v) {
  std::array<char, 32> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return std::string(buf.data(), res.ptr);
}

template <std::integral T>
std::string number_text(T v) {
  std::array<char, 24> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return std::string(buf.data(), res.ptr);
}

}  // namespace ruxa
