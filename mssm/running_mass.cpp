// Running quark masses: renormalization-group transport of the MS-bar mass at
// three-loop order in the anomalous dimension, flavour by flavour interval.
#include "mssm/running_mass.hpp"

#include <cmath>
#include <string>

#include "common/constants.hpp"
#include "common/error.hpp"

namespace ruxa {

namespace {

constexpr double kZeta3 = 1.2020569031595942;

// The running factor C(x, n) for n active flavours, x = alpha_s/pi: a mass known
// at mu1 becomes m(mu2) = m(mu1) C(x(mu2), n) / C(x(mu1), n).
double running_factor(double x, std::int32_t n) {
  const double b0 = (33.0 - 2.0 * n) / 12.0;
  const double b1 = (102.0 - (38.0 / 3.0) * n) / 16.0;
  const double b2 = (2857.0 / 2.0 - (5033.0 / 18.0) * n + (325.0 / 54.0) * (n * n)) / 64.0;
  const double g1 = (202.0 / 3.0 - (20.0 / 9.0) * n) / 16.0;
  const double g2 = (1249.0 - (2216.0 / 27.0 + (160.0 / 3.0) * kZeta3) * n - (140.0 / 81.0) * (n * n)) / 64.0;
  const double a1 = g1 / b0 - b1 / (b0 * b0);
  const double a2 = (a1 * a1 + g2 / b0 - g1 * b1 / (b0 * b0) - b2 / (b0 * b0) + b1 * b1 / (b0 * b0 * b0)) / 2.0;
  return std::pow(2.0 * b0 * x, 1.0 / b0) * (1.0 + a1 * x + a2 * (x * x));
}

// The flavour's running mass at the three thresholds Mc, Mb, Mt.
struct ThresholdValues {
  double at_c;
  double at_b;
  double at_t;
};

}  // namespace

double runm(double q, std::int32_t nf, const Masses& masses, const Strange& strange, const StrongCoupling& as) {
  if (nf < 3 || nf > 6) {
    throw Error("runm: quark flavour nf = " + std::to_string(nf) +
                " is not served; running masses exist for flavours 3 (strange) to 6 (top)");
  }
  const double mc = masses.amc;
  const double mb = masses.amb;
  const double mt = masses.amt;
  const double ms = strange.ams;

  const auto x = [&as](double mu) { return as.alphas(mu, 2) / kPi; };
  const auto carry = [&](double m1, double mu1, double mu2, std::int32_t n) {
    return m1 * running_factor(x(mu2), n) / running_factor(x(mu1), n);
  };
  const auto anchor = [&](double pole) { return pole / (1.0 + (4.0 / 3.0) * x(pole)); };

  ThresholdValues v{};
  switch (nf) {
    case 3:
      v.at_c = carry(ms, 1.0, mc, 3);
      v.at_b = carry(v.at_c, mc, mb, 4);
      v.at_t = carry(v.at_b, mb, mt, 5);
      break;
    case 4:
      v.at_c = anchor(mc);
      v.at_b = carry(v.at_c, mc, mb, 4);
      v.at_t = carry(v.at_b, mb, mt, 5);
      break;
    case 5: {
      const double m0 = anchor(mb);
      v.at_c = carry(m0, mb, mc, 4);
      v.at_b = m0;
      v.at_t = carry(m0, mb, mt, 5);
      break;
    }
    default: {
      const double m0 = anchor(mt);
      v.at_b = carry(m0, mt, mb, 5);
      v.at_c = carry(v.at_b, mb, mc, 4);
      v.at_t = m0;
      break;
    }
  }

  if (q < mc) {
    if (nf == 3) return carry(ms, 1.0, q, 3);
    return carry(v.at_c, mc, q, 3);
  }
  if (q <= mb) return carry(v.at_c, mc, q, 4);
  if (q <= mt) return carry(v.at_b, mb, q, 5);
  return carry(v.at_t, mt, q, 6);
}

}  // namespace ruxa
