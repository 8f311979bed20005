// Panel integration of one point, for densities whose interpolation grid is
// known (see integrate_panels.hpp for the structure and the error budget).
#include "xs/integrate_panels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include "common/error.hpp"
#include "kernel/nnlo/pieces.hpp"
#include "pdf/lhapdf/member_set.hpp"
#include "kernel/vh/z_panels.hpp"
#include "pdf/node_reconstruction.hpp"

namespace ruxa::xs {


// ---------------------------------------------------------------------------

PanelIntegrator::PanelIntegrator(const PointModel& model) : model_(model), knots_(model.spec().knots) { init(); }

// kinds_ is set in the initialiser list because init() sizes the coefficient buffers from it.
PanelIntegrator::PanelIntegrator(const NnloPointModel& model)
    : model_(model.base()), nnlo_(&model), kinds_(kNnloKinds), knots_(model.spec().knots) {
  init();
  make_nnlo_rows();
}

PanelIntegrator::PanelIntegrator(const PointModel& model, const lhagrid::MemberSet& members)
    : model_(model), members_(&members), knots_(model.spec().knots) {
  // Member components are numbered by member, process and slot, with no index for the scale pair,
  // so a second pair would have no place of its own.
  if (model.spec().scales.size() != 1) throw Error("the members ride on one scale pair only");
  init();
}

PanelIntegrator::PanelIntegrator(const NnloPointModel& model, const lhagrid::MemberSet& members)
    : model_(model.base()),
      nnlo_(&model),
      members_(&members),
      kinds_(kNnloKinds),
      knots_(model.spec().knots),
      member_slots_(NnloPointModel::kPerPair) {
  if (model.spec().scales.size() != 1) throw Error("the members ride on one scale pair only");
  init();
  make_nnlo_rows();
}

// Handed to panel_adaptive as the choice of components that drive refinement. The remaining ones
// are integrated on the same regions, and their errors do not enter the convergence test here.
bool PanelIntegrator::steer(std::size_t c) const {
  if (c >= model_components_) return !bin_edges_.empty();  // the bins steer, the riding members never
  if (nnlo_) return nnlo_->steering(c);
  const std::size_t ch = c % kChannels;
  return ch == kLo || ch == kNlo;
}

// Fixes the order, the component layout and the buffer sizes, then decides whether the knot panels
// can be used. Every early return leaves applies_ unassigned, at its initial value; callers test
// applies() before run() and otherwise fall back to the nested levels or throw.
void PanelIntegrator::init() {
  order_ = nnlo_ ? Order::nnlo : model_.spec().nlo ? Order::nlo : Order::lo;
  active_kinds_ = order_ == Order::nnlo ? kinds_ : order_ == Order::nlo ? std::size_t{kKinds} : std::size_t{1};
  model_components_ = nnlo_ ? nnlo_->components() : model_.components();
  components_ = model_components_;
  if (members_) {
    member_count_ = members_->size();
    const std::size_t np = model_.spec().processes.size();
    // Member components follow those of the model: 41 members, 2 processes and 4 slots would
    // append 328.
    components_ += member_count_ * np * member_slots_;
    for (std::size_t p = 0; p < np; ++p) {
      const Weights& w = model_.process_weights(p);
      std::vector<std::size_t>& slots = qq_slots_[p];
      for (std::size_t k = 0; k < w.nqq; ++k) slots.push_back(static_cast<std::size_t>(w.qq[k].a));
      // std::unique drops only adjacent duplicates, hence the sort: slots 3, 1, 3 become 1, 3.
      // Each quark slot a process needs is then listed once.
      std::sort(slots.begin(), slots.end());
      slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    }
  }
  // The Z-only channels are nil without a Z among the processes.
  bool any_z = false;
  for (Process p : model_.spec().processes) any_z = any_z || p == Process::z;
  for (std::size_t c = 0; c < kChannelsNnlo; ++c)
    channel_active_[c] = any_z || !nnlo::z_only(static_cast<nnlo::Channel>(c));
  // Ordered by kind, scale pair, panel, and then the 4 x 4 pairs of that panel's nodes. The
  // strides are the fixed maxima, so an offset does not change with the number of scales or panels
  // in use.
  node_pair_coef_.assign(kinds_ * kMaxScales * kMaxPanels * 16, 0.0);
  pair_coef_.assign(kinds_ * kMaxScales * kMaxPairs, 0.0);
  knot_pair_coef_.clear();  // sized per tau, to the knots it needs
  knot_pair_used_.assign(kMaxBasis * kMaxBasis, 0);
  pairs_.reserve(kMaxPairs);
  if (knots_.empty()) return;
  // The factorisation scales of the point: from threshold to shat = S.
  const PointSpec& sp = model_.spec();
  // Looking at both ends of shat is enough for scales that rise with shat or stay constant.
  const double s_lo = model_.tau0() * model_.hadron_s(), s_hi = model_.hadron_s();
  double mu_lo = std::numeric_limits<double>::infinity(), mu_hi = 0.0;
  for (std::size_t k = 0; k < sp.scales.size(); ++k) {
    for (double sh : {s_lo, s_hi}) {
      mu_lo = std::min({mu_lo, model_.mu_f_lo(k, sh), model_.mu_f(k, sh)});
      mu_hi = std::max({mu_hi, model_.mu_f_lo(k, sh), model_.mu_f(k, sh)});
    }
  }
  // The panels need every scale at or above the first knot, and above lambda for log-log knots.
  // The negated comparisons also reject NaN.
  if (!(mu_lo >= knots_.q.front()) || (knots_.loglog && !(mu_lo > knots_.lambda))) return;
  const bool extended = mu_hi > knots_.q.back();
  // Scales beyond the last knot get one extra panel. With a last knot of 10000 and mu_hi = 13000,
  // the new knot is 13013; the margin keeps mu_hi strictly inside. This must come before the knot
  // variables and the reconstruction are computed, as both cover the added panel.
  if (extended) knots_.q.push_back(1.001 * mu_hi);
  knot_variable_.resize(knots_.q.size());
  for (std::size_t i = 0; i < knots_.q.size(); ++i) knot_variable_[i] = knots_.variable(knots_.q[i]);
  for (double x : knots_.x)
    if (x > 0.0 && x < 1.0) log_x_knots_.push_back(std::log(x));
  reconstruction_ = reconstruct_nodes(knots_, model_.densities());
  // With the extra panel, the method is used only if the nodes of that last panel can be rebuilt
  // from knots; a failure in another panel merely switches prepare_tau to the node basis.
  applies_ = !extended || reconstruction_.back().ok;
}

void PanelIntegrator::make_z_edges(double shat, double z0) {
  const vh::ZPanelLayout layout{&knots_, model_.xi_f_list(), model_.xi_r_list(),
                                model_.spec().choice == ScaleChoice::fixed, order_ == Order::nnlo};
  vh::z_panel_edges(layout, shat, z0, tau_point_.w, z_edges_);
}

// Sets up everything that depends on tau alone: the kinematics, the active scale panels, the basis
// choice and the z-integrated node pair coefficients. A false return means the point contributes
// nothing; the caller then leaves its zeroed output and must not go on to build_basis().
bool PanelIntegrator::prepare_tau(double s) {
  const PointSpec& sp = model_.spec();
  tau_point_ = model_.outer(s, 0.0);
  const double b1 = born(tau_point_.shat, sp.mv, sp.mh, sp.ew.gf);
  if (b1 == 0.0 || !(tau_point_.w > 0.0)) return false;
  const std::size_t ns = sp.scales.size();
  const double shat = tau_point_.shat, z0 = model_.tau0() / tau_point_.tau;

  // The scale panels every density of this tau needs.
  double vmin = std::numeric_limits<double>::infinity(), vmax = -vmin;
  auto need = [&](double mu) {
    const double v = knots_.variable(mu);
    vmin = std::min(vmin, v);
    vmax = std::max(vmax, v);
  };
  for (std::size_t k = 0; k < ns; ++k) {
    need(model_.mu_f_lo(k, shat));
    need(model_.mu_f(k, shat));
    // Beyond LO the z integral also takes scales at lower energies, down to z0 * shat, which is
    // the threshold energy tau0 * S.
    if (order_ != Order::lo) need(model_.mu_f(k, z0 * shat));
  }
  first_panel_ = panel_of(vmin);
  panel_count_ = panel_of(vmax) - first_panel_ + 1;
  if (panel_count_ > kMaxPanels) throw Error("more scale panels than the integrator holds");
  // Each panel has four nodes and shares its end nodes with its neighbours, so 3 panels have 10
  // nodes, not 12.
  node_count_ = 3 * panel_count_ + 1;
  for (std::size_t q = 0; q < panel_count_; ++q) {
    const std::size_t p = first_panel_ + q;
    for (std::size_t j = 0; j < 3; ++j)
      node_scale_[3 * q + j] =
          knots_.scale(knot_variable_[p] + kPanelNodeFraction[j] * (knot_variable_[p + 1] - knot_variable_[p]));
  }
  // The loop above writes the first three nodes of each panel; this adds the upper end of the last
  // one.
  node_scale_[3 * panel_count_] = knots_.scale(knot_variable_[first_panel_ + panel_count_]);
  knot_basis_ = true;
  std::size_t k_hi = 0;
  first_knot_ = knot_variable_.size();
  for (std::size_t q = 0; q < panel_count_; ++q) {
    const NodeReconstruction& r = reconstruction_[first_panel_ + q];
    if (!r.ok) knot_basis_ = false;
    // first_knot_ and k_hi span the union of the panels' stencils, with k_hi one past the end.
    // Stencils of 4 knots starting at 3 and 4 give first_knot_ = 3, k_hi = 8 and 5 basis knots.
    first_knot_ = std::min(first_knot_, r.first);
    k_hi = std::max(k_hi, r.first + r.count);
  }
  knot_count_ = knot_basis_ ? k_hi - first_knot_ : 0;
  // A stencil union too wide for the fixed arrays is no error: build_basis() then works on the
  // nodes themselves.
  if (knot_count_ > kMaxBasis) knot_basis_ = false;
  // The coefficient buffers are reused from one tau to the next, so the blocks of the active
  // panels are cleared before the z integral fills them; later panels are not read.
  for (std::size_t kind = 0; kind < kinds_; ++kind)
    for (std::size_t k = 0; k < ns; ++k)
      std::fill_n(node_pair_coef_.data() + ((kind * kMaxScales + k) * kMaxPanels) * 16, panel_count_ * 16, 0.0);
  if (order_ == Order::nnlo)
    nnlo_z_integral(shat, z0, b1);
  else
    nlo_z_integral(shat, z0, b1);
  return true;
}

// The coefficients of node pairs as coefficients of basis pairs: the nodes
// themselves, or (where every active panel reconstructs) the knots, whose
// densities give the nodes' as fixed combinations; the y integrand then needs
// only the densities and luminosities of the basis.
void PanelIntegrator::build_basis() {
  const std::size_t ns = model_.spec().scales.size();
  const std::size_t kinds = active_kinds_;
  pairs_.clear();
  if (!knot_basis_) {
    basis_size_ = node_count_;
    for (std::size_t g = 0; g < node_count_; ++g) basis_scale_[g] = node_scale_[g];
    for (std::size_t q = 0; q < panel_count_; ++q)
      for (std::size_t j = 0; j < 4; ++j)
        for (std::size_t i = 0; i < 4; ++i) pairs_.push_back({3 * q + j, 3 * q + i});
    // pairs_ was filled in the storage order of the coefficients, so a plain copy matches them up.
    // Panel 1, j = 2, i = 3 is entry 16 + 11 = 27 and names nodes 5 and 6. A node shared by two
    // panels can appear in two equal pairs, whose contributions add.
    const std::size_t np = pairs_.size();
    for (std::size_t kind = 0; kind < kinds; ++kind)
      for (std::size_t k = 0; k < ns; ++k) {
        const double* c = node_pair_coef_.data() + ((kind * kMaxScales + k) * kMaxPanels) * 16;
        std::copy(c, c + np, pair_coef_.data() + (kind * kMaxScales + k) * kMaxPairs);
      }
    return;
  }
  basis_size_ = knot_count_;
  for (std::size_t i = 0; i < knot_count_; ++i) basis_scale_[i] = knots_.q[first_knot_ + i];
  const std::size_t nk2 = knot_count_ * knot_count_;
  // The buffer only grows, so after a larger tau it may be longer than needed; the fills below
  // clear just the part in use with the current nk2 stride.
  if (knot_pair_coef_.size() < kinds * kMaxScales * nk2) knot_pair_coef_.resize(kinds * kMaxScales * nk2);
  std::fill(knot_pair_coef_.begin(), knot_pair_coef_.begin() + static_cast<std::ptrdiff_t>(kinds * kMaxScales * nk2),
            0.0);
  std::fill(knot_pair_used_.begin(), knot_pair_used_.begin() + static_cast<std::ptrdiff_t>(nk2), 0);
  for (std::size_t q = 0; q < panel_count_; ++q) {
    const std::size_t p = first_panel_ + q;
    const NodeReconstruction& r = reconstruction_[p];
    // Node j of the panel as weights on the basis knots (offset o = r.first - first_knot_).
    std::array<std::array<double, 6>, 4> rw{};
    const std::size_t o = r.first - first_knot_;
    // The outer nodes of a panel are knots p and p + 1 themselves, so each has a single weight of
    // 1, and the stencil must contain both. The two inner nodes take the reconstruction weights.
    rw[0][p - r.first] = 1.0;
    rw[3][p + 1 - r.first] = 1.0;
    for (std::size_t c = 0; c < r.count; ++c) {
      rw[1][c] = r.weights[0][c];
      rw[2][c] = r.weights[1][c];
    }
    // Marks the whole stencil, even where a coefficient turns out to be zero, so that one pair
    // list serves all kinds and scales.
    for (std::size_t c = 0; c < r.count; ++c)
      for (std::size_t d = 0; d < r.count; ++d) knot_pair_used_[(o + c) * knot_count_ + o + d] = 1;
    for (std::size_t kind = 0; kind < kinds; ++kind) {
      for (std::size_t k = 0; k < ns; ++k) {
        const double* cf = node_pair_coef_.data() + ((kind * kMaxScales + k) * kMaxPanels + q) * 16;
        double* dn = knot_pair_coef_.data() + (kind * kMaxScales + k) * nk2;
        // dn += rw^T cf rw on the panel's stencil
        for (std::size_t j = 0; j < 4; ++j) {
          for (std::size_t i = 0; i < 4; ++i) {
            const double w = cf[4 * j + i];
            if (w == 0.0) continue;
            for (std::size_t c = 0; c < r.count; ++c) {
              // Spreads one node pair over knot pairs. A coefficient of 2 with weight 0.5 for the
              // first node on knot c and 1 for the second on knot d adds 1 to the pair (c, d).
              // Overlapping panels accumulate in the same entry.
              const double wc = w * rw[j][c];
              if (wc == 0.0) continue;
              for (std::size_t d = 0; d < r.count; ++d) dn[(o + c) * knot_count_ + o + d] += wc * rw[i][d];
            }
          }
        }
      }
    }
  }
  for (std::size_t c = 0; c < knot_count_; ++c)
    for (std::size_t d = 0; d < knot_count_; ++d)
      if (knot_pair_used_[c * knot_count_ + d]) pairs_.push_back({c, d});
  for (std::size_t kind = 0; kind < kinds; ++kind)
    for (std::size_t k = 0; k < ns; ++k) {
      const double* dn = knot_pair_coef_.data() + (kind * kMaxScales + k) * nk2;
      double* pc = pair_coef_.data() + (kind * kMaxScales + k) * kMaxPairs;
      // Packs the sparse knot matrix into the order of pairs_, so the rapidity integrand can run
      // over a dense list.
      for (std::size_t i = 0; i < pairs_.size(); ++i) pc[i] = dn[pairs_[i].a * knot_count_ + pairs_[i].b];
    }
}

void PanelIntegrator::rapidity_integrand(double u, double* out, double* lumi) {
  const PointSpec& sp = model_.spec();
  const std::size_t n = model_components_;
  const double y = -u * tau_point_.ltau;
  // x1 = exp(u ltau) and x2 = exp((1 - u) ltau), so x1 x2 = tau for every u. With ltau = -4 and u
  // = 0.25, x1 = 0.368 and x2 = 0.0498. u = 0 is the end where x1 = 1.
  const double x1 = std::exp(-y), x2 = std::exp(tau_point_.ltau + y);
  for (std::size_t g = 0; g < basis_size_; ++g) {
    model_.densities().struc_pair(x1, x2, basis_scale_[g], density1_[g], density2_[g]);
    // The densities are those of a proton, so for p pbar the second beam's are charge conjugated
    // after reading.
    if (sp.ppbar) density2_[g] = conjugate(density2_[g]);
  }
  // The first n entries are values and the next n the error estimates of the z integrals, which
  // the rapidity level integrates alongside.
  std::fill(out, out + 2 * n, 0.0);
  if (order_ == Order::nnlo)
    nnlo_rapidity_integrand(out);
  else
    nlo_rapidity_integrand(out, lumi);
}

// One outer node: prepare_tau() does the z integral, build_basis() rewrites it as basis pairs, and
// the rapidity integral then needs only densities. The order is fixed, because each step reads
// what the previous one stored for this tau.
void PanelIntegrator::tau_integrand(double s, double* out) {
  if (!bin_edges_.empty()) {
    distribution_tau_integrand(s, out);
    return;
  }
  const std::size_t n = components_, nc = model_components_;
  std::fill(out, out + 2 * n, 0.0);
  if (!prepare_tau(s)) return;
  build_basis();
  if (order_ == Order::nnlo) {
    const std::size_t nrow = rows_.size();
    for (std::size_t r = 0; r < nrow; ++r) {
      const double* pc = pair_coef_.data() + (rows_[r].kind * kMaxScales + rows_[r].k) * kMaxPairs;
      // Transposes the coefficients so that all rows of one pair lie next to each other, unlike
      // pair_coef_, which keeps all pairs of one row together.
      for (std::size_t i = 0; i < pairs_.size(); ++i) row_coef_[i * nrow + r] = pc[i];
    }
  }
  // y regions split preferably where x1 or x2 is a knot. Two protons: the
  // integrand is symmetric under x1 <-> x2 (u -> 1 - u; every luminosity holds
  // both orderings of its pairs), so half the range, doubled, gives it.
  const bool symmetric = !model_.spec().ppbar;
  const double u_end = symmetric ? 0.5 : 1.0;
  y_knot_cuts_.clear();
  for (double l : log_x_knots_) {
    // Neither momentum fraction falls below tau, so knots at or below it cannot be crossed. For
    // tau = 1e-4 and a knot at 0.1, the cuts are u = 0.25 for x1 and 0.75 for x2; the second is
    // dropped when half the range is integrated.
    if (!(l > tau_point_.ltau)) continue;
    for (const double u : {l / tau_point_.ltau, 1.0 - l / tau_point_.ltau})  // x1 = knot, x2 = knot
      if (u < u_end) y_knot_cuts_.push_back(u);
  }
  std::sort(y_knot_cuts_.begin(), y_knot_cuts_.end());
  y_breaks_.assign({0.0, u_end});
  const double scale = symmetric ? 2.0 : 1.0;
  auto rule = [this, nc](const std::vector<double>& us, std::vector<double>& vals) {
    for (std::size_t i = 0; i < us.size(); ++i) rapidity_integrand(us[i], vals.data() + i * 2 * nc);
    evaluations_ += us.size();
  };
  // The absolute tolerance is divided by scale because the half-range result is doubled
  // afterwards; the relative one is unaffected by the doubling.
  if (!panel_adaptive(gauss_kronrod15(), rule, y_breaks_, y_knot_cuts_, 2 * nc, nc, rapidity_rel_,
                      rapidity_abs_ / scale, kMaxRegionsInner, rapidity_level_,
                      [this](std::size_t c) { return steer(c); }))
    converged_ = false;
  for (std::size_t c = 0; c < nc; ++c) {
    out[c] = scale * rapidity_level_.total[c];
    // Adds the integrated z-level estimate to this level's own, so the outer level receives the
    // error of everything inside it.
    out[n + c] = scale * (rapidity_level_.total_error[c] + std::fabs(rapidity_level_.total[nc + c]));
  }
  if (members_) member_rapidity_integral(scale, out);
}

PointResult PanelIntegrator::run(double precision, double abs_inner) {
  const PointSpec& sp = model_.spec();
  const std::size_t n = components_;
  // The rapidity level gets a tenth of the precision: where its regions
  // straddle many knots, the Kronrod and Gauss parts err alike and their
  // difference can fall short of the true error; the outer level's estimate,
  // several times its true error, then still covers the sum.
  rapidity_rel_ = 0.1 * precision;
  rapidity_abs_ = abs_inner;
  converged_ = true;
  evaluations_ = 0;
  // Outer panels: where a scale of the terms at z = 1 crosses a knot.
  std::vector<double> breaks{0.0, 1.0};
  const double S = model_.hadron_s(), t0 = model_.tau0(), L = -std::log(t0);
  auto crossing = [&](double q, double xi) {
    // Inverts the map tau = tau0 exp(L s^2), where s = 0 is threshold and s = 1 is tau = 1. With
    // tau0 = 1e-4, a knot reached at tau = 1e-3 gives a break at s = 0.5. Crossings outside the
    // open range are dropped.
    const double tau = (q / xi) * (q / xi) / S;
    if (tau > t0 && tau < 1.0) breaks.push_back(std::sqrt(std::log(tau / t0) / L));
  };
  // A fixed scale does not move with tau and so crosses no knot. The alpha_s knots matter only
  // beyond LO.
  if (sp.choice != ScaleChoice::fixed) {
    for (double xi : model_.xi_f_list())
      for (double q : knots_.q) crossing(q, xi);
    if (order_ != Order::lo)
      for (double xi : model_.xi_r_list())
        for (double q : knots_.alphas_q) crossing(q, xi);
  }
  if (!bin_edges_.empty()) distribution_breaks(breaks);
  std::sort(breaks.begin(), breaks.end());
  // Different knots can meet at one tau, as q = 100 with xi = 1 and q = 200 with xi = 2 do;
  // duplicates would make panels of zero width.
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  const std::vector<double> none;
  PanelLevel outer;
  // The tau nodes in parallel, each on a copy of this integrator's per-tau
  // state; every node's value depends on its tau only.
  tbb::enumerable_thread_specific<std::unique_ptr<PanelIntegrator>> copies([this] {
    // The copy takes over the tables made by init() and the tolerances set above, so it is made
    // after them. Its counters restart because they are added to this object's at the end.
    auto w = std::make_unique<PanelIntegrator>(*this);
    w->evaluations_ = 0;
    w->converged_ = true;
    return w;
  });
  auto rule = [&](const std::vector<double>& ss, std::vector<double>& out) {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, ss.size(), 1), [&](const tbb::blocked_range<std::size_t>& r) {
      PanelIntegrator& w = *copies.local();
      // Each node writes its own block of 2n numbers, so the threads share no output.
      for (std::size_t i = r.begin(); i != r.end(); ++i) w.tau_integrand(ss[i], out.data() + i * 2 * n);
    });
    // Counted after the parallel loop, not within it, since a thread may still be copying this
    // object there.
    evaluations_ += ss.size();
  };
  if (!panel_adaptive(gauss_kronrod15(), rule, breaks, none, 2 * n, n, 0.5 * precision, std::max(kAbsTolerance, bin_floor_),
                      kMaxRegionsOuter, outer, [this](std::size_t c) { return steer(c); }))
    converged_ = false;
  // One rapidity integral that missed its tolerance marks the whole point as not converged.
  for (const auto& w : copies) {
    evaluations_ += w->evaluations_;
    converged_ = converged_ && w->converged_;
  }
  PointResult res;
  res.value.resize(n);
  res.error.resize(n);
  for (std::size_t c = 0; c < n; ++c) {
    res.value[c] = outer.total[c];
    // The reported error is the outer estimate plus the tau integral of the inner levels' errors:
    // 0.004 and 0.001 give 0.005. They add linearly, not in quadrature.
    res.error[c] = outer.total_error[c] + outer.total[n + c];
  }
  res.evaluations = evaluations_;
  res.converged = converged_;
  res.knot_panels = true;
  return res;
}

}  // namespace ruxa::xs
