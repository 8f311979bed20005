/*
 * Runs the fiducial Monte Carlo for the rows of a run and, if events are wanted, draws them from
 * the same grids afterwards. For each mass and channel a request is built from the configuration
 * and integrated; the result is kept, so rows that share a channel reuse it, and a row of several
 * channels gets their sum. The grids of each integration can be collected on the way.
 * fiducial_event_pass takes them and rebuilds the requests, so it must be given the configuration
 * they were made with.
 */
#include "xs/fiducial_point.hpp"

#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "xs/fiducial_setup.hpp"
#include "xs/run.hpp"
#ifdef RUXA_WITH_GGZH
#include "kernel/ggzh/fiducial_added.hpp"
#endif

namespace ruxa::xs {

// The kernel is asked for LO or NLO only; fiducial_warnings tells the user when the run's order is
// higher.
vhdiff::FiducialOrder fiducial_order(const RunConfig& c) {
  return c.nlo() ? vhdiff::FiducialOrder::nlo : vhdiff::FiducialOrder::lo;
}

const char* fiducial_order_name(const RunConfig& c) { return c.nlo() ? "NLO" : "LO"; }

// The W sum has no integrand of its own and is split into its two charges. run_fiducial_rows reads
// the first entry without a check, so a new process needs a case here.
std::vector<vhdiff::VhChannel> fiducial_channels(Process p) {
  switch (p) {
    case Process::wplus: return {vhdiff::VhChannel::wplus};
    case Process::wminus: return {vhdiff::VhChannel::wminus};
    case Process::z: return {vhdiff::VhChannel::z};
    case Process::wsum: return {vhdiff::VhChannel::wplus, vhdiff::VhChannel::wminus};
  }
  return {};
}

// Translates the run's options into the kernel's request. The Higgs mass comes from the argument,
// since a run may scan several, while the energy is the one in c.
vhdiff::FiducialRequest fiducial_request(const RunConfig& c, double mh, vhdiff::VhChannel channel) {
  vhdiff::FiducialRequest q;
  const vhdiff::FiducialSetup& setup = *c.fiducial;
  const bool z = channel == vhdiff::VhChannel::z;
  q.channel = channel;
  q.z_decay = setup.z_decay == vhdiff::ZDecayChoice::nunu ? vhdiff::ZDecay::neutrinos : vhdiff::ZDecay::charged_leptons;
  q.order = fiducial_order(c);
  q.ew.gf = c.ew.gf;
  q.ew.mw = c.ew.mw;
  q.ew.mz = c.ew.mz;
  q.ew.mh = mh;
  vhdiff::HadronicSetup& h = q.hadronic;
  h.sqrts = c.sqrts;
  h.collider = c.ppbar ? -1 : 1;
  h.ps.mh = mh;
  h.ps.mv = z ? c.ew.mz : c.ew.mw;
  // c supplies GF and the masses but no widths; these are read from the request's own electroweak
  // set.
  h.ps.gamma_v = z ? q.ew.gamma_z : q.ew.gamma_w;
  // Without a b_mass cut the b quarks are massless.
  h.ps.mb = setup.cuts.b_mass.value_or(0.0);
  // --scale fixed: mu0 = MH + MV; dynamic: mu0 = M(VH) (classic is refused with --fiducial).
  h.scale = c.scale == ScaleChoice::fixed ? vhdiff::ScaleChoice::fixed : vhdiff::ScaleChoice::dynamic;
  // Filled for the dynamic choice as well. For MH = 125 and MV = 91.1876 it is 216.1876 GeV.
  h.fixed_scale = mh + h.ps.mv;
  const Ckm& k = c.ckm;
  // Rows are u and c, columns d, s and b. Only the squares are passed on, so an element of 0.974
  // becomes 0.948676.
  const double v[2][3] = {{k.vud, k.vus, k.vub}, {k.vcd, k.vcs, k.vcb}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) q.vckm2[i][j] = v[i][j] * v[i][j];
  q.pairs = scale_pairs(c);
  q.analysis = setup;
  q.calls = c.calls;
  q.iterations = c.fiducial_iterations;
  q.precision = c.fiducial_precision;
  // The seed depends on the channel as well as on the user's seed, because plus() treats the
  // channels as statistically independent.
  q.seed = fiducial_seed(c.seed, channel);
  return q;
}

namespace {

// Errors add in quadrature, which holds for independent estimates: 0.0003 and 0.0004 give 0.0005.
vhdiff::FiducialEstimate plus(vhdiff::FiducialEstimate a, vhdiff::FiducialEstimate b) {
  return {a.value + b.value, std::sqrt(a.error * a.error + b.error * b.error)};
}

// The sizes are compared before anything is added, so a mismatch leaves a unchanged.
void add_bins(std::vector<vhdiff::FiducialEstimate>& a, const std::vector<vhdiff::FiducialEstimate>& b) {
  if (a.size() != b.size()) throw Error("fiducial sum: histograms of different bins");
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = plus(a[i], b[i]);
}

// The fiducial request of a channel at a mass, with g g -> Z H as its added
// process in ZH when the run asks for it (its own grid and stream, added to
// the fiducial order). The request points at the added process beside it,
// so the pair is neither copied nor moved.
class ChannelRequest {
 public:
  // request_ is declared first and so is complete when the added process is built from it.
  ChannelRequest(const RunConfig& c, double mh, vhdiff::VhChannel ch, const PdfSource& pdf,
                 FunctionRef<double(double)> alphas)
      : request_(fiducial_request(c, mh, ch)) {
    // Only the Z channel can take this process; a W channel in the same run gets a plain request.
    const bool gg = ch == vhdiff::VhChannel::z && c.with_ggzh(Process::z);
#ifdef RUXA_WITH_GGZH
    if (gg) {
      added_.emplace(request_, c.mt, c.mb, pdf.densities(), alphas);
      request_.added = &*added_;
    }
#else
    (void)pdf;
    (void)alphas;
    // Stops the run, because going on would give a ZH cross section that lacks a part the user
    // asked for.
    if (gg) throw UsageError("--ggzh on: this build has no g g -> Z H channel (configured with RUXA_GGZH=OFF)");
#endif
  }
  ChannelRequest(const ChannelRequest&) = delete;
  ChannelRequest& operator=(const ChannelRequest&) = delete;

