// The progress printing of the VEGAS integrator, as finished text: every
// function returns whole lines, each ended by '\n'. The first character of
// a line is an ordinary character ("0", "1" or a blank), printed as it stands.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "integration/vegas_records.hpp"

namespace ruxa::vegas_report {

// The six lines of input parameters, printed when a call sets up a new bin count.
std::string input_parameters_block(std::int32_t ndim, double calls, std::int32_t it, std::int32_t itmx,
                                   double acc, std::int32_t mds, std::int32_t nd);

// The one-line summary of the parameters (print flag 10).
std::string short_parameters_line(std::int32_t ndim, double calls, std::int32_t itmx, double acc,
                                  std::int32_t mds, std::int32_t nd);

// The seven lines after an iteration (print flag other than 0 and 10).
// sigma is the iteration's standard deviation, sd that of the accumulated result.
std::string iteration_block(std::int32_t nprn, std::int32_t it, double integral, double sigma, double avg,
                            double sd, double chi2);

// The one line after an iteration (print flag 10).
std::string iteration_line(std::int32_t it, double integral, double sigma, double avg, double sd, double chi2);

// Bin edges, contributions and raw refinement weights of one axis (axis
// counted from 1), three bins to a row, for the first nd bins.
std::string grid_dump(std::int32_t axis, const std::array<double, kVegasMaxBins>& edges,
                      const std::array<double, kVegasMaxBins>& delti, const std::array<double, kVegasMaxBins>& convce,
                      std::int32_t nd);

}  // namespace ruxa::vegas_report
