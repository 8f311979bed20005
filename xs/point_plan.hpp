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
#include <cstdint>
#include <cstring>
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

// Task results as bytes, for the processes of a job to pass on: numbers bit
// for bit, read back in the order they were put.
class ResultWriter {
 public:
  explicit ResultWriter(std::vector<char>& bytes) : b_(bytes) {}
  template <class T>
  void put(const T& v) {
    const auto* p = reinterpret_cast<const char*>(&v);
    b_.insert(b_.end(), p, p + sizeof v);
  }
  void put_doubles(const std::vector<double>& v) {
    put(static_cast<std::uint64_t>(v.size()));
    const auto* p = reinterpret_cast<const char*>(v.data());
    b_.insert(b_.end(), p, p + v.size() * sizeof(double));
  }
  void put_result(const PointResult& r) {
    put_doubles(r.value);
    put_doubles(r.error);
    put(static_cast<std::uint64_t>(r.evaluations));
    put(static_cast<std::uint8_t>((r.converged ? 1 : 0) | (r.knot_panels ? 2 : 0)));  // two flags
  }

 private:
  std::vector<char>& b_;
};

// Throws Error when the bytes end early.
class ResultReader {
 public:
  ResultReader(const char* p, std::size_t n) : p_(p), n_(n) {}
  template <class T>
  T get() {
    T v{};
    take(&v, sizeof v);
    return v;
  }
  std::vector<double> get_doubles() {
    const auto n = get<std::uint64_t>();
    if (n > n_ / sizeof(double)) fail();
    std::vector<double> v(static_cast<std::size_t>(n));
    take(v.data(), v.size() * sizeof(double));
    return v;
  }
  PointResult get_result() {
    PointResult r;
    r.value = get_doubles();
    r.error = get_doubles();
    r.evaluations = static_cast<std::size_t>(get<std::uint64_t>());
    const auto flags = get<std::uint8_t>();
    r.converged = (flags & 1) != 0;
    r.knot_panels = (flags & 2) != 0;
    return r;
  }

 private:
  void take(void* to, std::size_t k) {
    if (k > n_) fail();
    if (k > 0) std::memcpy(to, p_, k);
    p_ += k;
    n_ -= k;
  }
  [[noreturn]] static void fail();
  const char* p_;
  std::size_t n_;
};

}  // namespace ruxa::xs
