/*
 * Turns a run's settings into work and carries it out. The processes are split by boson and paired
 * with each mass, and each pair becomes a full integrand specification. Tasks then go to the share
 * of a multi-process job or to a local TBB arena, where exceptions are parked by task index and
 * rethrown only after all threads have finished.
 */
#include "xs/point_plan.hpp"

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <mutex>
#include <utility>

#include "common/error.hpp"
#include "xs/run.hpp"

namespace ruxa::xs {

ProcessGroups process_groups(const RunConfig& c) {
  ProcessGroups g;
  for (Process p : c.processes) (p == Process::z ? g.z : g.w).push_back(p);
  return g;
}

std::vector<PlannedPoint> plan_points(const RunConfig& c) {
  const ProcessGroups g = process_groups(c);
  std::vector<PlannedPoint> points;
  for (double m : c.masses) {
    // W comes before Z within a mass, and run() walks its results in this same order. Masses 120
    // and 125 with both groups give 120 W, 120 Z, 125 W, 125 Z.
    for (const auto* group : {&g.w, &g.z}) {
      if (!group->empty()) points.push_back({m, *group});
    }
  }
  return points;
}

PointSpec point_spec(const RunConfig& c, const PlannedPoint& p, const DensityKnots* knots) {
  PointSpec s;
  s.sqrts = c.sqrts;
  s.ppbar = c.ppbar;
  s.mh = p.mh;
  s.processes = p.group;
  // Needs a non-empty group, which plan_points guarantees; the first process stands for the whole
  // group.
  s.mv = boson_mass(p.group.front(), c.ew);
  s.ew = c.ew;
  s.ckm = c.ckm;
  s.choice = c.scale;
  s.scales = scale_pairs(c);
  s.nlo = c.nlo();
  return knots != nullptr ? on_knots(c, std::move(s), *knots) : s;
}

PointSpec on_knots(const RunConfig& c, PointSpec s, const DensityKnots& knots) {
  s.knots = knots;
  if (c.alphas_running()) s.knots.alphas_q.clear();  // the running coupling is smooth
  return s;
}

RunCoupling::RunCoupling(const RunConfig& c, const PdfSource& pdf) {
  if (c.alphas_running() && c.nnlo()) {
    rge_ = rge_coupling(c.alphas_mz, c.alphas_loops, c.ew.mz, kRunningMc, kRunningMb);
    coupling_ = rge_.get();
  } else if (c.alphas_running()) {
    running_ = std::make_unique<RunningCoupling>(c.alphas_mz, c.alphas_loops, c.ew.mz, kRunningMc, kRunningMb,
                                                 kRunningMt);
    coupling_ = running_.get();
  } else {
    // Borrowed, not owned: the PdfSource must outlive this object.
    coupling_ = &pdf.coupling();
  }
}

// Also 0 for the NNLO running coupling, which fills rge_ and leaves running_ null.
double RunCoupling::lambda5() const { return running_ ? running_->lambda5() : 0.0; }

void run_tasks(std::size_t n, int threads, const std::function<void(std::size_t)>& work,
               std::vector<std::exception_ptr>& failures, const std::function<bool(std::size_t)>& mine,
               const std::function<void(std::size_t)>& after) {
  // Sized before the threads start, so they write separate elements and nothing reallocates.
  failures.assign(n, nullptr);
  std::atomic<std::size_t> done{0};
  std::mutex report;
  auto one = [&](std::size_t i) {
    // A declined task leaves its slot null and is not counted as done; a failed one is counted.
    if (mine && !mine(i)) return;
    try {
      work(i);
    } catch (...) {
      failures[i] = std::current_exception();  // each task its own slot
    }
    const std::size_t k = ++done;
    if (after) {
      const std::lock_guard<std::mutex> lock(report);
      after(k);
    }
  };
  tbb::task_arena arena(threads);
  arena.execute([&] {
    // Grain size 1 lets TBB split the range down to single tasks.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, 1), [&](const tbb::blocked_range<std::size_t>& r) {
      for (std::size_t i = r.begin(); i != r.end(); ++i) one(i);
    });
  });
}

void rethrow_first(const std::vector<std::exception_ptr>& failures) {
  for (const auto& f : failures) {
    if (f) std::rethrow_exception(f);
  }
}

void ResultReader::fail() { throw Error("a task result passed between processes ends early"); }

void run_point_tasks(PointShare* share, const PointShare::Tasks& tasks, int threads) {
  if (share != nullptr) {
    share->run(tasks, threads);
    return;
  }
  std::vector<std::exception_ptr> failures;
  // Here only the length of cost matters; pack and unpack are not called.
  run_tasks(tasks.cost.size(), threads, tasks.work, failures, {}, tasks.after);
  rethrow_first(failures);
}

}  // namespace ruxa::xs
