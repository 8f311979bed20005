// The event integrands of a fiducial run (kernel/vhdiff/fiducial_run.hpp):
// p p(bar) -> V H with every decay angle drawn, each phase-space point
// turned into events that pass through the fiducial analysis and fill the
// totals and histograms of every scale pair on the same events.
//
//   BornLikeIntegrand: Born kinematics; records the LO (Born) and at NLO
//     the Born-like part Born + (V + I) + (K + P) of each event.
//     Axes: tau, y, V (cos, phi) in the V H frame, lepton (cos, phi) in the
//     V frame, b (cos, phi) in the H frame, at NLO the collinear x of the
//     K + P convolutions of both legs, and in the Breit-Wigner mode the
//     lepton-pair mass last.
//   RealIntegrand: the real emission minus its Catani-Seymour dipoles.
//     Axes: tau_Q = Q^2/S, y, z = Q^2/shat, parton (cos, phi) in the
//     partonic frame, V, lepton, b angles as above (11), and the
//     lepton-pair mass last in the Breit-Wigner mode. A point makes up to
//     three events: the real one (weight +R) and the mapped Born events of
//     the two emitters (the parton of hadron A or of hadron B; weight -D),
//     each decay product carried by the dipole's Lorentz transformation
//     (map_final_momentum).
//
// Importance sampling, besides the VEGAS grid on these physical axes:
//   - a pT(V) floor of the cuts (ptv_min; met_min for Z -> nu nu) raises
//     the lowest tau of both integrands to (mT(V) + mT(H))^2/S at that pT,
//     below which no event passes, and restricts V's polar angle of the
//     Born kinematics to where p sin(theta) reaches it (exact: pT(V) of a
//     Born event is p sin(theta));
//   - the real emission is drawn in tau_Q, z (tau = tau_Q/z): the dipoles'
//     Born events have the mass Q, so the region where they can pass the
//     cuts is one slab of the first axis, which the grid resolves;
//   - 1 - z ~ u^soft_power at the soft end and theta ~ u^collinear_power
//     along both beams (FiducialRequest; 2 and 2 by default);
//   - the lepton and b decay angles on the parent's flight axis (helicity
//     frames), where the daughters' pT and rapidity cuts lie along the polar
//     angles;
//   - the cuts that do not read the jets are checked before the clustering.
// The grid adapts to the signed total of the point (R - D combined), not to
// |R| + |D|: the large |R| and |D| of the soft and collinear regions cancel,
// and points put there for |R| + |D| would be spent on a small integrand.
//
// Record layout of a chunk array (doubles), per scale pair k (request
// order) and order o (0: LO, 1: NLO), a block of `slots` entries, each a
// (value, square) pair:
//   index = ((k * 2 + o) * slots + s) * 2 + {0: sum of j w, 1: sum of (j w)^2}
//   s = 0: the total inside the cuts; then histogram by histogram its bins
//   in order, its underflow and its overflow (RecordLayout::histogram_slot).
// The events of one point that land in the same slot are added before the
// square is formed, so that the cancellation of real and dipoles shows in
// the errors. The real integrand fills the NLO blocks only.
//
// The returned f is the central (first) pair's signed NLO total of the
// point (LO in an LO run): what the grid adapts to and the estimate of the
// integrator is formed from.
//
// Scale pairs share the work: the densities are evaluated once per
// distinct xi_F and alpha_s once per distinct xi_R (vh::ScaleSet); the
// matrix elements do not depend on the scales (alpha_s is factored out of
// the real and dipole terms, the logarithm ln(Q^2/muF^2) of K + P is linear).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "common/function_ref.hpp"
#include "integration/event_vegas.hpp"
#include "kernel/vh/scales.hpp"
#include "kernel/vhdiff/fiducial.hpp"
#include "kernel/vhdiff/fiducial_events.hpp"
#include "kernel/vhdiff/fiducial_run.hpp"
#include "kernel/vhdiff/hadronic.hpp"
#include "kernel/vhdiff/histogram.hpp"
#include "pdf/density_access.hpp"

namespace ruxa::vhdiff {

// Where each total and bin lives in a chunk array.
class RecordLayout {
 public:
  RecordLayout() = default;
  RecordLayout(std::size_t pairs, std::span<const HistogramSpec> histograms);

