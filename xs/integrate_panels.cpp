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

PanelIntegrator::PanelIntegrator(const PointModel& model) : m_(model), k_(model.spec().knots) { init(); }

PanelIntegrator::PanelIntegrator(const NnloPointModel& model)
    : m_(model.base()), nn_(&model), nkinds_(kNnloKinds), k_(model.spec().knots) {
  init();
  nnlo_rows();
}

PanelIntegrator::PanelIntegrator(const PointModel& model, const lhagrid::MemberSet& members)
    : m_(model), set_(&members), k_(model.spec().knots) {
  if (model.spec().scales.size() != 1) throw Error("the members ride on one scale pair only");
  init();
}

bool PanelIntegrator::steer(std::size_t c) const {
  if (c >= nc_) return false;  // the riding members
  if (nn_) return nn_->steering(c);
  const std::size_t ch = c % kChannels;
  return ch == kLo || ch == kNlo;
}

void PanelIntegrator::init() {
  nc_ = nn_ ? nn_->components() : m_.components();
  ncomp_ = nc_;
  if (set_) {
    nm_ = set_->size();
    const std::size_t np = m_.spec().processes.size();
    ncomp_ += nm_ * np * kChannels;
    for (std::size_t p = 0; p < np; ++p) {
      const Weights& w = m_.process_weights(p);
      std::vector<std::size_t>& slots = qq_slots_[p];
      for (std::size_t k = 0; k < w.nqq; ++k) slots.push_back(static_cast<std::size_t>(w.qq[k].a));
      std::sort(slots.begin(), slots.end());
      slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    }
  }
  // The Z-only channels are nil without a Z among the processes.
  bool any_z = false;
  for (Process p : m_.spec().processes) any_z = any_z || p == Process::z;
  for (std::size_t c = 0; c < kChannelsNnlo; ++c) active_[c] = any_z || !nnlo::z_only(static_cast<nnlo::Channel>(c));
  coef_.assign(nkinds_ * kMaxScales * kMaxPanels * 16, 0.0);
  pc_.assign(nkinds_ * kMaxScales * kMaxPairs, 0.0);
  dense_.clear();  // sized per tau, to the knots it needs
  used_.assign(kMaxBasis * kMaxBasis, 0);
  pairs_.reserve(kMaxPairs);
  if (k_.empty()) return;
  // The factorisation scales of the point: from threshold to shat = S.
  const PointSpec& sp = m_.spec();
  const double s_lo = m_.tau0() * m_.hadron_s(), s_hi = m_.hadron_s();
  double mu_lo = std::numeric_limits<double>::infinity(), mu_hi = 0.0;
  for (std::size_t k = 0; k < sp.scales.size(); ++k) {
    for (double sh : {s_lo, s_hi}) {
      mu_lo = std::min({mu_lo, m_.mu_f_lo(k, sh), m_.mu_f(k, sh)});
      mu_hi = std::max({mu_hi, m_.mu_f_lo(k, sh), m_.mu_f(k, sh)});
    }
  }
  if (!(mu_lo >= k_.q.front()) || (k_.loglog && !(mu_lo > k_.lambda))) return;
  const bool extended = mu_hi > k_.q.back();
  if (extended) k_.q.push_back(1.001 * mu_hi);
  v_.resize(k_.q.size());
  for (std::size_t i = 0; i < k_.q.size(); ++i) v_[i] = k_.variable(k_.q[i]);
  for (double x : k_.x)
    if (x > 0.0 && x < 1.0) lnx_.push_back(std::log(x));
  recon_ = reconstruct_nodes(k_, m_.densities());
  applies_ = !extended || recon_.back().ok;
}

void PanelIntegrator::z_edges(double shat, double z0) {
  const vh::ZPanelLayout layout{&k_, &m_.xi_f_list(), &m_.xi_r_list(), m_.spec().choice == ScaleChoice::fixed,
                                nn_ != nullptr};
  vh::z_panel_edges(layout, shat, z0, o_.w, zb_);
}

