// The fiducial NLO Monte Carlo (kernel/vhdiff/fiducial_run.hpp) on the three
// Higgs-strahlung processes with a realistic analysis: W+H and W-H with
// W -> l nu in the "wlnh" region, Z H with Z -> l l in the "zllh" region
// (two b-tagged anti-kT jets, R = 0.4, pT > 25 GeV, |eta| < 2.5; leptons
// pT > 15 GeV, |eta| < 2.5; 75 < mll < 105 GeV; pT(V) > 150 GeV), at
// 13.6 TeV with CT14nlo, PDG CKM moduli and mu = M(VH), each run until the
// NLO fiducial total has the relative error PRECISION. Prints per process
// the LO and NLO totals, the wall time and the CPU seconds of the process.
//
// Usage: bench_fiducial [PRECISION [CALLS [THREADS [MODE [PAIRS]]]]]
//   defaults 1e-3, 200000, all cores (TBB), fiducial, 1
//   MODE inclusive: stable V and H, no cuts, unit branching ratios (the
//   inclusive NLO of ruxa-xs --scale dynamic); PAIRS 7: the seven-point
//   scale variation on the same events.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>

#include <tbb/global_control.h>
#include <tbb/info.h>

#include "kernel/vhdiff/fiducial_config.hpp"
#include "kernel/vhdiff/fiducial_run.hpp"
#include "xs/pdf_source.hpp"

namespace {

std::string text(double v, int digits = 7) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
  return std::string(buf, r.ptr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ruxa;
  using namespace ruxa::vhdiff;
  try {
    const double precision = argc > 1 ? std::atof(argv[1]) : 1e-3;
    const long calls = argc > 2 ? std::atol(argv[2]) : 200000;
    const int threads = argc > 3 ? std::atoi(argv[3]) : 0;
    const std::string mode = argc > 4 ? argv[4] : "fiducial";
    const int npairs = argc > 5 ? std::atoi(argv[5]) : 1;
    std::unique_ptr<tbb::global_control> limit;
    if (threads > 0)
      limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, threads);
    if (mode != "fiducial" && mode != "inclusive") {
      std::cerr << "bench_fiducial: mode " << mode << " is not fiducial or inclusive\n";
      return 2;
    }
    const xs::PdfSource pdf("CT14nlo", std::string(RUXA_DEFAULT_PDFDATA) + "/lhapdf", 91.1876);
    const auto alphas = [&](double q) { return pdf.coupling().alphas(q); };

    FiducialRequest base;
    base.ew.gf = 1.1663788e-5;
    base.ew.mw = 80.377;
    base.ew.mz = 91.1876;
    const double v[2][3] = {{0.97373, 0.2243, 0.00382}, {0.221, 0.975, 0.0408}};
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 3; ++j) base.vckm2[i][j] = v[i][j] * v[i][j];
    base.hadronic.sqrts = 13600.0;
    base.hadronic.scale = ScaleChoice::dynamic;
    base.calls = calls;
    base.iterations = 100;
    base.warmup = 3;
    base.precision = precision;
    base.seed = 1;
    if (const char* e = std::getenv("RUXA_SOFT_POWER")) base.soft_power = std::atof(e);
    if (const char* e = std::getenv("RUXA_COLLINEAR_POWER")) base.collinear_power = std::atof(e);
    if (const char* e = std::getenv("RUXA_ALPHA_CUT")) base.hadronic.alpha_cut = std::atof(e);
    if (const char* e = std::getenv("RUXA_GRID_ALPHA")) base.vegas.alpha = std::atof(e);
    if (npairs == 7) base.pairs = {{1, 1}, {2, 2}, {0.5, 0.5}, {2, 1}, {1, 2}, {0.5, 1}, {1, 0.5}};

    struct Process {
      const char* name;
      VhChannel channel;
      const char* preset;
    };
    const Process processes[] = {{"W+H", VhChannel::wplus, "wlnh"},
                                 {"W-H", VhChannel::wminus, "wlnh"},
                                 {"ZH", VhChannel::z, "zllh"}};
    double wall_sum = 0.0, cpu_sum = 0.0;
    for (const Process& p : processes) {
      FiducialRequest r = base;
      r.channel = p.channel;
      if (mode == "fiducial") {
        r.analysis = fiducial_preset(p.preset);
      } else {
        r.analysis.cuts.decays = false;
      }
      const auto t0 = std::chrono::steady_clock::now();
      const std::clock_t c0 = std::clock();
      const FiducialResult res = run_fiducial(r, pdf.densities(), alphas);
      const double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      wall_sum += wall;
      cpu_sum += cpu;
      const FiducialPairResult& c = res.pairs.front();
      std::cout << p.name << " " << mode << ": LO " << text(c.lo.value) << " +- " << text(c.lo.error, 3)
                << " pb, NLO " << text(c.nlo.value) << " +- " << text(c.nlo.error, 3) << " pb (rel "
                << text(c.nlo.error / c.nlo.value, 3) << (res.precision_reached ? "" : ", NOT reached") << "), "
                << res.iterations << " iterations, " << res.points << " points, chi2 " << text(res.chi2_born, 3)
                << " / " << text(res.chi2_real, 3) << "; wall " << text(wall, 4) << " s, cpu " << text(cpu, 4)
                << " s\n";
      std::cout << "  Born-like " << text(res.central_born.value) << " +- " << text(res.central_born.error, 3)
                << " (" << res.points_born << " points), real-dipoles " << text(res.central_real.value) << " +- "
                << text(res.central_real.error, 3) << " (" << res.points_real << " points)\n";
      if (npairs == 7) {
        double lo = c.nlo.value, hi = c.nlo.value;
        for (const FiducialPairResult& q : res.pairs) {
          lo = std::min(lo, q.nlo.value);
          hi = std::max(hi, q.nlo.value);
        }
        std::cout << "  7-point NLO envelope " << text(lo) << " .. " << text(hi) << " pb\n";
      }
    }
    std::cout << "total wall " << text(wall_sum, 4) << " s, cpu " << text(cpu_sum, 4) << " s, threads "
              << tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism) << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "bench_fiducial: " << e.what() << "\n";
    return 1;
  }
}
