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

namespace {

// ln^k(1-z)/(1-z) sum over k = 0..3 of c[k], by Horner in ln(1-z).
double plus_sum(const std::array<double, 4>& c, double lomz, double omz) {
  return (c[0] + lomz * (c[1] + lomz * (c[2] + lomz * c[3]))) / omz;
}

// The end-point terms of the plus distributions over [0, z0], w = 1 - z0:
// sum_k h_k ln^(k+1)(w)/(k+1).
double endpoints(const std::array<double, 4>& h, double lw) {
  return lw * (h[0] + lw * (h[1] / 2.0 + lw * (h[2] / 3.0 + lw * (h[3] / 4.0))));
}

constexpr std::size_t kNsChannel = static_cast<std::size_t>(nnlo::index(nnlo::Channel::ns));
constexpr std::size_t kQgChannel = static_cast<std::size_t>(nnlo::index(nnlo::Channel::qg));

}  // namespace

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

std::size_t PanelIntegrator::panel_of(double v) const {
  const auto it = std::upper_bound(v_.begin(), v_.end(), v);
  std::size_t p = it == v_.begin() ? 0 : static_cast<std::size_t>(it - v_.begin()) - 1;
  return std::min(p, v_.size() - 2);
}

void PanelIntegrator::add(std::size_t kind, std::size_t k, double v, double weight) {
  if (weight == 0.0) return;
  const std::size_t p = panel_of(v);
  add_at(kind, k, p, panel_lagrange((v - v_[p]) / (v_[p + 1] - v_[p])), weight);
}

