// The three forms of a run's results: the readable table (inputs above it),
// JSON with every input and default used (schema xs/ruxa-xs.schema.json) and CSV.
#pragma once

#include <string>

#include "xs/config.hpp"
#include "xs/pdf_source.hpp"
#include "xs/run.hpp"

namespace ruxa::xs {

inline constexpr const char* kSchemaId = "ruxa-xs/1";

std::string table_text(const RunConfig& c, const PdfInfo& pdf, const RunResults& r);
std::string json_text(const RunConfig& c, const PdfInfo& pdf, const RunResults& r);
std::string csv_text(const RunConfig& c, const RunResults& r);

// The CSV header line (with units), without the line end.
std::string csv_header();

// Highest and lowest NLO (LO for an LO run) cross section over the scale pairs.
struct Envelope {
  double up, down;
};
Envelope envelope(const ProcessResult& p, bool nlo);

std::string scale_name(ScaleChoice s);

}  // namespace ruxa::xs
