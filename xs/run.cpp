#include "xs/run.hpp"

#include <tbb/global_control.h>
#include <tbb/info.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "xs/fiducial_point.hpp"
#include "xs/ggzh_channel.hpp"
#include "xs/integrate.hpp"
#include "xs/point_plan.hpp"

namespace ruxa::xs {

int usable_threads(const RunConfig& c) {
  if (c.threads > 0) return c.threads;
  return std::max(1, tbb::info::default_concurrency());
}

RunResults run(const RunConfig& c, const PdfSource& pdf, const Progress& progress, PointShare* share) {
  const auto start = std::chrono::steady_clock::now();
  if (share != nullptr && c.fiducial_run()) {
    throw UsageError("--fiducial runs on one rank for now: start the job on one rank, or leave --fiducial out");
  }
  RunResults out;
  out.threads = usable_threads(c);
  const RunCoupling run_coupling(c, pdf);
  const Coupling& coupling = run_coupling.get();
  out.lambda5 = run_coupling.lambda5();
  out.alphas_mz = coupling.alphas(c.ew.mz);

  // The points: per mass, the W processes together (one boson mass), ZH apart.
  const ProcessGroups groups = process_groups(c);
  const std::vector<PlannedPoint> plan = plan_points(c);
  struct Task {
    PointSpec spec;
    PointResult result;
  };
  std::vector<Task> tasks;
  for (const PlannedPoint& p : plan) tasks.push_back({point_spec(c, p, &pdf.info().knots), {}});
  const auto pairs = scale_pairs(c);

  if (share != nullptr) {
    // The cost of a point: VEGAS integrates each process of its group on its
    // own; the adaptive integrators take the group's processes together on
    // the same densities, and a second process costs about a fifth more
    // (measured: evaluations and time of W+H,W-H against ZH at NLO and NNLO).
    std::vector<double> weights;
    for (const Task& t : tasks) {
      const auto n = static_cast<double>(t.spec.processes.size());
      weights.push_back(c.vegas() && !c.nnlo() ? n : 1.0 + 0.2 * (n - 1.0));
    }
    share->plan(weights);
  }
  auto work = [&](std::size_t i) {
    if (c.nnlo()) {
      tasks[i].result = integrate_adaptive(NnloPointModel(tasks[i].spec, pdf.densities(), coupling), c.precision);
    } else {
      const PointModel model(tasks[i].spec, pdf.densities(), coupling);
      VegasSettings vs{c.calls, c.iterations, c.seed};
      tasks[i].result = c.vegas() ? integrate_vegas(model, vs) : integrate_adaptive(model, c.precision);
    }
  };
  std::function<bool(std::size_t)> mine;
  if (share != nullptr) mine = [&](std::size_t i) { return share->mine(i, tasks.size()); };
  std::function<void(std::size_t)> after;
  if (progress) {
    after = [&](std::size_t n) {
      progress(n, tasks.size(), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };
  }
  std::vector<std::exception_ptr> failures;
  run_tasks(tasks.size(), out.threads, work, failures, mine, after);
  if (share != nullptr) {
    std::vector<PointResult> results(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) results[i] = std::move(tasks[i].result);
    share->exchange(results, failures);
    for (std::size_t i = 0; i < tasks.size(); ++i) tasks[i].result = std::move(results[i]);
  } else {
    rethrow_first(failures);
  }

  // g g -> Z H per mass at every scale pair: a quadrature of fixed rule (no
  // adaptive error), cheap beside the Drell-Yan part; every process of a job
  // computes all of them.
  const bool gg = c.with_ggzh(Process::z) && !groups.z.empty();
  std::vector<std::vector<double>> gg_values(gg ? c.masses.size() : 0);
  if (gg) {
    auto gg_work = [&](std::size_t i) {
      const GgzhPoint point(c, c.masses[i]);
      for (const ScalePair& pair : pairs) gg_values[i].push_back(point.sigma(pdf.densities(), coupling, pair));
    };
    std::vector<std::exception_ptr> gg_failures;
    run_tasks(c.masses.size(), out.threads, gg_work, gg_failures);
    rethrow_first(gg_failures);
  }

  // Rows by mass, processes in the order asked for.
  std::size_t ti = 0;
  std::size_t mi = 0;
  for (double m : c.masses) {
    const Task* w = groups.w.empty() ? nullptr : &tasks[ti++];
    const Task* z = groups.z.empty() ? nullptr : &tasks[ti++];
    for (Process p : c.processes) {
      const Task& t = p == Process::z ? *z : *w;
      const auto& g = t.spec.processes;
      const std::size_t pi = static_cast<std::size_t>(std::find(g.begin(), g.end(), p) - g.begin());
      ProcessResult r;
      r.process = p;
      r.sqrts = c.sqrts;
      r.mh = m;
      r.scales = pairs;
      r.converged = t.result.converged;
      r.second.fill(NAN);
      r.err_second.fill(NAN);
      for (std::size_t k = 0; k < pairs.size(); ++k) {
        // Each model decodes its own result.
        const vh::PairEstimates e =
            c.nnlo() ? NnloPointModel::decode(t.spec, t.result, pi, k) : PointModel::decode(t.spec, t.result, pi, k);
        auto put = [](std::vector<double>& value, std::vector<double>& error, vh::Estimate x) {
          value.push_back(x.value);
          error.push_back(x.error);
        };
        put(r.lo, r.err_lo, e.lo);
        put(r.nlo, r.err_nlo, e.nlo);
        put(r.qq, r.err_qq, e.qq);
        put(r.gq, r.err_gq, e.gq);
        put(r.nnlo, r.err_nnlo, e.nnlo);
        if (gg && p == Process::z) {
          // Added to the cross section of the run's order only.
          const double gv = gg_values[mi][k];
          r.ggzh.push_back(gv);
          (c.nnlo() ? r.nnlo : c.nlo() ? r.nlo : r.lo).back() += gv;
        }
        if (k == 0) {
          for (std::size_t ch = 0; ch < r.second.size(); ++ch) {
            r.second[ch] = e.second[ch].value;
            r.err_second[ch] = e.second[ch].error;
          }
        }
        const double main = c.nnlo() ? r.nnlo.back() : c.nlo() ? r.nlo.back() : r.lo.back();
        if (!std::isfinite(main) || !std::isfinite(r.lo.back())) {
          throw IntegrationError(std::string(process_name(p)) + " at MH = " + number_text(m) + " GeV, xi_R = " +
                                 number_text(pairs[k].xi_r) + ", xi_F = " + number_text(pairs[k].xi_f) +
                                 ": the cross section is not a finite number (" + number_text(main) + " pb)");
        }
        if (k == 0) {
          const double err = c.nnlo() ? r.err_nnlo.back() : c.nlo() ? r.err_nlo.back() : r.err_lo.back();
          out.achieved_precision = std::max(out.achieved_precision, main != 0.0 ? err / std::fabs(main) : 0.0);
        }
      }
      out.converged = out.converged && r.converged;
      out.rows.push_back(std::move(r));
    }
    ++mi;
  }
  if (c.fiducial_run()) {
    const auto alphas = [&coupling](double q) { return coupling.alphas(q); };
    run_fiducial_rows(c, pdf, alphas, out.threads, out.rows);
  }
  for (const Task& t : tasks) {
    out.evaluations += t.result.evaluations;
    if (!c.vegas()) ++(t.result.knot_panels ? out.knot_panel_points : out.nested_points);
  }
  out.wall_time = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return out;
}

}  // namespace ruxa::xs
