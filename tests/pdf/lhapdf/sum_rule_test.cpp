// Momentum sum rule of real sets at Q = 100 GeV: the integral over x of the
// sum of x*f over all partons is 1 to well within 1 %. A wrong slot mapping,
// a dropped column or a broken interpolation moves it by far more.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "pdf/lhapdf/lhapdf_reader.hpp"
#include "tests/support/pdfdata.hpp"

namespace ruxa {
namespace {

// Integral over x in (0, 1] of sum_k x*f_k, in t = ln x from ln 1e-9 by the
// composite Simpson rule (x*f dx = x * (x*f) dt); below 1e-9 the
// momentum carried is negligible.
double momentum_sum(const Lhapdf& pdf, double q) {
  const int n = 4000;
  const double t0 = std::log(1e-9);
  const double h = -t0 / n;
  double sum = 0.0;
  PartonArray f{};
  for (int i = 0; i <= n; ++i) {
    const double x = i == n ? 1.0 : std::exp(t0 + i * h);
    pdf.evolvepdf(x, q, f);
    double s = 0.0;
    for (double v : f) s += v;
    const double w = (i == 0 || i == n) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
    sum += w * x * s;
  }
  return sum * h / 3.0;
}

TEST(LhapdfSumRule, MomentumSumAtQ100) {
  RUXA_REQUIRE_PDFDATA(data);
  const std::pair<const char*, int> sets[] = {
      {"cteq6l1", 0}, {"CT14nlo", 0}, {"MMHT2014nlo68cl", 1}, {"NNPDF30_nlo_as_0118", 2},
      {"NNPDF31_nnlo_as_0118_mc", 0},
  };
  for (const auto& [name, member] : sets) {
    SCOPED_TRACE(std::string(name) + " member " + std::to_string(member));
    LhapdfReader pdf;
    pdf.setpdfpath((data / "lhapdf").string());
    pdf.initpdfsetbyname(name);
    pdf.initpdf(member);
    EXPECT_NEAR(momentum_sum(pdf, 100.0), 1.0, 0.01);
  }
}

}  // namespace
}  // namespace ruxa