  std::size_t pairs() const { return pairs_; }
  std::size_t slots() const { return slots_; }
  std::size_t size() const { return pairs_ * 2 * slots_ * 2; }
  // First slot of histogram h (its bins, then underflow, then overflow).
  std::size_t histogram_slot(std::size_t h) const { return first_[h]; }
  // Index of the value of slot s of pair k and order o (0 LO, 1 NLO); the
  // square follows it.
  std::size_t index(std::size_t k, int o, std::size_t s) const {
    return ((k * 2 + static_cast<std::size_t>(o)) * slots_ + s) * 2;
  }

 private:
  std::size_t pairs_ = 0;
  std::size_t slots_ = 1;
  std::vector<std::size_t> first_;
};

// The slot offset inside histogram `spec` of an event with observables `a`:
// the bin 0..n-1, n underflow, n+1 overflow (n bins, Histogram::fill_value's
// rule); -1 when the histogram's selection leaves the event out.
int histogram_offset(const HistogramSpec& spec, const Analysed& a);

// Everything the two integrands share, checked and derived from a request:
// the flavour lines with their normalisation (the decay matrix elements
// divided by their own lepton branching ratio, times the branching ratios
// of the cuts with decays), the lepton charges, the phase-space settings
// of the channel and the scale bookkeeping.
struct FiducialModel {
  HadronicSetup setup;  // ps.mv, gamma_v, mh of the channel; ps.mb from the cuts
  std::vector<FlavourLine> lines;
  std::vector<double> norm;  // per line
  LeptonCharges charges;
  FiducialCuts cuts;
  std::vector<HistogramSpec> histograms;
  std::vector<vh::ScalePair> pairs;
  vh::ScaleSet scales;
  bool nlo = true;
  double branching = 1.0;  // BR(V) BR(H -> b bbar) with decays, 1 for stable V and H
  // The lowest pT(V) an event inside the cuts can have (ptv_min, and the
  // missing pT of Z -> nu nu; 0: none): with Born kinematics the polar
  // angle of V is drawn only where pT(V) reaches it, and no event of either
  // integrand passes below sqrt(shat) = mT(V) + mT(H) at that pT.
  double ptv_floor = 0.0;
  double tau_min = 0.0;  // the lowest tau drawn
};

// Throws SettingError naming the value for a request that cannot run.
FiducialModel fiducial_model(const FiducialRequest& request);

// Flavour lines of a run at most (W: u, c with d, s, b; Z: d, u, s, c, b).
inline constexpr std::size_t kMaxLines = 8;
// Real-emission points with a parton closer to a beam or softer than
// v~ = p_a.k/p_a.p_b < kTechnicalCut for either emitter are dropped: there
// the real and the dipoles cancel to rounding, and what is left out is of
// the order of the cut.
inline constexpr double kTechnicalCut = 1e-10;

// Per-pair weights of the events of one point, LO and NLO (pb, times the
// grid's Jacobian).
struct PointWeights {
  std::array<std::array<double, kMaxEvents>, vh::kMaxScales> lo{};
  std::array<std::array<double, kMaxEvents>, vh::kMaxScales> nlo{};
};

// Adds the n events of a point into the chunk array: per pair and order
// (LO if fill_lo, NLO if fill_nlo) the total of the passing events and,
// histogram by histogram, each slot's combined weight and its square.
void enter_point(const RecordLayout& layout, const std::vector<HistogramSpec>& hists, int n,
                 const std::array<Analysed, kMaxEvents>& a, const std::array<bool, kMaxEvents>& pass,
                 const PointWeights& w, bool fill_lo, bool fill_nlo, std::span<double> sums);

// `analyse`, with the cuts that do not read the jets checked first, so that
// an event failing one of them is not clustered (passed = false).
Analysed analysed(const FiducialEvent& ev, const FiducialCuts& cuts);

// The weights of a point split by flavour channel, for the events pass:
// per channel the PDG ids of the incoming partons and of the extra parton
// of each event, and its weight per pair, order and event (pb times the
// Jacobian). The Born-like integrand has 2 channels per line (quark from
// hadron A or from B), the real emission 6 (q qbar, qbar q, q g, g q,
// qbar g, g qbar).
struct ChannelSplit {
  static constexpr std::size_t kMaxChannels = 6 * kMaxLines;
  struct Channel {
    std::array<std::array<int, 2>, kMaxEvents> incoming{};
    int parton = 0;  // the real event's extra parton (0: none)
    PointWeights w;
  };
  std::size_t n = 0;
  std::array<Channel, kMaxChannels> c;
};

// Chooses the channel of `split` for r in [0, 1) with probability
// proportional to the sum of |w| over its events 0 ... n-1, every pair
// (`pairs`) and order; returns it with 1/p, or -1 when every weight is 0.
int choose_channel(const ChannelSplit& split, int n, std::size_t pairs, double r, double& inverse_p);

class BornLikeIntegrand final : public EventIntegrand {
 public:
  // `model`, `pdf` and `alphas` must outlive the integrand.
  BornLikeIntegrand(const FiducialModel& model, const DensityAccess& pdf, FunctionRef<double(double)> alphas);
  int dimensions() const override;
  std::size_t sums_size() const override { return layout_.size(); }
  double evaluate(std::span<const double> x, double jacobian, std::span<double> sums) const override;
  const RecordLayout& layout() const { return layout_; }
  // The events of the point that evaluate adds (those inside the cuts),
  // with the weights evaluate adds, of one flavour channel chosen with `r`
  // in [0, 1) (fiducial_events.hpp); returns their number (0: none).
  int events(std::span<const double> x, double jacobian, double r, EventGroup& out) const;
  // The point's weights split by flavour channel, as events chooses among
  // them (false: nothing passes); their sum over the channels is what
  // evaluate records.
  bool channel_split(std::span<const double> x, double jacobian, ChannelSplit& split) const;

