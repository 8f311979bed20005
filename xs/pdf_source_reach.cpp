// The reach of a run's options on the density grid (declared in xs/pdf_source.hpp).
#include <limits>

#include "common/number_text.hpp"
#include "xs/config.hpp"
#include "xs/pdf_source.hpp"

namespace ruxa::xs {

// Keeps the extremes over all processes, masses and scale pairs, each with the words naming its
// options. The comparisons are strict, so on a tie the first case met is named.
GridReach grid_reach(const RunConfig& c) {
  GridReach r;
  r.q_min = std::numeric_limits<double>::infinity();
  const std::vector<ScalePair> pairs = scale_pairs(c);
  const bool classic = c.scale == ScaleChoice::classic;
  const std::string scale_words = classic ? "the LO scale xi_F (MH + MV)/2" : "the scale xi_F (MH + MV)";
  for (const Process p : c.processes) {
    const double mv = boson_mass(p, c.ew);
    const std::string proc(process_name(p));
    for (const double mh : c.masses) {
      const double threshold = mh + mv;
      // With the other momentum fraction at its largest, 1, the threshold sets the smallest x: MH
      // = 125, MV = 80 and sqrts = 13000 give 205^2/13000^2 = 2.5e-4.
      const double x = threshold * threshold / (c.sqrts * c.sqrts);
      const std::string at = "MH = " + number_text(mh) + " GeV, " + proc;
      if (x < r.x_min) {
        r.x_min = x;
        r.x_min_from = "--sqrts " + number_text(c.sqrts) + " with " + at + " (the threshold x = (MH + MV)^2/s)";
      }
      for (const ScalePair& s : pairs) {
        // For xi_F = 0.5 and a threshold of 205, q_low is 51.25 with the classic scale and 102.5
        // otherwise; q_high is 102.5 in both cases.
        const double q_low = s.xi_f * threshold / (classic ? 2.0 : 1.0);
        const double q_high = s.xi_f * threshold;
        const std::string from = "xi_F = " + number_text(s.xi_f) + " with " + at + " (";
        if (q_low < r.q_min) {
          r.q_min = q_low;
          r.q_min_from = from + scale_words + ")";
        }
        if (q_high > r.q_max) {
          r.q_max = q_high;
          r.q_max_from = from + "the scale xi_F (MH + MV) at threshold)";
        }
      }
    }
  }
  return r;
}

std::vector<std::string> density_reach_warnings(const RunConfig& c, const PdfSource& pdf) {
  const PdfInfo& i = pdf.info();
  return check_reach(pdf.limits(), grid_reach(c), "the densities " + i.name + " (" + i.file + ")");
}

}  // namespace ruxa::xs
