/*
 * Evaluates the strong coupling alpha_s as a function of Q^2 from the entries of a set. The
 * constructor picks one of three methods by AlphaS_Type and checks the entries it needs; alphas_q2
 * then dispatches to table interpolation, the Lambda expansion or integration of the evolution
 * equation. The last two share the quark masses and nf_max_ through flavours. ode_alphas reaches
 * the same constructor from plain numbers by building the settings itself.
 */
#include "pdf/lhapdf/set_alphas.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/error.hpp"
#include "common/number_text.hpp"

namespace ruxa {

namespace {

constexpr double kPi = 3.141592653589793;

double real_entry(const lhagrid::Settings& s, std::string_view key, const std::string& where) {
  const std::string* text = s.find(key);
  double v = 0.0;
  if (text == nullptr) throw PdfError(where + ": the strong coupling needs the entry " + std::string(key));
  if (!lhagrid::parse_real(*text, v)) {
    throw PdfError(where + " (" + s.origin(key) + "): " + std::string(key) + " = '" + *text + "' is not a number");
  }
  return v;
}

// The fallback covers only an absent entry; one that is present but not a number still throws.
double real_or(const lhagrid::Settings& s, std::string_view key, double fallback, const std::string& where) {
  return s.has(key) ? real_entry(s, key, where) : fallback;
}

std::vector<double> real_list(const lhagrid::Settings& s, std::string_view key, const std::string& where) {
  const std::string* text = s.find(key);
  if (text == nullptr) throw PdfError(where + ": AlphaS_Type ipol needs the entry " + std::string(key));
  std::vector<double> out;
  for (const std::string& item : lhagrid::list_items(*text, where + " (" + s.origin(key) + ")")) {
    double v = 0.0;
    if (!lhagrid::parse_real(item, v)) {
      throw PdfError(where + " (" + s.origin(key) + "): " + std::string(key) + " item '" + item + "' is not a number");
    }
    out.push_back(v);
  }
  return out;
}

// Coefficients of d alpha / d ln Q^2 = -(b0 a^2 + b1 a^3 + b2 a^4 + b3 a^5).
struct Beta {
  double b0, b1, b2, b3;
};

// For nf = 5, b0 = 23 / (12 pi), about 0.610, and b1 = 58 / (24 pi^2), about 0.245.
Beta beta(int nf) {
  const double n = nf;
  const double kZeta3 = 1.2020569031595942;
  Beta b{};
  b.b0 = (33.0 - 2.0 * n) / (12.0 * kPi);
  b.b1 = (153.0 - 19.0 * n) / (24.0 * kPi * kPi);
  b.b2 = (2857.0 - 5033.0 / 9.0 * n + 325.0 / 27.0 * n * n) / (128.0 * kPi * kPi * kPi);
  b.b3 = ((149753.0 / 6.0 + 3564.0 * kZeta3) - (1078361.0 / 162.0 + 6508.0 / 27.0 * kZeta3) * n +
          (50065.0 / 162.0 + 6472.0 / 81.0 * kZeta3) * n * n + 1093.0 / 729.0 * n * n * n) /
         (256.0 * kPi * kPi * kPi * kPi);
  return b;
}

// The series is cut by loop count: loops = 1 keeps b0 alone, and each further loop adds one power
// of a. The minus sign makes alpha_s fall as Q^2 grows while the sum is positive.
double beta_value(double a, const Beta& b, int loops) {
  double r = b.b0;
  if (loops >= 2) r += b.b1 * a;
  if (loops >= 3) r += b.b2 * a * a;
  if (loops >= 4) r += b.b3 * a * a * a;
  return -a * a * r;
}

}  // namespace

SetAlphas::SetAlphas(const lhagrid::Settings& s, const std::string& where) {
  const std::string type = s.text_or("AlphaS_Type", "analytic");
  order_ = static_cast<int>(s.integer_or("AlphaS_OrderQCD", 1));
  if (order_ < 0 || order_ > 3) {
    throw PdfError(where + " (" + s.origin("AlphaS_OrderQCD") + "): AlphaS_OrderQCD = " + number_text(order_) +
                   " is outside 0..3");
  }
  // NaN marks an absent AlphaS_MZ; only the ode branch insists on a value.
  alphas_mz_ = s.has("AlphaS_MZ") ? real_entry(s, "AlphaS_MZ", where) : std::numeric_limits<double>::quiet_NaN();
  mz_ = real_or(s, "MZ", 91.1876, where);
  mass_[1] = real_or(s, "MDown", 0.0, where);
  mass_[2] = real_or(s, "MUp", 0.0, where);
  mass_[3] = real_or(s, "MStrange", 0.0, where);
  mass_[4] = real_or(s, "MCharm", 1.29, where);
  mass_[5] = real_or(s, "MBottom", 4.19, where);
  mass_[6] = real_or(s, "MTop", 172.9, where);
  // AlphaS_NumFlavors wins over NumFlavors, and 5 is used if neither is set. A result outside 3..6
  // becomes 6, so flavours may then count up to top.
  nf_max_ = static_cast<int>(s.integer_or("AlphaS_NumFlavors", s.integer_or("NumFlavors", 5)));
  if (nf_max_ < 3 || nf_max_ > 6) nf_max_ = 6;

  if (type == "ipol") {
    kind_ = Kind::ipol;
    std::vector<double> qs = real_list(s, "AlphaS_Qs", where);
    as_ = real_list(s, "AlphaS_Vals", where);
    if (qs.size() != as_.size() || qs.size() < 2) {
      throw PdfError(where + ": AlphaS_Qs has " + number_text(qs.size()) + " values and AlphaS_Vals " +
                     number_text(as_.size()) + "; both need the same number, at least 2");
    }
    for (std::size_t i = 0; i < qs.size(); ++i) {
      // The negated comparisons also refuse NaN. Equal neighbouring Q values pass, because a
      // repeat marks a subgrid boundary.
      if (!(qs[i] > 0.0) || !(as_[i] > 0.0) || (i > 0 && qs[i] < qs[i - 1])) {
        throw PdfError(where + ": AlphaS_Qs / AlphaS_Vals entry " + number_text(i + 1) + " (Q = " +
                       number_text(qs[i]) + ", alpha_s = " + number_text(as_[i]) +
                       ") is not positive or the Q values decrease there");
      }
      q2s_.push_back(qs[i] * qs[i]);
    }
    // A repeated Q closes a subgrid and opens the next one.
    Subgrid cur;
    double start = q2s_.front();
    for (std::size_t i = 0; i < q2s_.size(); ++i) {
      // Q values 1, 4.5, 4.5, 10 give the subgrids {1, 4.5} and {4.5, 10}, starting at Q^2 = 1 and
      // 20.25. Each keeps its own alpha_s at 4.5, so the coupling may jump there.
      if (i > 0 && q2s_[i] == q2s_[i - 1] && !cur.as.empty()) {
        subgrids_.push_back(cur);
        subgrid_start_.push_back(start);
        cur = Subgrid{};
        start = q2s_[i];
      }
      cur.q2.push_back(q2s_[i]);
      cur.logq2.push_back(std::log(q2s_[i]));
      cur.as.push_back(as_[i]);
    }
    subgrids_.push_back(cur);
    subgrid_start_.push_back(start);
    for (const Subgrid& g : subgrids_) {
      // Interpolation needs an interval in each subgrid. A Q given three times, or a repeat at
      // either end of the list, leaves a lone knot and is refused here.
      if (g.as.size() < 2) throw PdfError(where + ": AlphaS_Qs has a subgrid of a single knot");
    }
  } else if (type == "analytic") {
    kind_ = Kind::analytic;
    // Indexed directly by flavour number, hence 7 slots; NaN marks a flavour number without a
    // Lambda.
    lambda_.assign(7, std::numeric_limits<double>::quiet_NaN());
    // Starts as an empty range that the loop widens to the Lambdas present, replacing the limit
    // taken from NumFlavors. With only Lambda4 and Lambda5 the range becomes 4..5.
    nf_min_ = 7;
    nf_max_ = -1;
    for (int nf = 3; nf <= 6; ++nf) {
      const std::string key = "AlphaS_Lambda" + number_text(nf);
      if (!s.has(key)) continue;
      lambda_[static_cast<std::size_t>(nf)] = real_entry(s, key, where);
      nf_min_ = std::min(nf_min_, nf);
      nf_max_ = std::max(nf_max_, nf);
    }
    if (nf_max_ < 0) throw PdfError(where + ": AlphaS_Type analytic needs AlphaS_Lambda3 ... AlphaS_Lambda6");
  } else if (type == "ode") {
    kind_ = Kind::ode;
    // The finiteness test also catches the NaN left by a missing AlphaS_MZ.
    if (!std::isfinite(alphas_mz_) || !(alphas_mz_ > 0.0)) {
      throw PdfError(where + ": AlphaS_Type ode needs a positive AlphaS_MZ");
    }
  } else {
    throw PdfError(where + " (" + s.origin("AlphaS_Type") + "): AlphaS_Type '" + type +
                   "' is not one of ipol, analytic, ode");
  }
}

const char* SetAlphas::kind_name() const {
  switch (kind_) {
    case Kind::ipol: return "ipol";
    case Kind::analytic: return "analytic";
    case Kind::ode: return "ode";
  }
  return "?";
}

double SetAlphas::alphas_q2(double q2) const {
  switch (kind_) {
    case Kind::ipol: return ipol(q2);
    case Kind::analytic: return analytic(q2);
    case Kind::ode: return ode(q2);
  }
  return std::numeric_limits<double>::quiet_NaN();
}

// A quark counts from Q equal to its mass upward, with 3 as the floor and nf_max_ as the ceiling.
// With the default masses and nf_max_ = 5, Q = 3 gives 4 and Q = 200 still gives 5.
int SetAlphas::flavours(double q) const {
  int nf = 3;
  for (int k = 4; k <= nf_max_; ++k)
    if (q >= mass_[k]) nf = k;
  return nf;
}

double SetAlphas::ipol(double q2) const {
  if (q2 < q2s_.front()) {
    // Constant slope in a log-log plot, from the first interval of non-zero length.
    std::size_t next = 1;
    while (next + 1 < q2s_.size() && q2s_[next] == q2s_[0]) ++next;
    // Not zero, because the constructor refuses a first subgrid of one knot, so the first two Q
    // values differ.
    const double dlogq2 = std::log10(q2s_[next] / q2s_[0]);
    const double dlogas = std::log10(as_[next] / as_[0]);
    const double loggrad = dlogas / dlogq2;
    // A power law through the two knots: with alpha_s = 0.4 at Q^2 = 1 and 0.3 at Q^2 = 2 the
    // exponent is about -0.415, which gives about 0.533 at Q^2 = 0.5.
    return as_[0] * std::pow(q2 / q2s_[0], loggrad);
  }
  // Above the table the coupling is frozen at its last value.
  if (q2 > q2s_.back()) return as_.back();

  // The last subgrid starting at or below q2.
  const auto it = std::upper_bound(subgrid_start_.begin(), subgrid_start_.end(), q2);
  // The first start is the first knot, which q2 has reached, so the subtraction can't underflow.
  // At a repeated Q the upper subgrid is used.
  const Subgrid& g = subgrids_[static_cast<std::size_t>(it - subgrid_start_.begin()) - 1];
  const std::size_t n = g.as.size();
  // The knot at or below q2 (the second-last knot at the top end), searched in Q^2.
  std::size_t i = static_cast<std::size_t>(std::upper_bound(g.q2.begin(), g.q2.end(), q2) - g.q2.begin());
  // Only a q2 on the table's last knot gets here: with 3 knots the search returns 3, and the two
  // decrements give i = 1, the last interval.
  if (i == n) i -= 1;
  i -= 1;
  const double logq2 = std::log(q2);

  // Slopes in ln Q^2 use knots of this subgrid alone, so a jump at a flavour threshold doesn't
  // leak into the curve on either side.
  auto forward = [&](std::size_t k) { return (g.as[k + 1] - g.as[k]) / (g.logq2[k + 1] - g.logq2[k]); };
  auto backward = [&](std::size_t k) { return (g.as[k] - g.as[k - 1]) / (g.logq2[k] - g.logq2[k - 1]); };
  auto central = [&](std::size_t k) { return 0.5 * (forward(k) + backward(k)); };
  double d0 = 0.0, d1 = 0.0;
  // Central differences need a neighbour on both sides, so an end knot takes the one-sided slope.
  // Two knots leave a single slope for both ends.
  if (n == 2) {
    d0 = d1 = forward(0);
  } else if (i == 0) {
    d0 = forward(i);
    d1 = central(i + 1);
  } else if (i == n - 2) {
    d0 = central(i);
    d1 = backward(i + 1);
  } else {
    d0 = central(i);
    d1 = central(i + 1);
  }
  const double dlogq2 = g.logq2[i + 1] - g.logq2[i];
  const double t = (logq2 - g.logq2[i]) / dlogq2;
  const double t2 = t * t;
  const double t3 = t2 * t;
  // Cubic Hermite form: t = 0 returns as[i] and t = 1 returns as[i + 1]. The slopes are per unit
  // of ln Q^2, so the interval length converts them to slopes in t.
  const double p0 = (2 * t3 - 3 * t2 + 1) * g.as[i];
  const double m0 = (t3 - 2 * t2 + t) * (d0 * dlogq2);
  const double p1 = (-2 * t3 + 3 * t2) * g.as[i + 1];
  const double m1 = (t3 - t2) * (d1 * dlogq2);
  return p0 + m0 + p1 + m1;
}

double SetAlphas::analytic(double q2) const {
  const double q = std::sqrt(q2);
  // The clamp keeps nf within the Lambdas given, and the loop below steps down over gaps: with
  // only Lambda3 and Lambda5, a Q in the four-flavour region uses Lambda3.
  int nf = std::clamp(flavours(q), nf_min_, nf_max_);
  while (nf > nf_min_ && !std::isfinite(lambda_[static_cast<std::size_t>(nf)])) --nf;
  const double lam = lambda_[static_cast<std::size_t>(nf)];
  const Beta b = beta(nf);
  // The expansion runs in 1/t, so it is meant for q2 well above lam^2, where t is large and
  // positive.
  const double t = std::log(q2 / (lam * lam));
  const double lt = std::log(t);
  const int nl = loops();
  double r = 1.0;
  if (nl >= 2) r -= b.b1 / (b.b0 * b.b0) * lt / t;
  // The highest term here; four loops give the same value as three.
  if (nl >= 3) {
    r += (b.b1 * b.b1 * (lt * lt - lt - 1.0) + b.b0 * b.b2) / (b.b0 * b.b0 * b.b0 * b.b0 * t * t);
  }
  return r / (b.b0 * t);
}

double SetAlphas::ode(double q2) const {
  // Fourth-order Runge-Kutta in ln Q^2 from MZ, at most 0.02 per step, the
  // flavour number changing (alpha_s continuous) at each quark mass crossed.
  const int nl = loops();
  double a = alphas_mz_;
  double l = std::log(mz_ * mz_);
  const double target = std::log(q2);
  // The sign lets the same comparisons serve for running up and down from MZ.
  const double dir = target >= l ? 1.0 : -1.0;
  while ((target - l) * dir > 0.0) {
    // The next threshold in the direction of travel, or the target.
    double stop = target;
    for (int k = 4; k <= 6; ++k) {
      const double lt = std::log(mass_[k] * mass_[k]);
      // The strict tests leave out a threshold already reached, so each pass moves l on. The
      // nearest mass before the target wins, and a mass of 0 is no threshold.
      if (mass_[k] > 0.0 && (lt - l) * dir > 0.0 && (stop - lt) * dir > 0.0) stop = lt;
    }
    // The exponent is half the midpoint in ln Q^2, so this is Q in the middle of the stretch.
    // Asking there avoids a tie at the mass itself: running down from MZ to a bottom mass of 4.19
    // asks at about 19.5 and gets 5 flavours.
    const int nf = flavours(std::exp(0.25 * (l + stop)));
    const Beta b = beta(nf);
    const double span = stop - l;
    // A span of 0.05 takes 3 steps. Dividing the span evenly makes the last step end on the stop,
    // and h is negative when running down.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(span) / 0.02)));
    const double h = span / steps;
    for (int k = 0; k < steps; ++k) {
      // The derivative depends on a alone, so the intermediate stages need no position in ln Q^2.
      const double k1 = beta_value(a, b, nl);
      const double k2 = beta_value(a + 0.5 * h * k1, b, nl);
      const double k3 = beta_value(a + 0.5 * h * k2, b, nl);
      const double k4 = beta_value(a + h * k3, b, nl);
      a += h / 6.0 * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
    }
    // Assigned rather than summed from steps, so l equals the target exactly on the last pass and
    // the loop ends.
    l = stop;
  }
  return a;
}

// The numbers pass through text so that the constructor's defaults and checks apply here too;
// `origin` stands in for the file name in its messages.
SetAlphas ode_alphas(double alphas_mz, int loops, double mz, double mc, double mb, double mt,
                     const std::string& origin) {
  lhagrid::Settings s;
  s.set("AlphaS_Type", "ode", origin);
  // The entry counts orders from 0, so loops = 1 is stored as 0. Loops outside 1..4 are refused by
  // the constructor.
  s.set("AlphaS_OrderQCD", number_text(loops - 1), origin);
  s.set("AlphaS_MZ", number_text(alphas_mz), origin);
  s.set("MZ", number_text(mz), origin);
  s.set("MCharm", number_text(mc), origin);
  s.set("MBottom", number_text(mb), origin);
  s.set("MTop", number_text(mt), origin);
  // Holds the running at five flavours above the top mass, so mt is a stopping point of the
  // integration but doesn't change the coefficients.
  s.set("AlphaS_NumFlavors", "5", origin);
  return SetAlphas(s, origin);
}

}  // namespace ruxa
