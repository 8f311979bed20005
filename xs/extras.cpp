/*
 * Computes what a run reports beyond its cross sections: the PDF uncertainty from the members of a
 * set, the shift between a pair of alpha_s sets, and the distribution in the pair mass.
 * ExtraSources opens the sets these need, and a null member set or lower set tells compute_extras
 * to leave that part out. compute_extras makes up to three tasks of each planned point, hands them
 * to run_point_tasks, and then matches the finished tasks to the result rows by mass and process.
 * The g g -> Z H part is computed within each task but added only when the rows are filled.
 */
#include "xs/extras.hpp"


#include <algorithm>
#include <cstdint>
#include <cmath>
#include <exception>
#include <filesystem>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "xs/ggzh_channel.hpp"
#include "xs/integrate.hpp"
#include "xs/members.hpp"
#include "xs/point_plan.hpp"
#include "xs/run.hpp"
#include "xs/set_checks.hpp"

namespace ruxa::xs {

namespace {

namespace fs = std::filesystem;

// Keeps the first scale pair, which the code below takes as the central one. The member and
// alpha_s tasks are evaluated at that pair alone, which saves the work for the others.
PointSpec central_pair(PointSpec s) {
  s.scales.resize(1);
  return s;
}

}  // namespace

ExtraSources::ExtraSources(const RunConfig& c, const PdfSource& pdf) {
  if (c.pdf_uncertainty) {
    const PdfInfo& info = pdf.info();
    if (info.kind != "LHAPDF") {
      throw PdfError("--pdf-uncertainty: " + info.name + " is a " + info.kind +
                     " table of one member; the uncertainty needs an LHAPDF set with its members");
    }
    // The folder the set was found in: <folder>/<name>/<name>_0000.dat.
    const std::string folder = fs::path(info.file).parent_path().parent_path().string();
    members_ = std::make_unique<lhagrid::MemberSet>(lhagrid::MemberSet::open(info.name, folder));
    // The rule for combining the members is derived once from the set's settings, size and name,
    // and then applied to every row and order.
    rule_ = lhagrid::error_rule(members_->settings(), members_->size(), members_->name());
  }
  // The lower set alone decides whether the pair is opened, so both names have to be given
  // together. check_alphas_pair looks at the two before anything is integrated with them.
  if (!c.alphas_down.empty()) {
    down_ = std::make_unique<PdfSource>(c.alphas_down, c.pdf_path, c.ew.mz);
    up_ = std::make_unique<PdfSource>(c.alphas_up, c.pdf_path, c.ew.mz);
    check_alphas_pair(c, *down_, *up_);
  }
}

RunExtras compute_extras(const RunConfig& c, const PdfSource& pdf, const ExtraSources& src, const RunResults& r,
                         PointShare* share) {
  RunExtras out;
  // Sized before the early return, so the caller finds one entry per result row even when no
  // extras were asked for.
  out.rows.resize(r.rows.size());
  out.pdf = src.members() != nullptr;
  out.alphas = src.down() != nullptr;
  if (c.distribution) out.edges = c.bin_edges;
  if (!out.pdf && !out.alphas && out.edges.empty()) return out;
  if (out.pdf) out.rule = src.rule();
  if (out.alphas) {
    out.alphas_down = src.down()->info().name;
    out.alphas_up = src.up()->info().name;
    out.alphas_mz_down = src.down()->coupling().alphas(c.ew.mz);
    out.alphas_mz_up = src.up()->coupling().alphas(c.ew.mz);
  }
  // Has to live until the tasks are done, since the models and the g g -> Z H calls in them use
  // the coupling by reference.
  const RunCoupling run_coupling(c, pdf);
  const Coupling& coupling = run_coupling.get();

  // The points, as the run groups them: per mass the W processes together, ZH apart.
  enum class Kind { pdf_members, alphas, distribution };
  // One integration job with room for its results; `kind` decides which fields get filled. work(i)
  // writes to tasks[i] alone, so the jobs do not touch each other's results.
  struct Task {
    Kind kind;
    PointSpec spec;
    PointResult members, down, up;
    DistributionResult dist;
    // g g -> Z H of a ZH point (empty without it): per member, with SETDOWN
    // and SETUP, per scale pair and bin (pb/GeV).
    std::vector<double> gg_members;
    double gg_down = 0.0, gg_up = 0.0;
    std::vector<std::vector<double>> gg_bins;
  };
  std::vector<Task> tasks;
  // pack and unpack know a task only by its position in this list, so the list must come out in
  // the same order wherever a result is packed or unpacked. Two points with all three extras give
  // six tasks.
  for (const PlannedPoint& p : plan_points(c)) {
    const PointSpec s = point_spec(c, p);
    if (out.pdf) tasks.push_back({Kind::pdf_members, central_pair(s), {}, {}, {}, {}, {}, 0.0, 0.0, {}});
    if (out.alphas) tasks.push_back({Kind::alphas, central_pair(s), {}, {}, {}, {}, {}, 0.0, 0.0, {}});
    // The distribution keeps every scale pair of the point, unlike the other two kinds, because it
    // is reported for each of them.
    if (!out.edges.empty()) tasks.push_back({Kind::distribution, s, {}, {}, {}, {}, {}, 0.0, 0.0, {}});
  }
  // g g -> Z H of the ZH points, with the same densities and couplings.
  auto gg_extras = [&](Task& t) {
    // Testing the first process is enough because ZH is planned apart from the W processes, so a
    // group never mixes the two. For the others the gg vectors stay empty, which is what the row
    // loop checks.
    if (t.spec.processes.empty() || !c.with_ggzh(t.spec.processes.front())) return;
    const GgzhPoint gg(c, t.spec.mh);
    const ScalePair central = t.spec.scales.front();
    switch (t.kind) {
      case Kind::pdf_members: t.gg_members = gg.sigma_members(*src.members(), coupling, central); break;
      case Kind::alphas:
        // Each set comes with its own coupling here, not the run's, since the difference in
        // alpha_s is what the pair is meant to measure.
        t.gg_down = gg.sigma(src.down()->densities(), src.down()->coupling(), central);
        t.gg_up = gg.sigma(src.up()->densities(), src.up()->coupling(), central);
        break;
      case Kind::distribution:
        for (const ScalePair& pair : t.spec.scales) {
          t.gg_bins.emplace_back();
          // One average per bin, in the same order as the bins of the distribution, so the two can
          // be added entry by entry later.
          for (std::size_t b = 0; b + 1 < out.edges.size(); ++b)
            t.gg_bins.back().push_back(gg.bin_average(out.edges[b], out.edges[b + 1], pdf.densities(), coupling, pair));
        }
        break;
    }
  };
  auto work = [&](std::size_t i) {
    Task& t = tasks[i];
    gg_extras(t);
    {
      switch (t.kind) {
        case Kind::pdf_members: {
          // On the knot panels of the set (its members share the central member's knots).
          const MemberPointModel model(on_knots(c, t.spec, pdf.info().knots), *src.members(), coupling);
          // Both branches leave a result with its own component layout, so the row loop has to
          // choose the matching decoder by the same nnlo test.
          t.members = c.nnlo() ? integrate_members_nnlo(model, c.precision) : integrate_members(model, c.precision);
          break;
        }
        case Kind::alphas: {
          // Each set on its own knot panels, as the main run integrates a set.
          auto with_set = [&](const PdfSource& set) {
            // The knots are those of the set passed in, not of the run's main set, as the two
            // alpha_s sets may be tabulated differently.
            const PointSpec s = on_knots(c, t.spec, set.info().knots);
            if (c.nnlo()) return integrate_adaptive(NnloPointModel(s, set.densities(), set.coupling()), c.precision);
            return integrate_adaptive(PointModel(s, set.densities(), set.coupling()), c.precision);
          };
          t.down = with_set(*src.down());
          t.up = with_set(*src.up());
          break;
        }
        case Kind::distribution: {
          // On the knot panels of the set, as the main run integrates it.
          t.dist = integrate_distribution(
              DistributionModel(on_knots(c, t.spec, pdf.info().knots), pdf.densities(), coupling, out.edges),
              c.precision);
          break;
        }
      }
    }
  };
  // The tasks' expected costs, relative to one integration of a point at the
  // central pair, to order the shared tasks (measured at NLO on one core:
  // CT14nlo's 57 members ride on one integration and take about 6 times a
  // point, 0.23 s against 0.04 s at --precision 1e-5; a distribution of four
  // bins about 0.7 times a point per scale pair); the alpha_s sets take two.
  PointShare::Tasks shared;
  // Fills one cost per task in task order, so that cost[i] belongs to tasks[i]. A set of 57
  // members counts as 5.7, an alpha_s pair as 2, and a distribution with seven scale pairs as 3.5.
  for (const Task& t : tasks) {
    switch (t.kind) {
      case Kind::pdf_members: shared.cost.push_back(0.1 * static_cast<double>(src.members()->size())); break;
      case Kind::alphas: shared.cost.push_back(2.0); break;
      case Kind::distribution: shared.cost.push_back(0.5 * static_cast<double>(t.spec.scales.size())); break;
    }
  }
  shared.work = work;
  // Writes the bare fields without names or tags, so unpack has to read them in exactly this order
  // and with the same types. A new result field in Task must be added to both.
  shared.pack = [&](std::size_t i, std::vector<char>& b) {
    const Task& t = tasks[i];
    ResultWriter w(b);
    switch (t.kind) {
      case Kind::pdf_members:
        w.put_result(t.members);
        w.put_doubles(t.gg_members);
        break;
      case Kind::alphas:
        w.put_result(t.down);
        w.put_result(t.up);
        w.put(t.gg_down);
        w.put(t.gg_up);
        break;
      case Kind::distribution:
        w.put_doubles(t.dist.edges);
        w.put_doubles(t.dist.value);
        w.put_doubles(t.dist.error);
        // Written in fixed-width types, which unpack names again when reading; the size of size_t
        // or bool then does not matter.
        w.put(static_cast<std::uint64_t>(t.dist.evaluations));
        w.put(static_cast<std::uint8_t>(t.dist.converged ? 1 : 0));
        // The number of scale pairs goes first, because unpack needs it to know how many lists
        // follow. It is zero without g g -> Z H.
        w.put(static_cast<std::uint64_t>(t.gg_bins.size()));
        for (const auto& bins : t.gg_bins) w.put_doubles(bins);
        break;
    }
  };
  shared.unpack = [&](std::size_t i, const char* p, std::size_t n) {
    Task& t = tasks[i];
    ResultReader rd(p, n);
    switch (t.kind) {
      case Kind::pdf_members:
        t.members = rd.get_result();
        t.gg_members = rd.get_doubles();
        break;
      case Kind::alphas:
        t.down = rd.get_result();
        t.up = rd.get_result();
        t.gg_down = rd.get<double>();
        t.gg_up = rd.get<double>();
        break;
      case Kind::distribution: {
        t.dist.edges = rd.get_doubles();
        t.dist.value = rd.get_doubles();
        t.dist.error = rd.get_doubles();
        t.dist.evaluations = static_cast<std::size_t>(rd.get<std::uint64_t>());
        t.dist.converged = rd.get<std::uint8_t>() != 0;
        const auto pairs = rd.get<std::uint64_t>();
        // Emptied before the lists are appended, so a task that already holds bins ends up with
        // one list per scale pair and not with both sets.
        t.gg_bins.clear();
        for (std::uint64_t k = 0; k < pairs; ++k) t.gg_bins.push_back(rd.get_doubles());
        break;
      }
    }
  };
  // The results in `tasks` are complete only after this call; everything below just reads them.
  run_point_tasks(share, shared, r.threads);

  lhagrid::UncertaintyOptions options;
  options.native_level = c.pdf_native_level;
  options.replica_interval = c.pdf_replica_interval;
  for (std::size_t i = 0; i < r.rows.size(); ++i) {
    const ProcessResult& row = r.rows[i];
    ProcessExtras& x = out.rows[i];
    for (const Task& t : tasks) {
      // An exact comparison of doubles: a row finds its task only if both hold the identical mass
      // value.
      if (t.spec.mh != row.mh) continue;
      const auto& g = t.spec.processes;
      const auto it = std::find(g.begin(), g.end(), row.process);
      if (it == g.end()) continue;
      // The position of the row's process within its group selects its components in the result.
      // In a group of two, the row of the second process reads p = 1.
      const auto p = static_cast<std::size_t>(it - g.begin());
      switch (t.kind) {
        case Kind::pdf_members: {
          auto values = [&](vh::Order o) {
            const auto e = c.nnlo() ? nnlo_member_estimates(t.spec, t.members, p, o)
                                    : MemberPointModel::member_estimates(t.spec, t.members, p, o);
            std::vector<double> v(e.size());
            for (std::size_t m = 0; m < v.size(); ++m) v[m] = e[m].value;
            // g g -> Z H belongs to the run's order (as in the cross section).
            const vh::Order main = c.nnlo() ? vh::Order::nnlo : c.nlo() ? vh::Order::nlo : vh::Order::lo;
            // Added member by member before the uncertainty is taken, so that each member's g g ->
            // Z H goes with the same member's cross section. Adding a separate uncertainty
            // afterwards would lose that correlation.
            if (o == main && !t.gg_members.empty())
              for (std::size_t m = 0; m < v.size(); ++m) v[m] += t.gg_members[m];
            return v;
          };
          x.pdf_lo = lhagrid::uncertainty(values(vh::Order::lo), out.rule, options);
          if (c.nlo()) x.pdf_nlo = lhagrid::uncertainty(values(vh::Order::nlo), out.rule, options);
          if (c.nnlo()) x.pdf_nnlo = lhagrid::uncertainty(values(vh::Order::nnlo), out.rule, options);
          out.conf_level = x.pdf_lo->conf_level;
          out.scale = x.pdf_lo->scale;
          out.evaluations += t.members.evaluations;
          out.converged = out.converged && t.members.converged;
          break;
        }
        case Kind::alphas: {
          auto decode = [&](const PointResult& res) {
            // Scale index 0 is the only one there is, as central_pair cut the spec down to a
            // single pair.
            return c.nnlo() ? NnloPointModel::decode(t.spec, res, p, 0) : PointModel::decode(t.spec, res, p, 0);
          };
          vh::PairEstimates down = decode(t.down), up = decode(t.up);
          if (c.with_ggzh(row.process)) {
            // g g -> Z H with each set, in the cross section of the run's order.
            (c.nnlo() ? down.nnlo : c.nlo() ? down.nlo : down.lo).value += t.gg_down;
            (c.nnlo() ? up.nnlo : c.nlo() ? up.nlo : up.lo).value += t.gg_up;
          }
          AlphasShift a;
          a.lo_down = down.lo.value;
          a.lo_up = up.lo.value;
          // NaN marks an order the run did not compute, so it cannot be mistaken for a cross
          // section of zero.
          a.nlo_down = c.nlo() ? down.nlo.value : NAN;
          a.nlo_up = c.nlo() ? up.nlo.value : NAN;
          a.lo = lhagrid::alphas_error(a.lo_down, a.lo_up);
          a.nlo = lhagrid::alphas_error(a.nlo_down, a.nlo_up);
          if (c.nnlo()) {
            a.nnlo_down = down.nnlo.value;
            a.nnlo_up = up.nnlo.value;
            a.nnlo = lhagrid::alphas_error(a.nnlo_down, a.nnlo_up);
          }
          x.alphas = a;
          out.evaluations += t.down.evaluations + t.up.evaluations;
          out.converged = out.converged && t.down.converged && t.up.converged;
          break;
        }
        case Kind::distribution: {
          const std::size_t ns = t.spec.scales.size();
          // Starts from one empty list per scale pair, which the loop below fills bin by bin in
          // rising mass.
          x.d_lo.assign(ns, {});
          x.d_nlo.assign(ns, {});
          x.d_err_lo.assign(ns, {});
          x.d_err_nlo.assign(ns, {});
          for (std::size_t k = 0; k < ns; ++k) {
            const auto lo_bins = DistributionModel::bins(t.spec, t.dist, p, k, vh::Order::lo);
            const auto nlo_bins = DistributionModel::bins(t.spec, t.dist, p, k, vh::Order::nlo);
            for (std::size_t b = 0; b < lo_bins.size(); ++b) {
              x.d_lo[k].push_back(lo_bins[b].value);
              x.d_err_lo[k].push_back(lo_bins[b].error);
              // In an LO run the NLO lists are filled with NaN, which keeps them as long as the LO
              // ones.
              x.d_nlo[k].push_back(c.nlo() ? nlo_bins[b].value : NAN);
              x.d_err_nlo[k].push_back(c.nlo() ? nlo_bins[b].error : NAN);
            }
            if (!t.gg_bins.empty()) {
              // g g -> Z H in the distribution of the run's order, and on its own.
              auto& main = c.nlo() ? x.d_nlo[k] : x.d_lo[k];
              for (std::size_t b = 0; b < main.size(); ++b) main[b] += t.gg_bins[k][b];
              x.d_ggzh.push_back(t.gg_bins[k]);
            }
          }
          out.evaluations += t.dist.evaluations;
          out.converged = out.converged && t.dist.converged;
          break;
        }
      }
    }
    // The alpha_s error of the total: the external sets, else the set's own +as members.
    if (x.alphas) {
      x.alphas_lo = x.alphas->lo;
      x.alphas_nlo = x.alphas->nlo;
      x.alphas_nnlo = x.alphas->nnlo;
    } else if (x.pdf_lo && out.rule.alphas_members) {
      x.alphas_lo = x.pdf_lo->alphas;
      if (x.pdf_nlo) x.alphas_nlo = x.pdf_nlo->alphas;
      if (x.pdf_nnlo) x.alphas_nnlo = x.pdf_nnlo->alphas;
    }
    // A total needs both parts: without a PDF uncertainty, or with an alpha_s error that is not
    // finite, it stays unset. A run with only the alpha_s pair therefore reports the shift but no
    // total.
    if (x.pdf_lo && std::isfinite(x.alphas_lo)) x.total_lo = lhagrid::in_quadrature(*x.pdf_lo, x.alphas_lo);
    if (x.pdf_nlo && std::isfinite(x.alphas_nlo)) x.total_nlo = lhagrid::in_quadrature(*x.pdf_nlo, x.alphas_nlo);
    if (x.pdf_nnlo && std::isfinite(x.alphas_nnlo)) x.total_nnlo = lhagrid::in_quadrature(*x.pdf_nnlo, x.alphas_nnlo);
  }
  return out;
}

}  // namespace ruxa::xs
