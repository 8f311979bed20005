#include "xs/run.hpp"

#include <tbb/global_control.h>
#include <tbb/info.h>

#include <algorithm>
#include <atomic>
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

// A count of zero or less means automatic; the floor of 1 keeps the arena size positive whatever
// TBB reports.
int usable_threads(const RunConfig& c) {
  if (c.threads > 0) return c.threads;
  return std::max(1, tbb::info::default_concurrency());
}

RunResults run(const RunConfig& c, const PdfSource& pdf, const Progress& progress, PointShare* share) {
  const auto start = std::chrono::steady_clock::now();
  // --fiducial on a share (MPI): every process runs the whole fiducial part,
  // the share's executor spreading the chunks of its event Monte Carlo.
  EventChunkExecutor* events = nullptr;
  if (share != nullptr && c.fiducial_run()) {
    events = share->event_executor(usable_threads(c));
    if (events == nullptr) throw UsageError("--fiducial cannot run on this share of the points: leave --fiducial out");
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

  // The tasks: the points, then g g -> Z H per mass at every scale pair (a
  // quadrature of fixed rule, no adaptive error), all shared alike among the
  // processes of a job. The failure of the first failing task in this order
  // is thrown: a point's before any g g -> Z H mass's.
  const bool gg = c.with_ggzh(Process::z) && !groups.z.empty();
  const std::size_t points = tasks.size();
  std::vector<std::vector<double>> gg_values(gg ? c.masses.size() : 0);
  // The expected cost of a task, relative, to order the shared tasks: VEGAS
  // integrates each process of a point's group on its own; the adaptive
  // integrators take the group's processes together on the same densities,
  // and a second process costs about a fifth more (measured: evaluations and
  // time of W+H,W-H against ZH at NLO and NNLO). g g -> Z H takes about 95 ms
  // a mass on one core at 7 pairs: a fifteenth of an NNLO point (1.3 s), twice
  // an NLO point at --precision 1e-3.
  PointShare::Tasks shared;
  for (const Task& t : tasks) {
    const auto n = static_cast<double>(t.spec.processes.size());
    shared.cost.push_back(c.vegas() && !c.nnlo() ? n : 1.0 + 0.2 * (n - 1.0));
  }
  for (std::size_t k = 0; k < gg_values.size(); ++k) shared.cost.push_back(c.nnlo() ? 0.07 : c.vegas() ? 1.0 : 2.0);
  std::atomic<std::size_t> points_done{0};
  shared.work = [&](std::size_t i) {
    if (i >= points) {
      const std::size_t k = i - points;
      const GgzhPoint point(c, c.masses[k]);
      for (const ScalePair& pair : pairs) gg_values[k].push_back(point.sigma(pdf.densities(), coupling, pair));
      return;
    }
    if (c.nnlo()) {
      tasks[i].result = integrate_adaptive(NnloPointModel(tasks[i].spec, pdf.densities(), coupling), c.precision);
    } else {
      const PointModel model(tasks[i].spec, pdf.densities(), coupling);
      VegasSettings vs{c.calls, c.iterations, c.seed};
      tasks[i].result = c.vegas() ? integrate_vegas(model, vs) : integrate_adaptive(model, c.precision);
    }
    ++points_done;
  };
  shared.pack = [&](std::size_t i, std::vector<char>& b) {
    if (i >= points) {
      ResultWriter(b).put_doubles(gg_values[i - points]);
    } else {
      ResultWriter(b).put_result(tasks[i].result);
    }
  };
  shared.unpack = [&](std::size_t i, const char* p, std::size_t n) {
    if (i >= points) {
      gg_values[i - points] = ResultReader(p, n).get_doubles();
    } else {
      tasks[i].result = ResultReader(p, n).get_result();
    }
  };
  if (progress) {
    shared.after = [&](std::size_t) {
      progress(points_done.load(), points,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };
  }
  run_point_tasks(share, shared, out.threads);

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
    run_fiducial_rows(c, pdf, alphas, out.threads, out.rows, events, c.events.empty() ? nullptr : &out.fiducial_grids);
  }
  for (const Task& t : tasks) {
    out.evaluations += t.result.evaluations;
    if (!c.vegas()) ++(t.result.knot_panels ? out.knot_panel_points : out.nested_points);
  }
  out.wall_time = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return out;
}

}  // namespace ruxa::xs
