// The differential NLO integrands of kernel/vhdiff integrated by VEGAS
// without cuts, V stable (unit branching ratio) and the s-channel
// propagator without width, the conventions of the inclusive ruxa-xs:
// LO and NLO of p p -> Z H at a fixed scale MH + MZ, CT14nlo, to compare
// with `ruxa-xs --process ZH --order NLO --scale fixed`.
//
// Usage: vhdiff_inclusive [THREADS [CALLS [SQRTS [SEED]]]]  (defaults 6, 400000, 13600, 12)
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
    const xs::PdfSource pdf("CT14nlo", std::string(RUXA_DEFAULT_PDFDATA) + "/lhapdf", 91.1876);
    const auto alphas = [&](double q) { return pdf.coupling().alphas(q); };

    ElectroweakInputs ew;
    ew.gf = 1.1663788e-5;
    ew.mw = 80.377;
    ew.mz = 91.1876;
    std::vector<FlavourLine> lines = z_lines(ew, kChargedLepton);
    for (FlavourLine& l : lines) l.c.gamma_s = 0.0;
    HadronicSetup s;
    s.sqrts = sqrts;
    s.ps.mh = ew.mh;
    s.ps.mv = ew.mz;
    s.ps.gamma_v = ew.gamma_z;
    s.scale = ScaleChoice::fixed;
    s.fixed_scale = ew.mh + ew.mz;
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
