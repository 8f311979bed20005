// NNLO cross sections of ruxa-xs: the channel luminosities against the
// table of the formula sheet written out pair by pair, the O(alpha_s) terms
// against the independent NLO point model, charge sums and the p pbar
// symmetry, the size of the correction at the LHC, the scale envelope
// against NLO (the renormalisation-group consequence) and the honesty of the
// error estimate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "tests/support/pdfdata.hpp"
#include "tests/xs/test_point.hpp"
#include "xs/integrate.hpp"
#include "xs/nnlo_point.hpp"
#include "xs/pdf_source.hpp"

namespace ruxa::xs {
namespace {

using Ch = nnlo::Channel;
using M = NnloPointModel;

PointSpec point_of(std::vector<Process> procs, double sqrts, ScaleChoice choice, int scales = 1, bool ppbar = false) {
  return test_point(std::move(procs), sqrts, ppbar, choice, scales);
}

class XsNnlo : public testing::Test {
 protected:
  void SetUp() override {
    RUXA_REQUIRE_PDFDATA(dir);
    pdf_ = std::make_unique<PdfSource>("NNPDF31_nnlo_as_0118_mc", (dir / "lhapdf").string(), 91.1876);
  }
  std::unique_ptr<PdfSource> pdf_;
};

// A parton array with distinct values in every slot (top zero), so that no
// two slots can be confused without the sums changing.
PartonArray partons(double seed) {
  PartonArray f{};
  for (int k = -5; k <= 5; ++k) f[static_cast<std::size_t>(parton_slot(k))] = 0.1 + std::fmod(seed * (k + 7.3), 0.9);
  return f;
}

// The luminosities of the formula sheet's channel table, written out over
// every ordered parton pair (i from hadron 1, j from hadron 2).
std::array<double, nnlo::kChannelCount> sheet_luminosities(Process p, const Ckm& ckm, double sw2, const PartonArray& f1,
                                                           const PartonArray& f2) {
  auto F1 = [&](int k) { return f1[static_cast<std::size_t>(parton_slot(k))]; };
  auto F2 = [&](int k) { return f2[static_cast<std::size_t>(parton_slot(k))]; };
  // g(charge, i, j): the Born weight of parton i (hadron 1) with parton j (hadron 2).
  auto vckm = [&](int up, int down) {
    const double m[2][3] = {{ckm.vud, ckm.vus, ckm.vub}, {ckm.vcd, ckm.vcs, ckm.vcb}};
    return m[up == 2 ? 0 : 1][(down - 1) / 2];
  };
  const bool zb = p == Process::z;
  auto vz = [&](int q) { return q % 2 == 0 ? 1.0 - 8.0 / 3.0 * sw2 : -1.0 + 4.0 / 3.0 * sw2; };
  auto az = [&](int q) { return q % 2 == 0 ? 1.0 : -1.0; };
  auto g = [&](int charge, int i, int j) {
    if (zb) return (i == -j && i != 0) ? vz(std::abs(i)) * vz(std::abs(i)) + 1.0 : 0.0;
    // W^charge from U Dbar (charge +) or Ubar D (charge -), either ordering.
    for (int o = 0; o < 2; ++o) {
      const int a = o == 0 ? i : j, b = o == 0 ? j : i;
      const int u = charge * a, d = -charge * b;
      if ((u == 2 || u == 4) && (d == 1 || d == 3 || d == 5)) return 4.0 * vckm(u, d) * vckm(u, d);
    }
    return 0.0;
  };
  std::vector<int> charges;
  if (zb) charges = {0};
  if (p == Process::wplus || p == Process::wsum) charges.push_back(1);
  if (p == Process::wminus || p == Process::wsum) charges.push_back(-1);
  std::array<double, nnlo::kChannelCount> l{};
  auto add = [&](Ch c, double v) { l[static_cast<std::size_t>(nnlo::index(c))] += v; };
  const int q5[] = {-5, -4, -3, -2, -1, 1, 2, 3, 4, 5};
  for (int ch : charges) {
    auto c = [&](int a) {
      double s = 0.0;
      for (int b : q5) s += g(ch, a, b);
      return s;
    };
    double G = 0.0;
    for (int a : q5)
      for (int b : q5) G += g(ch, a, b) / 2.0;
    for (int i : q5) {
      add(Ch::qg, c(i) * (F1(i) * F2(0) + F1(0) * F2(i)));
      add(Ch::cf, c(i) * F1(i) * F2(i));
      if (zb) add(Ch::ce, 2.0 * c(i) * F1(i) * F2(i));
      for (int j : q5) {
        add(Ch::ns, g(ch, i, j) * F1(i) * F2(j));
        add(Ch::cc, c(i) * F1(i) * F2(j) + F1(j) * c(i) * F2(i));
        // W: U D, D U, Dbar Ubar, Ubar Dbar, each with the Born weight of the U Dbar pair.
        if (!zb && i * j > 0) add(Ch::ce, (g(ch, i, -j) + g(ch, j, -i)) * F1(i) * F2(j));
      }
      if (i > 0) {
        const double pair = F1(i) * F2(-i) + F1(-i) * F2(i);
        add(Ch::nff, G * pair);
        add(Ch::bc, (zb ? 2.0 * c(i) : c(i) + c(-i)) * pair);
        if (zb) add(Ch::ax1, az(i) * (-1.0) * pair);
      }
    }
    add(Ch::gg, G * F1(0) * F2(0));
    if (zb) {
      for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 5; ++j) {
          add(Ch::cdv, -vz(i) * vz(j) * (F1(i) - F1(-i)) * (F2(j) - F2(-j)));
          add(Ch::cda, az(i) * az(j) * (F1(i) + F1(-i)) * (F2(j) + F2(-j)));
        }
    }
  }
  return l;
}

TEST(XsNnloLuminosity, ChannelsFollowTheSheetsTablePairByPair) {
  const double sw2 = 0.2231;
  const Ckm ckm = Ckm::pdg();
  const PartonArray f1 = partons(0.37), f2 = partons(0.61);
  for (Process p : {Process::wplus, Process::wminus, Process::wsum, Process::z}) {
    std::array<double, nnlo::kChannelCount> l{};
    nnlo_weights(p, ckm, sw2).luminosities(f1, f2, l);
    const auto want = sheet_luminosities(p, ckm, sw2, f1, f2);
    for (int c = 0; c < nnlo::kChannelCount; ++c) {
      const auto i = static_cast<std::size_t>(c);
      EXPECT_NEAR(l[i], want[i], 1e-13 * std::fabs(want[i]) + 1e-300)
          << process_name(p) << " " << nnlo::channel_name(static_cast<Ch>(c));
      if (p != Process::z && nnlo::z_only(static_cast<Ch>(c))) {
        EXPECT_EQ(l[i], 0.0);
      }
    }
  }
  // The quark-antiquark and quark-gluon products are those of the NLO model.
  const Weights w = weights(Process::wplus, ckm, sw2);
  std::array<double, nnlo::kChannelCount> l{};
  nnlo_weights(Process::wplus, ckm, sw2).luminosities(f1, f2, l);
  EXPECT_EQ(l[nnlo::index(Ch::ns)], w.lum_qq(f1, f2));
  EXPECT_EQ(l[nnlo::index(Ch::qg)], w.lum_gq(f1, f2));
  // Identical final quarks come from the same u d and ubar dbar states for either W charge.
  std::array<double, nnlo::kChannelCount> lm{};
  nnlo_weights(Process::wminus, ckm, sw2).luminosities(f1, f2, lm);
  EXPECT_NEAR(l[nnlo::index(Ch::ce)], lm[nnlo::index(Ch::ce)], 1e-15 * l[nnlo::index(Ch::ce)]);
}

double width(const std::vector<double>& v) {
  return (*std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end())) / v.front();
}

