/*
 * Builds each message line by copying the fixed text and appending the values in argument order
 * through one shared helper.
 */
#include "pdf/cteq6/message_format.hpp"

#include <string>

namespace ruxa::cteq6_format {

namespace {

void append_value(std::string& line, std::string_view value) {
  // The empty test comes first because back() needs at least one character.
  if (!line.empty() && line.back() != ' ') line += ' ';
  line += value;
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

}  // namespace ruxa::cteq6_format
