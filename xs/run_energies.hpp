// A whole ruxa-xs run over the energies of --sqrts: for each energy the
// points (run), then, by the process that writes, the uncertainties and the
// distribution (compute_extras); the results of all energies in one record,
// rows by energy, then mass, then process.
#pragma once

#include "xs/config.hpp"
#include "xs/extras.hpp"
#include "xs/pdf_source.hpp"
#include "xs/run.hpp"

namespace ruxa::xs {

// `extras`: form the uncertainties and the distribution; with a share every
// process of the job forms them together (`extras` then does not matter).
// wall_time covers everything done here.
RunResults run_energies(const RunConfig& c, const PdfSource& pdf, const ExtraSources& sources,
                        const Progress& progress, PointShare* share, bool extras);

}  // namespace ruxa::xs