 private:
  struct Point;
  // The shared core of evaluate and events: the point's weights and
  // analysis, with `split` also those of each flavour channel; false where
  // nothing passes.
  bool weigh(std::span<const double> x, double jacobian, Point& pt, ChannelSplit* split) const;

  const FiducialModel& m_;
  const DensityAccess& pdf_;
  FunctionRef<double(double)> alphas_;
  RecordLayout layout_;
  double ecm2_;
};

class RealIntegrand final : public EventIntegrand {
 public:
  RealIntegrand(const FiducialModel& model, const DensityAccess& pdf, FunctionRef<double(double)> alphas);
  int dimensions() const override;
  std::size_t sums_size() const override { return layout_.size(); }
  double evaluate(std::span<const double> x, double jacobian, std::span<double> sums) const override;
  const RecordLayout& layout() const { return layout_; }

  // The momentum fractions of a point and z = Q^2/shat with its Jacobian
  // dz; fr.jacobian = d tau dy per unit square of (u_tau_Q, u_y, u_z)
  // divided by dz. The first axis is tau_Q = Q^2/S of the colour-neutral
  // system (ln tau_Q flat from (MV + MH)^2/S), z runs from tau_Q to 1
  // (1 - z ~ u^soft_power) and tau = tau_Q/z: the dipoles' Born events,
  // whose invariant mass is Q, sit on one slab of the first axis whatever z.
  struct Fractions {
    double x1 = 0.0, x2 = 0.0, jacobian = 0.0;
  };
  struct RealPoint {
    bool valid = false;
    Fractions fr;
    double z = 0.0, dz = 0.0;
  };
  RealPoint real_point(std::span<const double> x) const;
  // As BornLikeIntegrand::events: the real event and the dipoles' mapped
  // Born events inside the cuts, one flavour channel.
  int events(std::span<const double> x, double jacobian, double r, EventGroup& out) const;
  bool channel_split(std::span<const double> x, double jacobian, ChannelSplit& split) const;

 private:
  struct Point;
  bool weigh(std::span<const double> x, double jacobian, Point& pt, ChannelSplit* split) const;

  const FiducialModel& m_;
  const DensityAccess& pdf_;
  FunctionRef<double(double)> alphas_;
  RecordLayout layout_;
  double ecm2_;
};

// The added leading-order process of a request (FiducialRequest::added):
// its events through the cuts, its weights times the model's branching
// ratios into the block of the run's highest order (NLO, or LO at LO).
class AddedIntegrand final : public EventIntegrand {
 public:
  // `model` and `process` must outlive the integrand.
  AddedIntegrand(const FiducialModel& model, const AddedProcess& process);
  int dimensions() const override { return process_.dimensions(); }
  std::size_t sums_size() const override { return layout_.size(); }
  double evaluate(std::span<const double> x, double jacobian, std::span<double> sums) const override;
  const RecordLayout& layout() const { return layout_; }
  // Its event inside the cuts with the weights evaluate adds (0 or 1).
  int events(std::span<const double> x, double jacobian, EventGroup& out) const;

 private:
  struct Point;
  bool weigh(std::span<const double> x, double jacobian, Point& pt) const;

  const FiducialModel& m_;
  const AddedProcess& process_;
  RecordLayout layout_;
};

}  // namespace ruxa::vhdiff
