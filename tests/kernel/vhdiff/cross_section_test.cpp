// The narrow-width Born integrated over the decay phase space against the
// textbook partonic cross section times BR(V -> l lbar'), and the LO pT(V)
// spectrum of the 2 -> 2 process against its analytic form, bin by bin.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "common/constants.hpp"
#include "kernel/vhdiff/matrix_elements.hpp"
#include "kernel/vhdiff/phase_space.hpp"
#include "tests/kernel/quadrature.hpp"
#include "tests/kernel/vhdiff/common.hpp"
#include "tests/kernel/vhdiff/sheet.hpp"
#include "tests/support/pdfdata.hpp"

namespace ruxa::test {
namespace {

using namespace vhdiff;

struct BornCase {
  const char* name;  // sigmaLO_<name> in the values file
  const char* boson;
  char quark;
};

const BornCase kCases[] = {{"Z_u_e", "Z_ee", 'u'}, {"Z_d_nu", "Z_nn", 'd'}, {"W_u_e", "W", 'u'},
                           {"Z_d_e", "Z_ee", 'd'}, {"Z_u_nu", "Z_nn", 'u'}};

PhaseSpaceSettings settings_of(const Couplings& c) {
  PhaseSpaceSettings s;
  s.mv = c.mv;
  s.gamma_v = c.gamma_v;
  return s;
}

// GF^2 MV^4/(288 pi s) (v^2 + a^2) lambda^(1/2) (lambda + 12 x)/(1 - x)^2 with
// a = 2 I3, v = 2 I3 - 4 Q sW^2 (Z), v = a = sqrt2 (W, |V| = 1), and the
// width kept in the s-channel propagator: (1 - x)^2 -> P_V(s)/s^2.
double textbook(const BornCase& bc, const Couplings& c, double s) {
  const auto ew = sheet_inputs();
  double v2a2 = 4.0;
  if (std::string(bc.boson) != "W") {
    const Fermion q = bc.quark == 'u' ? kUpQuark : kDownQuark;
    const double sw2 = 1.0 - ew.mw * ew.mw / (ew.mz * ew.mz);
    const double a = 2.0 * q.i3;
    const double v = 2.0 * q.i3 - 4.0 * q.q * sw2;
    v2a2 = v * v + a * a;
  }
  const double x = c.mv * c.mv / s;
  const double y = ew.mh * ew.mh / s;
  const double lam = (1.0 - x - y) * (1.0 - x - y) - 4.0 * x * y;
  const double mv4 = c.mv * c.mv * c.mv * c.mv;
  return ew.gf * ew.gf * mv4 / (288.0 * kPi * s) * v2a2 * std::sqrt(lam) * (lam + 12.0 * x) /
         (s_channel(s, c) / (s * s)) * lepton_branching_ratio(c);
}

// (1/2s) int |M_B|^2 dPhi over V cos theta in [c_lo, c_hi] and every other
// angle: Gauss-Legendre in the polar, midpoints in the azimuthal angles
// (exact for the polynomial and trigonometric dependence of the Born).
// `check` sees every generated event.
template <class Check>
double born_integral(const Couplings& c, double sqrt_s, double c_lo, double c_hi, Check check) {
  const FourVector p1{0.5 * sqrt_s, 0.0, 0.0, 0.5 * sqrt_s};
  const FourVector p2{0.5 * sqrt_s, 0.0, 0.0, -0.5 * sqrt_s};
  const PhaseSpaceSettings s = settings_of(c);
  const Rule gl(1, 12);
  const int nphi = 6;
  double sum = 0.0;
  std::array<double, kBornDimensions> u{0.5, 0.5, 0.5, 0.5, 0.3, 0.7, 0.5};
  for (std::size_t i = 0; i < gl.size(); ++i) {
    const double cv = c_lo + (c_hi - c_lo) * gl.node[i];
    u[0] = 0.5 * (cv + 1.0);
    for (int j = 0; j < nphi; ++j) {
      u[1] = (j + 0.5) / nphi;
      for (std::size_t k = 0; k < gl.size(); ++k) {
        u[2] = gl.node[k];
        for (int m = 0; m < nphi; ++m) {
          u[3] = (m + 0.5) / nphi;
          const BornEvent ev = born_phase_space(p1, p2, u, s);
          check(ev);
          sum += gl.weight[i] * 0.5 * (c_hi - c_lo) * gl.weight[k] / (nphi * nphi) * ev.weight *
                 born(c, p1, p2, ev.vh);
        }
      }
    }
  }
  return sum / (2.0 * sqrt_s * sqrt_s);
}

class NarrowWidthBorn : public ::testing::TestWithParam<BornCase> {};

TEST_P(NarrowWidthBorn, EqualsTextbookTimesBranchingRatio) {
  const BornCase& bc = GetParam();
  const Couplings c = couplings_of(bc.boson, bc.quark);
  for (const double sqrt_s : {250.0, 400.0, 1000.0, 3000.0}) {
    const double got = born_integral(c, sqrt_s, -1.0, 1.0, [](const BornEvent&) {});
    EXPECT_NEAR(got / textbook(bc, c, sqrt_s * sqrt_s), 1.0, 1e-13) << bc.name << " at " << sqrt_s;
  }
}

TEST_P(NarrowWidthBorn, TabulatedPartonicCrossSections) {
  std::string why;
  const auto file = VhSheet::find(why);
  if (!file) {
    if (pdfdata_required()) FAIL() << why;
    GTEST_SKIP() << why;
  }
  const VhSheet sheet(*file);
  const BornCase& bc = GetParam();
  const Couplings c = couplings_of(bc.boson, bc.quark);
  for (const auto& row : sheet.rows(std::string("sigmaLO_") + bc.name)) {
    const double sqrt_s = VhSheet::number(row[1].substr(row[1].find('=') + 1));
    // The tabulated integrals keep the width in the lepton-pair propagator
    // only (its narrow-width limit), not in P_V(s) (a relative effect of
    // (MV GammaV)^2/(s - MV^2)^2, 1e-6 at 400 GeV).
    Couplings no_width = c;
    no_width.gamma_s = 0.0;
    const double got = born_integral(no_width, sqrt_s, -1.0, 1.0, [](const BornEvent&) {});
    EXPECT_NEAR(got / VhSheet::number(row[2]), 1.0, 5e-14) << row[0] << " " << row[1];
    EXPECT_NEAR(got / VhSheet::number(row[4]), 1.0, 5e-14) << row[0] << " " << row[1];
  }
}

// dsigma/dcos theta = sigma (3/4) (lambda sin^2 theta + 8 x)/(lambda + 12 x)
// for V at polar angle theta, pT(V) = p sin theta; a pT bin [a, b] collects
// |cos theta| in [c(b), c(a)], c(p) = sqrt(1 - p^2/|p|^2).
TEST_P(NarrowWidthBorn, TransverseMomentumSpectrumIsTheAnalyticOne) {
  const BornCase& bc = GetParam();
  const Couplings c = couplings_of(bc.boson, bc.quark);
  const double sqrt_s = 600.0;
  const double s = sqrt_s * sqrt_s;
  const double mh = sheet_inputs().mh;
  const double x = c.mv * c.mv / s;
  const double lam = kallen_sqrt(1.0, x, mh * mh / s) * kallen_sqrt(1.0, x, mh * mh / s);
  const double pmax = 0.5 * sqrt_s * std::sqrt(lam);
  const double sigma = textbook(bc, c, s);
  const double edges[] = {0.0, 40.0, 75.0, 150.0, 200.0, 250.0, pmax};
  double total = 0.0;
  for (int b = 0; b + 1 < static_cast<int>(std::size(edges)); ++b) {
    const double lo = edges[b], hi = edges[b + 1];
    const double ca = std::sqrt(1.0 - (lo / pmax) * (lo / pmax));
    const double cb = std::sqrt(std::max(0.0, 1.0 - (hi / pmax) * (hi / pmax)));
    const auto in_bin = [&](const BornEvent& ev) {
      const double ptv = pt(ev.vh.l + ev.vh.lb);
      EXPECT_GE(ptv, lo * (1.0 - 1e-12));
      EXPECT_LE(ptv, hi * (1.0 + 1e-12));
    };
    const double got = born_integral(c, sqrt_s, cb, ca, in_bin) + born_integral(c, sqrt_s, -ca, -cb, in_bin);
    const double dc = ca - cb;
    const double analytic =
        sigma * 2.0 * 0.75 * (lam * (dc - (ca * ca * ca - cb * cb * cb) / 3.0) + 8.0 * x * dc) / (lam + 12.0 * x);
    EXPECT_NEAR(got / analytic, 1.0, 1e-12) << bc.name << " bin " << lo << " - " << hi;
    total += got;
  }
  EXPECT_NEAR(total / sigma, 1.0, 1e-13);
}

INSTANTIATE_TEST_SUITE_P(Channels, NarrowWidthBorn, ::testing::ValuesIn(kCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace ruxa::test
