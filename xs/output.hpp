// The three forms of a run's results: the readable table (inputs above it),
// JSON with every input and default used (schema xs/ruxa-xs.schema.json) and CSV.
#pragma once

#include <string>
#include <vector>

#include "xs/config.hpp"
#include "xs/pdf_source.hpp"
#include "xs/run.hpp"

namespace ruxa::xs {

inline constexpr const char* kSchemaId = "ruxa-xs/2";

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
// The same over any per-scale-pair list (e.g. sigma_NNLO).
Envelope envelope(const std::vector<double>& v);

// What an NNLO run includes and leaves out, as the table and the JSON say it.
inline constexpr const char* kNnloIncludes =
    "Drell-Yan-type QCD corrections to O(alpha_s^2) at Q = M(HV), every channel: q qbar' (non-singlet), q g, g g, "
    "q qbar of other flavours, q q and q qbar', identical quarks, and for ZH the axial singlet and the vector and "
    "axial interferences";
inline constexpr const char* kNnloExcludes =
    "for ZH: the loop-induced g g -> Z H and the terms with a top-quark loop; electroweak corrections";
// The same when the ZH rows include g g -> Z H.
inline constexpr const char* kNnloExcludesWithGgzh =
    "for ZH: the terms with a top-quark loop in q qbar -> ZH; electroweak corrections";

// What the ZH rows include of the loop-induced g g -> Z H, when they include it.
inline constexpr const char* kGgzhIncludes =
    "g g -> Z H, loop-induced, at its leading order alpha_s^2 (muR = xi_R mu0, muF = xi_F mu0), top and bottom "
    "loops with pole masses, triangle and box; the Z propagator of the triangle has no width (a width spoils the "
    "triangle-box cancellation at high energy, +0.7 % on sigma)";
inline constexpr const char* kZhLacks =
    "the terms with a top-quark loop in q qbar -> ZH, electroweak corrections";

std::string scale_name(ScaleChoice s);

// Whether the run reached what it was asked for: every integration within its
// evaluation limit and, for the adaptive integrator, the achieved precision of
// every central cross section at most --precision. Sets r.converged.
void settle_convergence(const RunConfig& c, RunResults& r);
// What was not reached, for the warning (no line end).
std::string precision_note(const RunConfig& c, const RunResults& r);

// The three terms of sigma_NNLO, as the table's header names them.
inline constexpr const char* kNnloTerms =
    "sigma_NNLO = sigma_LO + the O(alpha_s) term (sigma_NLO - sigma_LO) + the O(alpha_s^2) term (sigma_NNLO - "
    "sigma_NLO), all three with the run's densities and coupling";

}  // namespace ruxa::xs
