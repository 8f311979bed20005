// The one form of a number in ruxa-xs's JSON and CSV writers. JSON numbers
// are written by nlohmann::json as the shortest text that reads back to the
// same double (locale independent), so equal text is equal bits; a value
// that is not finite (an order the run does not compute) is null in JSON and
// an empty cell in CSV.
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

#include "common/number_text.hpp"

namespace ruxa::xs {

inline nlohmann::json json_number(double v) { return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr); }

inline std::string csv_number(double v) { return std::isfinite(v) ? number_text(v) : std::string(); }

}  // namespace ruxa::xs
