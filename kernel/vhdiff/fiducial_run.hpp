// A fiducial run: the LO and NLO QCD cross sections of p p(bar) -> V H with
// V -> l nu, l l or nu nu and H -> b bbar (or stable V and H) inside the
// cuts of a FiducialSetup, and its histograms, for every scale pair on the
// same events, by event VEGAS (integration/event_vegas.hpp).
//
// Two integrands share the work: the Born-like one (the Born and, at NLO,
// the virtual + I and the collinear K + P terms, all with Born kinematics)
// and the real emission minus its Catani-Seymour dipoles (each dipole with
// its own mapped Born event, so that the cuts and bins see the kinematics of
// each term). Each has its own grid and random stream; the totals and their
// errors add.
//
// Results are bin-integrated cross sections in pb, multiplied by the
// branching ratios of the setup (the decay matrix elements are normalised to
// unit branching ratio first). The digits do not depend on the number of
// threads.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/function_ref.hpp"
#include "integration/event_vegas.hpp"
#include "kernel/vh/scales.hpp"
#include "kernel/vhdiff/couplings.hpp"
#include "kernel/vhdiff/fiducial_config.hpp"
#include "kernel/vhdiff/hadronic.hpp"
#include "pdf/density_access.hpp"

namespace ruxa::vhdiff {

enum class VhChannel { wplus, wminus, z };
enum class ZDecay { charged_leptons, neutrinos };  // Z -> l+ l- (one flavour) or nu nubar (one flavour)
enum class FiducialOrder { lo, nlo };

// A leading-order process with the final state of the run, added to its
// highest order (NLO, or LO at LO): the loop-induced g g -> Z H in ZH. It
// gives, for a point of its own unit hypercube, the analysis event and the
// weight of every scale pair of the request, in pb at unit branching ratios
// (the run multiplies by those of the cuts). Pure and callable from several
// threads at once.
class AddedProcess {
 public:
  virtual ~AddedProcess() = default;
  virtual int dimensions() const = 0;
  // False where the point has no phase space. `weights` has one entry per
  // scale pair, in the request's order.
  virtual bool point(std::span<const double> u, FiducialEvent& event, std::span<double> weights) const = 0;
  // The PDG ids of its incoming partons (hadron A's, hadron B's), for the
  // weighted events of kernel/vhdiff/fiducial_events.hpp.
  virtual std::array<int, 2> incoming() const = 0;
};

struct FiducialRequest {
  VhChannel channel = VhChannel::z;
  ZDecay z_decay = ZDecay::charged_leptons;
  FiducialOrder order = FiducialOrder::nlo;
  // sqrts, collider, central scale, alpha_cut, ps.narrow_width (false: a
  // Breit-Wigner lepton pair, one more axis); xi_r, xi_f and unit_branching
  // unused; ps.mv, ps.gamma_v, ps.mh are those of `ew` and the channel, ps.mb
  // is cuts.b_mass.
  HadronicSetup hadronic;
  ElectroweakInputs ew;
  double vckm2[2][3] = {{0.0}};       // |V_ij|^2, i = u, c; j = d, s, b
  std::vector<vh::ScalePair> pairs{{1.0, 1.0}};  // the central pair first
  // The s-channel propagator P_V(Q^2) with the width Gamma_V (true) or
  // without it, the convention of the inclusive cross sections (false).
  bool s_channel_width = false;
  // Importance maps of the real emission's parton (PhaseSpaceSettings; they
  // replace those of hadronic.ps): 1 - z ~ u^soft_power at the soft end,
  // theta ~ u^collinear_power along each beam.
  double soft_power = 2.0;
  double collinear_power = 2.0;
  FiducialSetup analysis;             // cuts, branching ratios, histograms
  // The Monte Carlo: iterations of `calls` points per integrand after
  // `warmup` iterations of calls/4; production iterations continue until the
  // relative error of the central NLO (LO at LO) total is at most
  // `precision` or `iterations` have run.
  std::int64_t calls = 100000;
  int iterations = 10;
  int warmup = 3;
  double precision = 1e-3;
  std::uint64_t seed = 1;
  // Grid bins, damping, chunk (the seeds of the two integrators are derived
  // from `seed`). The damping 0.75 (not EventVegas's 1.5): the (j f)^2 of
  // the real emission minus dipoles is heavy-tailed (single points where
  // the real and its dipoles fall on different sides of a cut), and at 1.5
  // the grid follows such points further; bench_fiducial to 1e-3 took 40
  // CPU seconds at 0.75 against 49 at 1.5.
  EventVegasSettings vegas{.bins = 50, .alpha = 0.75};
  // An added process (null: none), with its own integrator and random
  // stream; it must outlive the call.
  const AddedProcess* added = nullptr;
};

struct FiducialEstimate {
  double value = 0.0;  // pb
  double error = 0.0;
};

struct FiducialHistogramResult {
  HistogramSpec spec;
  std::vector<FiducialEstimate> lo, nlo;  // one per bin, pb
  FiducialEstimate underflow_lo, underflow_nlo, overflow_lo, overflow_nlo;
};

struct FiducialPairResult {
  vh::ScalePair pair;
  FiducialEstimate lo, nlo;  // nlo: LO + the O(alpha_s) terms (empty at LO)
  // The added process's share of the pair's highest order (0 without one);
  // it is included in nlo (lo at LO) and in the bins.
  FiducialEstimate added;
  std::vector<FiducialHistogramResult> histograms;
};

struct FiducialResult {
  std::vector<FiducialPairResult> pairs;  // in the order of the request
  FiducialCuts cuts;                      // as applied, with the branching ratios
  double branching = 0.0;                 // BR(V) x BR(H -> b bbar) applied (1 for stable V, H)
  bool precision_reached = false;
  int iterations = 0;                     // production iterations of each integrand
  std::int64_t points = 0;                // production points of both integrands
  double chi2_born = 0.0, chi2_real = 0.0;  // per degree of freedom
  // The central NLO (LO at LO) total split by integrand: Born-like and
  // real minus dipoles (0 at LO), and the production points of each.
  FiducialEstimate central_born, central_real;
  std::int64_t points_born = 0, points_real = 0;
  // The added process, if any: its central share, points and chi^2.
  bool has_added = false;
  FiducialEstimate central_added;
  std::int64_t points_added = 0;
  double chi2_added = 0.0;
};

// `pdf` and `alphas` (alpha_s at a scale in GeV) as for VhHadronic; both are
// called from several threads at once. Throws SettingError naming the value
// for a request that cannot run: no scale pair, more than kMaxScales, a
// scale factor that is not positive, cuts that check_cuts refuses, a
// histogram that check_histogram refuses, calls < 8, iterations < 1,
// warmup < 0, precision < 0, soft_power or collinear_power outside [1, 10],
// grid bins < 2 or chunk < 1, a collision energy, collider, fixed scale or
// alpha_cut out of range, CKM moduli outside [0, 1] or all 0. The integrands
// and their record layout: kernel/vhdiff/fiducial_integrands.hpp.
// With `grids`, the integrators' final grids are left there (for the
// weighted events of kernel/vhdiff/fiducial_events.hpp); the results do not
// depend on it.
struct FiducialGrids;
FiducialResult run_fiducial(const FiducialRequest& request, const DensityAccess& pdf,
                            FunctionRef<double(double)> alphas, FiducialGrids* grids = nullptr);

}  // namespace ruxa::vhdiff
