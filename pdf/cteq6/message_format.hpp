// Number layouts of the CTEQ6 message lines.
//
// The range messages are free-format lines: a fixed text followed by the
// offending values, each value written in its shortest form that reads back
// to the same number. The severe-error messages of the x bracketing write the
// value in the fixed 12-column scientific layout with one digit before the
// point and four after (1PE12.4).
#pragma once

#include <string>
#include <string_view>

namespace ruxa::cteq6_format {

// One free-format line: `text`, then each value (as number_text of
// common/number_text.hpp writes it) separated by one blank
// (no extra blank when the text already ends with one).
std::string free_line(std::string_view text, std::string_view value);
std::string free_line(std::string_view text, std::string_view value1, std::string_view value2);

// The 12-column scientific layout of the severe-error messages (1PE12.4) is
// fortran::format_e12_4 of common/fortran_format.hpp.

}  // namespace ruxa::cteq6_format
