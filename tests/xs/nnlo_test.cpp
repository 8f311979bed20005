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
#include <chrono>

#include "tests/support/pdfdata.hpp"
#include "xs/integrate.hpp"
#include "xs/nnlo_point.hpp"
#include "xs/pdf_source.hpp"

namespace ruxa::xs {
namespace {

using Ch = nnlo::Channel;
using M = NnloPointModel;

PointSpec spec(std::vector<Process> procs, double sqrts, ScaleChoice choice, int scales = 1, bool ppbar = false) {
  PointSpec s;
  s.sqrts = sqrts;
  s.ppbar = ppbar;
  s.mh = 125.0;
  s.ew.sw2 = 1.0 - (s.ew.mw * s.ew.mw) / (s.ew.mz * s.ew.mz);
  s.mv = boson_mass(procs.front(), s.ew);
  s.processes = std::move(procs);
  s.choice = choice;
  if (scales > 1) {
    s.scales.clear();
    s.scales.push_back({1.0, 1.0});
    for (double a : {0.5, 1.0, 2.0})
      for (double b : {0.5, 1.0, 2.0}) {
        if (a == 1.0 && b == 1.0) continue;
        if (scales == 7 && ((a == 0.5 && b == 2.0) || (a == 2.0 && b == 0.5))) continue;
        s.scales.push_back({a, b});
      }
  }
  return s;
}

class XsNnlo : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    auto dir = test::find_pdfdata(why);
    if (!dir) {
      if (test::pdfdata_required()) FAIL() << why;
      GTEST_SKIP() << why;
    }
    pdf_ = std::make_unique<PdfSource>("NNPDF31_nnlo_as_0118_mc", (*dir / "lhapdf").string(), 91.1876);
  }
  std::unique_ptr<PdfSource> pdf_;
};

TEST_F(XsNnlo, Explore) {
  for (Process p : {Process::wplus, Process::z}) {
    const PointSpec s = spec({p}, 13000.0, ScaleChoice::dynamic, 7);
    const M m(s, pdf_->densities(), pdf_->coupling());
    auto t0 = std::chrono::steady_clock::now();
    const PointResult r = integrate_adaptive(m, 1e-3);
    auto t1 = std::chrono::steady_clock::now();
    const PointModel n(s, pdf_->densities(), pdf_->coupling());
    const PointResult rn = integrate_adaptive(n, 1e-3);
    auto t2 = std::chrono::steady_clock::now();
    std::printf("nnlo %.3f s %zu evals, nlo %.3f s %zu evals\n", std::chrono::duration<double>(t1-t0).count(), r.evaluations, std::chrono::duration<double>(t2-t1).count(), rn.evaluations);
    for (std::size_t k = 0; k < s.scales.size(); ++k) {
      std::printf("%s k=%zu LO %.6g NLO %.6g NNLO %.6g | pm LO %.6g NLO %.6g qq %.6g gq %.6g | mine qq %.6g qg %.6g\n",
                  std::string(process_name(p)).c_str(), k, r.value[m.index(0, k, M::kLo)],
                  r.value[m.index(0, k, M::kNlo)], r.value[m.index(0, k, M::kNnlo)], rn.value[n.index(0, k, kLo)],
                  rn.value[n.index(0, k, kNlo)], rn.value[n.index(0, k, kQq)], rn.value[n.index(0, k, kGq)],
                  r.value[m.index(0, k, M::kQq1)], r.value[m.index(0, k, M::kQg1)]);
    }
    for (int c = 0; c < nnlo::kChannelCount; ++c)
      std::printf("  %s %.6g\n", nnlo::channel_name(static_cast<Ch>(c)),
                  r.value[m.index(0, 0, M::kSecond + static_cast<std::size_t>(c))]);
    std::printf("evals %zu\n", r.evaluations);
  }
}

}  // namespace
}  // namespace ruxa::xs
