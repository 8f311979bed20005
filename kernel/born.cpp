#include "kernel/born.hpp"

#include <cmath>

#include "common/constants.hpp"

namespace ruxa {

double dlam(double a, double b, double s) {
  const double u = (1.0 - a / s) - b / s;
  return u * u + ((-4.0 * a) * b) / (s * s);
}

double sig0(double s, const Collision& c, double amh) {
  const double mv = vector_boson_mass(c);
  const double mv2 = mv * mv;
  double lambda = dlam(mv2, amh * amh, s);
  // At and above the threshold lambda is not negative: a negative value there
  // is rounding in the cancellation of dlam (it happens for about half of all
  // masses exactly at threshold) and would turn the vanishing cross section
  // into a NaN.
  const double threshold = (amh + mv) * (amh + mv);
  if (lambda < 0.0 && s >= threshold) lambda = 0.0;
  const double mv4 = mv2 * mv2;
  const double prefactor = mv4 * (c.ew.gf * c.ew.gf) / 288.0 / kPi / s;
  const double d = 1.0 - mv2 / s;
  return prefactor * std::sqrt(lambda) * (lambda + 12.0 * mv2 / s) / (d * d);
}

}  // namespace ruxa
