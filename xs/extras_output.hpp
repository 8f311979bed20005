// The uncertainties and the distribution in the table, JSON and CSV output.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "xs/config.hpp"
#include "xs/extras.hpp"

namespace ruxa::xs {

struct RunResults;

// Lines above the table describing the uncertainties, each "  ...\n".
std::string extras_preamble(const RunConfig& c, const RunExtras& x);
// Column headers and the cells of row i.
std::string extras_header(const RunConfig& c, const RunExtras& x);
std::string extras_cells(const RunConfig& c, const RunExtras& x, std::size_t row, double central);
// The distribution tables below the main table ("" without a distribution).
std::string distribution_text(const RunConfig& c, const RunResults& r);

// JSON: the run-wide description and the fields of result row i.
void extras_json(const RunConfig& c, const RunExtras& x, nlohmann::json& top);
void extras_json_row(const RunConfig& c, const RunExtras& x, std::size_t row, nlohmann::json& result);

// CSV: columns appended to the header when the run computes them, the cells
// of a row of scale pair k of result row i, and the distribution rows.
std::string extras_csv_header(const RunConfig& c, const RunExtras& x);
std::string extras_csv_cells(const RunConfig& c, const RunExtras& x, std::size_t row, std::size_t k);
// One line per bin of scale pair k of row i: `prefix` (the columns up to
// xi_f), the cross-section columns left empty (`empty` commas), the bin.
std::string extras_csv_bins(const RunConfig& c, const RunExtras& x, std::size_t row, std::size_t k,
                            const std::string& prefix, int empty);

}  // namespace ruxa::xs