// The O(alpha_s) terms of the NNLO model (coefficient functions at Q = M(HV)
// with ln(mu^2/Q^2)) against the NLO model (written with ln(mu^2/shat)), and
// the size of the O(alpha_s^2) correction at the LHC.
TEST_F(XsNnlo, FirstOrderEqualsTheNloModelAndTheNnloStepIsSmall) {
  for (const ScaleChoice choice : {ScaleChoice::dynamic, ScaleChoice::fixed}) {
    for (Process p : {Process::wplus, Process::z}) {
      if (choice == ScaleChoice::fixed && p == Process::z) continue;
      PointSpec s = point_of({p}, 13000.0, choice);
      s.scales = {{1.0, 1.0}, {2.0, 0.5}};
      const M m(s, pdf_->densities(), pdf_->coupling());
      const PointModel n(s, pdf_->densities(), pdf_->coupling());
      const PointResult r = integrate_adaptive(m, 1e-3);
      const PointResult rn = integrate_adaptive(n, 1e-3);
      for (std::size_t k = 0; k < s.scales.size(); ++k) {
        const std::string what = std::string(process_name(p)) + " scale pair " + std::to_string(k);
        auto near = [&](std::size_t slot, Channel c) {
          const std::size_t i = m.index(0, k, slot), j = n.index(0, k, c);
          EXPECT_NEAR(r.value[i], rn.value[j], r.error[i] + rn.error[j]) << what << " slot " << slot;
        };
        near(M::kLo, kLo);
        near(M::kNlo, kNlo);
        near(M::kQq1, kQq);
        near(M::kQg1, kGq);
        const double ratio = r.value[m.index(0, k, M::kNnlo)] / r.value[m.index(0, k, M::kNlo)];
        EXPECT_GT(ratio, 0.99) << what;
        EXPECT_LT(ratio, 1.03) << what;
      }
      // At the central scale NNLO raises sigma a little, by well under a per cent.
      const double central = r.value[m.index(0, 0, M::kNnlo)] / r.value[m.index(0, 0, M::kNlo)];
      if (choice == ScaleChoice::dynamic) {
        EXPECT_GT(central, 1.002) << process_name(p);
        EXPECT_LT(central, 1.015) << process_name(p);
      }
      // The components add up: NNLO = NLO + the channels' O(alpha_s^2) terms.
      double sum = r.value[m.index(0, 0, M::kNlo)];
      for (int c = 0; c < nnlo::kChannelCount; ++c) sum += r.value[m.index(0, 0, M::kSecond + static_cast<std::size_t>(c))];
      EXPECT_NEAR(sum, r.value[m.index(0, 0, M::kNnlo)], 1e-12 * sum);
    }
  }
}

