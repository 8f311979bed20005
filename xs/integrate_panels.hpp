// Panel integration of one cross-section point for densities whose
// interpolation grid is known. The densities are cubic between neighbouring
// knots (in ln x, and in the scale variable of DensityKnots) and only once
// differentiable at the knots, so every level puts its panel edges there:
//
//   tau (outer, s as in PointModel): panels where the factorisation or
//     renormalisation scale of the terms at z = 1 (LO, soft and virtual, the
//     plus-distribution end points) crosses a Q knot; adaptive Gauss-Kronrod
//     7-15 inside the panels.
//   z (per tau, no densities): panels where mu_F(z) or mu_R(z) crosses a knot,
//     none wider than a factor 1.25 in z (kernel/vh/z_panels.hpp); one Gauss-Kronrod 7-15 rule per
//     panel, with z - z0 = d t^2 in the first (the square-root threshold) and
//     ln(1 - z) integrated exactly in the last by product weights of ln(1 - t);
//     1 - z is carried as a variable of its own. Since the densities are cubic
//     in the scale variable inside a Q panel, a density at any mu is the
//     Lagrange combination of its values at four nodes of that panel: the
//     whole z integral (all channels, scale pairs and the z = 1 terms) becomes
//     one coefficient per pair of nodes, and the luminosity of a node pair is
//     needed only once per (tau, y).
//   y (per tau, u = y / -ln tau): adaptive Gauss-Kronrod 7-15 over [0, 1],
//     regions split at the x1 or x2 knot nearest their middle.
//
// Errors: each level's |Kronrod - Gauss| difference; the z rule's difference
// is integrated over y and tau as a component of its own, and the y errors
// over tau, all added up.
//
// The tau nodes of a rule run in parallel (TBB), each on a copy of the per-tau
// state; a node's value depends on its tau only and every rule is summed in
// node order, so the digits do not depend on the number of threads.
//
// Members of a PDF set ride on the central integration: the central model
// (whose densities are the set's member 0) steers every level, and every
// member is evaluated on the final points only: at each tau node, on the nodes
// of the final y regions, with the z coefficients of that tau, which depend on
// no density. Members share their knots, so the basis (the Q knots, or the
// panel nodes) and the interpolation in Q are the same for all of them; one
// density look-up per (x, Q) serves all members (MemberSet). At NLO and at
// NNLO alike each member's values are the operations of the central y
// integrand on that member's densities, member index innermost.
//
// The parts: the Gauss-Kronrod rule and the adaptive levels are
// integration/gauss_kronrod.hpp and integration/panel_adaptive.hpp; the node
// densities from the knot densities pdf/node_reconstruction.hpp; the z panels
// and node maps kernel/vh/z_panels.hpp. This class drives tau and y and holds
// the per-tau state; the z integrals and y integrands of each mode are in
// integrate_panels_nlo.cpp, integrate_panels_nnlo.cpp and (the riding
// members) integrate_panels_members.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "integration/panel_adaptive.hpp"
#include "kernel/vh/z_panels.hpp"
#include "pdf/node_reconstruction.hpp"
#include "pdf/parton_array.hpp"
#include "xs/integrate.hpp"
#include "xs/nnlo_point.hpp"
#include "xs/point.hpp"

namespace ruxa::lhagrid {
class MemberSet;
}

namespace ruxa::xs {

class PanelIntegrator {
 public:
  static constexpr std::size_t kMaxPanels = 40;  // scale panels of one tau

