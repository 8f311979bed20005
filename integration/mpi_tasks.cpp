#include "integration/mpi_tasks.hpp"

#include <mpi.h>
#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>

#include "common/error.hpp"

namespace ruxa {
namespace {

void check(int rc, const char* what) {
  if (rc != MPI_SUCCESS) throw Error(std::string("MPI: ") + what + " failed");
}

// How long the main thread sleeps between two looks at the other ranks'
// messages when none of its own tasks ends: the latency of a request.
constexpr auto kLook = std::chrono::milliseconds(1);

// The tasks of this rank on `threads` worker threads of an arena of its own;
// the main thread starts them and learns when they end.
class LocalTasks {
 public:
  LocalTasks(int threads, const SharedTasks& tasks, std::vector<std::exception_ptr>& failures)
      : // The arena's threads are TBB workers (none is kept for the main
        // thread, which never computes); the number of workers TBB allows
        // follows the cores this process may use, so it is raised to fit.
        control_(tbb::global_control::max_allowed_parallelism,
                 std::max<std::size_t>(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism),
                                       static_cast<std::size_t>(threads) + 1)),
        arena_(threads, 0),
        tasks_(tasks),
        failures_(failures) {}
  ~LocalTasks() {
    // A failure thrown on the main thread waits for the tasks still running.
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait(lock, [&] { return running_ == 0; });
  }
  LocalTasks(const LocalTasks&) = delete;
  LocalTasks& operator=(const LocalTasks&) = delete;

  void start(std::size_t i) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++running_;
    }
    arena_.enqueue([this, i] {
      try {
        tasks_.work(i);
      } catch (...) {
        failures_[i] = std::current_exception();  // each task its own slot
      }
      // Notified under the lock: once the main thread sees running_ fall
      // to 0, no task touches this object any more.
      const std::lock_guard<std::mutex> lock(mutex_);
      --running_;
      ++ended_since_;
      ended_.notify_all();
    });
  }
  // The tasks ended since the last call, after waiting up to `wait` for one.
  std::size_t ended(std::chrono::microseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (ended_since_ == 0 && wait.count() > 0) ended_.wait_for(lock, wait, [&] { return ended_since_ > 0; });
    const std::size_t n = ended_since_;
    ended_since_ = 0;
    return n;
  }
  std::size_t running() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return running_;
  }

 private:
  tbb::global_control control_;
  tbb::task_arena arena_;
  const SharedTasks& tasks_;
  std::vector<std::exception_ptr>& failures_;
  std::mutex mutex_;
  std::condition_variable ended_;
  std::size_t running_ = 0;
  std::size_t ended_since_ = 0;
};

template <class T>
void put(std::vector<char>& b, const T& v) {
  const auto* p = reinterpret_cast<const char*>(&v);
  b.insert(b.end(), p, p + sizeof v);
}

class Reader {
 public:
  Reader(const char* p, std::size_t n) : p_(p), n_(n) {}
  template <class T>
  T get() {
    T v{};
    need(sizeof v);
    std::memcpy(&v, p_, sizeof v);
    skip(sizeof v);
    return v;
  }
  void need(std::size_t k) const {
    if (k > n_) throw Error("MPI: a message of task results ends early");
  }
  void skip(std::size_t k) {
    p_ += k;
    n_ -= k;
  }
  const char* at() const { return p_; }
  std::size_t left() const { return n_; }

 private:
  const char* p_;
  std::size_t n_;
};

// Task results as a message: per task its index, the size of its bytes, the bytes.
void put_blob(std::vector<char>& b, std::size_t i, const std::vector<char>& blob) {
  put(b, static_cast<std::int64_t>(i));
  put(b, static_cast<std::int64_t>(blob.size()));
  b.insert(b.end(), blob.begin(), blob.end());
}

// Reads the results of a message into `blobs`, each task once.
void get_blobs(Reader rd, std::vector<std::vector<char>>& blobs, std::vector<char>& have) {
  while (rd.left() > 0) {
    const auto i = rd.get<std::int64_t>();
    const auto size = rd.get<std::int64_t>();
    if (i < 0 || static_cast<std::size_t>(i) >= blobs.size() || size < 0) throw Error("MPI: a result of an unknown task");
    rd.need(static_cast<std::size_t>(size));
    const auto u = static_cast<std::size_t>(i);
    if (have[u] == 0) {
      blobs[u].assign(rd.at(), rd.at() + size);
      have[u] = 1;
    }
    rd.skip(static_cast<std::size_t>(size));
  }
}

