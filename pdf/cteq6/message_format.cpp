#include "pdf/cteq6/message_format.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ruxa::cteq6_format {

std::string shortest(double value) {
  std::array<char, 64> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  return std::string(buf.data(), res.ptr);
}

std::string shortest(std::int64_t value) {
  std::array<char, 32> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  return std::string(buf.data(), res.ptr);
}

namespace {

void append_value(std::string& line, std::string_view value) {
  if (!line.empty() && line.back() != ' ') line += ' ';
  line += value;
}

std::string right_aligned(std::string_view text, std::size_t width) {
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), ' ') + std::string(text);
}

}  // namespace

std::string free_line(std::string_view text, std::string_view value) {
  std::string line(text);
  append_value(line, value);
  return line;
}

std::string free_line(std::string_view text, std::string_view value1, std::string_view value2) {
  std::string line(text);
  append_value(line, value1);
  append_value(line, value2);
  return line;
}

std::string scientific_12_4(double value) {
  constexpr std::size_t width = 12;
  if (std::isnan(value)) return right_aligned("NaN", width);
  if (std::isinf(value)) return right_aligned(value > 0 ? "Infinity" : "-Infinity", width);

  // Correctly rounded d.dddde+XX from to_chars, then rewritten with a
  // two-digit exponent field (or three digits without the E beyond 99).
  std::array<char, 64> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                 std::chars_format::scientific, 4);
  const std::string_view digits(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  const auto epos = digits.find('e');
  const std::string_view mantissa = digits.substr(0, epos);
  int exponent = 0;
  const std::string_view exptext = digits.substr(epos + 1);
  std::from_chars(exptext.data() + (exptext.front() == '+' ? 1 : 0), exptext.data() + exptext.size(),
                  exponent);

  std::string out(mantissa);
  const int magnitude = std::abs(exponent);
  const char sign = exponent < 0 ? '-' : '+';
  if (magnitude <= 99) {
    out += 'E';
    out += sign;
    out += static_cast<char>('0' + magnitude / 10);
    out += static_cast<char>('0' + magnitude % 10);
  } else {
    out += sign;
    out += static_cast<char>('0' + magnitude / 100);
    out += static_cast<char>('0' + (magnitude / 10) % 10);
    out += static_cast<char>('0' + magnitude % 10);
  }
  return right_aligned(out, width);
}

}  // namespace ruxa::cteq6_format