  explicit PanelIntegrator(const PointModel& model);
  // The NNLO model on the same panels: every channel's O(a) and O(a^2) term
  // is a kind of its own on that channel's luminosity of the node pairs; in
  // the last z panel 1 - z = d (1 - t)^4, which leaves the ln^k(1 - z), k <= 3,
  // of the subtracted plus distributions and of the regular parts a factor
  // (1 - t)^3 that the 7-15 rule integrates well, and that panel reaches only
  // a hundredth of the way to the edge before it (geometric panels between).
  explicit PanelIntegrator(const NnloPointModel& model);
  // The central model with every member of `members` riding along (see
  // above): the results hold the model's components first, then member m's
  // channel c of process p at member_index(m, p, c). The model has one scale
  // pair and its densities must be the set's member 0 (MemberSet::xfxq_central);
  // both must outlive the integrator. Throws Error for more scale pairs.
  PanelIntegrator(const PointModel& model, const lhagrid::MemberSet& members);
  // The same on the NNLO model: member m's slot of process p (the slots of
  // NnloPointModel, LO, NLO, NNLO and the pieces) at member_index(m, p, slot).
  PanelIntegrator(const NnloPointModel& model, const lhagrid::MemberSet& members);
  std::size_t member_index(std::size_t member, std::size_t process, std::size_t slot) const {
    return model_components_ + (member * model_.spec().processes.size() + process) * member_slots_ + slot;
  }
  // dsigma/dM(VH) in bins between the rising `edges` (GeV), LO and NLO (see
  // integrate_panels_distribution.cpp): the results hold the model's
  // components first, then the integral over bin b of process p and scale
  // pair k at bin_index(p, k, b, order), order 0 LO and 1 NLO. The model
  // must outlive the integrator.
  PanelIntegrator(const PointModel& model, std::vector<double> edges);
  // The absolute tolerance of a bin integral on the tau level (pb; default none).
  void set_bin_floor(double pb) { bin_floor_ = pb; }
  std::size_t bin_index(std::size_t process, std::size_t scale, std::size_t bin, std::size_t order) const {
    return model_components_ + ((process * model_.spec().scales.size() + scale) * bin_count_ + bin) * 2 + order;
  }
  // True when the model's spec holds knots that span every factorisation
  // scale of the point (above the last Q knot, where the densities continue
  // as the cubic of the last panel, the probes must confirm it).
  bool applies() const { return applies_; }
  // The steering components (LO and NLO; for NNLO also NNLO) to the relative
  // `precision` (outer level half of it, y a tenth, or abs_inner in pb per unit s).
  PointResult run(double precision, double abs_inner);

 private:
  enum Kind : std::size_t { kLoKind, kQqKind, kGqKind, kQqErrKind, kGqErrKind, kKinds };
  static constexpr std::size_t kBinKinds = kKinds;  // a bin's kinds: the NLO ones
  // NNLO kinds: LO, the O(a) quark-antiquark and quark-gluon terms, the O(a^2)
  // term of each channel, then the rule errors of all but LO in the same order.
  static constexpr std::size_t kChannelsNnlo = nnlo::kChannelCount;
  static constexpr std::size_t kNnloQq1 = 1, kNnloQg1 = 2, kNnloSecond = 3;
  static constexpr std::size_t kNnloErr = kNnloSecond + kChannelsNnlo - 1;  // error kind = kind + kNnloErr
  static constexpr std::size_t kNnloKinds = 1 + 2 * (kNnloErr);
  static constexpr std::size_t kMaxKinds = kNnloKinds;
  static constexpr std::size_t kMaxBasis = 3 * kMaxPanels + 1;
  static constexpr std::size_t kMaxPairs = 11 * kMaxBasis;  // 4 x 4 per panel, or a band of half-width 5 over the knots
  struct Pair {
    std::size_t a, b;  // basis functions of hadron 1 and hadron 2
  };
  static constexpr std::size_t kMaxRegionsInner = 4000;
  static constexpr std::size_t kMaxRegionsOuter = 8000;
  static constexpr double kAbsTolerance = 1e-80;