// The first failing task of those this rank ran, -1 when none failed.
std::int64_t first_failing(const std::vector<char>& ran, const std::vector<std::exception_ptr>& failures) {
  for (std::size_t i = 0; i < ran.size(); ++i) {
    if (ran[i] != 0 && failures[i]) return static_cast<std::int64_t>(i);
  }
  return -1;
}

void send_grant(int to, const std::vector<std::int64_t>& tasks) {
  check(MPI_Send(tasks.data(), static_cast<int>(tasks.size() * sizeof(std::int64_t)), MPI_BYTE, to, mpi_tag::grant,
                 MPI_COMM_WORLD),
        "MPI_Send");
}

// Rank 0: runs its own tasks and hands out the rest on request.
void lead(const SharedTasks& tasks, int ranks, int threads, std::vector<std::exception_ptr>& failures,
          std::vector<char>& ran) {
  const std::size_t n = tasks.order.size();
  // order[r] is rank r's first task: the list handed out starts after them.
  std::size_t next = std::min(n, static_cast<std::size_t>(ranks));
  LocalTasks local(threads, tasks, failures);
  std::size_t free = static_cast<std::size_t>(threads);
  std::size_t done = 0;
  auto start = [&](std::size_t i) {
    ran[i] = 1;
    local.start(i);
    --free;
  };
  if (n > 0) start(tasks.order[0]);
  for (;;) {
    while (free > 0 && next < n) start(tasks.order[next++]);
    for (;;) {
      int flag = 0;
      MPI_Status st;
      check(MPI_Iprobe(MPI_ANY_SOURCE, mpi_tag::request, MPI_COMM_WORLD, &flag, &st), "MPI_Iprobe");
      if (flag == 0) break;
      std::int64_t want = 0;
      check(MPI_Recv(&want, sizeof want, MPI_BYTE, st.MPI_SOURCE, mpi_tag::request, MPI_COMM_WORLD, MPI_STATUS_IGNORE),
            "MPI_Recv");
      std::vector<std::int64_t> grant;
      while (static_cast<std::int64_t>(grant.size()) < want && next < n) {
        grant.push_back(static_cast<std::int64_t>(tasks.order[next++]));
      }
      send_grant(st.MPI_SOURCE, grant);
    }
    const std::size_t ended = local.ended(kLook);
    free += ended;
    done += ended;
    if (ended > 0 && tasks.after) tasks.after(done);
    if (next >= n && local.running() == 0) break;
  }
}

// A worker: runs its first task and asks rank 0 for more whenever a thread is free.
void follow(MpiJob& job, const SharedTasks& tasks, int threads, std::vector<std::exception_ptr>& failures,
            std::vector<char>& ran) {
  const std::size_t n = tasks.order.size();
  const auto r = static_cast<std::size_t>(job.rank());
  LocalTasks local(threads, tasks, failures);
  std::size_t free = static_cast<std::size_t>(threads);
  std::size_t done = 0;
  // With no more tasks than ranks every task is a first one: nothing to ask for.
  bool closed = n <= static_cast<std::size_t>(job.size());
  bool asked = false;
  std::int64_t asked_for = 0;
  auto start = [&](std::size_t i) {
    ran[i] = 1;
    local.start(i);
    --free;
  };
  if (r < n) start(tasks.order[r]);
  for (;;) {
    if (!closed && !asked && free > 0) {
      asked_for = static_cast<std::int64_t>(free);
      check(MPI_Send(&asked_for, sizeof asked_for, MPI_BYTE, 0, mpi_tag::request, MPI_COMM_WORLD), "MPI_Send");
      asked = true;
    }
    if (asked) {
      int flag = 0;
      MPI_Status st;
      check(MPI_Iprobe(0, MPI_ANY_TAG, MPI_COMM_WORLD, &flag, &st), "MPI_Iprobe");
      if (flag != 0) {
        const std::vector<char> bytes = receive_probed(&st);
        if (st.MPI_TAG == mpi_tag::stop) {
          // Rank 0 failed: the tasks running end first (~LocalTasks).
          const FailureText f = unpack_failure(bytes.data(), bytes.size());
          while (local.running() > 0) local.ended(kLook);
          job.settle(f);
        }
        if (st.MPI_TAG != mpi_tag::grant) {
          throw Error("MPI: rank " + std::to_string(r) + " received message " + std::to_string(st.MPI_TAG) +
                      " while asking for tasks");
        }
        const std::size_t got = bytes.size() / sizeof(std::int64_t);
        for (std::size_t k = 0; k < got; ++k) {
          std::int64_t i = 0;
          std::memcpy(&i, bytes.data() + k * sizeof i, sizeof i);
          if (i < 0 || static_cast<std::size_t>(i) >= n) throw Error("MPI: a task grant names an unknown task");
          start(static_cast<std::size_t>(i));
        }
        if (static_cast<std::int64_t>(got) < asked_for) closed = true;
        asked = false;
      }
    }
    const std::size_t ended = local.ended(kLook);
    free += ended;
    done += ended;
    if (ended > 0 && tasks.after) tasks.after(done);
    if (closed && !asked && local.running() == 0) break;
  }
}

}  // namespace