bool PanelIntegrator::prepare_tau(double s) {
  const PointSpec& sp = m_.spec();
  o_ = m_.outer(s, 0.0);
  const double b1 = born(o_.shat, sp.mv, sp.mh, sp.ew.gf);
  if (b1 == 0.0 || !(o_.w > 0.0)) return false;
  const std::size_t ns = sp.scales.size();
  const double shat = o_.shat, z0 = m_.tau0() / o_.tau;

  // The scale panels every density of this tau needs.
  double vmin = std::numeric_limits<double>::infinity(), vmax = -vmin;
  auto need = [&](double mu) {
    const double v = k_.variable(mu);
    vmin = std::min(vmin, v);
    vmax = std::max(vmax, v);
  };
  for (std::size_t k = 0; k < ns; ++k) {
    need(m_.mu_f_lo(k, shat));
    need(m_.mu_f(k, shat));
    if (sp.nlo || nn_) need(m_.mu_f(k, z0 * shat));
  }
  p_lo_ = panel_of(vmin);
  np_ = panel_of(vmax) - p_lo_ + 1;
  if (np_ > kMaxPanels) throw Error("more scale panels than the integrator holds");
  nodes_ = 3 * np_ + 1;
  for (std::size_t q = 0; q < np_; ++q) {
    const std::size_t p = p_lo_ + q;
    for (std::size_t j = 0; j < 3; ++j) mu_node_[3 * q + j] = k_.scale(v_[p] + kPanelNodeFraction[j] * (v_[p + 1] - v_[p]));
  }
  mu_node_[3 * np_] = k_.scale(v_[p_lo_ + np_]);
  use_knots_ = true;
  std::size_t k_hi = 0;
  k_lo_ = v_.size();
  for (std::size_t q = 0; q < np_; ++q) {
    const NodeReconstruction& r = recon_[p_lo_ + q];
    if (!r.ok) use_knots_ = false;
    k_lo_ = std::min(k_lo_, r.first);
    k_hi = std::max(k_hi, r.first + r.count);
  }
  nk_ = use_knots_ ? k_hi - k_lo_ : 0;
  if (nk_ > kMaxBasis) use_knots_ = false;
  for (std::size_t kind = 0; kind < nkinds_; ++kind)
    for (std::size_t k = 0; k < ns; ++k)
      std::fill_n(coef_.data() + ((kind * kMaxScales + k) * kMaxPanels) * 16, np_ * 16, 0.0);
  if (nn_)
    nnlo_tau(shat, z0, b1);
  else
    nlo_tau(shat, z0, b1);
  return true;
}

