// The fiducial NLO Monte Carlo of bench_fiducial (Z H -> l l b bbar in the
// "zllh" region, 13.6 TeV, CT14nlo, mu = M(VH)) with a fixed amount of work
// (ITERATIONS production iterations of CALLS points per integrand after 3
// warm-ups) and the chunks of every wave spread over the ranks of an MPI job
// (integration/event_vegas_mpi.hpp). Rank 0 prints the wall time, and the
// NLO total and error with all their digits, which are the same on any
// number of ranks and threads.
//
// Usage: mpirun -np RANKS bench_fiducial_mpi [CALLS [ITERATIONS [THREADS]]]
//   defaults 100000, 4, 2 threads per rank; RUXA_WAVE sets the chunks of a wave
#include <mpi.h>
#include <tbb/global_control.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "common/number_text.hpp"
#include "integration/event_vegas_mpi.hpp"
#include "integration/mpi_job.hpp"
#include "kernel/vhdiff/fiducial_config.hpp"
#include "kernel/vhdiff/fiducial_run.hpp"
#include "xs/pdf_source.hpp"

int main(int argc, char** argv) {
  using namespace ruxa;
  using namespace ruxa::vhdiff;
  MpiSession session(argc, argv);
  MpiJob job;
  try {
    const long calls = argc > 1 ? std::atol(argv[1]) : 100000;
    const int iterations = argc > 2 ? std::atoi(argv[2]) : 4;
    const int threads = argc > 3 ? std::atoi(argv[3]) : 2;
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));
    const xs::PdfSource pdf("CT14nlo", std::string(RUXA_DEFAULT_PDFDATA) + "/lhapdf", 91.1876);
    const auto alphas = [&](double q) { return pdf.coupling().alphas(q); };

    FiducialRequest r;
    r.ew.gf = 1.1663788e-5;
    r.ew.mw = 80.377;
    r.ew.mz = 91.1876;
    const double v[2][3] = {{0.97373, 0.2243, 0.00382}, {0.221, 0.975, 0.0408}};
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 3; ++j) r.vckm2[i][j] = v[i][j] * v[i][j];
    r.hadronic.sqrts = 13600.0;
    r.hadronic.scale = ScaleChoice::dynamic;
    r.calls = calls;
    r.iterations = iterations;
    r.warmup = 3;
    r.precision = 0.0;  // a fixed amount of work
    r.channel = VhChannel::z;
    r.analysis = fiducial_preset("zllh");
    MpiChunkExecutor executor(job, threads);
    r.vegas.executor = &executor;
    // RUXA_WAVE: chunks per wave (default four per thread of every rank).
    if (const char* e = std::getenv("RUXA_WAVE")) r.vegas.wave = std::atoi(e);

    MPI_Barrier(MPI_COMM_WORLD);
    const auto t0 = std::chrono::steady_clock::now();
    const FiducialResult res = run_fiducial(r, pdf.densities(), alphas);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (job.root()) {
      const FiducialPairResult& c = res.pairs.front();
      std::cout << job.size() << " ranks x " << threads << " threads: NLO " << number_text(c.nlo.value) << " +- "
                << number_text(c.nlo.error) << " pb, " << res.points << " points, wall " << number_text(wall)
                << " s; rank 0 evaluated "
                << executor.chunks_evaluated() << " chunks, received " << executor.doubles_received() * 8 / 1000000
                << " MB, evaluated for " << number_text(executor.seconds_evaluating()) << " s, in the exchange "
                << number_text(executor.seconds_exchanging()) << " s\n";
    }
    return 0;
  } catch (const std::exception& e) {
    if (job.root()) std::cerr << "bench_fiducial_mpi: " << e.what() << "\n";
    return 1;
  }
}
