// The NNLO mode of the panel integration (see integrate_panels.hpp): the z
// integral of one tau as coefficients of node pairs, one kind per channel and
// order, and the y integrand from the channel luminosities of the basis pairs.
#include <algorithm>
#include <array>
#include <cmath>

#include "kernel/nnlo/pieces.hpp"
#include "kernel/vh/coefficients.hpp"
#include "kernel/vh/scales.hpp"
#include "xs/integrate_panels.hpp"

namespace ruxa::xs {

namespace {

// Positions of the ns and qg channels in the arrays indexed by channel; added to kNnloSecond they
// give the second order kind of that channel.
constexpr std::size_t kNsChannel = static_cast<std::size_t>(nnlo::index(nnlo::Channel::ns));
constexpr std::size_t kQgChannel = static_cast<std::size_t>(nnlo::index(nnlo::Channel::qg));

}  // namespace

// The NNLO z integral of one tau: the terms at z = 1 (LO, delta(1-z), the end
// points of the plus distributions) and the subtractions of the plus
// distributions on the densities at mu_F(shat), the rest on those at mu_F(z).
// The scale logarithms are taken at Q^2 = z shat, as in NnloPointModel.
void PanelIntegrator::nnlo_z_integral(double shat, double z0, double b1) {
  const PointSpec& sp = model_.spec();
  const std::size_t ns = sp.scales.size();
  const double jac = tau_point_.jac, lw = tau_point_.lw;
  // Strengths of the plus distributions at z = 1, with Born term, Jacobian and coupling multiplied
  // in. They are formed before the z loop because the loop needs the same numbers at each node for
  // the subtraction.
  std::array<std::array<double, 4>, kMaxScales> h1{}, h2{};
  std::array<double, kMaxScales> v1{};
  for (std::size_t k = 0; k < ns; ++k) {
    const double mr = model_.mu_r(k, shat), mf = model_.mu_f(k, shat);
    const nnlo::ScaleLogs logs{std::log(mr * mr / shat), std::log(mf * mf / shat)};
    const double a = model_.coupling().alphas(mr) / (4.0 * kPi);
    const nnlo::SoftParts soft = nnlo::ns_soft(logs);
    const double lo = jac * b1;
    v1[k] = knots_.variable(mf);
    for (std::size_t j = 0; j < 4; ++j) {
      h1[k][j] = lo * a * soft.first.plus[j];
      h2[k][j] = lo * (a * a) * soft.second.plus[j];
    }
    add_at_variable(kLoKind, k, v1[k], lo);
    // The delta term and the end point part of the plus distributions share the density at
    // mu_F(shat), so both go to the knots around v1. The end point part makes up for a z range
    // that starts at z0 and not at 0, so it must be built from the same h1 and h2 as the
    // subtractions in the loop.
    add_at_variable(kNnloQq1, k, v1[k], lo * a * soft.first.delta + vh::nnlo_plus::endpoints(h1[k].data(), lw));
    add_at_variable(kNnloSecond + kNsChannel, k, v1[k], lo * (a * a) * soft.second.delta + vh::nnlo_plus::endpoints(h2[k].data(), lw));
  }

  make_z_edges(shat, z0);
  const GaussKronrod15& r = gauss_kronrod15();
  // n edges bound n - 1 panels: with 5 edges the last panel has index 3.
  const std::size_t last = z_edges_.size() - 2;
  std::array<double, kMaxScales> sub1{}, sub1g{}, sub2{}, sub2g{}, az{};
  std::array<std::size_t, kMaxScales> fpanel{};
  std::array<std::array<double, 4>, kMaxScales> lz{};
  std::array<double, kChannelsNnlo> c2{};
  for (std::size_t pz = 0; pz + 1 < z_edges_.size(); ++pz) {
    const vh::ZPanel panel{z_edges_[pz], z_edges_[pz + 1], z0, pz == 0, pz == last};
    for (std::size_t i = 0; i < 15; ++i) {
      const vh::ZNode node = panel.nnlo_node(r.t[i]);
      const double z = node.z, omz = node.omz, dz = node.dz;
      const double q2 = z * shat;
      const double bz = born(q2, sp.mv, sp.mh, sp.ew.gf);
      // omz is tested because its logarithm is taken next. z can still round to 1 while omz is
      // tiny but positive, hence the separate test on z. A dropped node adds neither its terms nor
      // its subtraction.
      if (bz == 0.0 || !(omz > 0.0) || !(z < 1.0)) continue;
      const double lomz = std::log(omz);
      const nnlo::ZFunctions zf = nnlo::z_functions(z);
      const vh::ScaleSet& scales = model_.scale_set();
      // The coupling is evaluated once per distinct mu_R, and the knot panel below once per
      // distinct mu_F; the scale loop finds them through r_index and f_index. Seven pairs built
      // from three values of each need three evaluations, not seven.
      for (std::size_t rr = 0; rr < scales.renormalisation_count(); ++rr)
        az[rr] = model_.coupling().alphas(model_.mu_r(scales.r_pair(rr), q2)) / (4.0 * kPi);
      for (std::size_t f = 0; f < scales.factorisation_count(); ++f) {
        const double v = knots_.variable(model_.mu_f(scales.f_pair(f), q2));
        fpanel[f] = panel_of(v);
        // The argument is the position inside the panel as a fraction: v = 2.25 between knots at 2
        // and 3 gives 0.25.
        lz[f] = panel_lagrange((v - knot_variable_[fpanel[f]]) /
                               (knot_variable_[fpanel[f] + 1] - knot_variable_[fpanel[f]]));
      }
      // The Kronrod sum is the result, and Kronrod minus Gauss its error estimate. The difference
      // stays a signed coefficient because the densities are multiplied in later, in the y
      // integrand.
      const double sk = r.kronrod[i] * dz, sg = r.gauss[i] * dz, se = sk - sg;
      for (std::size_t k = 0; k < ns; ++k) {
        const double mr = model_.mu_r(k, q2), mf = model_.mu_f(k, q2);
        const nnlo::ScaleLogs logs{std::log(mr * mr / q2), std::log(mf * mf / q2)};
        const nnlo::SoftParts soft = nnlo::ns_soft(logs);
        const nnlo::RegularParts reg = nnlo::regular_parts(zf, logs);
        const double a = az[model_.r_index(k)], a2 = a * a;
        const double base = jac * bz;
        const std::size_t f = model_.f_index(k);
        const double q1 = base * a * (reg.first[kNsChannel] + vh::nnlo_plus::plus_kernel(soft.first.plus, lomz, omz));
        const double g1 = base * a * reg.first[kQgChannel];
        // Writing zero for inactive channels keeps values of the previous scale pair out of c2.
        // The ns plus term is then added without a test, as the storing loop below skips inactive
        // channels.
        for (std::size_t c = 0; c < kChannelsNnlo; ++c) c2[c] = channel_active_[c] ? base * a2 * reg.second[c] : 0.0;
        c2[kNsChannel] += base * a2 * vh::nnlo_plus::plus_kernel(soft.second.plus, lomz, omz);
        // The plus kernel once more, with the coefficients at z = 1. Close to z = 1 it cancels the
        // growth of the plus terms in q1 and c2. It is summed apart because its density sits at
        // mu_F(shat) whatever z is.
        const double s1 = vh::nnlo_plus::plus_kernel(h1[k], lomz, omz), s2 = vh::nnlo_plus::plus_kernel(h2[k], lomz, omz);
        sub1[k] -= sk * s1;
        sub1g[k] -= sg * s1;
        sub2[k] -= sk * s2;
        sub2g[k] -= sg * s2;
        add_in_panel(kNnloQq1, k, fpanel[f], lz[f], sk * q1);
        add_in_panel(kNnloQq1 + kNnloErr, k, fpanel[f], lz[f], se * q1);
        add_in_panel(kNnloQg1, k, fpanel[f], lz[f], sk * g1);
        add_in_panel(kNnloQg1 + kNnloErr, k, fpanel[f], lz[f], se * g1);
        for (std::size_t c = 0; c < kChannelsNnlo; ++c) {
          if (!channel_active_[c]) continue;
          add_in_panel(kNnloSecond + c, k, fpanel[f], lz[f], sk * c2[c]);
          add_in_panel(kNnloSecond + c + kNnloErr, k, fpanel[f], lz[f], se * c2[c]);
        }
      }
    }
  }
  // The summed subtractions go in once per scale pair, on the same knots as the end point terms
  // they belong to.
  for (std::size_t k = 0; k < ns; ++k) {
    add_at_variable(kNnloQq1, k, v1[k], sub1[k]);
    add_at_variable(kNnloQq1 + kNnloErr, k, v1[k], sub1[k] - sub1g[k]);
    add_at_variable(kNnloSecond + kNsChannel, k, v1[k], sub2[k]);
    add_at_variable(kNnloSecond + kNsChannel + kNnloErr, k, v1[k], sub2[k] - sub2g[k]);
  }
}

// Lays out the rows channel by channel, so that each channel owns one unbroken range. LO and the
// first order qq term are filed under ns and the first order qg term under qg, whose luminosities
// they are multiplied by. With 3 scale pairs an active ns channel has 5 kinds and so 15 rows.
void PanelIntegrator::make_nnlo_rows() {
  const std::size_t ns = model_.spec().scales.size();
  rows_.clear();
  for (std::size_t ch = 0; ch < kChannelsNnlo; ++ch) {
    // Set before the skip, so that an inactive channel gets an empty range: its begin equals the
    // begin of the next channel.
    channel_row_begin_[ch] = rows_.size();
    if (!channel_active_[ch]) continue;
    std::vector<std::size_t> kinds;
    if (ch == kNsChannel) kinds = {kLoKind, kNnloQq1, kNnloQq1 + kNnloErr};
    if (ch == kQgChannel) kinds = {kNnloQg1, kNnloQg1 + kNnloErr};
    kinds.push_back(kNnloSecond + ch);
    kinds.push_back(kNnloSecond + ch + kNnloErr);
    for (std::size_t kind : kinds)
      for (std::size_t k = 0; k < ns; ++k) {
        row_index_[kind][k] = rows_.size();
        rows_.push_back({kind, k});
      }
  }
  // One entry past the last channel, since a range is read as begin[ch] to begin[ch + 1].
  channel_row_begin_[kChannelsNnlo] = rows_.size();
  row_coef_.assign(kMaxPairs * rows_.size(), 0.0);
  row_sum_.assign(rows_.size(), 0.0);
}

// The NNLO y integrand from the densities of the basis: per pair its
// channel luminosities, each times the coefficients of its rows (every row's
// sum runs over the pairs in order).
void PanelIntegrator::nnlo_row_sums(std::size_t pr) {
  const std::size_t npair = pairs_.size(), nrow = rows_.size();
  const NnloWeights& w = nnlo_->process_weights(pr);
  std::array<double, kChannelsNnlo> l{};
  // The sums are shared by the processes, so they restart from zero here, and nnlo_slots has to
  // read them before the next process is summed.
  std::fill(row_sum_.begin(), row_sum_.end(), 0.0);
  double* acc = row_sum_.data();
  for (std::size_t i = 0; i < npair; ++i) {
    w.luminosities(density1_[pairs_[i].a], density2_[pairs_[i].b], l);
    const double* c = row_coef_.data() + i * nrow;
    for (std::size_t ch = 0; ch < kChannelsNnlo; ++ch) {
      const double lc = l[ch];
      for (std::size_t r = channel_row_begin_[ch]; r < channel_row_begin_[ch + 1]; ++r) acc[r] += c[r] * lc;
    }
  }
}

// Turns the row sums of scale pair k into values c and z errors e. The LO and first order rows are
// read without asking channel_active_, so ns and qg must have rows. LO has no error kind: its slot
// in e is left untouched, as are the slots of inactive channels in both arrays.
void PanelIntegrator::nnlo_slots(std::size_t k, double* c, double* e) const {
  auto row = [&](std::size_t kind) { return row_sum_[row_index_[kind][k]]; };
  const double lo = row(kLoKind);
  const double q1 = row(kNnloQq1), g1 = row(kNnloQg1);
  const double eq1 = row(kNnloQq1 + kNnloErr), eg1 = row(kNnloQg1 + kNnloErr);
  double second = 0.0, esecond = 0.0;
  for (std::size_t ch = 0; ch < kChannelsNnlo; ++ch) {
    if (!channel_active_[ch]) continue;
    const double v = row(kNnloSecond + ch), ev = row(kNnloSecond + ch + kNnloErr);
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

void PanelIntegrator::nnlo_rapidity_integrand(double* out) {
  const std::size_t ns = model_.spec().scales.size(), n = model_components_;
  for (std::size_t pr = 0; pr < model_.spec().processes.size(); ++pr) {
    nnlo_row_sums(pr);
    for (std::size_t k = 0; k < ns; ++k) {
      // The values come first; the z error of a component lies model_components_ places after its
      // value.
      double* c = out + nnlo_->index(pr, k, 0);
      nnlo_slots(k, c, c + n);
    }
  }
}

}  // namespace ruxa::xs
