/*
 * Evaluates the g g -> Z H cross section by handing the kernel three callables: the gluon
 * densities, alpha_s and the scales derived from the run's choice. Total, per-member and binned
 * results share one Impl, built once per Higgs mass. The member path runs the kernel's sum once to
 * learn the density points and then once per member on stored products. A build without the
 * channel keeps the same interface, but its constructor throws.
 */
#include "xs/ggzh_channel.hpp"

#include <algorithm>
#include <cstddef>
#include <span>
#include <tuple>

#include "common/error.hpp"
#include "pdf/parton_array.hpp"

#ifdef RUXA_WITH_GGZH
#include "kernel/ggzh/cross_section.hpp"
#endif

namespace ruxa::xs {

#ifdef RUXA_WITH_GGZH

bool ggzh_available() { return true; }

namespace {

// The gg channel's scales from the run's choice: xi mu0 with mu0 = M(ZH), or fixed values.
ggzh::Scale gg_scale(const RunConfig& c, double mh, double xi) {
  // The second field is an absolute scale in GeV, with 0 leaving the scale to follow M(ZH). With
  // mh = 125, mz = 91.19 and xi = 2, fixed gives 432.38 and classic 216.19.
  switch (c.scale) {
    case ScaleChoice::dynamic: return ggzh::Scale{xi, 0.0};
    case ScaleChoice::fixed: return ggzh::Scale{xi, xi * (mh + c.ew.mz)};
    case ScaleChoice::classic: return ggzh::Scale{xi, xi * (mh + c.ew.mz) / 2.0};
  }
  return ggzh::Scale{xi, 0.0};
}

}  // namespace

// The configuration is held by value, so a point does not depend on the caller's object staying
// alive.
struct GgzhPoint::Impl {
  Impl(const RunConfig& c, double higgs)
      : config(c), mh(higgs), h(ggzh::Parameters{c.ew.gf, c.ew.mz, higgs, c.mt, c.mb}, c.sqrts), bin_rule(12) {}
  RunConfig config;
  double mh;
  ggzh::HadronicCrossSection h;
  ggzh::GaussLegendre bin_rule;
};

GgzhPoint::GgzhPoint(const RunConfig& c, double mh) : impl_(std::make_unique<Impl>(c, mh)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it. A
// moved-from point has a null impl_ and must not be evaluated.
GgzhPoint::~GgzhPoint() = default;
GgzhPoint::GgzhPoint(GgzhPoint&&) noexcept = default;

double GgzhPoint::sigma(const DensityAccess& pdf, const Coupling& coupling, ScalePair pair) const {
  const ggzh::DensityGluons g{pdf};
  auto a = [&](double q) { return coupling.alphas(q); };
  return impl_->h.sigma(g, a, gg_scale(impl_->config, impl_->mh, pair.xi_r), gg_scale(impl_->config, impl_->mh, pair.xi_f));
}

std::vector<double> GgzhPoint::sigma_members(const lhagrid::MemberSet& set, const Coupling& coupling,
                                             ScalePair pair) const {
  // sigma() is a fixed sum over the same density points for any densities:
  // the points are recorded once, every member's gluons read there together
  // (one interpolation of the whole set per point), and the sum replayed per member.
  const ggzh::Scale mur = gg_scale(impl_->config, impl_->mh, pair.xi_r);
  const ggzh::Scale muf = gg_scale(impl_->config, impl_->mh, pair.xi_f);
  auto a = [&](double q) { return coupling.alphas(q); };
  std::vector<std::tuple<double, double, double>> points;
  // The returned 1.0 is a dummy density product: this pass serves to collect the points, and its
  // sum is discarded.
  auto record = [&](double x1, double x2, double q) {
    points.emplace_back(x1, x2, q);
    return 1.0;
  };
  impl_->h.sigma(record, a, mur, muf);
  const std::size_t nm = set.size();
  constexpr std::size_t kSlots = 13;
  const std::size_t gluon = static_cast<std::size_t>(parton_slot(0));
  std::vector<double> f1(kSlots * nm), f2(kSlots * nm), products(points.size() * nm);
  for (std::size_t t = 0; t < points.size(); ++t) {
    const auto [x1, x2, q] = points[t];
    set.xfxq_by_parton(x1, q, f1);
    set.xfxq_by_parton(x2, q, f2);
    // Both density buffers are ordered by parton slot, then member; the products by point, then
    // member. With 3 members, point 2 of member 1 is at index 7.
    for (std::size_t m = 0; m < nm; ++m) products[t * nm + m] = f1[gluon * nm + m] * f2[gluon * nm + m];
  }
  std::vector<double> out(nm);
  for (std::size_t m = 0; m < nm; ++m) {
    std::size_t t = 0;
    // Products are handed out by call order and the arguments are ignored, so the kernel must ask
    // for the points in the recorded order. That is why the scales and coupling are the same as in
    // the recording pass.
    auto replay = [&](double, double, double) { return products[(t++) * nm + m]; };
    out[m] = impl_->h.sigma(replay, a, mur, muf);
    if (t != points.size()) throw Error("g g -> Z H members: the density points changed between evaluations");
  }
  return out;
}

double GgzhPoint::bin_average(double lo, double hi, const DensityAccess& pdf, const Coupling& coupling,
                              ScalePair pair) const {
  const double threshold = impl_->mh + impl_->config.ew.mz;
  const double a = std::max(lo, threshold), b = std::min(hi, impl_->config.sqrts);
  // A bin wholly below threshold or above the collider energy gives 0; the negated test also
  // catches NaN bounds.
  if (!(b > a)) return 0.0;
  const ggzh::DensityGluons g{pdf};
  auto as = [&](double q) { return coupling.alphas(q); };
  const ggzh::Scale mur = gg_scale(impl_->config, impl_->mh, pair.xi_r);
  const ggzh::Scale muf = gg_scale(impl_->config, impl_->mh, pair.xi_f);
  // The bin split at the thresholds MZ + MH and 2 mt (and the library's other
  // interval bounds); on each piece M = a + (b - a)(3y^2 - 2y^3) takes out the
  // square-root behaviour of dsigma/dM at either end.
  std::vector<double> cuts{a};
  for (double x : impl_->h.interval_bounds())
    if (x > a && x < b) cuts.push_back(x);
  cuts.push_back(b);
  double sum = 0.0;
  const auto& r = impl_->bin_rule;
  for (std::size_t piece = 0; piece + 1 < cuts.size(); ++piece) {
    const double pa = cuts[piece], pb = cuts[piece + 1];
    for (std::size_t i = 0; i < r.x.size(); ++i) {
      const double y = 0.5 * (r.x[i] + 1.0);
      const double m = pa + (pb - pa) * y * y * (3.0 - 2.0 * y);
      // The factor 0.5 maps the Gauss nodes from [-1, 1] to [0, 1], and 6y(1 - y) is the
      // derivative of 3y^2 - 2y^3. On a piece from 200 to 300, y = 0.1 gives m = 202.8, so nodes
      // crowd towards the ends.
      sum += 0.5 * r.w[i] * (pb - pa) * 6.0 * y * (1.0 - y) * impl_->h.dsigma_dm(m, g, as, mur, muf);
    }
  }
  // Divides by the full bin width, not the clipped one, so average times width is still the bin's
  // cross section. With the threshold at 216, a bin 200 to 220 integrates 4 GeV and divides by 20.
  return sum / (hi - lo);
}

#else

bool ggzh_available() { return false; }

// An empty but complete type, enough for unique_ptr's destructor to compile.
struct GgzhPoint::Impl {};

GgzhPoint::GgzhPoint(const RunConfig&, double) {
  throw UsageError("--ggzh on: this build has no g g -> Z H channel (configured with RUXA_GGZH=OFF)");
}
GgzhPoint::~GgzhPoint() = default;
GgzhPoint::GgzhPoint(GgzhPoint&&) noexcept = default;
// The constructor above throws, so no point exists to call this on; it and the next two keep
// callers linking without conditional code.
double GgzhPoint::sigma(const DensityAccess&, const Coupling&, ScalePair) const { return 0.0; }
std::vector<double> GgzhPoint::sigma_members(const lhagrid::MemberSet&, const Coupling&, ScalePair) const { return {}; }
double GgzhPoint::bin_average(double, double, const DensityAccess&, const Coupling&, ScalePair) const { return 0.0; }

#endif

}  // namespace ruxa::xs