  void init();
  // Whether component c steers the refinement (the riding members never do).
  bool steer(std::size_t c) const;
  // The z panels of this tau (kernel/vh/z_panels.hpp) into z_edges_.
  void make_z_edges(double shat, double z0);
  // The z integral of one tau as coefficients of the node pairs of the scale
  // panels (node_pair_coef_), and the y integrand from the basis densities:
  // integrate_panels_nlo.cpp and integrate_panels_nnlo.cpp.
  void nlo_z_integral(double shat, double z0, double b1);
  void nlo_rapidity_integrand(double* out, double* lumi = nullptr);
  void nnlo_z_integral(double shat, double z0, double b1);
  void nnlo_rapidity_integrand(double* out);
  // NNLO: the row sums of process pr from the basis densities (density1_,
  // density2_) into row_sum_, and the slots of scale pair k from them.
  void nnlo_row_sums(std::size_t pr);
  void nnlo_slots(std::size_t k, double* value, double* error) const;
  // The scale panel of scale variable v (the first or last beyond the knots).
  std::size_t panel_of(double v) const;
  // weight times the density at scale variable v, as coefficients of the node
  // pairs of v's panel (the product of the Lagrange weights of both hadrons).
  void add_at_variable(std::size_t kind, std::size_t k, double v, double weight);
  // The same at a known panel p with the Lagrange weights l of its nodes.
  void add_in_panel(std::size_t kind, std::size_t k, std::size_t p, const std::array<double, 4>& l, double weight);
  // The panels, nodes and z coefficients of one tau; false where it gives nothing.
  bool prepare_tau(double s);
  void build_basis();
  // With `lumi`, the NLO pair luminosities of every process kept there (see
  // nlo_rapidity_integrand).
  void rapidity_integrand(double u, double* out, double* lumi = nullptr);
  void tau_integrand(double s, double* out);
  // Members: the y integrand of every member (values, then z-rule errors,
  // member_count_ blocks of processes x channels each), and its integral over
  // this tau's final y regions into the member components of out.
  void member_rapidity_integrand(double u, double* out);
  void member_rapidity_integral(double scale, double* out);
  void member_nnlo_integrand(double* out);

  // The distribution: the tau breaks where sqrt(shat) crosses a bin edge,
  // the bins of a tau and their coefficients cleared, the z panels split
  // where sqrt(z shat) does (both for nlo_z_integral), weight times the
  // density at scale variable v in the bin of sqrt(shat), and the tau
  // integrand whose y level carries the pair luminosities along.
  void distribution_breaks(std::vector<double>& breaks);
  void distribution_begin(double shat);
  void distribution_z_edges(double shat, double z0);
  void add_at_soft_bin(std::size_t kind, std::size_t k, double v, double weight);
  void distribution_rapidity_integrand(double u, double gauss_share, double* out);
  void distribution_tau_integrand(double v, double* out);
  void distribution_tau_at(double s, double* out);
  // weight times the density at the panel-p point of Lagrange weights l, in bin `bin`.
  void add_in_bin(std::size_t bin, std::size_t kind, std::size_t k, std::size_t p, const std::array<double, 4>& l,
                  double weight) {
    double* c = bin_coef_.data() +
                ((((bin - first_bin_) * kBinKinds + kind) * model_.spec().scales.size() + k) * kMaxPanels + (p - first_panel_)) * 16;
    for (std::size_t j = 0; j < 4; ++j) {
      const double lj = weight * l[j];
      for (std::size_t i = 0; i < 4; ++i) c[4 * j + i] += lj * l[i];
    }
  }
  long bin_of(double m) const;
  std::vector<double> bin_edges_;  // GeV; empty without a distribution
  std::size_t bin_count_ = 0;
  double bin_floor_ = 0.0;
  // Per tau: the bins from threshold to sqrt(shat), their node-pair
  // coefficients [bin - first][kind][scale][panel][4 x 4], the node-pair
  // luminosities after the y integral and their y-rule errors.
  std::size_t first_bin_ = 0, active_bins_ = 0;
  long soft_bin_ = -1;  // the bin of sqrt(shat), or -1
  std::vector<double> bin_breaks_;  // the s where sqrt(shat) crosses a bin edge, with 0 and 1
  std::vector<double> bin_coef_, node_lumi_, node_lumi_error_, knot_lumi_, knot_lumi_error_, z_lumi_diff_;
  std::vector<long> z_panel_bin_;
  PanelLevel distribution_level_;

  // The order of the z integral (LO: no z integral), and the kinds of
  // coefficients it fills (1, kKinds, kNnloKinds).
  enum class Order { lo, nlo, nnlo };
  Order order_ = Order::lo;
  std::size_t active_kinds_ = 1;

  const PointModel& model_;
  const NnloPointModel* nnlo_ = nullptr;         // the NNLO model, or none
  const lhagrid::MemberSet* members_ = nullptr;  // riding members, or none
  std::size_t model_components_ = 0;             // the model's components (components_ adds the members')
  std::size_t kinds_ = kKinds;
  std::array<bool, kChannelsNnlo> channel_active_{};  // channels with a luminosity
  DensityKnots knots_;                                // the spec's, the Q knots perhaps extended to the highest scale
  bool applies_ = false;
  std::size_t components_ = 0;
  std::vector<double> knot_variable_;  // scale variable of the Q knots
  std::vector<double> log_x_knots_;    // ln of the x knots
  double rapidity_rel_ = 0.0, rapidity_abs_ = 0.0;
  bool converged_ = true;
  std::size_t evaluations_ = 0;

