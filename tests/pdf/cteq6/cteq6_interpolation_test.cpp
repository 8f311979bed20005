// Interpolation of the real CTEQ6 tables: grid nodes, the edge bins, Q
// extrapolation, flavour symmetry and the sum rules of the proton.
#include <array>
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "common/error.hpp"
#include "pdf/cteq6/cteq6.hpp"
#include "tests/pdf/cteq6/cteq6_test_support.hpp"
#include "tests/support/pdfdata.hpp"

namespace ruxa {
namespace {

class RealCteq6m : public ::testing::Test {
 protected:
  void load(const std::filesystem::path& dir) {
    cteq_ = std::make_unique<Cteq6>(messages_, pause_, dir / "cteq6");
    cteq_->setctq6(1);
    file_ = test::read_real_table(dir / "cteq6" / "cteq6m.tbl");
  }
  double tv(int iq) const { return std::log(std::log(file_.q[static_cast<std::size_t>(iq)] / file_.lambda)); }
  double s(int ix) const { return std::pow(file_.xv[static_cast<std::size_t>(ix)], 0.3); }

  std::istringstream in_;
  std::ostringstream err_;
  std::ostringstream messages_;
  Pause pause_{in_, err_};
  std::unique_ptr<Cteq6> cteq_;
  test::RealTable file_;
};

TEST_F(RealCteq6m, TheFileIsReadInItsOrder) {
  RUXA_REQUIRE_PDFDATA(dir);
  load(dir);
  ASSERT_EQ(file_.fgrid.size(), 15360u);
  ASSERT_EQ(file_.xv.size(), 96u);
  ASSERT_EQ(file_.q.size(), 20u);
  for (int ix = 0; ix <= 95; ++ix) EXPECT_EQ(cteq_->ctqpar1().xv[static_cast<std::size_t>(ix)], file_.xv[static_cast<std::size_t>(ix)]);
  for (int iq = 0; iq <= 19; ++iq) EXPECT_EQ(cteq_->ctqpar1().tv[static_cast<std::size_t>(iq)], tv(iq));
  for (std::size_t j = 0; j < file_.fgrid.size(); ++j) ASSERT_EQ(cteq_->ctqpar1().fgrid[j], file_.fgrid[j]) << j;
}

TEST_F(RealCteq6m, InteriorGridNodesGiveTheirValues) {
  RUXA_REQUIRE_PDFDATA(dir);
  load(dir);
  for (int p = -5; p <= 2; ++p) {
    for (int iq : {1, 5, 10, 17}) {
      for (int ix : {2, 10, 40, 70, 93}) {
        const double x = file_.xv[static_cast<std::size_t>(ix)];
        const double q = file_.q[static_cast<std::size_t>(iq)];
        const double expected = file_.node(p, iq, ix);
        EXPECT_NEAR(cteq_->partonx6(p, x, q), expected, 1e-13 * std::fabs(expected) + 1e-300)
            << "parton " << p << " iq " << iq << " ix " << ix;
      }
    }
  }
}

TEST_F(RealCteq6m, HeavyQuarksTakeTheirAntiquarkValues) {
  RUXA_REQUIRE_PDFDATA(dir);
  load(dir);
  for (double x : {1e-5, 3.3e-3, 0.05, 0.31, 0.8, 0.99}) {
    for (double q : {1.1, 4.0, 91.1876, 700.0, 2e4}) {
      for (int p : {3, 4, 5}) {
        EXPECT_EQ(cteq_->ctq6pdf(p, x, q), cteq_->ctq6pdf(-p, x, q)) << p << " " << x << " " << q;
        EXPECT_EQ(cteq_->partonx6(p, x, q), cteq_->partonx6(-p, x, q));
      }
    }
  }
}

// The two lowest x bins interpolate x^2 f through the origin in x^0.3 and
// divide by x^2 again; at a Q node the Q interpolation returns that node.
TEST_F(RealCteq6m, LowXBinsInterpolateXSquaredF) {
  RUXA_REQUIRE_PDFDATA(dir);
  load(dir);
  const int iq = 10;
  const double q = file_.q[iq];
  for (int p : {0, 1, -2}) {
    for (double x : {1e-8, 3e-7, 9.9e-7, 1e-6, 1.1e-6, 1.28e-6}) {
      const double xs[4] = {0.0, s(1), s(2), s(3)};
      double ys[4] = {0.0, 0.0, 0.0, 0.0};
      for (int i = 1; i <= 3; ++i) ys[i] = file_.node(p, iq, i) * file_.xv[static_cast<std::size_t>(i)] * file_.xv[static_cast<std::size_t>(i)];
      const double expected = test::lagrange4(xs, ys, std::pow(x, 0.3)) / (x * x);
      EXPECT_NEAR(cteq_->partonx6(p, x, q), expected, 1e-11 * std::fabs(expected)) << p << " " << x;
    }
  }
}

TEST_F(RealCteq6m, HighestXBinUsesTheLastFourNodes) {
  RUXA_REQUIRE_PDFDATA(dir);
  load(dir);
  const int iq = 7;
  const double q = file_.q[iq];
  for (int p : {0, 1, 2}) {
    const double xs[4] = {s(92), s(93), s(94), s(95)};
    const double ys[4] = {file_.node(p, iq, 92), file_.node(p, iq, 93), file_.node(p, iq, 94), file_.node(p, iq, 95)};
    for (double x : {0.977, 0.99, 0.999}) {
      const double expected = test::lagrange4(xs, ys, std::pow(x, 0.3));
      EXPECT_NEAR(cteq_->partonx6(p, x, q), expected, 1e-9 * std::fabs(file_.node(p, iq, 93))) << p << " " << x;
    }
    // At x = 1 itself, and just above it within the tolerance of the last node.
    EXPECT_NEAR(cteq_->partonx6(p, 1.0, q), file_.node(p, iq, 95), 1e-15);
    const double above = test::lagrange4(xs, ys, std::pow(1.0 + 1e-6, 0.3));
    EXPECT_NEAR(cteq_->partonx6(p, 1.0 + 1e-6, q), above, 1e-12);
  }
}

// Below the first and above the last Q node, and in the first and last Q bin:
// the cubic through the outermost four Q nodes in ln ln(Q/Lambda).
TEST_F(RealCteq6m, EdgeAndOutsideQUseTheOutermostFourNodes) {
  RUXA_REQUIRE_PDFDATA(dir);
  load(dir);
  const int ix = 50;
  const double x = file_.xv[ix];
  for (int p : {0, 2, -3}) {
    const double low_t[4] = {tv(0), tv(1), tv(2), tv(3)};
    const double low_f[4] = {file_.node(p, 0, ix), file_.node(p, 1, ix), file_.node(p, 2, ix), file_.node(p, 3, ix)};
    const double high_t[4] = {tv(16), tv(17), tv(18), tv(19)};
    const double high_f[4] = {file_.node(p, 16, ix), file_.node(p, 17, ix), file_.node(p, 18, ix), file_.node(p, 19, ix)};
    for (double q : {0.5, 1.0, 1.4}) {
      const double tt = std::log(std::log(q / file_.lambda));
      const double expected = test::lagrange4(low_t, low_f, tt);
      EXPECT_NEAR(cteq_->partonx6(p, x, q), expected, 1e-12 * std::fabs(low_f[1]) + 1e-14) << p << " " << q;
    }
    for (double q : {5000.0, 1e4, 2e4, 1e5}) {
      const double tt = std::log(std::log(q / file_.lambda));
      const double expected = test::lagrange4(high_t, high_f, tt);
      EXPECT_NEAR(cteq_->partonx6(p, x, q), expected, 1e-12 * std::fabs(high_f[3]) + 1e-14) << p << " " << q;
    }
  }
}

TEST_F(RealCteq6m, ValuesBetweenNodesLieBetweenTheirNeighbours) {
  RUXA_REQUIRE_PDFDATA(dir);
  load(dir);
  // The up quark between two x nodes at a Q node, away from any turning point.
  const int iq = 12;
  const double q = file_.q[iq];
  for (int ix : {20, 45, 80}) {
    const double x = std::sqrt(file_.xv[ix] * file_.xv[ix + 1]);
    const double a = file_.node(1, iq, ix);
    const double b = file_.node(1, iq, ix + 1);
    const double v = cteq_->ctq6pdf(1, x, q);
    EXPECT_GT(v, std::min(a, b)) << ix;
    EXPECT_LT(v, std::max(a, b)) << ix;
  }
}

// x * sum of all densities integrates to 1 (momentum sum rule), u - ubar to 2
// and d - dbar to 1 (valence numbers), here at Q = 100 GeV.
TEST_F(RealCteq6m, SumRulesOfTheProton) {
  RUXA_REQUIRE_PDFDATA(dir);
  load(dir);
  const double q = 100.0;
  // Simpson's rule in u = ln x from x = 1e-7 to 1: dx = x du.
  const int n = 4000;
  const double u0 = std::log(1e-7);
  const double h = -u0 / n;
  double momentum = 0.0, up_valence = 0.0, down_valence = 0.0;
  for (int i = 0; i <= n; ++i) {
    const double w = (i == 0 || i == n) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
    const double x = std::exp(u0 + i * h);
    double sum = 0.0;
    for (int p = -5; p <= 5; ++p) sum += cteq_->ctq6pdf(p, x, q);
    momentum += w * x * x * sum;
    up_valence += w * x * (cteq_->ctq6pdf(1, x, q) - cteq_->ctq6pdf(-1, x, q));
    down_valence += w * x * (cteq_->ctq6pdf(2, x, q) - cteq_->ctq6pdf(-2, x, q));
  }
  momentum *= h / 3.0;
  up_valence *= h / 3.0;
  down_valence *= h / 3.0;
  EXPECT_NEAR(momentum, 1.0, 0.01);
  EXPECT_NEAR(up_valence, 2.0, 0.06);
  EXPECT_NEAR(down_valence, 1.0, 0.05);
}

TEST_F(RealCteq6m, RangeChecksStopWithTheirMessages) {
  RUXA_REQUIRE_PDFDATA(dir);
  load(dir);
  struct Case {
    double x, q;
    bool through_partonx6;
    const char* message;
  };
  const Case cases[] = {
      {1.0 + 1e-12, 100.0, false, "X out of range in Ctq6Pdf: 1.000000000001"},
      {-0.5, 100.0, false, "X out of range in Ctq6Pdf: -0.5"},
      {0.1, 0.2, false, "Q out of range in Ctq6Pdf: 0.2"},
      {0.1, 0.2262, false, "Q out of range in Ctq6Pdf: 0.2262"},
      {1.0001, 100.0, true, "Severe error: x > 1 in PartonX6! x =   1.0001E+00"},
      {-1e-3, 100.0, true, "Severe error: x <= 0 in PartonX6! x =  -1.0000E-03"},
  };
  for (const Case& c : cases) {
    try {
      if (c.through_partonx6) cteq_->partonx6(0, c.x, c.q);
      else cteq_->ctq6pdf(0, c.x, c.q);
      ADD_FAILURE() << c.message;
    } catch (const PdfError& e) {
      EXPECT_EQ(e.what(), std::string(c.message));
      EXPECT_NE(dynamic_cast<const Cteq6Error*>(&e), nullptr) << "a CTEQ6 reader message";
    }
  }
  // partonx6 alone accepts x up to the single-precision 1.00001.
  EXPECT_NO_THROW(cteq_->partonx6(0, 1.0 + 1e-12, 100.0));
  EXPECT_NO_THROW(cteq_->partonx6(0, 1.00001, 100.0));
  // x = 0 gives 0 rather than an undefined value.
  EXPECT_EQ(cteq_->ctq6pdf(0, 0.0, 100.0), 0.0);
  EXPECT_EQ(cteq_->ctq6pdf(1, 0.0, 100.0), 0.0);
}

TEST_F(RealCteq6m, PartonsOutsideTheTableWarnOnce) {
  RUXA_REQUIRE_PDFDATA(dir);
  load(dir);
  EXPECT_EQ(cteq_->ctq6pdf(6, 0.1, 100.0), 0.0);
  EXPECT_EQ(messages_.str(), "Warning: Iparton out of range in Ctq6Pdf! \nIparton, MxFlvN0: 6 5\n");
  EXPECT_EQ(cteq_->ctq6pdf(-6, 0.1, 100.0), 0.0);
  EXPECT_EQ(cteq_->ctq6pdf(7, 0.1, 100.0), 0.0);
  EXPECT_EQ(messages_.str(), "Warning: Iparton out of range in Ctq6Pdf! \nIparton, MxFlvN0: 6 5\n");
  EXPECT_THROW(cteq_->partonx6(6, 0.1, 100.0), PdfError);
}

TEST_F(RealCteq6m, AllPartonsAtOnceAreTheElevenSingleValues) {
  RUXA_REQUIRE_PDFDATA(dir);
  load(dir);
  // Points in every x branch (lowest bins, interior, highest bin) and every Q
  // branch (below, first bin, interior, last bin, above).
  for (double x : {1e-6, 3e-6, 1e-4, 0.01, 0.3, 0.75, 0.95, 1.0}) {
    for (double q : {1.0, 1.4, 10.0, 91.1876, 5000.0, 2e4}) {
      std::array<double, 11> all{};
      cteq_->ctq6pdf_partons(x, q, all);
      for (int i = -5; i <= 5; ++i) {
        EXPECT_EQ(all[static_cast<std::size_t>(i + 5)], cteq_->ctq6pdf(i, x, q)) << i << " " << x << " " << q;
      }
    }
  }
  std::array<double, 11> all{};
  EXPECT_THROW(cteq_->ctq6pdf_partons(1.5, 10.0, all), PdfError);
  EXPECT_THROW(cteq_->ctq6pdf_partons(0.1, 0.1, all), PdfError);
}

TEST(Cteq6Unloaded, DensitiesNeedALoadedTable) {
  std::istringstream in;
  std::ostringstream err, messages;
  const Pause pause(in, err);
  const Cteq6 cteq(messages, pause);
  EXPECT_THROW(cteq.ctq6pdf(0, 0.1, 100.0), PdfError);
  EXPECT_THROW(cteq.partonx6(0, 0.1, 100.0), PdfError);
}

}  // namespace
}  // namespace ruxa
