/*
 * Combines the values of one quantity, computed with each member of a set, into a central value
 * and errors. error_rule first turns the set's settings and member count into a checked rule;
 * uncertainty then applies that rule to a span holding one value per member, in member order. Its
 * loops and divisions rely on the minimum counts error_rule enforces, so a rule built by hand must
 * respect them too. The alpha_s error is kept apart from the member errors, and in_quadrature
 * joins the two on request.
 */
#include "pdf/lhapdf/uncertainty.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "common/error.hpp"
#include "pdf/lhapdf/number_text.hpp"

namespace ruxa::lhagrid {

namespace {

// Gives an empty text when the origin is unknown, so that messages do not show empty brackets.
std::string where(const Settings& s, std::string_view key) {
  const std::string o = s.origin(key);
  return o.empty() ? "" : " (" + o + ")";
}

}  // namespace

ErrorRule error_rule(const Settings& s, std::size_t members, const std::string& set) {
  ErrorRule r;
  r.members = members;
  const std::string* type = s.find("ErrorType");
  if (!type) throw PdfError("LHAPDF set " + set + ": its .info gives no ErrorType, so its members cannot be combined");
  r.type = *type;
  std::string base = r.type;
  const std::string suffix = "+as";
  // The strict size test leaves a bare "+as" whole, and it is then refused as an unknown type.
  if (base.size() > suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0) {
    r.alphas_members = true;
    base.resize(base.size() - suffix.size());
  }
  if (base == "hessian") {
    r.kind = ErrorKind::hessian;
  } else if (base == "symmhessian") {
    r.kind = ErrorKind::symmhessian;
  } else if (base == "replicas") {
    r.kind = ErrorKind::replicas;
  } else {
    throw PdfError("LHAPDF set " + set + ": ErrorType '" + r.type + "'" + where(s, "ErrorType") +
                   " is not one of hessian, symmhessian, replicas (each optionally followed by +as)");
  }
  if (const std::string* cl = s.find("ErrorConfLevel")) {
    // The negated range test also refuses a NaN. Both ends are excluded, as two_sided_quantile
    // diverges at 100 and gives 0 at 0, which the rescaling would divide by.
    if (!parse_real(*cl, r.conf_level) || !(r.conf_level > 0.0 && r.conf_level < 100.0)) {
      throw PdfError("LHAPDF set " + set + ": ErrorConfLevel '" + *cl + "'" + where(s, "ErrorConfLevel") +
                     " is not a percentage between 0 and 100");
    }
  }
  const std::size_t as = r.alphas_members ? 2 : 0;
  // Guards the unsigned subtraction, which would wrap to a huge count for a set of fewer than two
  // members.
  const std::size_t pdf = members > as ? members - as : 0;  // central included
  const std::string count = number_text(members) + " members" + (as ? " (2 of them alpha_s variations)" : "");
  // For example, 59 members of type hessian+as leave 57, one central and 28 pairs. An even count
  // would leave a member without its partner.
  if (r.kind == ErrorKind::hessian && (pdf < 3 || pdf % 2 == 0)) {
    throw PdfError("LHAPDF set " + set + ": ErrorType " + r.type + " needs a central member and pairs of " +
                   "eigenvector members (an odd number, at least 3), but the set has " + count);
  }
  if (r.kind == ErrorKind::symmhessian && pdf < 2) {
    throw PdfError("LHAPDF set " + set + ": ErrorType " + r.type +
                   " needs a central member and at least one eigenvector member, but the set has " + count);
  }
  // Two replicas are the least for which the division by nrep - 1 in uncertainty is defined.
  if (r.kind == ErrorKind::replicas && pdf < 3) {
    throw PdfError("LHAPDF set " + set + ": ErrorType " + r.type +
                   " needs member 0 and at least two replicas, but the set has " + count);
  }
  return r;
}

// Returns the z for which a normal variable lies within z standard deviations of its mean with the
// given probability: about 1 for 68.27 and 1.645 for 90.
double two_sided_quantile(double percent) {
  // Newton's method on erf(y) = p from a starting point that is close
  // everywhere; erf is increasing and concave for y > 0, so it converges from
  // above without overshooting.
  const double p = percent / 100.0;
  double y = std::sqrt(-std::log((1.0 - p) * (1.0 + p)));  // an upper bound of erfinv(p)
  for (int i = 0; i < 100; ++i) {
    const double step = (std::erf(y) - p) / (2.0 / std::sqrt(std::numbers::pi) * std::exp(-y * y));
    y -= step;
    // The tolerance is finer than double precision, so the loop runs until the step practically
    // vanishes; the limit of 100 ends it if rounding keeps a tiny step alive.
    if (std::fabs(step) <= 1e-17 * y) break;
  }
  // The probability within z standard deviations is erf(z / sqrt 2), hence the factor.
  return std::numbers::sqrt2 * y;
}

Uncertainty uncertainty(std::span<const double> v, const ErrorRule& rule, const UncertaintyOptions& options) {
  if (v.size() != rule.members) {
    throw PdfError("PDF uncertainty: " + number_text(v.size()) + " values for a set of " +
                   number_text(rule.members) + " members");
  }
  Uncertainty u;
  // The two alpha_s members sit at the end, so shortening n keeps them out of the sums below.
  const std::size_t n = rule.alphas_members ? v.size() - 2 : v.size();  // central included
  switch (rule.kind) {
    case ErrorKind::hessian: {
      double up = 0.0, down = 0.0;
      u.central = v[0];
      for (std::size_t i = 1; i + 1 < n; i += 2) {
        const double a = v[i] - v[0];
        const double b = v[i + 1] - v[0];
        // The larger upward shift of the pair, or 0 if neither goes up; m does the same downwards.
        // With a centre of 10, the pair 12 and 9 adds 2 upwards and 1 downwards, while 11 and 12
        // add 2 upwards and nothing downwards.
        const double p = std::max({a, b, 0.0});
        const double m = std::max({-a, -b, 0.0});
        up += p * p;
        down += m * m;
      }
      u.errplus = std::sqrt(up);
      u.errminus = std::sqrt(down);
      u.errsymm = 0.5 * (u.errplus + u.errminus);
      break;
    }
    case ErrorKind::symmhessian: {
      double sum = 0.0;
      u.central = v[0];
      for (std::size_t i = 1; i < n; ++i) sum += (v[i] - v[0]) * (v[i] - v[0]);
      u.errplus = u.errminus = u.errsymm = std::sqrt(sum);
      break;
    }
    case ErrorKind::replicas: {
      // Member 0 is left out: the central value is the median or mean of the replicas themselves.
      const std::size_t nrep = n - 1;
      if (options.replica_interval) {
        std::vector<double> r(v.begin() + 1, v.begin() + static_cast<std::ptrdiff_t>(n));
        std::sort(r.begin(), r.end());
        u.central = nrep % 2 == 1 ? r[nrep / 2] : 0.5 * (r[nrep / 2 - 1] + r[nrep / 2]);
        // Leave out as many replicas on each side as lie beyond the central
        // 68.27 % (16 of 100 at each end).
        const auto inside = static_cast<std::size_t>(std::llround(static_cast<double>(nrep) * kOneSigmaPercent / 100.0));
        // For 10 replicas, inside is 7 and drop is 3 / 2 = 1, so the interval runs from r[1] to
        // r[8]. The min keeps the unsigned difference from wrapping.
        const std::size_t drop = (nrep - std::min(inside, nrep)) / 2;
        u.errplus = r[nrep - 1 - drop] - u.central;
        u.errminus = u.central - r[drop];
        u.errsymm = 0.5 * (r[nrep - 1 - drop] - r[drop]);
      } else {
        double sum = 0.0, sum2 = 0.0;
        for (std::size_t i = 1; i < n; ++i) sum += v[i];
        u.central = sum / static_cast<double>(nrep);
        for (std::size_t i = 1; i < n; ++i) sum2 += (v[i] - u.central) * (v[i] - u.central);
        // Divides by nrep - 1, the sample variance, because the mean comes from the same replicas.
        u.errplus = u.errminus = u.errsymm = std::sqrt(sum2 / static_cast<double>(nrep - 1));
      }
      break;
    }
  }
  // The order matters: the second-last member is the lower alpha_s and the last the higher, which
  // sets the sign of the result.
  if (rule.alphas_members) u.alphas = alphas_error(v[v.size() - 2], v[v.size() - 1]);
  // Hessian errors are quoted at the set's level; replicas at one sigma. The
  // alpha_s members stand for a chosen alpha_s shift and are not rescaled.
  if (rule.kind != ErrorKind::replicas) {
    u.conf_level = rule.conf_level;
    if (!options.native_level && std::fabs(rule.conf_level - kOneSigmaPercent) > 1e-9) {
      // From a 90 % set the factor is about 1 / 1.645 = 0.608. It assumes that errors grow with
      // the level as for a normal distribution.
      u.scale = two_sided_quantile(kOneSigmaPercent) / two_sided_quantile(rule.conf_level);
      u.conf_level = kOneSigmaPercent;
    }
  }
  if (u.scale != 1.0) {
    u.errplus *= u.scale;
    u.errminus *= u.scale;
    u.errsymm *= u.scale;
  }
  return u;
}

// Half the difference, with its sign: 0.98 and 1.02 give 0.02, and swapped they give -0.02.
double alphas_error(double down, double up) { return 0.5 * (up - down); }

// hypot squares its arguments, so a negative alpha_s error widens the total just as a positive one
// does: 3 and -4 give 5.
TotalError in_quadrature(const Uncertainty& pdf, double alphas) {
  TotalError t;
  t.plus = std::hypot(pdf.errplus, alphas);
  t.minus = std::hypot(pdf.errminus, alphas);
  t.symm = std::hypot(pdf.errsymm, alphas);
  return t;
}

}  // namespace ruxa::lhagrid
