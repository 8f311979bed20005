#include "integration/mpi_evaluator.hpp"

#include <mpi.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>
#include <cstdlib>
#include <limits>
#include <thread>

#include "common/error.hpp"
#include "integration/parallel_evaluator.hpp"

namespace ruxa {
namespace {

// A worker's chunk is at most 1/kGuide of a rank's share of the points not
// drawn yet: the chunks shrink towards the end of the iteration, so that the
// last ones, on which the other ranks may wait, are small.
constexpr std::int64_t kGuide = 4;
// Points per thread of a worker's first chunk of an iteration, and of the
// smallest chunk: a chunk's messages cost rank 0 a few microseconds, its
// evaluation some ten per point and thread.
constexpr std::int64_t kStartPointsPerThread = 64;
constexpr std::int64_t kMinPointsPerThread = 32;
// Chunks a worker holds at a time: one evaluated, two waiting, so that it
// does not run dry while rank 0 draws for the others.
constexpr int kDepth = 3;
// Points per thread of one of rank 0's own chunks, evaluated between two
// looks at the workers' messages.
constexpr std::int64_t kSlicePointsPerThread = 32;
// Points of one of rank 0's own chunks when it has several threads: one
// thread evaluates it (some 30 us), the main thread too when it helps, and
// the main thread looks at no message meanwhile. Measured on the long scan,
// 2 ranks x 4 threads, time in the iterations: 0.41-0.42 s with 32 points,
// 0.395-0.41 s with 64, 0.40 s with 128.
constexpr std::int64_t kTeamOwnPoints = 64;
// The smallest chunk of a worker of several threads is RUXA_MPI_GRAIN times
// the smallest chunk of a one-thread rank per thread (default 4: 32 * 4
// points per thread). Such a worker keeps one team of threads for the whole
// iteration, so a chunk wakes none of its threads; larger chunks save the
// ranks' costs per chunk and message, smaller ones let the ranks end their
// iterations closer together. Measured on the long scan, 2 ranks x 4
// threads, time in the iterations: 0.40-0.41 s with 1, 0.40-0.42 s with 2,
// 0.395-0.41 s with 4, 0.41-0.43 s with 8 (with 8 and a parallel region per
// chunk on the workers: 0.44-0.46 s). Ranks of one thread take grain 1.
std::int64_t grain(int threads) {
  if (threads <= 1) return 1;
  static const std::int64_t g = [] {
    const char* v = std::getenv("RUXA_MPI_GRAIN");
    return v != nullptr ? std::max<std::int64_t>(1, std::atoll(v)) : 4;
  }();
  return g;
}

// Boxes (of npg points) of the next chunk for a worker of `threads` threads
// and grain g, with `left` points of the iteration not yet drawn and
// `drawn` drawn: at most a share kGuide times smaller than a rank's part of
// what is left, so that the last chunks are small and the ranks finish
// together; at the start of an iteration no more than the points drawn so
// far per rank, so that every worker gets its first chunk quickly (the sizes
// double from one round of the workers to the next); never below the grain's
// smallest chunk.
std::int64_t chunk_boxes(std::int64_t left, std::int64_t npg, int ranks, std::int64_t drawn, int threads,
                         std::int64_t g) {
  std::int64_t points = std::min(left / (kGuide * ranks), std::max(kStartPointsPerThread * threads, drawn / ranks));
  points = std::max(points, kMinPointsPerThread * g * threads);
  return std::max<std::int64_t>(1, (points + npg - 1) / npg);
}

void check(int rc, const char* what) {
  if (rc != MPI_SUCCESS) throw Error(std::string("MPI: ") + what + " failed");
}

// The first failing point of a range and its exception.
struct LocalFailure {
  std::int64_t point = std::numeric_limits<std::int64_t>::max();
  std::exception_ptr error;
};

void make_fault(const MpiFault& fault, int rank, std::int64_t iterations) {
  if (fault.rank != rank || fault.kind == MpiFault::Kind::none || fault.kind == MpiFault::Kind::setup) return;
  if (iterations < fault.after) return;
  if (fault.kind == MpiFault::Kind::error) {
    throw PdfError("test fault: the integrand fails on MPI rank " + std::to_string(rank));
  }
  if (fault.kind == MpiFault::Kind::signal) std::raise(SIGKILL);
}

// fx[n - begin] = f(point(n)) for n in [begin, end), on `threads` threads;
// the failure of the lowest point, if any.
template <class PointAt>
LocalFailure evaluate_range(Integrand f, PointAt point, std::int64_t begin, std::int64_t end, double* fx,
                            int threads, const MpiFault& fault, int rank, std::int64_t iterations) {
  LocalFailure first;
  auto one = [&](std::int64_t n, LocalFailure& mine) {
    try {
      make_fault(fault, rank, iterations);
      fx[n - begin] = f(point(n));
    } catch (...) {
      if (n < mine.point) mine = {n, std::current_exception()};
    }
  };
  if (threads <= 1 || end - begin < 2) {
    for (std::int64_t n = begin; n < end && n < first.point; ++n) one(n, first);
    return first;
  }
#pragma omp parallel num_threads(threads)
  {
    LocalFailure mine;
#pragma omp for schedule(dynamic, 16) nowait
    for (std::int64_t n = begin; n < end; ++n) {
      if (n < mine.point) one(n, mine);
    }
#pragma omp critical(ruxa_mpi_first_failure)
    if (mine.point < first.point) first = mine;
  }
  return first;
}

// The first failure of an iteration in the drawing order.
struct FirstFailure {
  std::int64_t chunk = std::numeric_limits<std::int64_t>::max();
  std::int64_t point = std::numeric_limits<std::int64_t>::max();
  FailureText text;
  bool failed() const { return chunk != std::numeric_limits<std::int64_t>::max(); }
  void record(std::int64_t c, std::int64_t p, FailureText t) {
    if (c < chunk || (c == chunk && p < point)) {
      chunk = c;
      point = p;
      text = std::move(t);
    }
  }
};

// The end-of-iteration message: a failure flag, then the failure, or the
// number of axes and the sums of those axes only (the rows of the other axes
// are zero): the integral and variance sums, then per axis the bin
// contributions, the refinement weights and the hits of every bin.
std::vector<char> pack_end(const IterationSums* sums, std::int32_t ndim, const FailureText* failure) {
  std::vector<char> b;
  auto put = [&](const void* p, std::size_t n) {
    const auto* c = static_cast<const char*>(p);
    b.insert(b.end(), c, c + n);
  };
  const std::int64_t failed = failure != nullptr ? 1 : 0;
  put(&failed, sizeof failed);
  if (failure != nullptr) {
    const std::vector<char> text = pack_failure(*failure);
    put(text.data(), text.size());
    return b;
  }
  const std::int64_t axes = ndim;
  put(&axes, sizeof axes);
  put(&sums->ti, sizeof sums->ti);
  put(&sums->tsi, sizeof sums->tsi);
  for (std::int32_t j = 0; j < ndim; ++j) {
    const auto a = static_cast<std::size_t>(j);
    put(sums->delti[a].data(), sizeof sums->delti[a]);
    put(sums->convce[a].data(), sizeof sums->convce[a]);
    put(sums->nhits[a].data(), sizeof sums->nhits[a]);
  }
  return b;
}

// The sums of an end message after its failure flag.
IterationSums unpack_sums(const char* p, std::size_t size) {
  IterationSums sums;
  std::int64_t axes = 0;
  auto get = [&](void* to, std::size_t n) {
    if (n > size) throw Error("MPI: an end-of-iteration message ends early");
    std::memcpy(to, p, n);
    p += n;
    size -= n;
  };
  get(&axes, sizeof axes);
  if (axes < 0 || axes > kVegasMaxAxes) throw Error("MPI: an end-of-iteration message with " + std::to_string(axes) + " axes");
  get(&sums.ti, sizeof sums.ti);
  get(&sums.tsi, sizeof sums.tsi);
  for (std::int64_t j = 0; j < axes; ++j) {
    const auto a = static_cast<std::size_t>(j);
    get(sums.delti[a].data(), sizeof sums.delti[a]);
    get(sums.convce[a].data(), sizeof sums.convce[a]);
    get(sums.nhits[a].data(), sizeof sums.nhits[a]);
  }
  return sums;
}

// A values message received into the inbox: its head and its length in bytes.
struct ValuesMessage {
  ValuesHead head;
  int count = 0;
};

// Receives the values message that `st` announces into `inbox` (whole
// doubles) and counts its bytes.
ValuesMessage receive_values(const MPI_Status& st, std::vector<double>& inbox, std::uint64_t& bytes) {
  int count = 0;
  check(MPI_Get_count(&st, MPI_BYTE, &count), "MPI_Get_count");
  inbox.resize((static_cast<std::size_t>(count) + sizeof(double) - 1) / sizeof(double));
  check(MPI_Recv(inbox.data(), count, MPI_BYTE, st.MPI_SOURCE, mpi_tag::values, MPI_COMM_WORLD, MPI_STATUS_IGNORE),
        "MPI_Recv");
  bytes += static_cast<std::uint64_t>(count);
  ValuesMessage m;
  m.count = count;
  std::memcpy(static_cast<void*>(&m.head), inbox.data(), sizeof m.head);
  return m;
}

}  // namespace

struct MpiEvaluator::Chunk {
  Batch batch;
  std::vector<double> fx;
  std::vector<char> message;
  MPI_Request request = MPI_REQUEST_NULL;
  int owner = 0;
  bool done = false;
};

MpiEvaluator::MpiEvaluator(MpiJob& job, int threads, MpiFault fault)
    : job_(job), threads_(std::max(1, threads)), local_(make_evaluator(threads)), fault_(fault) {}

MpiEvaluator::~MpiEvaluator() {
  for (Chunk& c : chunks_) {
    if (c.request != MPI_REQUEST_NULL) MPI_Wait(&c.request, MPI_STATUS_IGNORE);
  }
}

void MpiEvaluator::evaluate(Integrand f, const Batch& batch, std::span<double> fx) const {
  const LocalFailure e = evaluate_range(
      f, [&](std::int64_t n) { return batch.point(static_cast<std::size_t>(n)); }, 0,
      static_cast<std::int64_t>(batch.size()), fx.data(), threads_, fault_, job_.rank(), iterations_);
  if (e.error) std::rethrow_exception(e.error);
}

void MpiEvaluator::run_iteration(Integrand f, Sampler& sampler, Accumulator& acc, Batch& batch,
                                 std::vector<double>& fx) const {
  if (job_.size() == 1) {
    local_->run_iteration(f, sampler, acc, batch, fx);
  } else if (job_.root()) {
    if (threads_ > 1) {
      lead_team(f, sampler, acc, batch, fx);
    } else {
      lead(f, sampler, acc);
    }
  } else if (threads_ > 1) {
    follow_team(f, acc);
  } else {
    follow(f, acc);
  }
  ++iterations_;
}

void MpiEvaluator::lead(Integrand f, Sampler& sampler, Accumulator& acc) const {
  const int ranks = job_.size();
  const std::int64_t npg = sampler.points_per_box();
  const std::int64_t g = grain(threads_);
  auto worker_boxes = [&](std::int64_t drawn_points) {
    return chunk_boxes(sampler.boxes_left() * npg, npg, ranks, drawn_points, threads_, g);
  };
  // Rank 0's own chunks are one slice each: between two of them it answers the workers.
  const std::int64_t own_boxes = std::max<std::int64_t>(1, (kSlicePointsPerThread * g * threads_ + npg - 1) / npg);

  std::vector<int> held(static_cast<std::size_t>(ranks), 0);
  std::int64_t drawn = 0;         // chunks drawn
  std::int64_t drawn_points = 0;  // their points
  std::int64_t added = 0;         // chunks added up (or passed over after a failure)
  bool stopped = false;           // no chunk is drawn after a failing one
  FirstFailure failure;
  std::int32_t ndim = 0;

  auto draw = [&](std::int64_t boxes, int owner) -> Chunk& {
    if (static_cast<std::int64_t>(chunks_.size()) <= drawn) chunks_.resize(static_cast<std::size_t>(drawn) + 1);
    Chunk& c = chunks_[static_cast<std::size_t>(drawn)];
    sampler.draw(boxes, c.batch);
    c.fx.resize(c.batch.size());
    c.owner = owner;
    c.done = false;
    ndim = c.batch.ndim();
    drawn_points += static_cast<std::int64_t>(c.batch.size());
    ++drawn;
    return c;
  };
  auto more = [&] { return !stopped && sampler.boxes_left() > 0; };
  // Tops every worker up to kDepth chunks, one chunk per worker and round.
  auto hand_out = [&] {
    for (int level = 1; level <= kDepth; ++level) {
      for (int w = 1; w < ranks && more(); ++w) {
        if (held[static_cast<std::size_t>(w)] >= level) continue;
        const std::int64_t k = drawn;
        Chunk& c = draw(worker_boxes(drawn_points), w);
        const std::int64_t points = static_cast<std::int64_t>(c.batch.size());
        const ChunkHead head{k, points, c.batch.ndim(), 0};
        const std::size_t coords = static_cast<std::size_t>(points * c.batch.ndim()) * sizeof(double);
        c.message.resize(sizeof head + coords);
        std::memcpy(c.message.data(), &head, sizeof head);
        if (points > 0) std::memcpy(c.message.data() + sizeof head, c.batch.point(0).data(), coords);
        check(MPI_Isend(c.message.data(), static_cast<int>(c.message.size()), MPI_BYTE, w, mpi_tag::chunk,
                        MPI_COMM_WORLD, &c.request),
              "MPI_Isend");
        bytes_ += c.message.size();
        ++held[static_cast<std::size_t>(w)];
      }
    }
  };
  // Takes in one values message; false when none is waiting and `wait` is false.
  auto collect = [&](bool wait) -> bool {
    MPI_Status st;
    int flag = 1;
    if (wait) {
      probe_patiently(MPI_ANY_SOURCE, mpi_tag::values, &st);
    } else {
      check(MPI_Iprobe(MPI_ANY_SOURCE, mpi_tag::values, MPI_COMM_WORLD, &flag, &st), "MPI_Iprobe");
    }
    if (flag == 0) return false;
    const ValuesMessage m = receive_values(st, inbox_, bytes_);
    const ValuesHead& head = m.head;
    const int count = m.count;
    Chunk& c = chunks_[static_cast<std::size_t>(head.chunk)];
    const char* body = reinterpret_cast<const char*>(inbox_.data()) + sizeof head;
    if (head.failed != 0) {
      failure.record(head.chunk, head.point,
                     job_.from_rank(st.MPI_SOURCE, unpack_failure(body, static_cast<std::size_t>(count) - sizeof head)));
      stopped = true;
    } else {
      std::memcpy(c.fx.data(), body, c.fx.size() * sizeof(double));
    }
    c.done = true;
    --held[static_cast<std::size_t>(st.MPI_SOURCE)];
    return true;
  };
  auto add_up = [&] {
    while (added < drawn && chunks_[static_cast<std::size_t>(added)].done) {
      // Once a point has failed, the sums are never used.
      if (!(failure.failed() && failure.chunk <= added)) {
        acc.add(chunks_[static_cast<std::size_t>(added)].batch, chunks_[static_cast<std::size_t>(added)].fx);
      }
      ++added;
    }
  };

  for (;;) {
    hand_out();
    while (collect(false)) {
    }
    add_up();
    if (more()) {
      // Every worker holds its chunks: rank 0 evaluates a slice of its own.
      const std::int64_t k = drawn;
      Chunk& c = draw(own_boxes, 0);
      const LocalFailure lf = evaluate_range(
          f, [&](std::int64_t n) { return c.batch.point(static_cast<std::size_t>(n)); }, 0,
          static_cast<std::int64_t>(c.batch.size()), c.fx.data(), threads_, fault_, 0, iterations_);
      if (lf.error) {
        failure.record(k, lf.point, job_.describe(lf.error));
        stopped = true;
      }
      c.done = true;
      continue;
    }
    if (added == drawn) break;  // every chunk drawn has come back
    collect(true);
    add_up();
  }
  close_iteration(drawn, failure.failed() ? &failure.text : nullptr, acc, ndim);
}

void MpiEvaluator::close_iteration(std::int64_t drawn, const FailureText* failure, const Accumulator& acc,
                                   std::int32_t ndim) const {
  for (std::int64_t k = 0; k < drawn; ++k) {
    Chunk& c = chunks_[static_cast<std::size_t>(k)];
    if (c.request != MPI_REQUEST_NULL) check(MPI_Wait(&c.request, MPI_STATUS_IGNORE), "MPI_Wait");
  }
  const std::vector<char> end = failure != nullptr ? pack_end(nullptr, 0, failure) : pack_end(&acc.sums(), ndim, nullptr);
  for (int w = 1; w < job_.size(); ++w) {
    job_.send(w, mpi_tag::end, end);
    bytes_ += end.size();
  }
  if (failure != nullptr) job_.settle(*failure);
}

namespace {

// One chunk of an iteration led by a rank of several threads: its boxes in
// the iteration's batch, its owner, and whether its points are placed (and,
// for rank 0's own chunks, evaluated).
struct TeamChunk {
  std::int64_t first = 0;
  std::int64_t boxes = 0;
  int owner = 0;
  LocalFailure failure;  // of one of rank 0's own chunks
  std::atomic<bool> ready{false};
};

// Passes of the main thread's loop without news before it yields its core,
// and spins of a placing thread waiting for the next chunk's numbers.
constexpr int kIdlePasses = 1 << 10;
constexpr int kWaitSpins = 1 << 14;

// Chunks in the order their numbers were taken, for the placing threads:
// the main thread appends, any thread takes the next one.
class ChunkQueue {
 public:
  explicit ChunkQueue(std::size_t capacity) : chunks_(capacity) {}
  // Main thread only.
  void push(std::int64_t k) {
    chunks_[static_cast<std::size_t>(pushed_)] = k;
    ++pushed_;
    count_.store(pushed_, std::memory_order_release);
  }
  // The next chunk, or -1 when every chunk pushed is taken.
  std::int64_t take() {
    std::int64_t i = taken_.load(std::memory_order_relaxed);
    while (i < count_.load(std::memory_order_acquire)) {
      if (taken_.compare_exchange_weak(i, i + 1, std::memory_order_acq_rel, std::memory_order_relaxed)) {
        return chunks_[static_cast<std::size_t>(i)];
      }
    }
    return -1;
  }
  // Chunks pushed and not taken yet (main thread only).
  std::int64_t waiting() const { return pushed_ - taken_.load(std::memory_order_relaxed); }