void PanelIntegrator::add_at(std::size_t kind, std::size_t k, std::size_t p, const std::array<double, 4>& l, double weight) {
  double* c = coef_.data() + ((static_cast<std::size_t>(kind) * kMaxScales + k) * kMaxPanels + (p - p_lo_)) * 16;
  for (std::size_t j = 0; j < 4; ++j) {
    const double lj = weight * l[j];
    for (std::size_t i = 0; i < 4; ++i) c[4 * j + i] += lj * l[i];
  }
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
  if (nn_) {
    nnlo_tau(shat, z0, b1);
    return true;
  }

  const double jac = o_.jac;
  std::array<double, kMaxScales> a1{}, lf1{}, base1{};
  for (std::size_t k = 0; k < ns; ++k) {
    add(kLoKind, k, k_.variable(m_.mu_f_lo(k, shat)), jac * b1);
    if (!sp.nlo) continue;
    a1[k] = m_.coupling().alphas(m_.mu_r(k, shat)) / kPi;
    const double muf = m_.mu_f(k, shat);
    lf1[k] = std::log(muf * muf / shat);
    base1[k] = jac * b1 * a1[k];
    // Soft and virtual terms and the end points of the plus distributions:
    // the integrals of 1/(1-z) and ln(1-z)/(1-z) below z0 are -ln w and -ln^2 w / 2.
    const double lw = o_.lw;
    add(kQqKind, k, k_.variable(muf),
        base1[k] * (qq_soft_virtual(lf1[k]) + qq_plus0(lf1[k]) * lw + qq_plus1() * (lw * lw / 2.0)));
  }
  if (!sp.nlo) return true;

  z_edges(shat, z0);
  const GaussKronrod15& r = gauss_kronrod15();
  const std::size_t last = zb_.size() - 2;
  std::array<double, kMaxScales> sub{}, sub_g{}, lfz{};
  std::array<std::size_t, kMaxScales> fpanel{};
  std::array<std::array<double, 4>, kMaxScales> lz{};
  for (std::size_t pz = 0; pz + 1 < zb_.size(); ++pz) {
    const vh::ZPanel panel{zb_[pz], zb_[pz + 1], z0, pz == 0, pz == last};
    for (std::size_t i = 0; i < 15; ++i) {
      const vh::ZNode node = panel.nlo_node(r.t[i]);
      const double z = node.z, omz = node.omz, dz = node.dz, lnc = node.log_c, mlog = node.log_power;
      const double q2 = z * shat;
      const double bz = born(q2, sp.mv, sp.mh, sp.ew.gf);
      if (bz == 0.0 || !(omz > 0.0)) continue;
      std::array<double, kMaxScales> az{};
      for (std::size_t rr = 0; rr < m_.xi_r_list().size(); ++rr) {
        std::size_t k = 0;
        while (m_.r_index(k) != rr) ++k;
        az[rr] = m_.coupling().alphas(m_.mu_r(k, q2)) / kPi;
      }
      // Per distinct factorisation factor: the scale variable, its panel and
      // the Lagrange weights of the panel's nodes.
      for (std::size_t f = 0; f < m_.xi_f_list().size(); ++f) {
        std::size_t k = 0;
        while (m_.f_index(k) != f) ++k;
        const double muf = m_.mu_f(k, q2);
        lfz[f] = std::log(muf * muf / shat);
        const double v = k_.variable(muf);
        fpanel[f] = panel_of(v);
        lz[f] = panel_lagrange((v - v_[fpanel[f]]) / (v_[fpanel[f] + 1] - v_[fpanel[f]]));
      }
      // Weights of the smooth part and of the part times ln(1 - t).
      const double sk = r.kronrod[i] * dz, sg = r.gauss[i] * dz;
      const double lk = mlog * r.log_kronrod[i] * dz, lg = mlog * r.log_gauss[i] * dz;
      for (std::size_t k = 0; k < ns; ++k) {
        const std::size_t f = m_.f_index(k);
        const double lf = lfz[f];
        const double base = jac * bz * az[m_.r_index(k)];
        // quark-antiquark: a + b ln(1 - z) on the densities at z and at z = 1
        const LogSplit h = qq_hard_split(z, lf);
        const double qa = base * (h.a + qq_plus0(lf) / omz), qb = base * (h.b + qq_plus1() / omz);
        const double ga = -base1[k] * qq_plus0(lf1[k]) / omz, gb = -base1[k] * qq_plus1() / omz;
        const LogSplit g = gq_kernel_split(z, omz, lf);
        const double xa = base * g.a, xb = base * g.b;
        const double cq = sk * (qa + qb * lnc) + lk * qb, cqg = sg * (qa + qb * lnc) + lg * qb;
        const double cx = sk * (xa + xb * lnc) + lk * xb, cxg = sg * (xa + xb * lnc) + lg * xb;
        // The subtractions all sit on the densities at z = 1: summed here, added once below.
        sub[k] += sk * (ga + gb * lnc) + lk * gb;
        sub_g[k] += sg * (ga + gb * lnc) + lg * gb;
        add_at(kQqKind, k, fpanel[f], lz[f], cq);
        add_at(kGqKind, k, fpanel[f], lz[f], cx);
        add_at(kQqErrKind, k, fpanel[f], lz[f], cq - cqg);
        add_at(kGqErrKind, k, fpanel[f], lz[f], cx - cxg);
      }
    }
  }
  for (std::size_t k = 0; k < ns; ++k) {
    const double v1 = k_.variable(m_.mu_f(k, shat));
    add(kQqKind, k, v1, sub[k]);
    add(kQqErrKind, k, v1, sub[k] - sub_g[k]);
  }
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

// The NNLO z integral of one tau: the terms at z = 1 (LO, delta(1-z), the end
// points of the plus distributions) and the subtractions of the plus
// distributions on the densities at mu_F(shat), the rest on those at mu_F(z).
// The scale logarithms are taken at Q^2 = z shat, as in NnloPointModel.
void PanelIntegrator::nnlo_tau(double shat, double z0, double b1) {
  const PointSpec& sp = m_.spec();
  const std::size_t ns = sp.scales.size();
  const double jac = o_.jac, lw = o_.lw;
  std::array<std::array<double, 4>, kMaxScales> h1{}, h2{};
  std::array<double, kMaxScales> v1{};
  for (std::size_t k = 0; k < ns; ++k) {
    const double mr = m_.mu_r(k, shat), mf = m_.mu_f(k, shat);
    const nnlo::ScaleLogs logs{std::log(mr * mr / shat), std::log(mf * mf / shat)};
    const double a = m_.coupling().alphas(mr) / (4.0 * kPi);
    const nnlo::SoftParts soft = nnlo::ns_soft(logs);
    const double lo = jac * b1;
    v1[k] = k_.variable(mf);
    for (std::size_t j = 0; j < 4; ++j) {
      h1[k][j] = lo * a * soft.first.plus[j];
      h2[k][j] = lo * (a * a) * soft.second.plus[j];
    }
    add(kLoKind, k, v1[k], lo);
    add(kNnloQq1, k, v1[k], lo * a * soft.first.delta + endpoints(h1[k], lw));
    add(kNnloSecond + kNsChannel, k, v1[k], lo * (a * a) * soft.second.delta + endpoints(h2[k], lw));
  }

  z_edges(shat, z0);
  const GaussKronrod15& r = gauss_kronrod15();
  const std::size_t last = zb_.size() - 2;
  std::array<double, kMaxScales> sub1{}, sub1g{}, sub2{}, sub2g{}, az{};
  std::array<std::size_t, kMaxScales> fpanel{};
  std::array<std::array<double, 4>, kMaxScales> lz{};
  std::array<double, kChannelsNnlo> c2{};
  for (std::size_t pz = 0; pz + 1 < zb_.size(); ++pz) {
    const vh::ZPanel panel{zb_[pz], zb_[pz + 1], z0, pz == 0, pz == last};
    for (std::size_t i = 0; i < 15; ++i) {
      const vh::ZNode node = panel.nnlo_node(r.t[i]);
      const double z = node.z, omz = node.omz, dz = node.dz;
      const double q2 = z * shat;
      const double bz = born(q2, sp.mv, sp.mh, sp.ew.gf);
      if (bz == 0.0 || !(omz > 0.0) || !(z < 1.0)) continue;
      const double lomz = std::log(omz);
      const nnlo::ZFunctions zf = nnlo::z_functions(z);
      for (std::size_t rr = 0; rr < m_.xi_r_list().size(); ++rr) {
        std::size_t k = 0;
        while (m_.r_index(k) != rr) ++k;
        az[rr] = m_.coupling().alphas(m_.mu_r(k, q2)) / (4.0 * kPi);
      }
      for (std::size_t f = 0; f < m_.xi_f_list().size(); ++f) {
        std::size_t k = 0;
        while (m_.f_index(k) != f) ++k;
        const double v = k_.variable(m_.mu_f(k, q2));
        fpanel[f] = panel_of(v);
        lz[f] = panel_lagrange((v - v_[fpanel[f]]) / (v_[fpanel[f] + 1] - v_[fpanel[f]]));
      }
      const double sk = r.kronrod[i] * dz, sg = r.gauss[i] * dz, se = sk - sg;
      for (std::size_t k = 0; k < ns; ++k) {
        const double mr = m_.mu_r(k, q2), mf = m_.mu_f(k, q2);
        const nnlo::ScaleLogs logs{std::log(mr * mr / q2), std::log(mf * mf / q2)};
        const nnlo::SoftParts soft = nnlo::ns_soft(logs);
        const nnlo::RegularParts reg = nnlo::regular_parts(zf, logs);
        const double a = az[m_.r_index(k)], a2 = a * a;
        const double base = jac * bz;
        const std::size_t f = m_.f_index(k);
        const double q1 = base * a * (reg.first[kNsChannel] + plus_sum(soft.first.plus, lomz, omz));
        const double g1 = base * a * reg.first[kQgChannel];
        for (std::size_t c = 0; c < kChannelsNnlo; ++c) c2[c] = active_[c] ? base * a2 * reg.second[c] : 0.0;
        c2[kNsChannel] += base * a2 * plus_sum(soft.second.plus, lomz, omz);
        const double s1 = plus_sum(h1[k], lomz, omz), s2 = plus_sum(h2[k], lomz, omz);
        sub1[k] -= sk * s1;
        sub1g[k] -= sg * s1;
        sub2[k] -= sk * s2;
        sub2g[k] -= sg * s2;
        add_at(kNnloQq1, k, fpanel[f], lz[f], sk * q1);
        add_at(kNnloQq1 + kNnloErr, k, fpanel[f], lz[f], se * q1);
        add_at(kNnloQg1, k, fpanel[f], lz[f], sk * g1);
        add_at(kNnloQg1 + kNnloErr, k, fpanel[f], lz[f], se * g1);
        for (std::size_t c = 0; c < kChannelsNnlo; ++c) {
          if (!active_[c]) continue;
          add_at(kNnloSecond + c, k, fpanel[f], lz[f], sk * c2[c]);
          add_at(kNnloSecond + c + kNnloErr, k, fpanel[f], lz[f], se * c2[c]);
        }
      }
    }
  }
  for (std::size_t k = 0; k < ns; ++k) {
    add(kNnloQq1, k, v1[k], sub1[k]);
    add(kNnloQq1 + kNnloErr, k, v1[k], sub1[k] - sub1g[k]);
    add(kNnloSecond + kNsChannel, k, v1[k], sub2[k]);
    add(kNnloSecond + kNsChannel + kNnloErr, k, v1[k], sub2[k] - sub2g[k]);
  }
}

void PanelIntegrator::nnlo_rows() {
  const std::size_t ns = m_.spec().scales.size();
  rows_.clear();
  for (std::size_t ch = 0; ch < kChannelsNnlo; ++ch) {
    row_start_[ch] = rows_.size();
    if (!active_[ch]) continue;
    std::vector<std::size_t> kinds;
    if (ch == kNsChannel) kinds = {kLoKind, kNnloQq1, kNnloQq1 + kNnloErr};
    if (ch == kQgChannel) kinds = {kNnloQg1, kNnloQg1 + kNnloErr};
    kinds.push_back(kNnloSecond + ch);
    kinds.push_back(kNnloSecond + ch + kNnloErr);
    for (std::size_t kind : kinds)
      for (std::size_t k = 0; k < ns; ++k) {
        row_of_[kind][k] = rows_.size();
        rows_.push_back({kind, k});
      }
  }
  row_start_[kChannelsNnlo] = rows_.size();
  pct_.assign(kMaxPairs * rows_.size(), 0.0);
  acc_.assign(rows_.size(), 0.0);
}

// The NNLO y integrand from the densities of the basis: per pair its
// channel luminosities, each times the coefficients of its rows (every row's
// sum runs over the pairs in order).
void PanelIntegrator::nnlo_y(double* out) {
  const std::size_t ns = m_.spec().scales.size(), n = nc_;
  const std::size_t npair = pairs_.size(), nrow = rows_.size();
  for (std::size_t pr = 0; pr < m_.spec().processes.size(); ++pr) {
    const NnloWeights& w = nn_->process_weights(pr);
    std::array<double, kChannelsNnlo> l{};
    std::fill(acc_.begin(), acc_.end(), 0.0);
    double* acc = acc_.data();
    for (std::size_t i = 0; i < npair; ++i) {
      w.luminosities(f1_[pairs_[i].a], f2_[pairs_[i].b], l);
      const double* c = pct_.data() + i * nrow;
      for (std::size_t ch = 0; ch < kChannelsNnlo; ++ch) {
        const double lc = l[ch];
        for (std::size_t r = row_start_[ch]; r < row_start_[ch + 1]; ++r) acc[r] += c[r] * lc;
      }
    }
    auto row = [&](std::size_t kind, std::size_t k) { return acc[row_of_[kind][k]]; };
    for (std::size_t k = 0; k < ns; ++k) {
      double* c = out + nn_->index(pr, k, 0);
      double* e = c + n;
      const double lo = row(kLoKind, k);
      const double q1 = row(kNnloQq1, k), g1 = row(kNnloQg1, k);
      const double eq1 = row(kNnloQq1 + kNnloErr, k), eg1 = row(kNnloQg1 + kNnloErr, k);
      double second = 0.0, esecond = 0.0;
      for (std::size_t ch = 0; ch < kChannelsNnlo; ++ch) {
        if (!active_[ch]) continue;
        const double v = row(kNnloSecond + ch, k), ev = row(kNnloSecond + ch + kNnloErr, k);
        c[NnloPointModel::kSecond + ch] = v;
        e[NnloPointModel::kSecond + ch] = ev;
        second += v;
        esecond += ev;
      }
      c[NnloPointModel::kLo] = lo;
      c[NnloPointModel::kQq1] = q1;
      c[NnloPointModel::kQg1] = g1;
      c[NnloPointModel::kNlo] = lo + (q1 + g1);
      c[NnloPointModel::kNnlo] = lo + (q1 + g1) + second;
      e[NnloPointModel::kQq1] = eq1;
      e[NnloPointModel::kQg1] = eg1;
      e[NnloPointModel::kNlo] = eq1 + eg1;
      e[NnloPointModel::kNnlo] = (eq1 + eg1) + esecond;
    }
  }
}

void PanelIntegrator::y_integrand(double u, double* out) {
  const PointSpec& sp = m_.spec();
  const std::size_t ns = sp.scales.size(), n = nc_;
  const double y = -u * o_.ltau;
  const double x1 = std::exp(-y), x2 = std::exp(o_.ltau + y);
  for (std::size_t g = 0; g < nb_; ++g) {
    m_.densities().struc_pair(x1, x2, mu_basis_[g], f1_[g], f2_[g]);
    if (sp.ppbar) f2_[g] = conjugate(f2_[g]);
  }
  std::fill(out, out + 2 * n, 0.0);
  if (nn_) {
    nnlo_y(out);
    return;
  }
  constexpr std::size_t gluon = parton_slot(0);
  const std::size_t npair = pairs_.size();
  for (std::size_t pr = 0; pr < sp.processes.size(); ++pr) {
    const Weights& w = m_.process_weights(pr);
    // Per basis function: the quark-antiquark weights applied to hadron 2 (a
    // vector over the slots of hadron 1) and the gluon-quark quark sums, so
    // that the luminosity of a pair is one short dot product.
    for (std::size_t g = 0; g < nb_; ++g) {
      PartonArray& p2 = p2_[g];
      p2.fill(0.0);
      for (std::size_t k = 0; k < w.nqq; ++k)
        p2[static_cast<std::size_t>(w.qq[k].a)] += w.qq[k].w * f2_[g][static_cast<std::size_t>(w.qq[k].b)];
      double s1 = 0.0, s2 = 0.0;
      for (std::size_t k = 0; k < w.ngq; ++k) {
        const auto qs = static_cast<std::size_t>(w.gq[k].a);
        s1 += w.gq[k].w * f1_[g][qs];
        s2 += w.gq[k].w * f2_[g][qs];
      }
      q1_[g] = s1;
      q2_[g] = s2;
    }
    for (std::size_t i = 0; i < npair; ++i) {
      const PartonArray& a = f1_[pairs_[i].a];
      const PartonArray& p2 = p2_[pairs_[i].b];
      double sum = 0.0;
      for (std::size_t f = 0; f < a.size(); ++f) sum += a[f] * p2[f];
      lqq_[i] = sum;
      lgq_[i] = q1_[pairs_[i].a] * f2_[pairs_[i].b][gluon] + a[gluon] * q2_[pairs_[i].b];
    }
    auto dot = [&](Kind kind, std::size_t k, const double* l) {
      const double* c = pc_.data() + (static_cast<std::size_t>(kind) * kMaxScales + k) * kMaxPairs;
      double sum = 0.0;
      for (std::size_t i = 0; i < npair; ++i) sum += c[i] * l[i];
      return sum;
    };
    for (std::size_t k = 0; k < ns; ++k) {
      const double lo = dot(kLoKind, k, lqq_.data());
      out[m_.index(pr, k, kLo)] = lo;
      if (!sp.nlo) {
        out[m_.index(pr, k, kNlo)] = lo;
        continue;
      }
      const double qq = dot(kQqKind, k, lqq_.data()), gq = dot(kGqKind, k, lgq_.data());
      out[m_.index(pr, k, kQq)] = qq;
      out[m_.index(pr, k, kGq)] = gq;
      out[m_.index(pr, k, kNlo)] = lo + qq + gq;
      const double eq = dot(kQqErrKind, k, lqq_.data()), eg = dot(kGqErrKind, k, lgq_.data());
      out[n + m_.index(pr, k, kQq)] = eq;
      out[n + m_.index(pr, k, kGq)] = eg;
      out[n + m_.index(pr, k, kNlo)] = eq + eg;
    }
  }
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
