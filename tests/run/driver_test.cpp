/*
 * Checks the grid scan and the arithmetic behind a result block with canned inputs instead of real
 * integrations. A scan pulls estimates from a fake integrator, and in the MSSM case a mass and
 * coupling from a fake Higgs sector, then pushes finished blocks into a collecting sink. The fakes
 * record what they were asked, so the tests can compare the order and arguments of the calls as
 * well as the numbers. Many comparisons are exact, so the order of floating-point additions in the
 * code under test matters.
 */
#include "run/driver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ruxa {
namespace {

// Hands out fixed estimates per channel and records the grid point of every call.
class FedIntegrator : public PointIntegrator {
 public:
  FedIntegrator(Estimate lo, Estimate qq, Estimate gq) : lo_(lo), qq_(qq), gq_(gq) {}
  // Logs the call before answering; a channel other than lo and qq gets the gq estimate.
  Estimate integrate(Channel c, Point p) override {
    calls.push_back({c, p});
    return c == Channel::lo ? lo_ : c == Channel::qq ? qq_ : gq_;
  }
  struct Call {
    Channel channel;
    Point point;
  };
  std::vector<Call> calls;

 private:
  Estimate lo_, qq_, gq_;
};

class Blocks : public BlockSink {
 public:
  void block(const BlockValues& b) override { list.push_back(b); }
  std::vector<BlockValues> list;
};

// Returns half the requested mass, so a test can tell the scan mass ama from the boson mass amh;
// 0.25 is exact in binary.
class FixedHiggs : public HiggsSector {
 public:
  HiggsPoint at(double ama) override {
    asked.push_back(ama);
    return {ama / 2.0, 0.25};
  }
  std::vector<double> asked;
};

ScanSpec grid(std::int32_t nmass, std::int32_t nscale, std::int32_t loop, double ammax = 200.0) {
  ScanSpec s;
  s.ammin = 100.0;
  s.ammax = ammax;
  s.nmass = nmass;
  s.scmin = 0.5;
  s.scmax = 2.0;
  s.nscale = nscale;
  s.loop = loop;
  return s;
}

TEST(ScanValue, GridFormula) {
  // A one-value scan yields its first value; the step (last - first) / (n - 1) would divide by
  // zero here.
  EXPECT_EQ(scan_value(1, 1, 100.0, 300.0), 100.0);
  EXPECT_EQ(scan_value(1, 3, 100.0, 300.0), 100.0);
  EXPECT_EQ(scan_value(2, 3, 100.0, 300.0), 200.0);
  EXPECT_EQ(scan_value(3, 3, 300.0, 100.0), 100.0);  // descending scan
  // The last value is (last - first) + first, which can differ from last in the last bit.
  EXPECT_EQ(scan_value(4, 4, 0.1, 0.7), 3.0 * ((0.7 - 0.1) / 3.0) + 0.1);
}

TEST(Combine, KFactorsAndErrorsAsDefined) {
  BlockValues b;
  // With gv2 = 0.5 the LO value is 0.5 * 2.0 = 1.0, while kqq = 0.6 / 2.0 = 0.3 has no gv2 in it.
  // The channel errors 0.003 and 0.004 give dktot = 0.005.
  combine(0.5, {2.0, 0.02}, {0.6, 0.006}, {-0.2, 0.008}, true, b);
  EXPECT_EQ(b.siglo, 1.0);
  EXPECT_EQ(b.dsiglo, 0.01);
  EXPECT_EQ(b.kqq, 0.3);
  EXPECT_EQ(b.dkqq, 0.003);
  EXPECT_EQ(b.kgq, -0.1);
  EXPECT_EQ(b.dkgq, 0.004);
  EXPECT_EQ(b.ktot, (1.0 + 0.3) + -0.1);
  EXPECT_EQ(b.dktot, std::sqrt(0.004 * 0.004 + 0.003 * 0.003));  // no LO error in it
  EXPECT_EQ(b.signlo, (1.0 + 0.3) + -0.1);
  EXPECT_DOUBLE_EQ(b.signlo, b.siglo * b.ktot);
  EXPECT_EQ(b.dsignlo, std::sqrt(0.004 * 0.004 + (0.003 * 0.003 + 0.01 * 0.01)));
}

TEST(Combine, ZeroLoResultGivesNonFiniteKFactors) {
  BlockValues b;
  combine(1.0, {0.0, 0.0}, {0.1, 0.01}, {0.2, 0.01}, true, b);
  EXPECT_TRUE(std::isinf(b.kqq));
  EXPECT_TRUE(std::isinf(b.dkqq));
  EXPECT_TRUE(std::isinf(b.ktot));
  // The NLO sum is formed from the cross sections, 0.1 + 0.2; the product siglo * ktot would be
  // zero times infinity, a NaN.
  EXPECT_EQ(b.signlo, 0.30000000000000004);
}

TEST(RunScan, VisitsTheGridInOrderWithTheThreeChannels) {
  FedIntegrator integ({2.0, 0.1}, {0.4, 0.01}, {0.2, 0.01});
  Blocks sink;
  run_scan(grid(2, 3, 2), integ, nullptr, sink);
  ASSERT_EQ(sink.list.size(), 6u);
  ASSERT_EQ(integ.calls.size(), 18u);
  const double masses[] = {100.0, 200.0};
  const double scales[] = {0.5, 1.25, 2.0};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Mass is the outer loop and scale the inner one: mass 1, scale 2 is block 1 * 3 + 2 = 5,
      // whose three calls start at 15.
      const auto& b = sink.list[static_cast<std::size_t>(i * 3 + j)];
      EXPECT_EQ(b.amh, masses[i]);
      EXPECT_EQ(b.scalefac, scales[j]);
      EXPECT_EQ(b.ktot, (1.0 + 0.2) + 0.1);
      for (int k = 0; k < 3; ++k) {
        const auto& call = integ.calls[static_cast<std::size_t>((i * 3 + j) * 3 + k)];
        EXPECT_EQ(call.channel, k == 0 ? Channel::lo : k == 1 ? Channel::qq : Channel::gq);
        EXPECT_EQ(call.point.amh, masses[i]);
        EXPECT_EQ(call.point.gv2, 1.0);
        // The classic scan has one scale factor for renormalisation and factorisation.
        EXPECT_EQ(call.point.xi_r, scales[j]);
        EXPECT_EQ(call.point.xi_f, scales[j]);
      }
    }
  }
}

