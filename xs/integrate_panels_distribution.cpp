// dsigma/dM(VH) on the knot panels (see integrate_panels.hpp for the levels).
//
// M(VH)^2 = z tau S. The Born term and the terms at z = 1 (soft and virtual
// pieces, the end points and the subtractions of the plus distributions) sit
// at M = sqrt(shat), a function of tau alone: the tau level gets a break
// wherever sqrt(shat) crosses a bin edge. The real emission at z < 1 sits at
// M = sqrt(z shat): the z panels of each tau get an edge wherever that
// crosses a bin edge, so every z panel lies in one bin. The z integral of a
// tau then gives, besides the point's own coefficients (their sum over bins),
// the node-pair coefficients of every bin it reaches; the subtractions go to
// the bin of z = 1 with the terms they subtract from (so the 1/(1 - z) cancels
// in the last panel as in the total).
//
// The coefficients do not depend on y, so a bin needs only the y integrals of
// the pair luminosities: the y level carries them along (it is steered by the
// point's components, as for the total) and each bin is the dot product of
// its coefficients with them. A bin's y error is bounded by the sum of
// |coefficient| times the y errors of the luminosities; its z-rule error is the
// z-rule error coefficients on the integrated luminosities. The tau level is
// steered by the bins as well. Summed over bins that cover every mass, the
// bins are the point's own components of the same integration.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "common/error.hpp"
#include "kernel/vh/z_panels.hpp"
#include "xs/integrate_panels.hpp"

