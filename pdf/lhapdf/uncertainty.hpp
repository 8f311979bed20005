// The PDF uncertainty of a quantity computed member by member over a whole
// LHAPDF set (a density, a cross section), combined as the set's .info says:
//
//   hessian      central member 0, then pairs of eigenvector directions
//                (members 2i-1, 2i):  d+ = sqrt(sum_i max(v_2i-1 - v0, v_2i - v0, 0)^2),
//                d- = sqrt(sum_i max(v0 - v_2i-1, v0 - v_2i, 0)^2),
//                symmetric error their mean (d+ + d-) / 2, as the LHAPDF
//                library quotes it;
//   symmhessian  central member 0, one member per eigenvector:
//                d+ = d- = sqrt(sum_i (v_i - v0)^2);
//   replicas     the mean of the replicas 1..N and their standard deviation
//                (N - 1 in the denominator); or, as an option, the median and
//                the interval holding the central 68.27 % of the replicas.
//
// A Hessian set whose ErrorConfLevel is not one Gaussian sigma (68.27 %, e.g.
// the 90 % of the CT sets) has its errors rescaled to 68.27 % by the ratio of
// the two Gaussian quantiles, unless the native level is asked for.
// "+as" after the type (e.g. "symmhessian+as") marks the last two members as
// the alpha_s-down and alpha_s-up variations: they are left out of the PDF
// error and give the alpha_s error (v_up - v_down) / 2.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "pdf/lhapdf/info.hpp"

namespace ruxa::lhagrid {

enum class ErrorKind { hessian, symmhessian, replicas };

// One Gaussian sigma in percent: 100 erf(1 / sqrt 2).
inline constexpr double kOneSigmaPercent = 68.26894921370859;

struct ErrorRule {
  ErrorKind kind = ErrorKind::hessian;
  std::string type;            // ErrorType as written
  bool alphas_members = false;  // "+as": the last two members vary alpha_s
  double conf_level = kOneSigmaPercent;  // ErrorConfLevel in percent
  std::size_t members = 0;     // all members, alpha_s ones included
};

// The rule of a set with `members` members from its settings. Throws PdfError
// naming the set, the file and line and the value for an ErrorType that is
// missing or not one of hessian, symmhessian, replicas (each optionally with
// "+as"), an ErrorConfLevel outside (0, 100), and a member count the type
// cannot have (hessian: central plus pairs; at least one eigenvector or two
// replicas).
ErrorRule error_rule(const Settings& s, std::size_t members, const std::string& set);

struct UncertaintyOptions {
  bool native_level = false;     // keep the set's ErrorConfLevel
  bool replica_interval = false;  // replicas: median and 68.27 % interval
};

struct Uncertainty {
  double central = 0.0;  // member 0; for replicas their mean (or median)
  double errplus = 0.0, errminus = 0.0, errsymm = 0.0;  // PDF error, >= 0
  double scale = 1.0;    // the factor the set's errors were multiplied by
  double conf_level = kOneSigmaPercent;  // the level of the errors quoted
  double alphas = 0.0;   // the "+as" members' error (up - down) / 2, 0 without them
};

// Combines `values` (one per member, member 0 first; values.size() must
// equal rule.members, else PdfError).
Uncertainty uncertainty(std::span<const double> values, const ErrorRule& rule, const UncertaintyOptions& options = {});

// The Gaussian quantile z with P(|X| < z) = percent / 100: sqrt(2) erfinv(percent / 100).
double two_sided_quantile(double percent);

// The alpha_s error of a quantity from its values with two alpha_s-varied
// sets: (up - down) / 2, signed (the error belongs to alpha_s(MZ) shifted by
// half the span of the two sets).
double alphas_error(double down, double up);

// The PDF error and an alpha_s error added in quadrature (PDF4LHC).
struct TotalError {
  double plus = 0.0, minus = 0.0, symm = 0.0;
};
TotalError in_quadrature(const Uncertainty& pdf, double alphas);

}  // namespace ruxa::lhagrid