std::vector<std::size_t> costliest_first(const std::vector<double>& cost) {
  std::vector<std::size_t> order(cost.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return cost[a] > cost[b]; });
  return order;
}

void run_shared_tasks(MpiJob& job, const SharedTasks& tasks, int threads) {
  const std::size_t n = tasks.order.size();
  threads = std::max(1, threads);
  std::vector<std::exception_ptr> failures(n);
  std::vector<char> ran(n, 0);
  if (job.root()) {
    lead(tasks, job.size(), threads, failures, ran);
  } else {
    follow(job, tasks, threads, failures, ran);
  }

  // Every task's result to every rank, through rank 0.
  std::vector<std::vector<char>> blobs(n);
  std::vector<char> have(n, 0);
  const std::int64_t first = first_failing(ran, failures);
  if (first < 0) {
    for (std::size_t i = 0; i < n; ++i) {
      if (ran[i] == 0) continue;
      tasks.pack(i, blobs[i]);
      have[i] = 1;
    }
  }
  if (!job.root()) {
    std::vector<char> b;
    put(b, first);
    if (first >= 0) {
      const std::vector<char> f = pack_failure(job.describe(failures[static_cast<std::size_t>(first)]));
      b.insert(b.end(), f.begin(), f.end());
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        if (ran[i] != 0) put_blob(b, i, blobs[i]);
      }
    }
    job.send(0, mpi_tag::results, b);
    const MpiJob::Message m = job.await_root();  // every result, or the job's failure (thrown)
    if (m.tag != mpi_tag::all) {
      throw Error("MPI: rank " + std::to_string(job.rank()) + " received message " + std::to_string(m.tag) +
                  " in place of the tasks' results");
    }
    get_blobs(Reader(m.bytes.data(), m.bytes.size()), blobs, have);
  } else {
    // Rank 0: its own first failure, then each worker's, in task order; a
    // worker that failed outside the tasks ends the job with its failure.
    std::int64_t first_task = first >= 0 ? first : std::numeric_limits<std::int64_t>::max();
    FailureText failure;
    if (first >= 0) failure = job.describe(failures[static_cast<std::size_t>(first)]);
    bool rank_failed = false;
    for (int w = 1; w < job.size(); ++w) {
      for (;;) {
        MPI_Status st;
        probe_patiently(w, MPI_ANY_TAG, &st);
        const std::vector<char> bytes = receive_probed(&st);
        if (st.MPI_TAG == mpi_tag::request) {
          send_grant(w, {});  // asked after the last task was handed out
          continue;
        }
        if (st.MPI_TAG == mpi_tag::failed) {
          if (!rank_failed) failure = job.from_rank(w, unpack_failure(bytes.data(), bytes.size()));
          rank_failed = true;
          break;
        }
        if (st.MPI_TAG != mpi_tag::results) {
          throw Error("MPI: rank 0 received message " + std::to_string(st.MPI_TAG) + " from rank " +
                      std::to_string(w) + " in place of its tasks' results");
        }
        Reader rd(bytes.data(), bytes.size());
        const auto wf = rd.get<std::int64_t>();
        if (wf >= 0) {
          if (!rank_failed && wf < first_task) {
            first_task = wf;
            failure = job.from_rank(w, unpack_failure(rd.at(), rd.left()));
          }
        } else {
          get_blobs(rd, blobs, have);
        }
        break;
      }
    }
    if (rank_failed || first_task != std::numeric_limits<std::int64_t>::max()) {
      job.stop_workers(failure);
      job.settle(failure);
    }
    std::vector<char> all;
    for (std::size_t i = 0; i < n; ++i) put_blob(all, i, blobs[i]);
    for (int w = 1; w < job.size(); ++w) job.send(w, mpi_tag::all, all);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (ran[i] != 0) continue;
    if (have[i] == 0) throw Error("MPI: no rank sent the result of task " + std::to_string(i));
    tasks.unpack(i, blobs[i].data(), blobs[i].size());
  }
}

}  // namespace ruxa
