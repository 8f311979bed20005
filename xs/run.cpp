#include "xs/run.hpp"

#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "xs/integrate.hpp"

namespace ruxa::xs {

int usable_threads(const RunConfig& c) {
  if (c.threads > 0) return c.threads;
  return std::max(1, tbb::info::default_concurrency());
}

RunResults run(const RunConfig& c, const PdfSource& pdf, const Progress& progress, PointShare* share) {
  const auto start = std::chrono::steady_clock::now();
  RunResults out;
  out.threads = usable_threads(c);
  std::unique_ptr<RunningCoupling> running;
  std::unique_ptr<Coupling> rge;
  if (c.alphas_running() && c.nnlo()) {
    rge = rge_coupling(c.alphas_mz, c.alphas_loops, c.ew.mz, kRunningMc, kRunningMb);
  } else if (c.alphas_running()) {
    running = std::make_unique<RunningCoupling>(c.alphas_mz, c.alphas_loops, c.ew.mz, kRunningMc, kRunningMb,
                                                kRunningMt);
    out.lambda5 = running->lambda5();
  }
  const Coupling& coupling = rge ? *rge : running ? static_cast<const Coupling&>(*running) : pdf.coupling();
  out.alphas_mz = coupling.alphas(c.ew.mz);

  // The points: per mass, the W processes together (one boson mass), ZH apart.
  std::vector<Process> wgroup, zgroup;
  for (Process p : c.processes) (p == Process::z ? zgroup : wgroup).push_back(p);
  struct Task {
    PointSpec spec;
    PointResult result;
  };
  std::vector<Task> tasks;
  const auto pairs = scale_pairs(c);
  for (double m : c.masses) {
    for (const auto* g : {&wgroup, &zgroup}) {
      if (g->empty()) continue;
      Task t;
      t.spec.sqrts = c.sqrts;
      t.spec.ppbar = c.ppbar;
      t.spec.mh = m;
      t.spec.processes = *g;
      t.spec.mv = boson_mass(g->front(), c.ew);
      t.spec.ew = c.ew;
      t.spec.ckm = c.ckm;
      t.spec.choice = c.scale;
      t.spec.scales = pairs;
      t.spec.nlo = c.nlo();
      t.spec.knots = pdf.info().knots;
      if (c.alphas_running()) t.spec.knots.alphas_q.clear();  // the running coupling is smooth
      tasks.push_back(std::move(t));
    }
  }

  std::atomic<std::size_t> done{0};
  std::mutex report;
  std::exception_ptr failure;
  std::vector<std::exception_ptr> failures(share != nullptr ? tasks.size() : 0);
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
    if (share != nullptr && !share->mine(i, tasks.size())) return;
    try {
      if (c.nnlo()) {
        tasks[i].result = integrate_adaptive(NnloPointModel(tasks[i].spec, pdf.densities(), coupling), c.precision);
      } else {
        const PointModel model(tasks[i].spec, pdf.densities(), coupling);
        VegasSettings vs{c.calls, c.iterations, c.seed};
        tasks[i].result = c.vegas() ? integrate_vegas(model, vs) : integrate_adaptive(model, c.precision);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(report);
      if (share != nullptr) failures[i] = std::current_exception();
      if (!failure) failure = std::current_exception();
    }
    const std::size_t n = ++done;
    if (progress) {
      const std::lock_guard<std::mutex> lock(report);
      progress(n, tasks.size(), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  };
  tbb::task_arena arena(out.threads);
  arena.execute([&] {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, tasks.size(), 1),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                        for (std::size_t i = r.begin(); i != r.end(); ++i) work(i);
                      });
  });
  if (share != nullptr) {
    std::vector<PointResult> results(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) results[i] = std::move(tasks[i].result);
    share->exchange(results, failures);
    for (std::size_t i = 0; i < tasks.size(); ++i) tasks[i].result = std::move(results[i]);
  } else if (failure) {
    std::rethrow_exception(failure);
  }

  // Rows by mass, processes in the order asked for.
  std::size_t ti = 0;
  for (double m : c.masses) {
    const Task* w = wgroup.empty() ? nullptr : &tasks[ti++];
    const Task* z = zgroup.empty() ? nullptr : &tasks[ti++];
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
  }
  for (const Task& t : tasks) out.evaluations += t.result.evaluations;
  out.wall_time = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return out;
}

}  // namespace ruxa::xs
