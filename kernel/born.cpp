#include "kernel/born.hpp"

namespace ruxa {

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
  return born_of_lambda(s, mv2, lambda, c.ew.gf);
}

}  // namespace ruxa
