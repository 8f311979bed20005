// The fiducial part of a run in ruxa-xs's outputs: lines above the table and
// a block per row below it, the JSON fields (inputs.fiducial, the top-level
// fiducial description, each row's `fiducial` and each scales[] entry's) and
// the CSV of the totals and histogram bins (--fiducial-csv). Nothing is
// written for a run without --fiducial, so that its outputs stay as they were.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "xs/config.hpp"
#include "xs/run.hpp"

namespace ruxa::xs {

// Lines above the table, each "  ...\n" ("" without --fiducial).
std::string fiducial_preamble(const RunConfig& c, const RunResults& r);
// The blocks below the table, one per row ("" without --fiducial).
std::string fiducial_table_text(const RunConfig& c, const RunResults& r);

// JSON: inputs.fiducial, inputs.fiducial_csv and the top-level "fiducial".
void fiducial_json(const RunConfig& c, const RunResults& r, nlohmann::json& top);
// The row's "fiducial" and, when the row has scales[], each entry's.
void fiducial_json_row(const RunConfig& c, const ProcessResult& p, nlohmann::json& row);

// The CSV of --fiducial-csv: the header line and per row, scale pair and
// histogram the total, underflow, bins and overflow.
std::string fiducial_csv_header();
std::string fiducial_csv_text(const RunConfig& c, const RunResults& r);

// Whether every row's fiducial Monte Carlo reached its precision, and the
// largest relative error of the central totals.
bool fiducial_reached(const RunResults& r);
double fiducial_achieved_precision(const RunConfig& c, const RunResults& r);
// What was not reached, for the warning ("" when it was).
std::string fiducial_precision_note(const RunConfig& c, const RunResults& r);

}  // namespace ruxa::xs
