// Checks of the density sets a run opened, against what the run asks of
// them: an NNLO run on a set fitted at a lower order warns; the two sets of
// --alphas-uncertainty must be two sets (not one set twice), of one family,
// and their alpha_s(MZ) must differ by at least kMinAlphasSpan.
#pragma once

#include <ostream>

#include "xs/config.hpp"
#include "xs/pdf_source.hpp"

namespace ruxa::xs {

// The smallest alpha_s(MZ) span of --alphas-uncertainty: below it (sigma_up -
// sigma_down)/2 is mostly integration noise, and the error quoted per
// +-span/2 means little.
inline constexpr double kMinAlphasSpan = 5e-4;

// Warns (to `warnings`) of an NNLO run on densities fitted at a lower order.
void check_sets(const RunConfig& c, const PdfSource& pdf, std::ostream& warnings);

// The sets of --alphas-uncertainty: not one set twice, an alpha_s(MZ) span of
// at least kMinAlphasSpan, the lower set first, one family (the same name
// stem, or the same SetDesc but for its digits). Throws UsageError naming both sets.
void check_alphas_pair(const RunConfig& c, const PdfSource& down, const PdfSource& up);

// The family of a set from its name: the name without its alpha_s tag
// ("_as_0118", "_as0118", "_0118") and without trailing digits.
std::string family_stem(const std::string& name);

}  // namespace ruxa::xs
