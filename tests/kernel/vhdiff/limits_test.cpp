// The dipole sum approaches the real squared amplitude in every soft and
// collinear limit of every real channel: |M_R|^2 / sum D -> 1, with the
// deviation falling like the angle (collinear) or the energy squared (soft),
// and, where the values file is present, the ratios it tabulates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kernel/vhdiff/dipoles.hpp"
#include "kernel/vhdiff/matrix_elements.hpp"
#include "kernel/vhdiff/phase_space.hpp"
#include "tests/kernel/vhdiff/common.hpp"
#include "tests/kernel/vhdiff/sheet.hpp"
#include "tests/support/pdfdata.hpp"

namespace ruxa::test {
namespace {

using namespace vhdiff;

enum class Channel { qqbar, qg, qbarg };
enum class Limit { soft, collinear1, collinear2 };

struct LimitCase {
  const char* name;  // as in the values file: ratio_<name>
  const char* boson;
  char quark;
  Channel channel;
  Limit limit;
};

// sqrt(s) = 500 GeV, the extra parton p6 soft (E = lambda 250 GeV) or at the
// angle lambda to p1 or p2 with E = 75 GeV; V H from p1 + p2 - p6 with V at
// (cos, phi) = (0.3, 1.1) in the V H frame and the lepton at (-0.4, 2.2) in
// the V frame.
double ratio(const LimitCase& c, double lambda) {
  const FourVector p1{250.0, 0.0, 0.0, 250.0};
  const FourVector p2{250.0, 0.0, 0.0, -250.0};
  FourVector p6;
  if (c.limit == Limit::soft) {
    p6 = (lambda * 250.0) * FourVector{1.0, 0.6 * std::cos(0.7), 0.6 * std::sin(0.7), 0.8};
  } else {
    const double sign = c.limit == Limit::collinear1 ? 1.0 : -1.0;
    p6 = 75.0 * FourVector{1.0, std::sin(lambda) * std::cos(0.7), std::sin(lambda) * std::sin(0.7),
                           sign * std::cos(lambda)};
  }
  const Couplings cp = couplings_of(c.boson, c.quark);
  const TwoBody vh = two_body_decay(p1 + p2 - p6, cp.mv * cp.mv, 125.0 * 125.0, 0.3, 1.1);
  const TwoBody ll = two_body_decay(vh.first, 0.0, 0.0, -0.4, 2.2);
  const VhFinal f{ll.first, ll.second, vh.second};
  switch (c.channel) {
    case Channel::qqbar:
      return real_qqbar(cp, kGs2, p1, p2, f, p6) / dipoles_qqbar(cp, kAlphas, 1.0, p1, p2, f, p6).sum();
    case Channel::qg:
      return real_qg(cp, kGs2, p1, p2, f, p6) / dipole_qg(cp, kAlphas, 1.0, p1, p2, f, p6).value;
    case Channel::qbarg:
      return real_qbarg(cp, kGs2, p1, p2, f, p6) / dipole_qbarg(cp, kAlphas, 1.0, p1, p2, f, p6).value;
  }
  return 0.0;
}

const LimitCase kCases[] = {
    {"Z_qqb_soft", "Z_ee", 'u', Channel::qqbar, Limit::soft},
    {"Z_qqb_coll1", "Z_ee", 'u', Channel::qqbar, Limit::collinear1},
    {"Z_qqb_coll2", "Z_ee", 'u', Channel::qqbar, Limit::collinear2},
    {"W_qqb_soft", "W", 'u', Channel::qqbar, Limit::soft},
    {"W_qqb_coll1", "W", 'u', Channel::qqbar, Limit::collinear1},
    {"W_qqb_coll2", "W", 'u', Channel::qqbar, Limit::collinear2},
    {"Z_qg_coll2", "Z_ee", 'u', Channel::qg, Limit::collinear2},
    {"W_qg_coll2", "W", 'u', Channel::qg, Limit::collinear2},
    {"Z_qbg_coll2", "Z_ee", 'u', Channel::qbarg, Limit::collinear2},
    {"W_qbg_coll2", "W", 'u', Channel::qbarg, Limit::collinear2},
    // Not in the values file: the neutrino decay and the d-quark couplings,
    // where the right-handed pairing enters with other weights.
    {"Znn_dd_soft", "Z_nn", 'd', Channel::qqbar, Limit::soft},
    {"Znn_dd_coll1", "Z_nn", 'd', Channel::qqbar, Limit::collinear1},
    {"Znn_dg_coll2", "Z_nn", 'd', Channel::qg, Limit::collinear2},
    {"Znn_dbg_coll2", "Z_nn", 'd', Channel::qbarg, Limit::collinear2},
};

class DipoleLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(DipoleLimit, RatioTendsToOneAtTheExpectedRate) {
  const LimitCase& c = GetParam();
  // Deviation ~ lambda (collinear) or lambda^2 (soft): one decade of lambda
  // gains one or two decades, until rounding (~1e-10) takes over.
  const int power = c.limit == Limit::soft ? 2 : 1;
  double previous = std::abs(ratio(c, 1e-2) - 1.0);
  EXPECT_LT(previous, 2e-2) << c.name;
  for (const double lambda : {1e-3, 1e-4, 1e-5}) {
    const double dev = std::abs(ratio(c, lambda) - 1.0);
    const double expected = previous * std::pow(10.0, -power);
    EXPECT_LT(dev, 2.0 * expected + 1e-10) << c.name << " lambda " << lambda;
    EXPECT_GT(dev, 0.3 * expected) << c.name << " lambda " << lambda;
    previous = dev;
  }
  EXPECT_LT(std::abs(ratio(c, 1e-7) - 1.0), 2e-8) << c.name;
}

INSTANTIATE_TEST_SUITE_P(AllChannels, DipoleLimit, ::testing::ValuesIn(kCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(VhSheetValues, LimitRatiosAsTabulated) {
  std::string why;
  const auto file = VhSheet::find(why);
  if (!file) {
    if (pdfdata_required()) FAIL() << why;
    GTEST_SKIP() << why;
  }
  const VhSheet sheet(*file);
  int n = 0;
  for (const LimitCase& c : kCases) {
    for (const auto& row : sheet.rows(std::string("ratio_") + c.name)) {
      ASSERT_EQ(row.size(), 4u);
      const double lambdas[3] = {1e-2, 1e-4, 1e-6};
      for (int k = 0; k < 3; ++k) {
        // Twelve digits tabulated; at lambda = 1e-6 rounding of the
        // cancellation leaves ~3e-11.
        EXPECT_NEAR(ratio(c, lambdas[k]), VhSheet::number(row[static_cast<std::size_t>(k) + 1]), 1e-10)
            << c.name << " lambda " << lambdas[k];
      }
      ++n;
    }
  }
  EXPECT_EQ(n, 10);
}

}  // namespace
}  // namespace ruxa::test
