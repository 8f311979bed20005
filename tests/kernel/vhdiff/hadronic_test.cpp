// The hadronic integrands, integrated by VEGAS with a fixed seed over
// analytic stand-in densities, against an independent deterministic
// inclusive calculation: the textbook partonic Born convolved with the
// O(alpha_s) Drell-Yan coefficient functions of kernel/nnlo at mu = M(VH).
// Agreement within four standard deviations for the LO and for the NLO
// correction; and the same digits on one and on several threads.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <span>

#include "common/constants.hpp"
#include "integration/parallel_evaluator.hpp"
#include "integration/random.hpp"
#include "integration/vegas.hpp"
#include "kernel/nnlo/coefficients.hpp"
#include "kernel/vhdiff/hadronic.hpp"
#include "tests/kernel/fake_proton.hpp"
#include "tests/kernel/quadrature.hpp"

namespace ruxa::test {
namespace {

using namespace vhdiff;

constexpr double kSqrtS = 8000.0;

struct Fixture {
  ElectroweakInputs ew;
  std::vector<FlavourLine> lines;
  HadronicSetup setup;
  FakeProton pdf;

  Fixture() {
    lines = z_lines(ew, kChargedLepton);
    for (FlavourLine& l : lines) l.c.gamma_s = 0.0;
    setup.sqrts = kSqrtS;
    setup.ps.mh = ew.mh;
    setup.ps.mv = ew.mz;
    setup.ps.gamma_v = ew.gamma_z;
    setup.scale = ScaleChoice::dynamic;
    setup.unit_branching = true;
  }
};

// GF^2 MZ^4/(288 pi s) (v^2 + a^2) lambda^(1/2) (lambda + 12 x)/(1 - x)^2.
double sigma_born(const ElectroweakInputs& ew, int quark, double s) {
  const Fermion q = quark % 2 == 0 ? kUpQuark : kDownQuark;
  const double sw2 = 1.0 - ew.mw * ew.mw / (ew.mz * ew.mz);
  const double a = 2.0 * q.i3;
  const double v = 2.0 * q.i3 - 4.0 * q.q * sw2;
  const double x = ew.mz * ew.mz / s;
  const double y = ew.mh * ew.mh / s;
  const double lam = (1.0 - x - y) * (1.0 - x - y) - 4.0 * x * y;
  if (lam <= 0.0) return 0.0;
  const double mz4 = ew.mz * ew.mz * ew.mz * ew.mz;
  return ew.gf * ew.gf * mz4 / (288.0 * kPi * s) * (v * v + a * a) * std::sqrt(lam) * (lam + 12.0 * x) /
         ((1.0 - x) * (1.0 - x));
}

// LO and the NLO correction in pb: int dx1 dx2 sum_lines L(x1, x2)
// int dz Delta(z) sigma_B(z s) alpha_s(sqrt(z s))/(2 pi), the plus
// distributions subtracted at z = 1 on the partonic side.
struct Inclusive {
  double lo = 0.0;
  double correction = 0.0;
};

Inclusive inclusive(const Fixture& fx) {
  const double ecm2 = kSqrtS * kSqrtS;
  const double mth = fx.ew.mz + fx.ew.mh;
  const double tau_min = mth * mth / ecm2;
  const Rule rt(8, 16), ry(4, 16), rz(6, 16);
  const auto soft = nnlo::ns_soft(nnlo::ScaleLogs{}).first;
  const auto ns = nnlo::index(nnlo::Channel::ns);
  const auto qg = nnlo::index(nnlo::Channel::qg);
  Inclusive out;
  PartonArray fa{}, fb{};
  for (std::size_t i = 0; i < rt.size(); ++i) {
    // ln tau from ln tau_min to 0 through the smooth step (threshold edge).
    const double t = smooth_step(rt.node[i]);
    const double ltau = std::log(tau_min) * (1.0 - t);
    const double tau = std::exp(ltau);
    const double wt = rt.weight[i] * smooth_step_slope(rt.node[i]) * (-std::log(tau_min)) * tau;
    const double s = tau * ecm2;
    const double z0 = tau_min / tau;
    for (std::size_t j = 0; j < ry.size(); ++j) {
      const double y = 0.5 * ltau * (1.0 - 2.0 * ry.node[j]);
      const double wy = ry.weight[j] * (-ltau);
      const double x1 = std::exp(0.5 * ltau + y), x2 = std::exp(0.5 * ltau - y);
      // Luminosities at mu = M(VH) depend on z through the scale: the
      // densities are taken at each z's Q inside the z integral.
      const auto lum_at = [&](double q, int quark, double& lqq, double& lqg) {
        fx.pdf.struc(x1, q, fa);
        fx.pdf.struc(x2, q, fb);
        const auto A = [&](int k) { return fa[static_cast<std::size_t>(parton_slot(k))] / x1; };
        const auto B = [&](int k) { return fb[static_cast<std::size_t>(parton_slot(k))] / x2; };
        lqq = A(quark) * B(-quark) + A(-quark) * B(quark);
        lqg = (A(quark) + A(-quark)) * B(0) + A(0) * (B(quark) + B(-quark));
      };
      // delta and the plus end points at z = 1, then the z integral; the
      // coefficient functions once per z for every line.
      double g1[5] = {};
      double corr = 0.0;
      for (std::size_t n = 0; n < fx.lines.size(); ++n) {
        const FlavourLine& l = fx.lines[n];
        double lqq1 = 0.0, lqg1 = 0.0;
        lum_at(std::sqrt(s), l.quark, lqq1, lqg1);
        g1[n] = sigma_born(fx.ew, l.quark, s) * running_alphas(std::sqrt(s)) / (2.0 * kPi) * lqq1;
        out.lo += wt * wy * sigma_born(fx.ew, l.quark, s) * lqq1 * kGev2Pb;
        corr += g1[n] * (0.5 * soft.delta + 0.5 * soft.plus[1] * 0.5 * std::pow(std::log1p(-z0), 2) +
                         0.5 * soft.plus[0] * std::log1p(-z0));
      }
      for (std::size_t k = 0; k < rz.size(); ++k) {
        const double u = smooth_step(rz.node[k]);
        const double z = z0 + (1.0 - z0) * u;
        const double wz = rz.weight[k] * smooth_step_slope(rz.node[k]) * (1.0 - z0);
        if (!(z < 1.0)) continue;
        const auto reg = nnlo::regular_parts(z, nnlo::ScaleLogs{});
        const double l1 = std::log1p(-z);
        for (std::size_t n = 0; n < fx.lines.size(); ++n) {
          const FlavourLine& l = fx.lines[n];
          double lqq = 0.0, lqg = 0.0;
          lum_at(std::sqrt(z * s), l.quark, lqq, lqg);
          const double sb = sigma_born(fx.ew, l.quark, z * s) * running_alphas(std::sqrt(z * s)) / (2.0 * kPi);
          corr += wz * (sb * lqq * 0.5 * reg.first[ns] + sb * lqg * 0.5 * reg.first[qg] +
                        0.5 * (soft.plus[0] + soft.plus[1] * l1) / (1.0 - z) * (sb * lqq - g1[n]));
        }
      }
      out.correction += wt * wy * corr * kGev2Pb;
    }
  }
  return out;
}

VegasResult integrate(Integrand f, int ndim, int ncall, const BatchEvaluator& ev, RandomGenerator& rng) {
  std::ostringstream log;
  Vegas vegas(rng, log, ev);
  return vegas.vegasn(f, VegasSettings{0.0, ndim, ncall, 6, 0});
}

TEST(VhHadronicIntegrands, InclusiveLoAndNloAsTheCoefficientFunctions) {
  const Fixture fx;
  const auto alphas = [](double q) { return running_alphas(q); };
  const VhHadronic h(fx.setup, fx.lines, fx.pdf, alphas);
  const Inclusive want = inclusive(fx);
  RandomGenerator rng;
  rng.rstart(12, 34, 56, 78);
  const SerialEvaluator serial;
  const auto lo = integrate([&](std::span<const double> u) { return h.lo(u); }, VhHadronic::kLoAxes, 20000,
                            serial, rng);
  const auto bl = integrate([&](std::span<const double> u) { return h.born_like_nlo(u); },
                            VhHadronic::kBornLikeAxes, 40000, serial, rng);
  const auto re = integrate([&](std::span<const double> u) { return h.real_minus_dipoles(u); },
                            VhHadronic::kRealAxes, 60000, serial, rng);
  EXPECT_LT(lo.stddev, 2e-3 * want.lo);
  EXPECT_LT(std::abs(lo.integral - want.lo), 4.0 * lo.stddev) << lo.integral << " +- " << lo.stddev << " vs " << want.lo;
  const double corr = bl.integral + re.integral;
  const double err = std::hypot(bl.stddev, re.stddev);
  EXPECT_LT(err, 0.01 * std::abs(want.correction));
  EXPECT_LT(std::abs(corr - want.correction), 4.0 * err)
      << bl.integral << " + " << re.integral << " +- " << err << " vs " << want.correction;
}

TEST(VhHadronicIntegrands, SameDigitsOnAnyThreadCount) {
  const Fixture fx;
  const auto alphas = [](double q) { return running_alphas(q); };
  const VhHadronic h(fx.setup, fx.lines, fx.pdf, alphas);
  const auto real = [&](std::span<const double> u) { return h.real_minus_dipoles(u); };
  double first = 0.0;
  for (const int threads : {1, 3}) {
    RandomGenerator rng;
    rng.rstart(1, 2, 3, 4);
    const auto ev = make_evaluator(threads);
    const auto r = integrate(real, VhHadronic::kRealAxes, 5000, *ev, rng);
    if (threads == 1) {
      first = r.integral;
    } else {
      EXPECT_EQ(r.integral, first);
    }
  }
}

}  // namespace
}  // namespace ruxa::test