 private:
  std::vector<std::int64_t> chunks_;
  std::int64_t pushed_ = 0;
  alignas(64) std::atomic<std::int64_t> count_{0};
  alignas(64) std::atomic<std::int64_t> taken_{0};
};

}  // namespace

// Rank 0 of several threads: the main thread takes the random numbers of the
// chunks in the stream's order (the only part of the draw that depends on
// it), sends, receives and adds up; the other threads place the chunks'
// points in their boxes and bins, the workers' chunks first (a worker waits
// for them), and evaluate rank 0's own chunks, one thread a chunk. The main
// thread keeps twice as many own chunks drawn and not taken as the team has
// threads, so that the placing threads find work while it is busy. The
// points and the sums are those of lead(), bit for bit: only who places
// which point changes.
void MpiEvaluator::lead_team(Integrand f, Sampler& sampler, Accumulator& acc, Batch& batch,
                             std::vector<double>& fx) const {
  const int ranks = job_.size();
  const std::int64_t npg = sampler.points_per_box();
  const std::int64_t g = grain(threads_);
  auto worker_boxes = [&](std::int64_t drawn_points) {
    return chunk_boxes(sampler.boxes_left() * npg, npg, ranks, drawn_points, threads_, g);
  };
  // Rank 0's own chunks are evaluated on one thread each.
  const std::int64_t own_boxes = std::max<std::int64_t>(1, (kTeamOwnPoints + npg - 1) / npg);
  const std::int64_t least_worker =
      std::max<std::int64_t>(1, (kMinPointsPerThread * g * threads_ + npg - 1) / npg);
  // Every chunk but the last has at least this many boxes.
  const std::int64_t least = std::min(own_boxes, least_worker);

  const std::int64_t boxes_total = sampler.boxes_left();
  std::vector<TeamChunk> team(static_cast<std::size_t>(boxes_total / least + 2));
  sampler.begin_split(batch);
  if (fx.size() < batch.size()) fx.resize(batch.size());
  const std::int32_t ndim = batch.ndim();

  ChunkQueue for_workers(team.size());  // the workers' chunks whose numbers are taken
  ChunkQueue for_rank0(team.size());    // rank 0's likewise
  alignas(64) std::atomic<bool> closed{false};  // no chunk is drawn any more
  std::exception_ptr fault;                            // of the main thread

  // Places (and for rank 0 evaluates) chunk k, whose numbers are taken.
  auto work = [&](std::int64_t k) {
    TeamChunk& t = team[static_cast<std::size_t>(k)];
    sampler.place(batch, t.first, t.boxes);
    if (t.owner == 0) {
      const std::int64_t begin = t.first * npg;
      const std::int64_t end = (t.first + t.boxes) * npg;
      t.failure = evaluate_range(
          f, [&](std::int64_t n) { return batch.point(static_cast<std::size_t>(n)); }, begin, end,
          fx.data() + begin, 1, fault_, 0, iterations_);
    }
    t.ready.store(true, std::memory_order_release);
  };
  // The next chunk to place, a worker's first; -1 when there is none.
  auto next_chunk = [&] {
    const std::int64_t k = for_workers.take();
    return k >= 0 ? k : for_rank0.take();
  };
  auto place_chunks = [&] {
    for (int spin = 0;;) {
      // Closed before the look at the queues: then nothing more will come.
      const bool last = closed.load(std::memory_order_acquire);
      const std::int64_t k = next_chunk();
      if (k >= 0) {
        work(k);
        spin = 0;
      } else if (last) {
        return;
      } else if (++spin >= kWaitSpins) {
        std::this_thread::yield();
      }
    }
  };

#pragma omp parallel num_threads(threads_)
  {
    if (omp_get_thread_num() != 0) {
      place_chunks();
    } else {
      const bool alone = omp_get_num_threads() < 2;
      const std::int64_t ahead = 2 * std::int64_t{omp_get_num_threads()};
      try {
        std::vector<int> held(static_cast<std::size_t>(ranks), 0);
        std::vector<std::int64_t> unsent;  // workers' chunks not sent yet
        std::vector<std::int64_t> own;     // rank 0's chunks not evaluated yet
        std::int64_t drawn = 0;
        std::int64_t drawn_points = 0;
        std::int64_t next_box = 0;
        std::int64_t added = 0;
        bool stopped = false;
        FirstFailure failure;

        auto more = [&] { return !stopped && sampler.boxes_left() > 0; };
        auto draw = [&](std::int64_t boxes, int owner) {
          if (static_cast<std::int64_t>(chunks_.size()) <= drawn) chunks_.resize(static_cast<std::size_t>(drawn) + 1);
          Chunk& c = chunks_[static_cast<std::size_t>(drawn)];
          TeamChunk& t = team[static_cast<std::size_t>(drawn)];
          const std::int64_t take = std::min(boxes, sampler.boxes_left());
          t.first = next_box;
          t.boxes = take;
          t.owner = owner;
          sampler.take_numbers(take, batch);
          next_box += take;
          c.owner = owner;
          c.done = false;
          drawn_points += take * npg;
          ++drawn;
          (owner == 0 ? for_rank0 : for_workers).push(drawn - 1);
          return drawn - 1;
        };
        auto close = [&] {
          if (!more()) closed.store(true, std::memory_order_release);
        };
        auto collect = [&]() -> bool {
          MPI_Status st;
          int flag = 0;
          check(MPI_Iprobe(MPI_ANY_SOURCE, mpi_tag::values, MPI_COMM_WORLD, &flag, &st), "MPI_Iprobe");
          if (flag == 0) return false;
          const ValuesMessage m = receive_values(st, inbox_, bytes_);
    const ValuesHead& head = m.head;
    const int count = m.count;
          if (head.chunk < 0 || head.chunk >= drawn) throw Error("MPI: values of an unknown chunk");
          Chunk& c = chunks_[static_cast<std::size_t>(head.chunk)];
          const TeamChunk& t = team[static_cast<std::size_t>(head.chunk)];
          const char* body = reinterpret_cast<const char*>(inbox_.data()) + sizeof head;
          if (head.failed != 0) {
            failure.record(head.chunk, head.point,
                           job_.from_rank(st.MPI_SOURCE,
                                          unpack_failure(body, static_cast<std::size_t>(count) - sizeof head)));
            stopped = true;
          } else {
            std::memcpy(fx.data() + t.first * npg, body, static_cast<std::size_t>(t.boxes * npg) * sizeof(double));
          }
          c.done = true;
          --held[static_cast<std::size_t>(st.MPI_SOURCE)];
          return true;
        };

        int idle = 0;
        for (;;) {
          bool news = false;
          // Tops every worker up to kDepth chunks, one chunk per worker and round.
          for (int level = 1; level <= kDepth; ++level) {
            for (int w = 1; w < ranks && more(); ++w) {
              if (held[static_cast<std::size_t>(w)] >= level) continue;
              unsent.push_back(draw(worker_boxes(drawn_points), w));
              ++held[static_cast<std::size_t>(w)];
              news = true;
            }
          }
          // Enough of rank 0's own chunks for the placing threads.
          while (more() && for_rank0.waiting() < ahead) {
            own.push_back(draw(own_boxes, 0));
            news = true;
          }
          close();
          // Sends the workers' chunks whose points are placed.
          for (std::size_t i = 0; i < unsent.size();) {
            const std::int64_t k = unsent[i];
            const TeamChunk& t = team[static_cast<std::size_t>(k)];
            if (!t.ready.load(std::memory_order_acquire)) {
              ++i;
              continue;
            }
            Chunk& c = chunks_[static_cast<std::size_t>(k)];
            const std::int64_t points = t.boxes * npg;
            const ChunkHead head{k, points, ndim, 0};
            const std::size_t coords = static_cast<std::size_t>(points * ndim) * sizeof(double);
            c.message.resize(sizeof head + coords);
            std::memcpy(c.message.data(), &head, sizeof head);
            if (points > 0) {
              std::memcpy(c.message.data() + sizeof head, batch.point(static_cast<std::size_t>(t.first * npg)).data(),
                          coords);
            }
            check(MPI_Isend(c.message.data(), static_cast<int>(c.message.size()), MPI_BYTE, c.owner, mpi_tag::chunk,
                            MPI_COMM_WORLD, &c.request),
                  "MPI_Isend");
            bytes_ += c.message.size();
            unsent.erase(unsent.begin() + static_cast<std::ptrdiff_t>(i));
            news = true;
          }
          // Rank 0's own chunks that are evaluated.
          for (std::size_t i = 0; i < own.size();) {
            const std::int64_t k = own[i];
            TeamChunk& t = team[static_cast<std::size_t>(k)];
            if (!t.ready.load(std::memory_order_acquire)) {
              ++i;
              continue;
            }
            if (t.failure.error) {
              failure.record(k, t.failure.point, job_.describe(t.failure.error));
              stopped = true;
            }
            chunks_[static_cast<std::size_t>(k)].done = true;
            own.erase(own.begin() + static_cast<std::ptrdiff_t>(i));
            news = true;
          }
          while (collect()) news = true;
          // Adds up in the drawing order; once a point has failed, the sums are never used.
          while (added < drawn && chunks_[static_cast<std::size_t>(added)].done) {
            if (!(failure.failed() && failure.chunk <= added)) {
              const TeamChunk& t = team[static_cast<std::size_t>(added)];
              acc.add(batch, fx, t.first, t.boxes);
            }
            ++added;
            news = true;
          }
          close();
          if (!more() && added == drawn) break;
          if (news) {
            idle = 0;
            if (!alone) continue;
          }
          // Nothing to send, take in or add up: the main thread places (and
          // evaluates) the next chunk itself, if no other thread has taken it.
          if (const std::int64_t k = next_chunk(); k >= 0) {
            work(k);
            idle = 0;
          } else if (++idle >= kIdlePasses) {
            std::this_thread::yield();
          }
        }
        close_iteration(drawn, failure.failed() ? &failure.text : nullptr, acc, ndim);
      } catch (...) {
        fault = std::current_exception();
      }
      closed.store(true, std::memory_order_release);
    }
  }
  if (fault) std::rethrow_exception(fault);
}

void MpiEvaluator::follow(Integrand f, Accumulator& acc) const {
  // Two values messages in flight, so that the next chunk is evaluated while
  // rank 0 takes in the last one.
  struct Outgoing {
    std::vector<char> message;
    MPI_Request request = MPI_REQUEST_NULL;
  };
  Outgoing out[kDepth];
  int next = 0;
  auto flush = [&] {
    for (Outgoing& o : out) {
      if (o.request != MPI_REQUEST_NULL) check(MPI_Wait(&o.request, MPI_STATUS_IGNORE), "MPI_Wait");
    }
  };
  for (;;) {
    MpiJob::Message m;
    try {
      m = job_.await_root();
    } catch (...) {
      flush();
      throw;
    }
    bytes_ += m.bytes.size();
    if (m.tag == mpi_tag::chunk) {
      ChunkHead head;
      std::memcpy(&head, m.bytes.data(), sizeof head);
      // The coordinates, copied to aligned storage.
      inbox_.resize(static_cast<std::size_t>(head.points * head.ndim));
      std::memcpy(inbox_.data(), m.bytes.data() + sizeof head, inbox_.size() * sizeof(double));
      Outgoing& o = out[next];
      next = (next + 1) % kDepth;
      if (o.request != MPI_REQUEST_NULL) check(MPI_Wait(&o.request, MPI_STATUS_IGNORE), "MPI_Wait");
      const std::size_t values = static_cast<std::size_t>(head.points) * sizeof(double);
      o.message.resize(sizeof(ValuesHead) + values);
      const auto ndim = static_cast<std::size_t>(head.ndim);
      const LocalFailure lf = evaluate_range(
          f,
          [&](std::int64_t n) { return std::span<const double>(inbox_.data() + static_cast<std::size_t>(n) * ndim, ndim); },
          0, head.points, reinterpret_cast<double*>(o.message.data() + sizeof(ValuesHead)), threads_, fault_,
          job_.rank(), iterations_);
      if (lf.error) {
        o.message = pack_values_failure(head.chunk, lf.point, job_.describe(lf.error));
      } else {
        const ValuesHead vh{head.chunk, 0, 0, 0};
        std::memcpy(o.message.data(), &vh, sizeof vh);
      }
      check(MPI_Isend(o.message.data(), static_cast<int>(o.message.size()), MPI_BYTE, 0, mpi_tag::values,
                      MPI_COMM_WORLD, &o.request),
            "MPI_Isend");
      bytes_ += o.message.size();
    } else if (m.tag == mpi_tag::end) {
      flush();
      end_iteration(m.bytes, acc);
      return;
    } else {
      flush();
      throw Error("MPI: rank " + std::to_string(job_.rank()) + " received message " + std::to_string(m.tag) +
                  " during an iteration");
    }
  }
}


void MpiEvaluator::end_iteration(const std::vector<char>& bytes, Accumulator& acc) const {
  std::int64_t failed = 0;
  if (bytes.size() < sizeof failed) throw Error("MPI: an end-of-iteration message ends early");
  std::memcpy(&failed, bytes.data(), sizeof failed);
  const char* body = bytes.data() + sizeof failed;
  if (failed != 0) job_.settle(unpack_failure(body, bytes.size() - sizeof failed));
  acc.adopt(unpack_sums(body, bytes.size() - sizeof failed));
}

namespace {

// A worker of several threads holds the chunks it has received in a ring of
// kRingSlots slots (more than the kDepth chunks rank 0 lets it hold, so that
// a slot's values message has long been sent when the slot comes round
// again). Its threads take kPiecePoints points of a chunk at a time.
constexpr int kRingSlots = 2 * kDepth + 2;
constexpr std::int64_t kPiecePoints = 16;
// The evaluating threads of a worker that find no point to take spin this
// many times (some tens of microseconds: the next chunk is usually in the
// ring already or on its way) before they sleep until the main thread
// publishes a chunk or closes the iteration.
constexpr int kPieceSpins = 1 << 14;
// The main thread of a worker without a message to handle and without a
// point to take polls; after kIdlePasses such passes it yields its core
// between polls, and after kIdlePatience it sleeps kIdleSleep between polls,
// so that a worker kept waiting by rank 0 leaves its core to other work.
constexpr std::chrono::microseconds kIdlePatience{1000};
constexpr std::chrono::microseconds kIdleSleep{100};
// The state of a slot whose chunk is being replaced.
constexpr std::uint64_t kNoChunk = ~std::uint64_t{0};
// The flag of the ring's count of published chunks that closes the iteration.
constexpr std::int32_t kClosed = std::int32_t{1} << 30;

}  // namespace

// The chunks a worker has received in this iteration, numbered 0, 1, ... in
// the order of arrival, chunk c in slot c % kRingSlots. A slot's state holds
// the number of its chunk (high 32 bits) and the first point not taken yet
// (low 32 bits), so that a thread that looks at a slot already holding a
// later chunk cannot take its points for those of the earlier one.
struct MpiEvaluator::Ring {
  struct Slot {
    std::vector<double> in;   // the chunk message: its head, then the coordinates
    std::vector<double> out;  // the values message: its head, then the values
    std::vector<char> failed_message;
    MPI_Request request = MPI_REQUEST_NULL;  // of the values message
    std::int64_t chunk = 0;                  // rank 0's number of the chunk
    std::size_t ndim = 0;
    std::atomic<std::int64_t> points{0};
    alignas(64) std::atomic<std::uint64_t> state{kNoChunk};
    alignas(64) std::atomic<std::int64_t> finished{0};  // points evaluated (or passed over after a failure)
    std::atomic<std::int64_t> fail_point{std::numeric_limits<std::int64_t>::max()};
    std::exception_ptr error;  // of fail_point, written under the critical section below
  };
  std::array<Slot, kRingSlots> slots;
  // Chunks published to the evaluating threads, or'ed with kClosed once the
  // iteration ends (a 32-bit atomic: it waits on the futex itself).
  alignas(64) std::atomic<std::int32_t> published{0};

