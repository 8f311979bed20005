// The fiducial part of a ruxa-xs run: for each result row (process, Higgs
// mass, energy) the FiducialRequest of the run's inputs, run by the event
// Monte Carlo of kernel/vhdiff/fiducial_run.hpp on the run's threads; a WH
// row is the sum of its W+ and W- parts, each channel computed once per mass;
// with --ggzh on, ZH includes g g -> Z H (kernel/ggzh/fiducial_added.hpp).
#pragma once

#include <string>
#include <vector>

#include "common/function_ref.hpp"
#include "kernel/vhdiff/fiducial_events.hpp"
#include "kernel/vhdiff/fiducial_run.hpp"
#include "xs/config.hpp"
#include "xs/pdf_source.hpp"

namespace ruxa::xs {

struct ProcessResult;
struct FiducialChannelGrids;

// The order of the fiducial numbers: LO at LO, NLO at NLO and NNLO.
vhdiff::FiducialOrder fiducial_order(const RunConfig& c);
const char* fiducial_order_name(const RunConfig& c);

// The channels of a process: W+H, W-H, ZH one each, WH the two W channels.
std::vector<vhdiff::VhChannel> fiducial_channels(Process p);

// The request of one channel at one Higgs mass and the energy c.sqrts.
vhdiff::FiducialRequest fiducial_request(const RunConfig& c, double mh, vhdiff::VhChannel channel);

// a + b of two channels of one row (same pairs, cuts and histograms): values
// (the integrands' parts among them) add, errors in quadrature, points add;
// iterations and chi2 the larger;
// precision_reached when both reached it.
vhdiff::FiducialResult add_fiducial(const vhdiff::FiducialResult& a, const vhdiff::FiducialResult& b);

// The relative error of the central total of the fiducial order (0 for a zero total with zero error).
double fiducial_achieved(const RunConfig& c, const vhdiff::FiducialResult& r);

// Runs the fiducial part of every row on `threads` threads (the digits do not depend on it);
// with `executor` (MPI: every process calls this alike) its chunks are evaluated there.
// With `grids`, each channel's final grids are added there (--events).
void run_fiducial_rows(const RunConfig& c, const PdfSource& pdf, FunctionRef<double(double)> alphas, int threads,
                       std::vector<ProcessResult>& rows, EventChunkExecutor* executor = nullptr,
                       std::vector<FiducialChannelGrids>* grids = nullptr);

// The weighted events of the channels in `grids` (in their order, each
// channel's request and added process as run_fiducial_rows made them),
// `points` points per integrand, on `threads` threads (the events do not
// depend on it). Returns the points drawn.
long long fiducial_event_pass(const RunConfig& c, const PdfSource& pdf, FunctionRef<double(double)> alphas,
                              int threads, const std::vector<FiducialChannelGrids>& grids, long long points,
                              vhdiff::FiducialEventSink& sink);

// The warnings of a fiducial run (NNLO computed at NLO), without line ends.
std::vector<std::string> fiducial_warnings(const RunConfig& c);

// Whether the fiducial ZH rows include g g -> Z H (--ggzh on): at its leading
// order on its own grid and random stream, added to the fiducial order (NLO,
// LO at LO), as the inclusive rows add it to theirs.
bool fiducial_with_ggzh(const RunConfig& c);

}  // namespace ruxa::xs