  // Not const, as run_fiducial_rows still sets the executor. The reference is valid only as long
  // as this object lives.
  vhdiff::FiducialRequest& request() { return request_; }

 private:
  vhdiff::FiducialRequest request_;
#ifdef RUXA_WITH_GGZH
  std::optional<ggzh::GgzhAddedProcess> added_;
#endif
};

}  // namespace

// Works on a copy of a, so whatever is not summed below, such as the scale pairs, histogram
// definitions and branching ratio, is taken from a. Both results must come from the same
// configuration.
vhdiff::FiducialResult add_fiducial(const vhdiff::FiducialResult& a, const vhdiff::FiducialResult& b) {
  if (a.pairs.size() != b.pairs.size()) throw Error("fiducial sum: results of different scale pairs");
  vhdiff::FiducialResult s = a;
  for (std::size_t k = 0; k < s.pairs.size(); ++k) {
    vhdiff::FiducialPairResult& p = s.pairs[k];
    const vhdiff::FiducialPairResult& q = b.pairs[k];
    p.lo = plus(p.lo, q.lo);
    p.nlo = plus(p.nlo, q.nlo);
    p.added = plus(p.added, q.added);
    if (p.histograms.size() != q.histograms.size()) throw Error("fiducial sum: results of different histograms");
    for (std::size_t i = 0; i < p.histograms.size(); ++i) {
      vhdiff::FiducialHistogramResult& h = p.histograms[i];
      const vhdiff::FiducialHistogramResult& g = q.histograms[i];
      add_bins(h.lo, g.lo);
      add_bins(h.nlo, g.nlo);
      h.underflow_lo = plus(h.underflow_lo, g.underflow_lo);
      h.underflow_nlo = plus(h.underflow_nlo, g.underflow_nlo);
      h.overflow_lo = plus(h.overflow_lo, g.overflow_lo);
      h.overflow_nlo = plus(h.overflow_nlo, g.overflow_nlo);
    }
  }
  s.precision_reached = a.precision_reached && b.precision_reached;
  // The channels are integrated separately, so the larger iteration count describes the sum while
  // the points add up: 6 and 8 iterations are reported as 8.
  s.iterations = std::max(a.iterations, b.iterations);
  s.points = a.points + b.points;
  s.central_born = plus(a.central_born, b.central_born);
  s.central_real = plus(a.central_real, b.central_real);
  s.points_born = a.points_born + b.points_born;
  s.points_real = a.points_real + b.points_real;
  s.has_added = a.has_added || b.has_added;
  s.central_added = plus(a.central_added, b.central_added);
  s.points_added = a.points_added + b.points_added;
  // A chi2 cannot be added meaningfully here, so the worse channel is shown.
  s.chi2_added = std::max(a.chi2_added, b.chi2_added);
  s.chi2_born = std::max(a.chi2_born, b.chi2_born);
  s.chi2_real = std::max(a.chi2_real, b.chi2_real);
  return s;
}

// The relative error of the central total, 0.002 for 0.1 +- 0.0002. If no event passes the cuts,
// value and error are both zero and count as exact; zero with an error is infinitely imprecise.
double fiducial_achieved(const RunConfig& c, const vhdiff::FiducialResult& r) {
  if (r.pairs.empty()) return 0.0;
  const vhdiff::FiducialEstimate& e = c.nlo() ? r.pairs[0].nlo : r.pairs[0].lo;
  if (e.value == 0.0) return e.error == 0.0 ? 0.0 : INFINITY;
  return e.error / std::fabs(e.value);
}

void run_fiducial_rows(const RunConfig& c, const PdfSource& pdf, FunctionRef<double(double)> alphas, int threads,
                       std::vector<ProcessResult>& rows, EventChunkExecutor* executor,
                       std::vector<FiducialChannelGrids>* grids) {
  // The event Monte Carlo parallelises inside each run with TBB; its chunked
  // sums keep the digits whatever the number of threads.
  const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));
  // The energy is not in the key because each request uses c.sqrts, so one call covers one energy.
  // Map entries stay in place on insertion, which keeps the returned references valid.
  std::map<std::pair<double, int>, vhdiff::FiducialResult> done;  // per (MH, channel)
  auto channel_result = [&](double mh, vhdiff::VhChannel ch) -> const vhdiff::FiducialResult& {
    const auto key = std::make_pair(mh, static_cast<int>(ch));
    auto it = done.find(key);
    if (it == done.end()) {
      ChannelRequest request(c, mh, ch, pdf, alphas);
      vhdiff::FiducialRequest& q = request.request();
      q.vegas.executor = executor;
      FiducialChannelGrids g{mh, ch, {}};
      it = done.emplace(key, vhdiff::run_fiducial(q, pdf.densities(), alphas, grids ? &g.grids : nullptr)).first;
      // Reached only for a fresh integration, so a channel shared by a W+ row and a W sum row has
      // its grids listed once, and its events are drawn once.
      if (grids != nullptr) grids->push_back(std::move(g));
    }
    return it->second;
  };
  for (ProcessResult& row : rows) {
    const auto channels = fiducial_channels(row.process);
    // A copy, since the stored result may serve another row and this one is summed into and then
    // moved away.
    vhdiff::FiducialResult r = channel_result(row.mh, channels[0]);
    for (std::size_t i = 1; i < channels.size(); ++i) r = add_fiducial(r, channel_result(row.mh, channels[i]));
    for (const vhdiff::FiducialPairResult& p : r.pairs) {
      const double main = c.nlo() ? p.nlo.value : p.lo.value;
      // LO is tested as well, because at NLO main does not cover it. The check comes before the
      // row is filled, so a non-finite total never reaches the outputs.
      if (!std::isfinite(main) || !std::isfinite(p.lo.value)) {
        throw IntegrationError(std::string(process_name(row.process)) + " at MH = " + number_text(row.mh) +
                               " GeV, xi_R = " + number_text(p.pair.xi_r) + ", xi_F = " + number_text(p.pair.xi_f) +
                               ": the fiducial cross section is not a finite number (" + number_text(main) + " pb)");
      }
    }
    row.fiducial = std::move(r);
  }
}