  Slot& slot(std::int32_t c) { return slots[static_cast<std::size_t>(c % kRingSlots)]; }

  // Takes the next piece of the first chunk from c on (and before `count`)
  // that has points left; c moves past the chunks that have none.
  bool take(std::int32_t& c, std::int32_t count, Slot*& s, std::int64_t& begin, std::int64_t& end) {
    for (; c < count; ++c) {
      Slot& sl = slot(c);
      std::uint64_t st = sl.state.load(std::memory_order_acquire);
      while ((st >> 32) == static_cast<std::uint64_t>(c)) {
        const auto next = static_cast<std::int64_t>(st & 0xffffffffu);
        // Acquire: a count of a later chunk comes with the store of
        // kNoChunk before it, and the exchange below fails.
        const std::int64_t points = sl.points.load(std::memory_order_acquire);
        if (next >= points) break;
        const std::int64_t n = std::min(kPiecePoints, points - next);
        if (sl.state.compare_exchange_weak(st, st + static_cast<std::uint64_t>(n), std::memory_order_acq_rel,
                                           std::memory_order_acquire)) {
          s = &sl;
          begin = next;
          end = next + n;
          return true;
        }
      }
    }
    return false;
  }
};

// A worker of several threads: one parallel region for the iteration. The
// main thread receives the chunks into the ring, sends each chunk's values
// (in point order, or the chunk's first failure) once all its points are
// evaluated, in the order the chunks came, and between messages evaluates
// pieces itself; the other threads evaluate pieces of the chunks in their
// order of arrival and sleep when there is none. The iteration ends with
// rank 0's end message, which comes once rank 0 has every value it sent out.
void MpiEvaluator::follow_team(Integrand f, Accumulator& acc) const {
  // The first message of the iteration is awaited without the team (rank 0
  // may be busy between two integrations for a long while); when it is not
  // a chunk (a worker without points, a failure), nothing is shared.
  MPI_Status first;
  probe_patiently(0, MPI_ANY_TAG, &first);
  if (first.MPI_TAG != mpi_tag::chunk) {
    follow(f, acc);
    return;
  }
  if (!ring_) ring_ = std::make_unique<Ring>();
  Ring& ring = *ring_;
  ring.published.store(0, std::memory_order_relaxed);
  const int rank = job_.rank();
  const std::int64_t iterations = iterations_;

  // Evaluates points [begin, end) of a slot's chunk.
  auto evaluate_piece = [&](Ring::Slot& s, std::int64_t begin, std::int64_t end) {
    if (s.fail_point.load(std::memory_order_relaxed) > begin) {
      const double* coords = s.in.data() + sizeof(ChunkHead) / sizeof(double);
      double* values = s.out.data() + sizeof(ValuesHead) / sizeof(double);
      for (std::int64_t n = begin; n < end; ++n) {
        try {
          make_fault(fault_, rank, iterations);
          values[n] = f(std::span<const double>(coords + static_cast<std::size_t>(n) * s.ndim, s.ndim));
        } catch (...) {
#pragma omp critical(ruxa_mpi_first_failure)
          if (n < s.fail_point.load(std::memory_order_relaxed)) {
            s.error = std::current_exception();
            s.fail_point.store(n, std::memory_order_relaxed);
          }
          break;  // the chunk's failure is at n or before
        }
      }
    }
    s.finished.fetch_add(end - begin, std::memory_order_release);
  };

  std::exception_ptr fault;
  std::vector<char> end_message;

#pragma omp parallel num_threads(threads_)
  {
    if (omp_get_thread_num() != 0) {
      std::int32_t c = 0;
      for (;;) {
        const std::int32_t v = ring.published.load(std::memory_order_acquire);
        if ((v & kClosed) != 0) break;
        Ring::Slot* s = nullptr;
        std::int64_t begin = 0;
        std::int64_t end = 0;
        if (ring.take(c, v, s, begin, end)) {
          evaluate_piece(*s, begin, end);
          continue;
        }
        for (int spin = 0; spin < kPieceSpins && ring.published.load(std::memory_order_acquire) == v; ++spin) {
        }
        ring.published.wait(v, std::memory_order_acquire);
      }
    } else {
      std::int32_t received = 0;  // chunks received
      std::int32_t sent = 0;      // chunks whose values are sent
      std::int32_t mine = 0;      // the main thread's place among the chunks
      bool pending = true;        // `first` is probed and not received yet
      MPI_Status st = first;
      try {
        using clock = std::chrono::steady_clock;
        int idle = 0;
        clock::time_point idle_since;
        for (;;) {
          bool news = false;
          // A message from rank 0, when the slot of the next chunk is free.
          if (received - sent < kRingSlots) {
            int flag = 1;
            if (!pending) check(MPI_Iprobe(0, MPI_ANY_TAG, MPI_COMM_WORLD, &flag, &st), "MPI_Iprobe");
            pending = false;
            if (flag != 0) {
              news = true;
              int count = 0;
              check(MPI_Get_count(&st, MPI_BYTE, &count), "MPI_Get_count");
              bytes_ += static_cast<std::uint64_t>(count);
              if (st.MPI_TAG == mpi_tag::chunk) {
                Ring::Slot& s = ring.slot(received);
                // The slot's chunk is evaluated and sent; a thread still
                // looking at it must not take the new chunk's points for its
                // own: the state leaves the old chunk before the slot changes.
                s.state.store(kNoChunk, std::memory_order_relaxed);
                if (s.request != MPI_REQUEST_NULL) check(MPI_Wait(&s.request, MPI_STATUS_IGNORE), "MPI_Wait");
                s.in.resize((static_cast<std::size_t>(count) + sizeof(double) - 1) / sizeof(double));
                check(MPI_Recv(s.in.data(), count, MPI_BYTE, 0, mpi_tag::chunk, MPI_COMM_WORLD, MPI_STATUS_IGNORE),
                      "MPI_Recv");
                ChunkHead head;
                if (static_cast<std::size_t>(count) < sizeof head) throw Error("MPI: a chunk message ends early");
                std::memcpy(static_cast<void*>(&head), s.in.data(), sizeof head);
                if (head.points < 0 || head.points > std::numeric_limits<std::int32_t>::max() || head.ndim < 1 ||
                    head.ndim > kVegasMaxAxes ||
                    static_cast<std::size_t>(count) !=
                        sizeof head + static_cast<std::size_t>(head.points * head.ndim) * sizeof(double)) {
                  throw Error("MPI: a chunk message of " + std::to_string(count) + " bytes for " +
                              std::to_string(head.points) + " points of " + std::to_string(head.ndim) + " axes");
                }
                s.chunk = head.chunk;
                s.ndim = static_cast<std::size_t>(head.ndim);
                s.out.resize(sizeof(ValuesHead) / sizeof(double) + static_cast<std::size_t>(head.points));
                s.finished.store(0, std::memory_order_relaxed);
                s.fail_point.store(std::numeric_limits<std::int64_t>::max(), std::memory_order_relaxed);
                s.error = nullptr;
                s.points.store(head.points, std::memory_order_release);
                s.state.store(static_cast<std::uint64_t>(received) << 32, std::memory_order_release);
                ++received;
                ring.published.store(received, std::memory_order_release);
                ring.published.notify_all();
              } else if (st.MPI_TAG == mpi_tag::end) {
                end_message.resize(static_cast<std::size_t>(count));
                check(MPI_Recv(end_message.data(), count, MPI_BYTE, 0, mpi_tag::end, MPI_COMM_WORLD,
                               MPI_STATUS_IGNORE),
                      "MPI_Recv");
                if (sent != received) throw Error("MPI: the iteration ended before rank 0 had every value");
                break;
              } else {
                std::vector<char> bytes(static_cast<std::size_t>(count));
                check(MPI_Recv(bytes.data(), count, MPI_BYTE, 0, st.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE),
                      "MPI_Recv");
                if (st.MPI_TAG == mpi_tag::stop) job_.settle(unpack_failure(bytes.data(), bytes.size()));
                throw Error("MPI: rank " + std::to_string(rank) + " received message " + std::to_string(st.MPI_TAG) +
                            " during an iteration");
              }
            }
          }
          // The values of the chunks evaluated, in the order the chunks came.
          while (sent < received) {
            Ring::Slot& s = ring.slot(sent);
            const std::int64_t points = s.points.load(std::memory_order_relaxed);
            if (s.finished.load(std::memory_order_acquire) < points) break;
            if (s.error) {
              s.failed_message = pack_values_failure(s.chunk, s.fail_point.load(std::memory_order_relaxed),
                                                     job_.describe(s.error));
              check(MPI_Isend(s.failed_message.data(), static_cast<int>(s.failed_message.size()), MPI_BYTE, 0,
                              mpi_tag::values, MPI_COMM_WORLD, &s.request),
                    "MPI_Isend");
              bytes_ += s.failed_message.size();
            } else {
              const ValuesHead vh{s.chunk, 0, 0, 0};
              std::memcpy(static_cast<void*>(s.out.data()), &vh, sizeof vh);
              const std::size_t size = sizeof vh + static_cast<std::size_t>(points) * sizeof(double);
              check(MPI_Isend(s.out.data(), static_cast<int>(size), MPI_BYTE, 0, mpi_tag::values, MPI_COMM_WORLD,
                              &s.request),
                    "MPI_Isend");
              bytes_ += size;
            }
            ++sent;
            news = true;
          }
          if (news) {
            idle = 0;
            continue;
          }
          // Nothing to take in or send: a piece of the work.
          Ring::Slot* s = nullptr;
          std::int64_t begin = 0;
          std::int64_t end = 0;
          if (ring.take(mine, received, s, begin, end)) {
            evaluate_piece(*s, begin, end);
            idle = 0;
          } else if (++idle >= kIdlePasses) {
            if (idle == kIdlePasses) idle_since = clock::now();
            if (clock::now() - idle_since > kIdlePatience) {
              std::this_thread::sleep_for(kIdleSleep);
            } else {
              std::this_thread::yield();
            }
          }
        }
      } catch (...) {
        fault = std::current_exception();
      }
      ring.published.fetch_or(kClosed, std::memory_order_release);
      ring.published.notify_all();
    }
  }
  for (Ring::Slot& s : ring.slots) {
    if (s.request != MPI_REQUEST_NULL) check(MPI_Wait(&s.request, MPI_STATUS_IGNORE), "MPI_Wait");
  }
  if (fault) std::rethrow_exception(fault);
  end_iteration(end_message, acc);
}

}  // namespace ruxa