namespace ruxa::xs {

PanelIntegrator::PanelIntegrator(const PointModel& model, std::vector<double> edges)
    : model_(model), knots_(model.spec().knots) {
  bin_edges_ = std::move(edges);
  if (bin_edges_.size() < 2) throw Error("a distribution needs at least one bin");
  for (std::size_t i = 1; i < bin_edges_.size(); ++i)
    if (!(bin_edges_[i] > bin_edges_[i - 1])) throw Error("the bin edges of a distribution must rise");
  bin_count_ = bin_edges_.size() - 1;
  init();
  components_ = model_components_ + model_.spec().processes.size() * model_.spec().scales.size() * bin_count_ * 2;
}

long PanelIntegrator::bin_of(double m) const {
  if (!(m >= bin_edges_.front()) || !(m < bin_edges_.back())) return -1;
  const auto it = std::upper_bound(bin_edges_.begin(), bin_edges_.end(), m);
  return static_cast<long>(it - bin_edges_.begin()) - 1;
}

namespace {

// The map of a tau panel between bin-edge crossings, s = a + h g(t): as
// sqrt(shat) nears a bin edge, the real emission into the bin below and the
// subtraction in the bin above grow like ln|s - s_edge| (integrable, and
// cancelling in their sum), and a bin's terms at z = 1 start or stop there;
// with (s - s_edge) ~ t^4 at both ends the rule sees t^3 ln t, smooth enough
// that few panels next to a bin edge need halving (with t^3, t^2 ln t, the
// 56 bins of 50 GeV at 1e-4 took 91 tau panels, now 78).
double smooth_step(double t) { return t * t * t * t * (35.0 + t * (-84.0 + t * (70.0 - 20.0 * t))); }
double smooth_step_slope(double t) {
  const double u = t * (1.0 - t);
  return 140.0 * u * u * u;
}

// The margin on a bin's y-rule estimate (see distribution_tau_at).
constexpr double kYErrorMargin = 2.0;

}  // namespace

// The tau level of the distribution integrates over v in [0, 1]: v = s at the
// crossings of the bin edges (bin_breaks_), s = a + h smooth_step((v - a) / h)
// between them. The knot crossings already in `breaks` (values of s) become
// values of v.
void PanelIntegrator::distribution_breaks(std::vector<double>& breaks) {
  const double S = model_.hadron_s(), t0 = model_.tau0(), L = -std::log(t0);
  bin_breaks_.assign({0.0, 1.0});
  for (double e : bin_edges_) {
    const double tau = e * e / S;
    if (tau > t0 && tau < 1.0) bin_breaks_.push_back(std::sqrt(std::log(tau / t0) / L));
  }
  std::sort(bin_breaks_.begin(), bin_breaks_.end());
  bin_breaks_.erase(std::unique(bin_breaks_.begin(), bin_breaks_.end()), bin_breaks_.end());
  for (double& b : breaks) {
    auto it = std::upper_bound(bin_breaks_.begin(), bin_breaks_.end(), b);
    if (it == bin_breaks_.begin() || it == bin_breaks_.end()) continue;
    const double a = *(it - 1), h = *it - a, target = (b - a) / h;
    double lo = 0.0, hi = 1.0;  // smooth_step rises on [0, 1]
    for (int i = 0; i < 100; ++i) {
      const double mid = 0.5 * (lo + hi);
      (smooth_step(mid) < target ? lo : hi) = mid;
    }
    b = a + h * 0.5 * (lo + hi);
  }
  breaks.insert(breaks.end(), bin_breaks_.begin(), bin_breaks_.end());
}

// The bins from threshold to sqrt(shat) of this tau, their coefficients
// cleared, and the bin of sqrt(shat) (that of the terms at z = 1).
void PanelIntegrator::distribution_begin(double shat) {
  const PointSpec& sp = model_.spec();
  const std::size_t ns = sp.scales.size();
  const double top = std::sqrt(shat), bottom = sp.mh + sp.mv;
  first_bin_ = 0;
  active_bins_ = 0;
  for (std::size_t b = 0; b < bin_count_; ++b) {
    if (!(bin_edges_[b + 1] > bottom) || !(bin_edges_[b] < top)) continue;
    if (active_bins_ == 0) first_bin_ = b;
    active_bins_ = b - first_bin_ + 1;
  }
  const std::size_t bin_stride = kBinKinds * ns * kMaxPanels * 16;
  if (bin_coef_.size() < active_bins_ * bin_stride) bin_coef_.resize(active_bins_ * bin_stride);
  for (std::size_t b = 0; b < active_bins_; ++b)
    for (std::size_t kind = 0; kind < kBinKinds; ++kind)
      for (std::size_t k = 0; k < ns; ++k)
        std::fill_n(bin_coef_.data() + b * bin_stride + (kind * ns + k) * kMaxPanels * 16, panel_count_ * 16, 0.0);
  soft_bin_ = bin_of(top);
}

void PanelIntegrator::add_at_soft_bin(std::size_t kind, std::size_t k, double v, double weight) {
  if (soft_bin_ < 0 || weight == 0.0) return;
  const std::size_t p = panel_of(v);
  add_in_bin(static_cast<std::size_t>(soft_bin_), kind, k, p,
             panel_lagrange((v - knot_variable_[p]) / (knot_variable_[p + 1] - knot_variable_[p])), weight);
}

// The z panels of make_z_edges with an edge wherever sqrt(z shat) crosses a
// bin edge (none closer than rounding to one there), and the bin of each panel.
void PanelIntegrator::distribution_z_edges(double shat, double z0) {
  const PointSpec& sp = model_.spec();
  const double top = std::sqrt(shat), bottom = sp.mh + sp.mv;
  for (double e : bin_edges_) {
    if (!(e > bottom && e < top)) continue;
    const double z = e * e / shat;
    if (!(z > z0 && z < 1.0)) continue;
    const auto it = std::lower_bound(z_edges_.begin(), z_edges_.end(), z,
                                     [](const vh::ZEdge& a, double v) { return a.z < v; });
    if (it != z_edges_.end() && std::fabs(it->z - z) <= 1e-12 * z) continue;
    if (it != z_edges_.begin() && std::fabs((it - 1)->z - z) <= 1e-12 * z) continue;
    z_edges_.insert(it, vh::ZEdge{z, (shat - e * e) / shat});
  }
  // An edge inside the last panel leaves a panel that ends short of z = 1
  // where the subtracted terms grow like 1 / (1 - z): halved geometrically in
  // 1 - z as the layout does elsewhere.
  for (std::size_t i = 0; i + 2 < z_edges_.size();) {
    const vh::ZEdge a = z_edges_[i], b = z_edges_[i + 1];
    if (b.omz > 0.0 && a.omz > vh::ZPanelLayout::kMaxRatio * b.omz) {
      const double om = std::sqrt(a.omz * b.omz);
      z_edges_.insert(z_edges_.begin() + static_cast<std::ptrdiff_t>(i) + 1, vh::ZEdge{1.0 - om, om});
      continue;
    }
    ++i;
  }
  z_panel_bin_.resize(z_edges_.size() - 1);
  for (std::size_t pz = 0; pz + 1 < z_edges_.size(); ++pz)
    z_panel_bin_[pz] = bin_of(std::sqrt(0.5 * (z_edges_[pz].z + z_edges_[pz + 1].z) * shat));
}

// The y integrand: the point's components and their z-rule errors as in the
// NLO mode, which keeps the quark-antiquark and the gluon-quark luminosity of
// every basis pair per process, then those luminosities times the node's
// Gauss share.
void PanelIntegrator::distribution_rapidity_integrand(double u, double gauss_share, double* out) {
  const std::size_t nc = model_components_, nl = 2 * model_.spec().processes.size() * pairs_.size();
  double* lumi = out + 2 * nc;
  rapidity_integrand(u, out, lumi);
  for (std::size_t i = 0; i < nl; ++i) lumi[nl + i] = gauss_share * lumi[i];
}

void PanelIntegrator::distribution_tau_integrand(double v, double* out) {
  const std::size_t n = components_;
  // s and ds/dv of the tau variable v (see distribution_breaks).
  auto it = std::upper_bound(bin_breaks_.begin(), bin_breaks_.end(), v);
  if (it == bin_breaks_.end()) --it;
  if (it == bin_breaks_.begin()) ++it;
  const double a = *(it - 1), h = *it - a, t = (v - a) / h;
  const double slope = smooth_step_slope(t);
  std::fill(out, out + 2 * n, 0.0);
  if (!(slope > 0.0)) return;
  distribution_tau_at(a + h * smooth_step(t), out);
  for (std::size_t c = 0; c < 2 * n; ++c) out[c] *= slope;
}

void PanelIntegrator::distribution_tau_at(double s, double* out) {
  const PointSpec& sp = model_.spec();
  const std::size_t n = components_, nc = model_components_, ns = sp.scales.size(), np = sp.processes.size();
  if (!prepare_tau(s)) return;
  build_basis();
  const bool symmetric = !sp.ppbar;
  const double u_end = symmetric ? 0.5 : 1.0;
  y_knot_cuts_.clear();
  for (double l : log_x_knots_) {
    if (!(l > tau_point_.ltau)) continue;
    for (const double u : {l / tau_point_.ltau, 1.0 - l / tau_point_.ltau})
      if (u < u_end) y_knot_cuts_.push_back(u);
  }
  std::sort(y_knot_cuts_.begin(), y_knot_cuts_.end());
  // The y level starts on two regions, split where its first refinement
  // would cut: at the x1 or x2 knot nearest the middle when one lies in the
  // middle half, else in the middle. One region over the whole range
  // straddles every x knot down to sqrt(tau), and where the absolute
  // tolerance accepts it its Kronrod and Gauss sums err alike, far beyond
  // their difference: on W+H, 56 bins of 50 GeV at 1e-4, bins near 1.5 TeV
  // were off by 1.8e-4 relative with estimates ten times smaller (against a
  // 1e-7 run); starting on two regions they agree to 2e-5, for a fifth more
  // time.
  double y_cut = 0.5 * u_end, best = 0.25 * u_end;
  for (double c : y_knot_cuts_)
    if (std::fabs(c - 0.5 * u_end) < best) {
      best = std::fabs(c - 0.5 * u_end);
      y_cut = c;
    }
  y_breaks_.assign({0.0, y_cut, u_end});
  const double scale = symmetric ? 2.0 : 1.0;
  const std::size_t npair = pairs_.size(), nl = np * 2 * npair;
  const std::size_t m = 2 * nc + 2 * nl;
  // The luminosities ride twice: as they are, and times the node's Gauss
  // weight over its Kronrod weight, so that a region's sum of the second is
  // its Gauss rule of the first (each region's 15 nodes come in rule order).
  const GaussKronrod15& gk = gauss_kronrod15();
  auto rule = [this, m, &gk](const std::vector<double>& us, std::vector<double>& vals) {
    for (std::size_t i = 0; i < us.size(); ++i) {
      const std::size_t j = i % gk.t.size();
      distribution_rapidity_integrand(us[i], gk.gauss[j] / gk.kronrod[j], vals.data() + i * m);
    }
    evaluations_ += us.size();
  };
  // Only the point's components steer the y level, as for the total.
  if (!panel_adaptive(gk, rule, y_breaks_, y_knot_cuts_, m, nc, rapidity_rel_, rapidity_abs_ / scale,
                      kMaxRegionsInner, distribution_level_, [this](std::size_t c) { return steer(c); }))
    converged_ = false;
  const PanelLevel& lv = distribution_level_;
  for (std::size_t c = 0; c < nc; ++c) {
    out[c] = scale * lv.total[c];
    out[n + c] = scale * (lv.total_error[c] + std::fabs(lv.total[nc + c]));
  }
  if (active_bins_ == 0) return;

  // Pair luminosities [process][qq, gq][pair] as those of the node pairs of
  // each panel [process][qq, gq][panel][4 x 4]: the basis pairs themselves,
  // or the knot pairs combined as the nodes are.
  const std::size_t block = panel_count_ * 16, nk = knot_count_, nk2 = nk * nk;
  std::array<std::array<std::array<double, 6>, 4>, kMaxPanels> rws{};
  if (knot_basis_) {
    for (std::size_t q = 0; q < panel_count_; ++q) {
      const std::size_t p = first_panel_ + q;
      const NodeReconstruction& rc = reconstruction_[p];
      std::array<std::array<double, 6>, 4>& rw = rws[q];
      rw[0][p - rc.first] = 1.0;
      rw[3][p + 1 - rc.first] = 1.0;
      for (std::size_t c = 0; c < rc.count; ++c) {
        rw[1][c] = rc.weights[0][c];
        rw[2][c] = rc.weights[1][c];
      }
    }
    knot_lumi_.assign(np * 2 * nk2, 0.0);
  }
  auto to_nodes = [&](const double* lumi, double* nodes) {
    std::fill(nodes, nodes + np * 2 * block, 0.0);
    if (!knot_basis_) {
      for (std::size_t j = 0; j < np * 2; ++j)
        for (std::size_t i = 0; i < npair; ++i) nodes[j * block + i] = lumi[j * npair + i];
      return;
    }
    for (std::size_t j = 0; j < np * 2; ++j)
      for (std::size_t i = 0; i < npair; ++i) knot_lumi_[j * nk2 + pairs_[i].a * nk + pairs_[i].b] = lumi[j * npair + i];
    for (std::size_t q = 0; q < panel_count_; ++q) {
      const NodeReconstruction& rc = reconstruction_[first_panel_ + q];
      const std::size_t o = rc.first - first_knot_;
      const std::array<std::array<double, 6>, 4>& rw = rws[q];
      for (std::size_t j = 0; j < np * 2; ++j) {
        const double* kl = knot_lumi_.data() + j * nk2;
        for (std::size_t a = 0; a < 4; ++a)
          for (std::size_t b = 0; b < 4; ++b) {
            double v = 0.0;
            for (std::size_t c = 0; c < rc.count; ++c) {
              if (rw[a][c] == 0.0) continue;
              double row = 0.0;
              for (std::size_t d = 0; d < rc.count; ++d) row += rw[b][d] * kl[(o + c) * nk + o + d];
              v += rw[a][c] * row;
            }
            nodes[j * block + q * 16 + 4 * a + b] = v;
          }
      }
    }
  };
  // Each bin: its coefficients on the luminosities, [process][scale][bin][LO, NLO, z-rule error].
  const std::size_t bin_stride = kBinKinds * ns * kMaxPanels * 16;
  auto bins = [&](const double* nodes, bool rule_error, double* res) {
    for (std::size_t pr = 0; pr < np; ++pr) {
      const double* lqq = nodes + pr * 2 * block;
      const double* lgq = lqq + block;
      for (std::size_t k = 0; k < ns; ++k)
        for (std::size_t b = 0; b < active_bins_; ++b) {
          auto coef = [&](std::size_t kind) {
            return bin_coef_.data() + b * bin_stride + (kind * ns + k) * kMaxPanels * 16;
          };
          const double *clo = coef(kLoKind), *cqq = coef(kQqKind), *cgq = coef(kGqKind);
          double lo = 0.0, nlo = 0.0, zerr = 0.0;
          for (std::size_t i = 0; i < block; ++i) {
            lo += clo[i] * lqq[i];
            nlo += cqq[i] * lqq[i] + cgq[i] * lgq[i];
          }
          if (!rule_error) {
            const double *cqe = coef(kQqErrKind), *cge = coef(kGqErrKind);
            for (std::size_t i = 0; i < block; ++i) zerr += cqe[i] * lqq[i] + cge[i] * lgq[i];
          }
          double* r = res + ((pr * ns + k) * active_bins_ + b) * 3;
          r[0] = lo;
          r[1] = lo + nlo;
          r[2] = zerr;
        }
    }
  };
  const std::size_t nbins = np * ns * active_bins_ * 3;
  node_lumi_.resize(np * 2 * block);
  node_lumi_error_.resize(np * 2 * block);
  knot_lumi_error_.resize(2 * nbins);
  double* value = knot_lumi_error_.data();
  double* region_rule = value + nbins;
  to_nodes(lv.total.data() + 2 * nc, node_lumi_.data());
  bins(node_lumi_.data(), false, value);
  // The y-rule error of a bin: per region |Kronrod - Gauss| of its value,
  // at LO taken kYErrorMargin times. Where regions straddle several density
  // knots the Kronrod and Gauss sums can err alike beyond their difference;
  // the total leaves that to its wide tau panels, whose estimate is several
  // times their true error, but a bin's narrow tau panels are far more
  // accurate than that, so the bin carries the margin itself (56 bins of
  // 50 GeV at 1e-4 against a 1e-7 run: LO bins at up to 2.4 times their
  // estimate without it, at most 1.45 times with it). At NLO the z rule's
  // estimate, added below, already covers it (at most 1.03 times).
  std::vector<double>& diff = node_lumi_error_;
  std::vector<double>& region = z_lumi_diff_;
  region.resize(nl);
  std::vector<double> y_error(nbins, 0.0);
  for (const PanelRegion& g : lv.regions) {
    const double* sum = lv.store.data() + g.offset + 2 * nc;
    for (std::size_t i = 0; i < nl; ++i) region[i] = sum[i] - sum[nl + i];
    to_nodes(region.data(), diff.data());
    bins(diff.data(), true, region_rule);
    for (std::size_t i = 0; i < nbins; ++i) y_error[i] += (i % 3 == 0 ? kYErrorMargin : 1.0) * std::fabs(region_rule[i]);
  }
  for (std::size_t pr = 0; pr < np; ++pr)
    for (std::size_t k = 0; k < ns; ++k)
      for (std::size_t b = 0; b < active_bins_; ++b) {
        const std::size_t v = ((pr * ns + k) * active_bins_ + b) * 3;
        const std::size_t ilo = bin_index(pr, k, first_bin_ + b, 0), inlo = bin_index(pr, k, first_bin_ + b, 1);
        out[ilo] = scale * value[v];
        out[n + ilo] = scale * y_error[v];
        out[inlo] = scale * value[v + 1];
        out[n + inlo] = scale * (y_error[v + 1] + std::fabs(value[v + 2]));
      }
}

}  // namespace ruxa::xs