// The coefficients of node pairs as coefficients of basis pairs: the nodes
// themselves, or (where every active panel reconstructs) the knots, whose
// densities give the nodes' as fixed combinations; the y integrand then needs
// only the densities and luminosities of the basis.
void PanelIntegrator::build_basis() {
  const std::size_t ns = m_.spec().scales.size();
  const std::size_t kinds = nn_ ? nkinds_ : m_.spec().nlo ? std::size_t{kKinds} : std::size_t{1};
  pairs_.clear();
  if (!use_knots_) {
    nb_ = nodes_;
    for (std::size_t g = 0; g < nodes_; ++g) mu_basis_[g] = mu_node_[g];
    for (std::size_t q = 0; q < np_; ++q)
      for (std::size_t j = 0; j < 4; ++j)
        for (std::size_t i = 0; i < 4; ++i) pairs_.push_back({3 * q + j, 3 * q + i});
    const std::size_t np = pairs_.size();
    for (std::size_t kind = 0; kind < kinds; ++kind)
      for (std::size_t k = 0; k < ns; ++k) {
        const double* c = coef_.data() + ((kind * kMaxScales + k) * kMaxPanels) * 16;
        std::copy(c, c + np, pc_.data() + (kind * kMaxScales + k) * kMaxPairs);
      }
    return;
  }
  nb_ = nk_;
  for (std::size_t i = 0; i < nk_; ++i) mu_basis_[i] = k_.q[k_lo_ + i];
  const std::size_t nk2 = nk_ * nk_;
  if (dense_.size() < kinds * kMaxScales * nk2) dense_.resize(kinds * kMaxScales * nk2);
  std::fill(dense_.begin(), dense_.begin() + static_cast<std::ptrdiff_t>(kinds * kMaxScales * nk2), 0.0);
  std::fill(used_.begin(), used_.begin() + static_cast<std::ptrdiff_t>(nk2), 0);
  for (std::size_t q = 0; q < np_; ++q) {
    const std::size_t p = p_lo_ + q;
    const NodeReconstruction& r = recon_[p];
    // Node j of the panel as weights on the basis knots (offset o = r.first - k_lo_).
    std::array<std::array<double, 6>, 4> rw{};
    const std::size_t o = r.first - k_lo_;
    rw[0][p - r.first] = 1.0;
    rw[3][p + 1 - r.first] = 1.0;
    for (std::size_t c = 0; c < r.count; ++c) {
      rw[1][c] = r.weights[0][c];
      rw[2][c] = r.weights[1][c];
    }
    for (std::size_t c = 0; c < r.count; ++c)
      for (std::size_t d = 0; d < r.count; ++d) used_[(o + c) * nk_ + o + d] = 1;
    for (std::size_t kind = 0; kind < kinds; ++kind) {
      for (std::size_t k = 0; k < ns; ++k) {
        const double* cf = coef_.data() + ((kind * kMaxScales + k) * kMaxPanels + q) * 16;
        double* dn = dense_.data() + (kind * kMaxScales + k) * nk2;
        // dn += rw^T cf rw on the panel's stencil
        for (std::size_t j = 0; j < 4; ++j) {
          for (std::size_t i = 0; i < 4; ++i) {
            const double w = cf[4 * j + i];
            if (w == 0.0) continue;
            for (std::size_t c = 0; c < r.count; ++c) {
              const double wc = w * rw[j][c];
              if (wc == 0.0) continue;
              for (std::size_t d = 0; d < r.count; ++d) dn[(o + c) * nk_ + o + d] += wc * rw[i][d];
            }
          }
        }
      }
    }
  }
  for (std::size_t c = 0; c < nk_; ++c)
    for (std::size_t d = 0; d < nk_; ++d)
      if (used_[c * nk_ + d]) pairs_.push_back({c, d});
  for (std::size_t kind = 0; kind < kinds; ++kind)
    for (std::size_t k = 0; k < ns; ++k) {
      const double* dn = dense_.data() + (kind * kMaxScales + k) * nk2;
      double* pc = pc_.data() + (kind * kMaxScales + k) * kMaxPairs;
      for (std::size_t i = 0; i < pairs_.size(); ++i) pc[i] = dn[pairs_[i].a * nk_ + pairs_[i].b];
    }
}

void PanelIntegrator::y_integrand(double u, double* out) {
  const PointSpec& sp = m_.spec();
  const std::size_t n = nc_;
  const double y = -u * o_.ltau;
  const double x1 = std::exp(-y), x2 = std::exp(o_.ltau + y);
  for (std::size_t g = 0; g < nb_; ++g) {
    m_.densities().struc_pair(x1, x2, mu_basis_[g], f1_[g], f2_[g]);
    if (sp.ppbar) f2_[g] = conjugate(f2_[g]);
  }
  std::fill(out, out + 2 * n, 0.0);
  if (nn_)
    nnlo_y(out);
  else
    nlo_y(out);
}

