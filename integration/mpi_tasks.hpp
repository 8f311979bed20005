// Independent tasks of unequal cost (the points of a cross-section scan, the
// member sets of an uncertainty) run over the processes of an MPI job by
// self-scheduling: rank 0 keeps the list of tasks not yet started, costliest
// first, and hands the next one to whichever rank has a thread free, itself
// included, so that an expensive task is started early and no rank idles
// while another still has a queue. Every rank's first task is fixed (rank r
// starts with the r-th of the list, without asking); each further task costs
// one small request and its answer (tens of microseconds against a task of
// tens of milliseconds or more).
//
// Which rank runs a task never changes its result (each task is computed on
// its own), so the results are those of one process: at the end every rank
// sends the packed results of its tasks to rank 0, which sends every task's
// result to every rank. The failure of the first failing task in task order
// (not in the order of starting) is thrown on every rank, as one process
// would meet it.
//
// Threads: each rank runs its tasks on `threads` TBB worker threads of an
// arena of its own (tasks may run nested TBB loops inside it); the main thread
// only talks to the other ranks and sleeps in between (MPI threads funnelled).
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "integration/mpi_job.hpp"

namespace ruxa {

struct SharedTasks {
  // The tasks 0 .. count-1 in the order they are handed out (every task once).
  std::vector<std::size_t> order;
  // Runs task i on this rank (any worker thread); a throw is the task's failure.
  std::function<void(std::size_t)> work;
  // Appends task i's result to the bytes (on the rank that ran it).
  std::function<void(std::size_t, std::vector<char>&)> pack;
  // Takes in task i's result from the bytes pack gave (on every other rank).
  std::function<void(std::size_t, const char*, std::size_t)> unpack;
  // Optional, on the main thread: the number of tasks this rank has finished.
  std::function<void(std::size_t)> after;
};

// Collective on every rank of the job. Throws the first failing task's
// failure (job.settle), and the failure of a rank that failed outside the
// tasks (its message sent with MpiJob::fail).
void run_shared_tasks(MpiJob& job, const SharedTasks& tasks, int threads);

// The order of tasks of these expected costs: the costliest first, ties in
// task order.
std::vector<std::size_t> costliest_first(const std::vector<double>& cost);

namespace mpi_tag {
inline constexpr int request = 41;  // worker -> rank 0: tasks wanted (the number of free threads)
inline constexpr int grant = 42;    // rank 0 -> worker: the tasks it gets (fewer than asked: no more)
}  // namespace mpi_tag

}  // namespace ruxa