// W+H + W-H = WH component by component on the same points; at p pbar the
// two charges are mirror images (C and a reflection of the rapidity).
TEST_F(XsNnlo, ChargeSumAndProtonAntiprotonSymmetry) {
  {
    const PointSpec s = point_of({Process::wplus, Process::wminus, Process::wsum}, 13000.0, ScaleChoice::dynamic);
    const M m(s, pdf_->densities(), pdf_->coupling());
    const PointResult r = integrate_adaptive(m, 1e-2);
    for (std::size_t slot = 0; slot < M::kPerPair; ++slot) {
      const double sum = r.value[m.index(0, 0, slot)] + r.value[m.index(1, 0, slot)];
      EXPECT_NEAR(r.value[m.index(2, 0, slot)], sum, 1e-12 * std::fabs(sum) + 1e-18) << "slot " << slot;
    }
  }
  const PointSpec s = point_of({Process::wplus, Process::wminus}, 1960.0, ScaleChoice::dynamic, 1, true);
  const M m(s, pdf_->densities(), pdf_->coupling());
  const PointResult r = integrate_adaptive(m, 1e-3);
  for (std::size_t slot = 0; slot < M::kPerPair; ++slot) {
    const std::size_t a = m.index(0, 0, slot), b = m.index(1, 0, slot);
    EXPECT_NEAR(r.value[a], r.value[b], r.error[a] + r.error[b] + 1e-12 * std::fabs(r.value[a])) << "slot " << slot;
  }
  EXPECT_GT(r.value[m.index(0, 0, M::kNnlo)], r.value[m.index(0, 0, M::kNlo)]);
}

// The scale derivative of sigma_NNLO is of O(alpha_s^3): over the 7-point
// variation the NNLO envelope is several times narrower than the NLO one.
TEST_F(XsNnlo, SevenPointEnvelopeShrinksAtNnlo) {
  for (Process p : {Process::wplus, Process::z}) {
    const PointSpec s = point_of({p}, 13000.0, ScaleChoice::dynamic, 7);
    const M m(s, pdf_->densities(), pdf_->coupling());
    const PointResult r = integrate_adaptive(m, 3e-3);
    std::vector<double> nlo, nnlo;
    for (std::size_t k = 0; k < s.scales.size(); ++k) {
      nlo.push_back(r.value[m.index(0, k, M::kNlo)]);
      nnlo.push_back(r.value[m.index(0, k, M::kNnlo)]);
    }
    EXPECT_GT(width(nlo), 0.01) << process_name(p);
    EXPECT_LT(width(nnlo), width(nlo) / 3.0) << process_name(p);
  }
}

// The estimate bounds the true error: a loose run against a tight one.
TEST_F(XsNnlo, ErrorEstimateIsHonest) {
  const PointSpec s = point_of({Process::wplus}, 13000.0, ScaleChoice::fixed);
  const M m(s, pdf_->densities(), pdf_->coupling());
  const PointResult loose = integrate_adaptive(m, 1e-2);
  const PointResult tight = integrate_adaptive(m, 5e-4);
  EXPECT_TRUE(tight.converged);
  for (std::size_t slot : {std::size_t{M::kNlo}, std::size_t{M::kNnlo}, M::second(Ch::ns), M::second(Ch::qg)}) {
    const std::size_t i = m.index(0, 0, slot);
    EXPECT_LT(std::fabs(loose.value[i] - tight.value[i]), loose.error[i]) << "slot " << slot;
    EXPECT_LT(tight.error[i], loose.error[i]) << "slot " << slot;
  }
  const std::size_t i = m.index(0, 0, M::kNnlo);
  EXPECT_LT(loose.error[i], 1e-2 * loose.value[i]);
}

}  // namespace
}  // namespace ruxa::xs