void PanelIntegrator::tau_integrand(double s, double* out) {
  const std::size_t n = ncomp_, nc = nc_;
  std::fill(out, out + 2 * n, 0.0);
  if (!prepare_tau(s)) return;
  build_basis();
  if (nn_) {
    const std::size_t nrow = rows_.size();
    for (std::size_t r = 0; r < nrow; ++r) {
      const double* pc = pc_.data() + (rows_[r].kind * kMaxScales + rows_[r].k) * kMaxPairs;
      for (std::size_t i = 0; i < pairs_.size(); ++i) pct_[i * nrow + r] = pc[i];
    }
  }
  // y regions split preferably where x1 or x2 is a knot. Two protons: the
  // integrand is symmetric under x1 <-> x2 (u -> 1 - u; every luminosity holds
  // both orderings of its pairs), so half the range, doubled, gives it.
  const bool symmetric = !m_.spec().ppbar;
  const double u_end = symmetric ? 0.5 : 1.0;
  soft_.clear();
  for (double l : lnx_) {
    if (!(l > o_.ltau)) continue;
    for (const double u : {l / o_.ltau, 1.0 - l / o_.ltau})  // x1 = knot, x2 = knot
      if (u < u_end) soft_.push_back(u);
  }
  std::sort(soft_.begin(), soft_.end());
  ybreaks_.assign({0.0, u_end});
  const double scale = symmetric ? 2.0 : 1.0;
  auto rule = [this, nc](const std::vector<double>& us, std::vector<double>& vals) {
    for (std::size_t i = 0; i < us.size(); ++i) y_integrand(us[i], vals.data() + i * 2 * nc);
    evaluations_ += us.size();
  };
  if (!panel_adaptive(gauss_kronrod15(), rule, ybreaks_, soft_, 2 * nc, nc, rel_inner_, abs_inner_ / scale,
                      kMaxRegionsInner, inner_, [this](std::size_t c) { return steer(c); }))
    converged_ = false;
  for (std::size_t c = 0; c < nc; ++c) {
    out[c] = scale * inner_.total[c];
    out[n + c] = scale * (inner_.total_error[c] + std::fabs(inner_.total[nc + c]));
  }
  if (set_) member_tau(scale, out);
}

PointResult PanelIntegrator::run(double precision, double abs_inner) {
  const PointSpec& sp = m_.spec();
  const std::size_t n = ncomp_;
  // The rapidity level gets a tenth of the precision: where its regions
  // straddle many knots, the Kronrod and Gauss parts err alike and their
  // difference can fall short of the true error; the outer level's estimate,
  // several times its true error, then still covers the sum.
  rel_inner_ = 0.1 * precision;
  abs_inner_ = abs_inner;
  converged_ = true;
  evaluations_ = 0;
  // Outer panels: where a scale of the terms at z = 1 crosses a knot.
  std::vector<double> breaks{0.0, 1.0};
  const double S = m_.hadron_s(), t0 = m_.tau0(), L = -std::log(t0);
  auto crossing = [&](double q, double xi) {
    const double tau = (q / xi) * (q / xi) / S;
    if (tau > t0 && tau < 1.0) breaks.push_back(std::sqrt(std::log(tau / t0) / L));
  };
  if (sp.choice != ScaleChoice::fixed) {
    for (double xi : m_.xi_f_list())
      for (double q : k_.q) crossing(q, xi);
    if (sp.nlo || nn_)
      for (double xi : m_.xi_r_list())
        for (double q : k_.alphas_q) crossing(q, xi);
  }
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  const std::vector<double> none;
  PanelLevel outer;
  // The tau nodes in parallel, each on a copy of this integrator's per-tau
  // state; every node's value depends on its tau only.
  tbb::enumerable_thread_specific<std::unique_ptr<PanelIntegrator>> copies([this] {
    auto w = std::make_unique<PanelIntegrator>(*this);
    w->evaluations_ = 0;
    w->converged_ = true;
    return w;
  });
  auto rule = [&](const std::vector<double>& ss, std::vector<double>& out) {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, ss.size(), 1), [&](const tbb::blocked_range<std::size_t>& r) {
      PanelIntegrator& w = *copies.local();
      for (std::size_t i = r.begin(); i != r.end(); ++i) w.tau_integrand(ss[i], out.data() + i * 2 * n);
    });
    evaluations_ += ss.size();
  };
  if (!panel_adaptive(gauss_kronrod15(), rule, breaks, none, 2 * n, n, 0.5 * precision, kAbsTolerance,
                      kMaxRegionsOuter, outer, [this](std::size_t c) { return steer(c); }))
    converged_ = false;
  for (const auto& w : copies) {
    evaluations_ += w->evaluations_;
    converged_ = converged_ && w->converged_;
  }
  PointResult res;
  res.value.resize(n);
  res.error.resize(n);
  for (std::size_t c = 0; c < n; ++c) {
    res.value[c] = outer.total[c];
    res.error[c] = outer.total_error[c] + outer.total[n + c];
  }
  res.evaluations = evaluations_;
  res.converged = converged_;
  return res;
}

}  // namespace ruxa::xs
