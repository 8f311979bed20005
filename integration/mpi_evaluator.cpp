#include "integration/mpi_evaluator.hpp"

#include <mpi.h>
#include <omp.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <exception>
#include <limits>

#include "common/error.hpp"
#include "integration/parallel_evaluator.hpp"

namespace ruxa {
namespace {

// Chunks per rank and iteration: enough that the last chunks of an
// iteration, on which the other ranks may wait, are a small part of it.
constexpr std::int64_t kChunksPerRank = 16;
// Fewest points per chunk and thread: a chunk's message costs a few
// microseconds, its evaluation some hundred.
constexpr std::int64_t kChunkPointsPerThread = 128;
// Chunks a worker holds at a time: one evaluated, one waiting.
constexpr int kDepth = 2;
// Points rank 0 evaluates between two looks at the workers' messages, per thread.
constexpr std::int64_t kSlicePointsPerThread = 32;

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

// The end-of-iteration message: a failure flag, then the sums or the failure.
std::vector<char> pack_end(const IterationSums* sums, const FailureText* failure) {
  const std::int64_t failed = failure != nullptr ? 1 : 0;
  std::vector<char> rest = failure != nullptr ? pack_failure(*failure) : std::vector<char>(sizeof(IterationSums));
  if (failure == nullptr) std::memcpy(rest.data(), sums, sizeof(IterationSums));
  std::vector<char> b(sizeof failed + rest.size());
  std::memcpy(b.data(), &failed, sizeof failed);
  std::memcpy(b.data() + sizeof failed, rest.data(), rest.size());
  return b;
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
    lead(f, sampler, acc);
  } else {
    follow(f, acc);
  }
  ++iterations_;
}

void MpiEvaluator::lead(Integrand f, Sampler& sampler, Accumulator& acc) const {
  const int ranks = job_.size();
  const std::int64_t npg = sampler.points_per_box();
  const std::int64_t total = sampler.boxes_left() * npg;
  const std::int64_t chunk_points = std::max<std::int64_t>(kChunkPointsPerThread * threads_, total / (kChunksPerRank * ranks));
  const std::int64_t boxes = std::max<std::int64_t>(1, chunk_points / npg);
  const std::int64_t chunks = (sampler.boxes_left() + boxes - 1) / boxes;
  if (static_cast<std::int64_t>(chunks_.size()) < chunks) chunks_.resize(static_cast<std::size_t>(chunks));

  std::vector<int> held(static_cast<std::size_t>(ranks), 0);
  std::int64_t drawn = 0;   // chunks drawn
  std::int64_t added = 0;   // chunks added up (or passed over after a failure)
  std::int64_t limit = chunks;  // no chunk at or after a failing one is drawn
  FirstFailure failure;

  auto draw = [&](std::int64_t k, int owner) -> Chunk& {
    Chunk& c = chunks_[static_cast<std::size_t>(k)];
    sampler.draw(boxes, c.batch);
    c.fx.resize(c.batch.size());
    c.owner = owner;
    c.done = false;
    return c;
  };
  auto hand_out = [&] {
    for (int w = 1; w < ranks; ++w) {
      while (held[static_cast<std::size_t>(w)] < kDepth && drawn < limit) {
        Chunk& c = draw(drawn, w);
        const std::int64_t points = static_cast<std::int64_t>(c.batch.size());
        const ChunkHead head{drawn, points, c.batch.ndim(), 0};
        const std::size_t coords = static_cast<std::size_t>(points * c.batch.ndim()) * sizeof(double);
        c.message.resize(sizeof head + coords);
        std::memcpy(c.message.data(), &head, sizeof head);
        if (points > 0) std::memcpy(c.message.data() + sizeof head, c.batch.point(0).data(), coords);
        check(MPI_Isend(c.message.data(), static_cast<int>(c.message.size()), MPI_BYTE, w, mpi_tag::chunk,
                        MPI_COMM_WORLD, &c.request),
              "MPI_Isend");
        bytes_ += c.message.size();
        ++held[static_cast<std::size_t>(w)];
        ++drawn;
      }
    }
  };
  // Takes in one values message; false when none is waiting and `wait` is false.
  auto collect = [&](bool wait) -> bool {
    MPI_Status st;
    int flag = 1;
    if (wait) {
      check(MPI_Probe(MPI_ANY_SOURCE, mpi_tag::values, MPI_COMM_WORLD, &st), "MPI_Probe");
    } else {
      check(MPI_Iprobe(MPI_ANY_SOURCE, mpi_tag::values, MPI_COMM_WORLD, &flag, &st), "MPI_Iprobe");
    }
    if (flag == 0) return false;
    int count = 0;
    check(MPI_Get_count(&st, MPI_BYTE, &count), "MPI_Get_count");
    inbox_.resize((static_cast<std::size_t>(count) + sizeof(double) - 1) / sizeof(double));
    check(MPI_Recv(inbox_.data(), count, MPI_BYTE, st.MPI_SOURCE, mpi_tag::values, MPI_COMM_WORLD,
                   MPI_STATUS_IGNORE),
          "MPI_Recv");
    bytes_ += static_cast<std::uint64_t>(count);
    ValuesHead head;
    std::memcpy(static_cast<void*>(&head), inbox_.data(), sizeof head);
    Chunk& c = chunks_[static_cast<std::size_t>(head.chunk)];
    const char* body = reinterpret_cast<const char*>(inbox_.data()) + sizeof head;
    if (head.failed != 0) {
      failure.record(head.chunk, head.point,
                     job_.from_rank(st.MPI_SOURCE, unpack_failure(body, static_cast<std::size_t>(count) - sizeof head)));
      limit = std::min(limit, drawn);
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
    if (drawn < limit) {
      // A chunk of its own, evaluated in slices between looks at the workers.
      const std::int64_t k = drawn++;
      Chunk& c = draw(k, 0);
      const std::int64_t points = static_cast<std::int64_t>(c.batch.size());
      const std::int64_t slice = kSlicePointsPerThread * threads_;
      for (std::int64_t b = 0; b < points; b += slice) {
        const std::int64_t e = std::min(points, b + slice);
        const LocalFailure lf = evaluate_range(
            f, [&](std::int64_t n) { return c.batch.point(static_cast<std::size_t>(n)); }, b, e, c.fx.data() + b,
            threads_, fault_, 0, iterations_);
        if (lf.error) {
          failure.record(k, lf.point, job_.describe(lf.error));
          limit = std::min(limit, drawn);
          break;
        }
        while (collect(false)) {
        }
        hand_out();
      }
      c.done = true;
      add_up();
      continue;
    }
    if (added == drawn) break;  // every chunk drawn has come back
    collect(true);
    add_up();
  }
  for (std::int64_t k = 0; k < drawn; ++k) {
    Chunk& c = chunks_[static_cast<std::size_t>(k)];
    if (c.request != MPI_REQUEST_NULL) check(MPI_Wait(&c.request, MPI_STATUS_IGNORE), "MPI_Wait");
  }

  const std::vector<char> end = failure.failed() ? pack_end(nullptr, &failure.text) : pack_end(&acc.sums(), nullptr);
  for (int w = 1; w < ranks; ++w) {
    job_.send(w, mpi_tag::end, end);
    bytes_ += end.size();
  }
  if (failure.failed()) job_.settle(failure.text);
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
      std::int64_t failed = 0;
      std::memcpy(&failed, m.bytes.data(), sizeof failed);
      const char* body = m.bytes.data() + sizeof failed;
      if (failed != 0) job_.settle(unpack_failure(body, m.bytes.size() - sizeof failed));
      IterationSums sums;
      std::memcpy(&sums, body, sizeof sums);
      acc.adopt(sums);
      return;
    } else {
      flush();
      throw Error("MPI: rank " + std::to_string(job_.rank()) + " received message " + std::to_string(m.tag) +
                  " during an iteration");
    }
  }
}

}  // namespace ruxa