// Draws the events channel by channel in the order of grids and returns the number of points drawn
// in all.
long long fiducial_event_pass(const RunConfig& c, const PdfSource& pdf, FunctionRef<double(double)> alphas,
                              int threads, const std::vector<FiducialChannelGrids>& grids, long long points,
                              vhdiff::FiducialEventSink& sink) {
  const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));
  long long drawn = 0;
  for (const FiducialChannelGrids& g : grids) {
    ChannelRequest request(c, g.mh, g.channel, pdf, alphas);
    const vhdiff::FiducialRequest& q = request.request();
    // The point numbers of the sink run on over the channels.
    struct Offset final : vhdiff::FiducialEventSink {
      vhdiff::FiducialEventSink& to;
      long long first;
      Offset(vhdiff::FiducialEventSink& t, long long f) : to(t), first(f) {}
      // The group arrives const, so the number is changed in a copy. If the first channel drew
      // 3000 points, point p of the second is passed on as 3000 + p.
      void group(const vhdiff::EventGroup& e) override {
        vhdiff::EventGroup shifted = e;
        shifted.point += first;
        to.group(shifted);
      }
    } offset(sink, drawn);
    // offset took the old value of drawn when it was built, so the sum here affects the next
    // channel only.
    drawn += vhdiff::fiducial_events(q, g.grids, pdf.densities(), alphas, points, offset);
  }
  return drawn;
}

std::vector<std::string> fiducial_warnings(const RunConfig& c) {
  std::vector<std::string> w;
  if (!c.fiducial_run()) return w;
  if (c.nnlo()) w.push_back("--order NNLO: the fiducial cross sections and histograms are of NLO QCD");
  return w;
}

// Asking for the process is not enough: without ZH among the processes nothing is added, and the
// notes must not claim it.
bool fiducial_with_ggzh(const RunConfig& c) {
  return c.fiducial_run() && c.with_ggzh(Process::z) &&
         std::find(c.processes.begin(), c.processes.end(), Process::z) != c.processes.end();
}

}  // namespace ruxa::xs
