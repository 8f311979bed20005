// The points of the g g -> Z H fiducial Monte Carlo: integrated by plain
// Monte Carlo over the hypercube they give the hadronic cross section of
// ggzh::HadronicCrossSection (analytic stand-in densities, one-loop alpha_s,
// three scale pairs); the event is the phase-space point the weight
// describes (momentum conservation, mass shells, the angles of the axes read
// back from the momenta); the scale pairs share one matrix element and take
// their own alpha_s and densities; the same bits on several threads.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "common/constants.hpp"
#include "common/error.hpp"
#include "kernel/ggzh/cross_section.hpp"
#include "kernel/ggzh/fiducial_point.hpp"
#include "tests/kernel/fake_proton.hpp"

namespace ruxa::ggzh {
namespace {

using vhdiff::FourVector;

using test::running_alphas;

FiducialPointSetup charged_setup() {
  FiducialPointSetup s;
  s.sqrts = 13600.0;
  s.leptons = z_lepton_couplings(vhdiff::ElectroweakInputs{}, vhdiff::kChargedLepton);
  s.charges = vhdiff::kZll;
  s.mb = 4.75;
  return s;
}

std::array<double, 8> uniform_point(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::array<double, 8> x{};
  for (double& v : x) v = u(rng);
  return x;
}

TEST(GgzhFiducialPoints, MonteCarloReproducesTheHadronicCrossSection) {
  const Parameters p;
  const test::FakeProton pdf;
  auto alphas = [](double q) { return running_alphas(q); };
  const std::vector<vh::ScalePair> pairs = {{1.0, 1.0}, {2.0, 2.0}, {0.5, 0.5}};
  const FiducialPoints points(p, charged_setup(), pairs, pdf, alphas);

  const HadronicCrossSection reference(p, 13600.0);
  const DensityGluons gluons{pdf};
  // Plain Monte Carlo; the per-pair sums in point order.
  constexpr int kCalls = 40000;
  std::mt19937_64 rng(20270102);
  double sum[3] = {0.0, 0.0, 0.0}, sum2[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < kCalls; ++i) {
    const std::array<double, 8> u = uniform_point(rng);
    const FiducialPoint pt = points.at(u);
    for (int k = 0; k < 3; ++k) {
      sum[k] += pt.weight[k];
      sum2[k] += pt.weight[k] * pt.weight[k];
    }
  }
  for (int k = 0; k < 3; ++k) {
    const double mean = sum[k] / kCalls;
    const double error = std::sqrt((sum2[k] / kCalls - mean * mean) / (kCalls - 1));
    const Scale sc{pairs[k].xi_r, 0.0};
    const double want = reference.sigma(gluons, alphas, sc, sc);
    EXPECT_LT(error / want, 0.02) << "xi = " << pairs[k].xi_r;  // the comparison has teeth
    EXPECT_NEAR(mean, want, 4.0 * error) << "xi = " << pairs[k].xi_r << ": " << mean << " +- " << error
                                         << " pb against " << want << " pb";
  }
}

// The same integral by a product rule, so that the Jacobians are checked to
// 1e-3: Gauss-Legendre in u0 on two panels split at M(ZH) = 2 mt (sigma_hat
// has square-root behaviour at both ends), in u1 and u2; the lepton
// direction on the six points +-x', +-y', +-z' (the decay distribution is
// quadratic in the direction, so their mean is the exact sphere average);
// the weight does not depend on the Z azimuth or the b direction.
TEST(GgzhFiducialPoints, CubatureReproducesTheHadronicCrossSection) {
  const Parameters p;
  const test::FakeProton pdf;
  auto alphas = [](double q) { return running_alphas(q); };
  const std::vector<vh::ScalePair> pairs = {{1.0, 1.0}};
  const FiducialPointSetup setup = charged_setup();
  const FiducialPoints points(p, setup, pairs, pdf, alphas);
  const double ltmin = 2.0 * std::log((p.mz + p.mh) / setup.sqrts);
  const double u_top = 1.0 - 2.0 * std::log(2.0 * p.mt / setup.sqrts) / ltmin;
  const GaussLegendre r0(16), r1(12), r2(8);
  const double leptons[6][2] = {{1.0, 0.0}, {0.0, 0.0}, {0.5, 0.0}, {0.5, 0.5}, {0.5, 0.25}, {0.5, 0.75}};
  double sum = 0.0;
  for (const auto& [a, b] : {std::pair{0.0, u_top}, std::pair{u_top, 1.0}}) {
    for (std::size_t i = 0; i < r0.x.size(); ++i) {
      const double u0 = a + (b - a) * 0.5 * (r0.x[i] + 1.0);
      for (std::size_t j = 0; j < r1.x.size(); ++j) {
        for (std::size_t k = 0; k < r2.x.size(); ++k) {
          double mean = 0.0;
          for (const auto& l : leptons) {
            const std::array<double, 8> u = {u0, 0.5 * (r1.x[j] + 1.0), 0.5 * (r2.x[k] + 1.0), 0.3, l[0], l[1], 0.6, 0.2};
            mean += points.at(u).weight[0] / 6.0;
          }
          sum += 0.5 * (b - a) * r0.w[i] * 0.5 * r1.w[j] * 0.5 * r2.w[k] * mean;
        }
      }
    }
  }
  const HadronicCrossSection reference(p, setup.sqrts);
  const double want = reference.sigma(DensityGluons{pdf}, alphas);
  EXPECT_NEAR(sum / want, 1.0, 1e-3) << sum << " pb against " << want << " pb";
}

// The event is the point of the weight: four-momentum conservation, the Z and
// H mass shells, and the hypercube's angles read back from the momenta.
TEST(GgzhFiducialPoints, EventIsThePhaseSpacePointOfTheAxes) {
  const Parameters p;
  const test::FakeProton pdf;
  auto alphas = [](double q) { return running_alphas(q); };
  const std::vector<vh::ScalePair> pairs = {{1.0, 1.0}};
  FiducialPointSetup nu = charged_setup();
  nu.leptons = z_lepton_couplings(vhdiff::ElectroweakInputs{}, vhdiff::kNeutrino);
  nu.charges = vhdiff::kZnunu;
  std::mt19937_64 rng(7);
  for (const FiducialPointSetup& setup : {charged_setup(), nu}) {
    const FiducialPoints points(p, setup, pairs, pdf, alphas);
    for (int i = 0; i < 20; ++i) {
      const std::array<double, 8> u = uniform_point(rng);
      const FiducialPoint pt = points.at(u);
      ASSERT_TRUE(pt.valid);
      ASSERT_GT(pt.weight[0], 0.0);
      const vhdiff::FiducialEvent& ev = pt.event;
      EXPECT_TRUE(ev.decayed);
      EXPECT_EQ(ev.lepton_charged, setup.charges.lepton);
      EXPECT_EQ(ev.antilepton_charged, setup.charges.antilepton);
      const FourVector tot = ev.lepton + ev.antilepton + ev.b + ev.bbar;
      const double scale = tot.e;
      EXPECT_NEAR(tot.x / scale, 0.0, 1e-11);
      EXPECT_NEAR(tot.y / scale, 0.0, 1e-11);
      EXPECT_NEAR(vhdiff::m2(ev.v) / (p.mz * p.mz), 1.0, 1e-9);
      EXPECT_NEAR(vhdiff::m2(ev.h) / (p.mh * p.mh), 1.0, 1e-9);
      EXPECT_NEAR(vhdiff::m2(ev.lepton) / (scale * scale), 0.0, 1e-12);
      EXPECT_NEAR(vhdiff::m2(ev.b) / (setup.mb * setup.mb), 1.0, 1e-6);
      // The incoming gluons from the total: x1,2 = (E +- pz)/sqrt(S).
      const double x1 = (tot.e + tot.z) / setup.sqrts, x2 = (tot.e - tot.z) / setup.sqrts;
      const FourVector p1{0.5 * x1 * setup.sqrts, 0.0, 0.0, 0.5 * x1 * setup.sqrts};
      const FourVector p2{0.5 * x2 * setup.sqrts, 0.0, 0.0, -0.5 * x2 * setup.sqrts};
      const DecayedKinematics dk = decayed_kinematics(p1, p2, ev.lepton, ev.antilepton);
      const double tau_min = std::pow((p.mz + p.mh) / setup.sqrts, 2);
      EXPECT_NEAR(std::log(dk.s / (setup.sqrts * setup.sqrts)), std::log(tau_min) * (1.0 - u[0]), 1e-10);
      EXPECT_NEAR(0.5 * std::log(x1 / x2), 0.5 * std::log(x1 * x2) * (1.0 - 2.0 * u[1]), 1e-10);
      EXPECT_NEAR(dk.cos_theta, 2.0 * u[2] - 1.0, 1e-10);
      const FourVector z_cm = vhdiff::boost_to_rest(ev.v, p1 + p2);
      EXPECT_NEAR(std::remainder(std::atan2(z_cm.y, z_cm.x) - 2.0 * kPi * u[3], 2.0 * kPi), 0.0, 1e-9);
      EXPECT_NEAR(dk.lepton.cos_theta, 2.0 * u[4] - 1.0, 1e-9);
      EXPECT_NEAR(std::remainder(dk.lepton.phi - 2.0 * kPi * u[5], 2.0 * kPi), 0.0, 1e-8);
      const FourVector b_rest = vhdiff::boost_to_rest(ev.b, ev.h);
      const double pb = std::sqrt(b_rest.x * b_rest.x + b_rest.y * b_rest.y + b_rest.z * b_rest.z);
      EXPECT_NEAR(b_rest.z / pb, 2.0 * u[6] - 1.0, 1e-9);
      // The weight's matrix element is the one of the event's momenta.
      const ZDecay decay{setup.leptons};
      const double from_event = decayed_squared_matrix_element(p, p1, p2, ev.lepton, ev.antilepton, decay);
      const double from_axes = decayed_squared_matrix_element(p, dk.s, 2.0 * u[2] - 1.0,
                                                              {2.0 * u[4] - 1.0, 2.0 * kPi * u[5]}, decay);
      // The momenta carry the rounding of two boosts, which the loop amplitudes amplify.
      EXPECT_NEAR(from_event / from_axes, 1.0, 1e-6);
    }
  }
}

// Every pair shares the matrix element: its weight is that of a run with
// this pair alone, and the ratios between pairs are those of alpha_s^2 and
// of the gluon densities at the pair's scales, for a dynamic and a fixed mu0.
TEST(GgzhFiducialPoints, ScalePairsTakeTheirOwnCouplingAndDensities) {
  const Parameters p;
  const test::FakeProton pdf;
  std::vector<double> asked;
  auto alphas = [&asked](double q) {
    asked.push_back(q);
    return running_alphas(q);
  };
  const std::vector<vh::ScalePair> pairs = {{1.0, 1.0}, {2.0, 1.0}, {1.0, 2.0}, {0.5, 0.5}, {2.0, 1.0}};
  std::mt19937_64 rng(11);
  for (const bool fixed : {false, true}) {
    FiducialPointSetup setup = charged_setup();
    if (fixed) {
      setup.scale = vhdiff::ScaleChoice::fixed;
      setup.fixed_scale = 216.1876;
    }
    const FiducialPoints all(p, setup, pairs, pdf, alphas);
    EXPECT_EQ(all.pairs(), pairs.size());
    for (int i = 0; i < 5; ++i) {
      const std::array<double, 8> u = uniform_point(rng);
      asked.clear();
      const FiducialPoint pt = all.at(u);
      const double mu0 = fixed ? setup.fixed_scale : std::sqrt(vhdiff::m2(pt.event.v + pt.event.h));
      // alpha_s once per distinct xi_r: 1, 2, 0.5.
      ASSERT_EQ(asked.size(), 3u);
      EXPECT_NEAR(asked[0] / mu0, 1.0, 1e-12);
      EXPECT_NEAR(asked[1] / mu0, 2.0, 1e-12);
      EXPECT_NEAR(asked[2] / mu0, 0.5, 1e-12);
      for (std::size_t k = 0; k < pairs.size(); ++k) {
        const std::vector<vh::ScalePair> one = {pairs[k]};
        const FiducialPoints single(p, setup, one, pdf, alphas);
        EXPECT_EQ(single.at(u).weight[0], pt.weight[k]) << "pair " << k;
      }
      EXPECT_EQ(pt.weight[1], pt.weight[4]);
      // xi_r = 2 against 1: alpha_s^2 only.
      EXPECT_NEAR(pt.weight[1] / pt.weight[0], std::pow(running_alphas(2.0 * mu0) / running_alphas(mu0), 2), 1e-13);
      // xi_f = 2 against 1: the gluons only.
      const double x1 = (pt.event.v.e + pt.event.h.e + pt.event.v.z + pt.event.h.z) / setup.sqrts;
      const double x2 = (pt.event.v.e + pt.event.h.e - pt.event.v.z - pt.event.h.z) / setup.sqrts;
      PartonArray a1, a2, b1, b2;
      pdf.struc_pair(x1, x2, mu0, a1, a2);
      pdf.struc_pair(x1, x2, 2.0 * mu0, b1, b2);
      EXPECT_NEAR(pt.weight[2] / pt.weight[0],
                  b1[parton_slot(0)] * b2[parton_slot(0)] / (a1[parton_slot(0)] * a2[parton_slot(0)]), 1e-9);
    }
  }
}

// Concurrent points are the serial ones bit for bit (each thread has its own loop-integral objects).
TEST(GgzhFiducialPoints, SameBitsOnEveryThread) {
  const Parameters p;
  const test::FakeProton pdf;
  auto alphas = [](double q) { return running_alphas(q); };
  const std::vector<vh::ScalePair> pairs = {{1.0, 1.0}, {2.0, 0.5}};
  const FiducialPoints points(p, charged_setup(), pairs, pdf, alphas);
  std::mt19937_64 rng(3);
  std::vector<std::array<double, 8>> us(48);
  for (auto& u : us) u = uniform_point(rng);
  std::vector<FiducialPoint> serial(us.size()), parallel(us.size());
  for (std::size_t i = 0; i < us.size(); ++i) serial[i] = points.at(us[i]);
  const long n = static_cast<long>(us.size());
#pragma omp parallel for num_threads(4) schedule(dynamic, 1)
  for (long j = 0; j < n; ++j) parallel[static_cast<std::size_t>(j)] = points.at(us[static_cast<std::size_t>(j)]);
  for (std::size_t i = 0; i < us.size(); ++i) {
    EXPECT_EQ(parallel[i].weight[0], serial[i].weight[0]) << i;
    EXPECT_EQ(parallel[i].weight[1], serial[i].weight[1]) << i;
    EXPECT_EQ(parallel[i].event.lepton.x, serial[i].event.lepton.x) << i;
  }
}

TEST(GgzhFiducialPoints, ThresholdHasNoPhaseSpace) {
  const Parameters p;
  const test::FakeProton pdf;
  auto alphas = [](double q) { return running_alphas(q); };
  const std::vector<vh::ScalePair> pairs = {{1.0, 1.0}, {2.0, 2.0}};
  const FiducialPoints points(p, charged_setup(), pairs, pdf, alphas);
  const std::array<double, 8> u = {0.0, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
  const FiducialPoint pt = points.at(u);
  EXPECT_FALSE(pt.valid);
  EXPECT_EQ(pt.weight[0], 0.0);
  EXPECT_EQ(pt.weight[1], 0.0);
  // Just above it the weight is finite and positive (|M|^2 frozen where pT(Z) < 1 GeV).
  const std::array<double, 8> v = {1e-9, 0.3, 0.999999, 0.5, 0.6, 0.7, 0.8, 0.9};
  const FiducialPoint near = points.at(v);
  EXPECT_TRUE(near.valid);
  EXPECT_GT(near.weight[0], 0.0);
  EXPECT_TRUE(std::isfinite(near.weight[0]));
}

TEST(GgzhFiducialPoints, SetupFromTheVhdiffIntegrands) {
  vhdiff::HadronicSetup h;
  h.sqrts = 13000.0;
  h.scale = vhdiff::ScaleChoice::fixed;
  h.fixed_scale = 216.0;
  h.ps.mb = 4.2;
  const vhdiff::ElectroweakInputs ew;
  const FiducialPointSetup ll = fiducial_point_setup(h, ew, vhdiff::kChargedLepton);
  EXPECT_EQ(ll.sqrts, 13000.0);
  EXPECT_EQ(ll.scale, vhdiff::ScaleChoice::fixed);
  EXPECT_EQ(ll.fixed_scale, 216.0);
  EXPECT_EQ(ll.mb, 4.2);
  EXPECT_TRUE(ll.charges.lepton && ll.charges.antilepton);
  EXPECT_EQ(ll.leptons.cl, z_lepton_couplings(ew, vhdiff::kChargedLepton).cl);
  const FiducialPointSetup nn = fiducial_point_setup(h, ew, vhdiff::kNeutrino);
  EXPECT_FALSE(nn.charges.lepton || nn.charges.antilepton);
  EXPECT_EQ(nn.leptons.cr, 0.0);
}

TEST(GgzhFiducialPoints, RefusesSetupsThatCannotRun) {
  const Parameters p;
  const test::FakeProton pdf;
  auto alphas = [](double q) { return running_alphas(q); };
  const std::vector<vh::ScalePair> one = {{1.0, 1.0}};
  const std::vector<vh::ScalePair> none;
  const std::vector<vh::ScalePair> ten(10, vh::ScalePair{1.0, 1.0});
  const std::vector<vh::ScalePair> negative = {{1.0, -2.0}};
  auto with = [](auto change) {
    FiducialPointSetup s = charged_setup();
    change(s);
    return s;
  };
  const struct {
    const char* what;
    FiducialPointSetup setup;
    const std::vector<vh::ScalePair>* pairs;
  } cases[] = {
      {"energy below threshold", with([](FiducialPointSetup& s) { s.sqrts = 200.0; }), &one},
      {"no coupling", with([](FiducialPointSetup& s) { s.leptons = {0.0, 0.0}; }), &one},
      {"fixed scale 0", with([](FiducialPointSetup& s) { s.scale = vhdiff::ScaleChoice::fixed; }), &one},
      {"b mass", with([](FiducialPointSetup& s) { s.mb = 70.0; }), &one},
      {"frozen pT", with([](FiducialPointSetup& s) { s.frozen_pt = 0.0; }), &one},
      {"no pair", charged_setup(), &none},
      {"ten pairs", charged_setup(), &ten},
      {"negative xi_f", charged_setup(), &negative},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(FiducialPoints(p, c.setup, *c.pairs, pdf, alphas), Error) << c.what;
  }
}

}  // namespace
}  // namespace ruxa::ggzh
