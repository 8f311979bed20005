// The differential NLO integrands of kernel/vhdiff integrated by VEGAS
// without cuts, V stable (unit branching ratio) and the s-channel
// propagator without width, the conventions of the inclusive ruxa-xs:
// LO and NLO of p p -> Z H, W+ H or W- H at the scale MH + MV or M(VH), CT14nlo,
// PDG CKM moduli, to compare with
// `ruxa-xs --process ZH --order NLO --scale fixed` (or W+H, W-H).
//
// Usage: vhdiff_inclusive [THREADS [CALLS [SQRTS [SEED [PROCESS [SCALE]]]]]]
//   (defaults 6, 400000, 13600, 12, ZH, fixed; SCALE dynamic: mu = M(VH), as --scale dynamic)
// The digits do not depend on THREADS (draws in stream order, sums in drawing order).
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "integration/parallel_evaluator.hpp"
#include "integration/random.hpp"
#include "integration/vegas.hpp"
#include "kernel/vhdiff/hadronic.hpp"
#include "xs/pdf_source.hpp"

namespace {

std::string text(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 8);
  return std::string(buf, r.ptr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ruxa;
  using namespace ruxa::vhdiff;
  try {
    const int threads = argc > 1 ? std::atoi(argv[1]) : 6;
    const int calls = argc > 2 ? std::atoi(argv[2]) : 400000;
    const double sqrts = argc > 3 ? std::atof(argv[3]) : 13600.0;
    const int seed = argc > 4 ? std::atoi(argv[4]) : 12;
    const std::string process = argc > 5 ? argv[5] : "ZH";
    const std::string scale = argc > 6 ? argv[6] : "fixed";
    if (scale != "fixed" && scale != "dynamic") {
      std::cerr << "vhdiff_inclusive: scale " << scale << " is not fixed or dynamic\n";
      return 2;
    }
    if (process != "ZH" && process != "W+H" && process != "W-H") {
      std::cerr << "vhdiff_inclusive: process " << process << " is not ZH, W+H or W-H\n";
      return 2;
    }
    const xs::PdfSource pdf("CT14nlo", std::string(RUXA_DEFAULT_PDFDATA) + "/lhapdf", 91.1876);
    const auto alphas = [&](double q) { return pdf.coupling().alphas(q); };

    ElectroweakInputs ew;
    ew.gf = 1.1663788e-5;
    ew.mw = 80.377;
    ew.mz = 91.1876;
    // |V_ud|, |V_us|, |V_ub|; |V_cd|, |V_cs|, |V_cb| squared (the PDG moduli of ruxa-xs).
    const double v[2][3] = {{0.97373, 0.2243, 0.00382}, {0.221, 0.975, 0.0408}};
    double vckm2[2][3];
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 3; ++j) vckm2[i][j] = v[i][j] * v[i][j];
    }
    const bool z = process == "ZH";
    std::vector<FlavourLine> lines =
        z ? z_lines(ew, kChargedLepton) : w_lines(ew, process == "W+H" ? 1 : -1, vckm2);
    for (FlavourLine& l : lines) l.c.gamma_s = 0.0;
    HadronicSetup s;
    s.sqrts = sqrts;
    s.ps.mh = ew.mh;
    s.ps.mv = z ? ew.mz : ew.mw;
    s.ps.gamma_v = z ? ew.gamma_z : ew.gamma_w;
    s.scale = scale == "fixed" ? ScaleChoice::fixed : ScaleChoice::dynamic;
    s.fixed_scale = ew.mh + s.ps.mv;
    s.unit_branching = true;
    const VhHadronic h(s, lines, pdf.densities(), alphas);

    const auto evaluator = make_evaluator(threads);
    RandomGenerator rng;
    rng.rstart(seed, 34, 56, 78);
    std::ostringstream log;
    const auto run = [&](Integrand f, int ndim, int ncall) {
      Vegas vegas(rng, log, *evaluator);
      return vegas.vegasn(f, VegasSettings{0.0, ndim, ncall, 10, 0});
    };
    const auto t0 = std::chrono::steady_clock::now();
    const auto lo = run([&](std::span<const double> u) { return h.lo(u); }, VhHadronic::kLoAxes, calls / 4);
    const auto bl = run([&](std::span<const double> u) { return h.born_like_nlo(u); }, VhHadronic::kBornLikeAxes,
                        calls / 2);
    const auto re = run([&](std::span<const double> u) { return h.real_minus_dipoles(u); }, VhHadronic::kRealAxes,
                        calls);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double nlo = lo.integral + bl.integral + re.integral;
    const double enlo = std::sqrt(lo.stddev * lo.stddev + bl.stddev * bl.stddev + re.stddev * re.stddev);
    std::cout << "sigma_lo " << text(lo.integral) << " +- " << text(lo.stddev) << " pb (chi2 " << text(lo.chi2)
              << ")\n";
    std::cout << "born_like " << text(bl.integral) << " +- " << text(bl.stddev) << " pb (chi2 " << text(bl.chi2)
              << ")\n";
    std::cout << "real_minus_dipoles " << text(re.integral) << " +- " << text(re.stddev) << " pb (chi2 "
              << text(re.chi2) << ")\n";
    std::cout << "sigma_nlo " << text(nlo) << " +- " << text(enlo) << " pb\n";
    std::cout << "seconds " << text(secs) << " threads " << threads << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "vhdiff_inclusive: " << e.what() << "\n";
    return 1;
  }
}