TEST(RunScan, LoOnlyRunsOneIntegrationPerPoint) {
  FedIntegrator integ({2.0, 0.1}, {}, {});
  Blocks sink;
  // The upper mass of 0.0 has no effect because a one-value scan takes the first mass.
  run_scan(grid(1, 2, 1, 0.0), integ, nullptr, sink);
  ASSERT_EQ(integ.calls.size(), 2u);
  EXPECT_EQ(integ.calls[1].channel, Channel::lo);
  EXPECT_EQ(sink.list[0].loop, 1);
  EXPECT_EQ(sink.list[0].siglo, 2.0);
}

TEST(RunScan, EmptyScansWriteNoBlock) {
  FedIntegrator integ({1.0, 0.1}, {}, {});
  Blocks sink;
  for (auto [nm, ns] : {std::pair{0, 3}, {3, 0}, {-1, 1}, {1, -5}}) {
    run_scan(grid(nm, ns, 2), integ, nullptr, sink);
  }
  EXPECT_TRUE(sink.list.empty());
  EXPECT_TRUE(integ.calls.empty());
}

TEST(RunScan, MssmUsesTheChosenBosonAndScalesEveryCrossSection) {
  FedIntegrator integ({2.0, 0.2}, {0.4, 0.04}, {0.2, 0.02});
  Blocks sink;
  FixedHiggs higgs;
  ScanSpec s = grid(2, 2, 2, 300.0);
  s.isusy = 1;
  s.ihiggs = 1;
  s.tgbeta = 10.0;
  run_scan(s, integ, &higgs, sink);
  EXPECT_EQ(higgs.asked, (std::vector<double>{100.0, 300.0}));  // once per scan mass
  ASSERT_EQ(sink.list.size(), 4u);
  // Block 2 is the second mass at the first scale; with three calls per block its LO call is
  // number 6.
  const auto& b = sink.list[2];
  EXPECT_EQ(b.ama, 300.0);
  EXPECT_EQ(b.amh, 150.0);
  EXPECT_EQ(integ.calls[6].point.amh, 150.0);
  EXPECT_EQ(integ.calls[6].point.gv2, 0.25);
  EXPECT_EQ(b.gv2, 0.25);
  EXPECT_EQ(b.siglo, 0.5);
  EXPECT_EQ(b.dsiglo, 0.05);
  // gv2 = 0.25 multiplies the three estimates 2.0, 0.4 and 0.2, which gives 0.65.
  EXPECT_EQ(b.signlo, (0.5 + 0.1) + 0.05);
  EXPECT_EQ(b.kqq, 0.2);  // K-factors do not depend on gv2
  EXPECT_EQ(b.tgbeta, 10.0);
}

}  // namespace
}  // namespace ruxa