  // Per tau.
  PointModel::Outer tau_point_{};
  std::size_t first_panel_ = 0, panel_count_ = 0, node_count_ = 0;
  std::vector<NodeReconstruction> reconstruction_;  // per Q panel of knots_
  bool knot_basis_ = false;                         // this tau's nodes from knot densities
  std::size_t first_knot_ = 0, knot_count_ = 0;     // the knots fetched
  std::size_t basis_size_ = 0;                      // basis functions: nodes, or knots
  std::array<double, kMaxBasis> basis_scale_{};
  std::vector<Pair> pairs_;
  std::vector<double> pair_coef_;       // [kind][scale][pair]
  std::vector<double> knot_pair_coef_;  // [kind][scale][knot][knot]
  std::vector<char> knot_pair_used_;
  std::array<double, 3 * kMaxPanels + 1> node_scale_{};
  std::vector<double> node_pair_coef_;  // [kind][scale][panel][4 x 4]
  std::vector<vh::ZEdge> z_edges_;
  std::vector<double> y_knot_cuts_, y_breaks_;
  PanelLevel rapidity_level_;
  // Per y.
  std::array<PartonArray, kMaxBasis> density1_{}, density2_{}, weighted2_{};
  std::array<double, kMaxBasis> quark_sum1_{}, quark_sum2_{};
  std::array<double, kMaxPairs> lumi_qq_{}, lumi_gq_{};
  // NNLO: the coefficient rows (kind, scale pair), grouped by the channel
  // whose luminosity they multiply, and their coefficients [pair][row].
  struct Row {
    std::size_t kind, k;
  };
  std::vector<Row> rows_;
  std::array<std::size_t, kChannelsNnlo + 1> channel_row_begin_{};
  std::array<std::array<std::size_t, kMaxScales>, kNnloKinds> row_index_{};
  std::vector<double> row_coef_, row_sum_;
  void make_nnlo_rows();
  // Members: densities of the basis [basis][slot][member] of both hadrons,
  // the quark-antiquark weights on hadron 2 and the gluon-quark quark sums per
  // basis function, the pair luminosities [pair][member], the dot products
  // [kind][member], the node values and the region sums; slots that a
  // process's quark-antiquark weights reach.
  std::size_t member_count_ = 0;
  std::size_t member_slots_ = kChannels;  // per (member, process): kChannels, or NnloPointModel::kPerPair
  std::vector<double> member_density1_, member_density2_, member_weighted2_, member_quark_sum1_, member_quark_sum2_,
      member_lumi_qq_, member_lumi_gq_, member_dot_, member_node_values_, member_rule_sum_, member_rule_error_,
      member_gauss_, member_total_, member_total_error_;
  std::array<std::vector<std::size_t>, kMaxProcesses> qq_slots_{};
};

// The hot helpers of the z integrals of every mode.
inline std::size_t PanelIntegrator::panel_of(double v) const {
  const auto it = std::upper_bound(knot_variable_.begin(), knot_variable_.end(), v);
  std::size_t p = it == knot_variable_.begin() ? 0 : static_cast<std::size_t>(it - knot_variable_.begin()) - 1;
  return std::min(p, knot_variable_.size() - 2);
}

inline void PanelIntegrator::add_at_variable(std::size_t kind, std::size_t k, double v, double weight) {
  if (weight == 0.0) return;
  const std::size_t p = panel_of(v);
  add_in_panel(kind, k, p, panel_lagrange((v - knot_variable_[p]) / (knot_variable_[p + 1] - knot_variable_[p])),
               weight);
}

inline void PanelIntegrator::add_in_panel(std::size_t kind, std::size_t k, std::size_t p,
                                          const std::array<double, 4>& l, double weight) {
  double* c = node_pair_coef_.data() +
              ((static_cast<std::size_t>(kind) * kMaxScales + k) * kMaxPanels + (p - first_panel_)) * 16;
  for (std::size_t j = 0; j < 4; ++j) {
    const double lj = weight * l[j];
    for (std::size_t i = 0; i < 4; ++i) c[4 * j + i] += lj * l[i];
  }
}

}  // namespace ruxa::xs
