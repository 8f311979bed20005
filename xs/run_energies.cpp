/*
 * Repeats the single-energy run for each energy and folds the results into one record. Counters
 * are summed, the precision keeps its worst value, convergence must hold everywhere, and rows are
 * appended in energy order.
 */
#include "xs/run_energies.hpp"

#include <algorithm>
#include <chrono>

namespace ruxa::xs {

RunResults run_energies(const RunConfig& c, const PdfSource& pdf, const ExtraSources& sources,
                        const Progress& progress, PointShare* share, bool extras) {
  const auto start = std::chrono::steady_clock::now();
  RunResults all;
  bool first = true;
  for (double sqrts : c.energies) {
    // run() reads the scalar sqrts, so each pass gets a copy narrowed to one energy.
    RunConfig one = c;
    one.sqrts = sqrts;
    one.energies = {sqrts};
    RunResults r = run(one, pdf, progress, share);
    // Shared among the processes of a job, every process takes part.
    if (extras || share != nullptr) r.extras = compute_extras(one, pdf, sources, r, share);
    // The first record is moved whole, so fields not merged below, such as threads and alphas_mz,
    // keep its values.
    if (first) {
      all = std::move(r);
      first = false;
      continue;
    }
    all.evaluations += r.evaluations;
    all.knot_panel_points += r.knot_panel_points;
    all.nested_points += r.nested_points;
    all.achieved_precision = std::max(all.achieved_precision, r.achieved_precision);
    all.converged = all.converged && r.converged;
    all.rows.insert(all.rows.end(), r.rows.begin(), r.rows.end());
    all.extras.evaluations += r.extras.evaluations;
    all.extras.converged = all.extras.converged && r.extras.converged;
    all.extras.rows.insert(all.extras.rows.end(), r.extras.rows.begin(), r.extras.rows.end());
  }
  // Replaces the time of the first energy alone.
  all.wall_time = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return all;
}

}  // namespace ruxa::xs
