/*
 * Loads one parton-density source and compares the range a scan needs with the grid behind it. The
 * constructor fills either the LHAPDF or the CTEQ6 side, and a non-null lhapdf_ later tells
 * limits() which one to ask. density_reach_warnings() turns the run's masses and scale factors
 * into the lowest x and the lowest and highest Q, each with a text naming its origin, for
 * check_reach().
 */
#include "run/densities.hpp"

#include <algorithm>

#include "common/number_text.hpp"
#include "pdf/grid_reach.hpp"
#include "run/classic_run.hpp"

namespace ruxa {

RunDensities::RunDensities(const DensitySource& source, const std::filesystem::path& dir, std::istream& in,
                           std::ostream& messages, std::ostream& err)
    : pause_(in, err), cteq_(messages, pause_, dir) {
  if (source.ngroup == 0) {
    lhapdf_ = make_lhapdf();
    pdfset(source, *lhapdf_);
  } else {
    cteq_.setctq6(source.nset);
    const auto name = Cteq6::table_file_name(source.nset);
    require_active_flavours(cteq_, (dir / name.value_or("")).string());
  }
  // Comes after loading; for a CTEQ6 run lhapdf_.get() is null.
  densities_ = std::make_unique<PartonDensities>(source, &cteq_, lhapdf_.get());
}

std::optional<DensityLimits> RunDensities::limits() const {
  if (lhapdf_) return lhapdf_->limits();
  return cteq6_limits(cteq_);
}

std::vector<std::string> density_reach_warnings(const ClassicRun& run, const RunDensities& densities) {
  const std::optional<DensityLimits> grid = densities.limits();
  // Without known limits there is nothing to compare, so the check is skipped.
  if (!grid) return {};
  // Only the values the scan takes: a last mass or scale factor of a one-value scan is never used.
  if (run.scan.nmass < 1 || run.scan.nscale < 1) return {};
  const double mv = vector_boson_mass(run.collision);
  const bool mssm = run.scan.isusy == 1;
  const double last_mass = run.scan.nmass > 1 ? run.scan.ammax : run.scan.ammin;
  const double last_scale = run.scan.nscale > 1 ? run.scan.scmax : run.scan.scmin;
  // A scan may run downward, so its ends are sorted: 200 to 100 GeV gives mh_low = 100.
  const double mh_low = mssm ? 0.0 : std::min(run.scan.ammin, last_mass);
  const double mh_high = mssm ? 0.0 : std::max(run.scan.ammin, last_mass);
  const double xi_low = std::min(run.scan.scmin, last_scale);
  const double xi_high = std::max(run.scan.scmin, last_scale);
  const std::string card = "ruxa.in: ";
  GridReach r;
  // For MH + MV = 200 GeV and ECM = 8000 GeV this is 40000 / 6.4e7 = 6.25e-4.
  r.x_min = (mh_low + mv) * (mh_low + mv) / run.collision.ecm2;
  r.x_min_from = card + "ECM = " + number_text(run.ecm) + " GeV with MH = " + number_text(mh_low) +
                 " GeV (the threshold x = (MH + MV)^2/ECM^2)";
  r.q_min = xi_low * (mh_low + mv) / 2.0;
  r.q_min_from = card + "the scale factor " + number_text(xi_low) + " with MH = " + number_text(mh_low) +
                 " GeV (the LO scale xi (MH + MV)/2)";
  // With MH + MV = 200 GeV and scale factors 0.5 to 2, Q runs from 50 to 400 GeV.
  r.q_max = xi_high * (mh_high + mv);
  r.q_max_from = card + "the scale factor " + number_text(xi_high) + " with MH = " + number_text(mh_high) +
                 " GeV (the corrections' scale xi M(HV) at threshold)";
  const std::string set = run.density.ngroup == 0
                              ? "the LHAPDF set " + run.density.name + " member " + number_text(run.density.nset)
                              : "the CTEQ6 table " + Cteq6::table_file_name(run.density.nset).value_or("?");
  return check_reach(*grid, r, set);
}

}  // namespace ruxa
