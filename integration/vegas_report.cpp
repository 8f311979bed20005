/*
 * Lays out the integrator's progress output as text in fixed columns. The functions share no state
 * and print nothing: each joins labels with numbers formatted to set widths and returns the
 * string, leaving the output to the caller. Label lengths and runs of blanks are matched by hand,
 * so changing one shifts it against the neighbouring lines.
 */
#include "integration/vegas_report.hpp"

#include "common/fortran_format.hpp"

namespace ruxa::vegas_report {

using fortran::blanks;
using fortran::fixed_field;
using fortran::general_field;
using fortran::int_field;

std::string input_parameters_block(std::int32_t ndim, double calls, std::int32_t it, std::int32_t itmx,
                                   double acc, std::int32_t mds, std::int32_t nd) {
  std::string out;
  out += "0INPUT PARAMETERS FOR VEGAS   NDIM=" + int_field(ndim, 3) + "  NCALL=" + fixed_field(calls, 8, 0) + "\n";
  // The 28 blanks and the two opening the label put IT= in column 31, right under NDIM= of the
  // first line.
  out += blanks(28) + "  IT=" + int_field(it, 5) + "  ITMX =" + int_field(itmx, 5) + "\n";
  out += blanks(28) + "  ACC=" + general_field(acc, 9, 3) + "\n";
  out += blanks(28) + "  MDS=" + int_field(mds, 3) + "   ND=" + int_field(nd, 4) + "\n";
  out += "\n\n";
  return out;
}

std::string short_parameters_line(std::int32_t ndim, double calls, std::int32_t itmx, double acc,
                                  std::int32_t mds, std::int32_t nd) {
  return "0VEGAS  NDIM=" + int_field(ndim, 3) + "  NCALL=" + fixed_field(calls, 8, 0) + "  ITMX =" +
         int_field(itmx, 5) + "  ACC=" + general_field(acc, 9, 3) + "  MDS=" + int_field(mds, 3) +
         "   ND=" + int_field(nd, 4) + "\n";
}

std::string iteration_block(std::int32_t nprn, std::int32_t it, double integral, double sigma, double avg,
                            double sd, double chi2) {
  std::string out = "\n";
  // The heading opens with "0" for a positive nprn and with "1" otherwise: nprn = 5 gives
  // "0INTEGRATION BY VEGAS".
  out += int_field(nprn > 0 ? 0 : 1, 1) + "INTEGRATION BY VEGAS\n";
  out += "0ITERATION NO" + int_field(it, 3) + ".   INTEGRAL =" + general_field(integral, 14, 8) + "\n";
  out += blanks(20) + "STD DEV  =" + general_field(sigma, 10, 4) + "\n";
  out += " ACCUMULATED RESULTS.   INTEGRAL =" + general_field(avg, 14, 8) + "\n";
  // Four blanks more than for the iteration's own deviation, since the line above has a longer
  // label; the equals signs stay aligned.
  out += blanks(24) + "STD DEV  =" + general_field(sd, 10, 4) + "\n";
  out += blanks(24) + "CHI**2 PER ITN   =" + general_field(chi2, 10, 4) + "\n";
  return out;
}

std::string iteration_line(std::int32_t it, double integral, double sigma, double avg, double sd, double chi2) {
  // The field widths and the leading blank add up to 80 columns.
  return " " + int_field(it, 3) + general_field(integral, 20, 8) + general_field(sigma, 12, 4) +
         general_field(avg, 20, 8) + general_field(sd, 12, 4) + general_field(chi2, 12, 4) + "\n";
}

std::string grid_dump(std::int32_t axis, const std::array<double, kVegasMaxBins>& xg,
                      const std::array<double, kVegasMaxBins>& di, const std::array<double, kVegasMaxBins>& cv,
                      std::int32_t nd) {
  const std::string group = "X" + blanks(7) + "  DELT I  " + blanks(2) + " CONVCE    ";
  std::string out = "0DATA FOR AXIS" + int_field(axis, 2) + "\n";
  out += blanks(7) + group + blanks(11) + group + blanks(11) + group + "\n";
  out += "\n";
  // With nd = 50 the rows start at bins 0, 3, ..., 48 and the last holds two bins. nd must not
  // exceed kVegasMaxBins, as the indexing is unchecked; nd = 0 leaves only the headings.
  for (std::int32_t first = 0; first < nd; first += 3) {
    out += " ";
    for (std::int32_t i = first; i < first + 3 && i < nd; ++i) {
      // The separating blanks only stand between groups: a row ends with its last value.
      if (i > first) out += blanks(5);
      const auto b = static_cast<std::size_t>(i);
      out += general_field(xg[b], 12, 4) + general_field(di[b], 12, 4) + general_field(cv[b], 12, 4);
    }
    out += "\n";
  }
  return out;
}

}  // namespace ruxa::vegas_report
