// The plan of a ruxa-xs run, shared by the cross sections of the scale pairs
// and by the uncertainties and the distribution: which points there are (per
// Higgs mass the W processes together, as they share the boson mass, and ZH
// apart), how each is specified, which strong coupling integrates them, and
// one runner that integrates a list of tasks on the run's threads.
//
// The runner gives every task its own slot, so results never depend on the
// order in which the threads take them; when several tasks fail, the failure
// of the first task in point order is thrown (the same one on any thread count).
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "xs/config.hpp"
#include "xs/coupling.hpp"
#include "xs/pdf_source.hpp"
#include "xs/point.hpp"

namespace ruxa::xs {

// One point of the plan: the Higgs mass and the processes integrated together.
struct PlannedPoint {
  double mh = 0.0;
  std::vector<Process> group;
};

// The processes of `c` grouped by boson mass: the W processes, then ZH.
struct ProcessGroups {
  std::vector<Process> w, z;
};
ProcessGroups process_groups(const RunConfig& c);

// Per mass of the run: the W group, then the ZH group (an empty group is left out).
std::vector<PlannedPoint> plan_points(const RunConfig& c);

// The PointSpec of a planned point at every scale pair of the run,
// without the density grid (knots) unless `knots` is given: a running
// coupling is smooth, so the coupling's knots are dropped with --alphas running.
PointSpec point_spec(const RunConfig& c, const PlannedPoint& p, const DensityKnots* knots = nullptr);

// `s` on the density grid `knots` (the coupling's knots dropped with --alphas running).
PointSpec on_knots(const RunConfig& c, PointSpec s, const DensityKnots& knots);

// The strong coupling that integrates the run: that of the set, the classic
// running of --alphas running (two to four loops), or at NNLO with --alphas
// running the numerical solution of the renormalisation-group equation.
class RunCoupling {
 public:
  RunCoupling(const RunConfig& c, const PdfSource& pdf);
  const Coupling& get() const { return *coupling_; }
  // Lambda_5 of the classic running, 0 otherwise.
  double lambda5() const;

 private:
  std::unique_ptr<RunningCoupling> running_;
  std::unique_ptr<Coupling> rge_;
  const Coupling* coupling_ = nullptr;
};

// Runs work(i) for i in [0, n) on `threads` TBB threads (only the tasks
// `mine` accepts, when given). failures[i] holds the error of task i (the
// vector is resized to n); after() is called once per finished task, under a
// lock, with the number done so far. Throws nothing: the caller decides.
void run_tasks(std::size_t n, int threads, const std::function<void(std::size_t)>& work,
               std::vector<std::exception_ptr>& failures, const std::function<bool(std::size_t)>& mine = {},
               const std::function<void(std::size_t)>& after = {});

// The failure of the first failing task in task order, if any.
void rethrow_first(const std::vector<std::exception_ptr>& failures);

}  // namespace ruxa::xs
