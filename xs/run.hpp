// A ruxa-xs run: every (Higgs mass, process group) point integrated, in
// parallel over points with TBB. Each point is integrated on its own, so the
// numbers do not depend on the thread count.
#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kernel/nnlo/coefficients.hpp"
#include "kernel/vhdiff/fiducial_events.hpp"
#include "kernel/vhdiff/fiducial_run.hpp"
#include "xs/config.hpp"
#include "xs/extras.hpp"
#include "xs/integrate.hpp"
#include "xs/pdf_source.hpp"

namespace ruxa {
class EventChunkExecutor;
}

namespace ruxa::xs {

struct ProcessResult {
  Process process{};
  double sqrts = 0.0;  // GeV
  double mh = 0.0;
  // Per scale pair, central first.
  std::vector<ScalePair> scales;
  std::vector<double> lo, nlo, qq, gq;
  std::vector<double> err_lo, err_nlo, err_qq, err_gq;
  // NNLO runs (NaN otherwise): sigma_NNLO per scale pair, and at the central
  // pair the O(alpha_s^2) term of each channel (ruxa::nnlo::Channel order).
  std::vector<double> nnlo, err_nnlo;
  std::array<double, nnlo::kChannelCount> second{}, err_second{};
  // The loop-induced g g -> Z H per scale pair, already added to the cross
  // section of the run's order (empty when the row does not include it).
  std::vector<double> ggzh;
  bool converged = true;
  // --fiducial: the fiducial cross sections and histograms of every scale
  // pair (WH: the sum of W+H and W-H), of NLO at NNLO, without g g -> Z H.
  std::optional<vhdiff::FiducialResult> fiducial;
};

// The final grids of one channel's fiducial Monte Carlo, kept for --events.
struct FiducialChannelGrids {
  double mh = 0.0;
  vhdiff::VhChannel channel = vhdiff::VhChannel::z;
  vhdiff::FiducialGrids grids;
};

// What --events wrote: the file, the points drawn per integrand and in all,
// the events and groups (points with an event) written, and per named
// weight (in the file's order) its name and the sum of the weights.
struct EventsSummary {
  std::string file;
  long long points_per_integrand = 0;
  long long points = 0;
  long long events = 0;
  long long groups = 0;
  std::vector<std::string> names;
  std::vector<double> sums;  // pb
};

struct RunResults {
  std::vector<ProcessResult> rows;  // by mass, then in the order of --process
  std::size_t evaluations = 0;
  double achieved_precision = 0.0;  // largest error / |value| of the central cross sections
  bool converged = true;
  // Adaptive runs: the points integrated on the knot panels, and on the nested levels.
  std::size_t knot_panel_points = 0, nested_points = 0;
  int threads = 1;
  double wall_time = 0.0;  // s
  double alphas_mz = 0.0;  // alpha_s(MZ) of the coupling used
  double lambda5 = 0.0;    // Lambda_5 of --alphas running, else 0
  RunExtras extras;        // uncertainties and distribution, when asked for
  // --events: the grids of every fiducial channel run, then what was written.
  std::vector<FiducialChannelGrids> fiducial_grids;
  std::optional<EventsSummary> events;
};

// Progress: points done, points in all, seconds so far.
using Progress = std::function<void(std::size_t, std::size_t, double)>;

// How the tasks of a run (its points, then the PDF members, alpha_s sets and
// distributions of its extras) are shared among the processes of a job (the
// ranks of an MPI run): every task runs once, on one process, and afterwards
// every process holds every task's result. A task's result never depends on
// where it ran, so the numbers are those of one process.
class PointShare {
 public:
  struct Tasks {
    // The expected cost of each task, relative (one entry per task): the
    // costliest are started first, so that none is left to run alone at the end.
    std::vector<double> cost;
    std::function<void(std::size_t)> work;  // runs task i; a throw is its failure
    // Task i's result as bytes (on the process that ran it), and back (on the others).
    std::function<void(std::size_t, std::vector<char>&)> pack;
    std::function<void(std::size_t, const char*, std::size_t)> unpack;
    // Optional: the number of tasks this process has finished (for progress).
    std::function<void(std::size_t)> after;
  };
  virtual ~PointShare() = default;
  // Runs the tasks on `threads` threads of each process; the failure of the
  // first failing task in task order, on any process, is thrown on every process.
  virtual void run(const Tasks& tasks, int threads) = 0;
  // The fiducial part (--fiducial) on a share: every process runs every
  // event Monte Carlo of the run, the same calls in the same order, and this
  // executor spreads the chunks of each of their waves over the processes
  // (integration/event_vegas_mpi.hpp), with the numbers of one process.
  // Called on every process at the same point of the run (it may be
  // collective); null: the share cannot run the fiducial part.
  virtual EventChunkExecutor* event_executor(int threads) {
    (void)threads;
    return nullptr;
  }
};

// The tasks through `share`, or without one on this process alone (run_tasks);
// throws the failure of the first failing task in task order.
void run_point_tasks(PointShare* share, const PointShare::Tasks& tasks, int threads);

// Throws Error (IntegrationError for a result that is not finite). With a
// share, this process integrates only its own points; --fiducial runs on one
// process only (UsageError with a share).
RunResults run(const RunConfig& config, const PdfSource& pdf, const Progress& progress,
               PointShare* share = nullptr);

// The worker threads a run uses: --threads, or the cores this process may use.
int usable_threads(const RunConfig& config);

}  // namespace ruxa::xs
