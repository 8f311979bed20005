// Evaluation of VEGAS iterations over the processes of an MPI job, with the
// digits of one process. Rank 0 draws the iteration from the random stream in
// its order, a chunk of boxes at a time, hands the chunks' points to the
// workers (each keeps three chunks in hand, so that it does not wait for the
// next), evaluates small chunks itself whenever every worker is served, and
// adds up the chunks in the drawing order as their values arrive. The chunks
// grow from a small first one per worker (every worker starts at once) and
// shrink towards the end of the iteration (the ranks finish together). Rank 0
// then sends the iteration's sums of the axes in use to every worker, so that
// all ranks refine the same grid and stop after the same iteration. Only rank
// 0 draws: the workers' random streams stay untouched.
//
// Traffic per iteration: to a worker 32 bytes per chunk and 8 * ndim per point
// (the coordinates), back 32 bytes per chunk and 8 per point (the values), and
// at the end 32 + 1000 * ndim bytes to every worker (3 KB for three axes).
//
// A point whose evaluation throws ends the iteration, on every rank, with the
// error of the first failing point in the drawing order, the one a single
// process would have met.
//
// Each rank evaluates its points on `threads` threads (OpenMP). On rank 0 of
// several threads the main thread only takes the raw random numbers, talks to
// the workers and adds up; the other threads place every chunk's points on
// the grid (those of the workers' chunks before they are sent) and evaluate
// rank 0's own chunks, one thread a chunk, as the one-process evaluator does.
// A worker of several threads keeps one team for the whole iteration too: its
// main thread receives the chunks into a ring of slots and sends their values
// back, and every thread (the main one when it has no message to handle)
// takes pieces of the chunks in their order of arrival and evaluates them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "integration/mpi_job.hpp"
#include "integration/vegas.hpp"

namespace ruxa {

// A fault made on purpose on one rank, for the tests of failing ranks: the
// integrand throws (error) or the process dies by SIGKILL (signal) at the
// rank's first point after `after` VEGAS iterations of the run (the same
// count on every rank); setup faults are made by the program.
struct MpiFault {
  enum class Kind { none, error, signal, setup } kind = Kind::none;
  int rank = -1;
  std::int64_t after = 0;
};

class MpiEvaluator final : public BatchEvaluator {
 public:
  MpiEvaluator(MpiJob& job, int threads, MpiFault fault = {});
  ~MpiEvaluator() override;
  MpiEvaluator(const MpiEvaluator&) = delete;
  MpiEvaluator& operator=(const MpiEvaluator&) = delete;

  void evaluate(Integrand f, const Batch& batch, std::span<double> fx) const override;
  void run_iteration(Integrand f, Sampler& sampler, Accumulator& acc, Batch& batch,
                     std::vector<double>& fx) const override;

  // Bytes sent and received by this rank so far.
  std::uint64_t bytes_moved() const { return bytes_; }

 private:
  struct Chunk;
  struct Ring;
  void lead(Integrand f, Sampler& sampler, Accumulator& acc) const;
  void lead_team(Integrand f, Sampler& sampler, Accumulator& acc, Batch& batch, std::vector<double>& fx) const;
  void follow(Integrand f, Accumulator& acc) const;
  void follow_team(Integrand f, Accumulator& acc) const;
  void end_iteration(const std::vector<char>& bytes, Accumulator& acc) const;
  // Rank 0's end of an iteration of `drawn` chunks: waits for their sends,
  // sends every worker the end message (the sums of the ndim axes, or
  // `failure`) and then throws `failure` on rank 0 too.
  void close_iteration(std::int64_t drawn, const FailureText* failure, const Accumulator& acc,
                       std::int32_t ndim) const;

  MpiJob& job_;
  int threads_;
  std::unique_ptr<BatchEvaluator> local_;  // the evaluator of a job of one process
  MpiFault fault_;
  mutable std::vector<Chunk> chunks_;  // storage kept from one iteration to the next
  mutable std::vector<double> inbox_;
  mutable std::unique_ptr<Ring> ring_;  // a worker's chunk slots, kept likewise
  mutable std::uint64_t bytes_ = 0;
  mutable std::int64_t iterations_ = 0;  // iterations ended, for the fault
};

}  // namespace ruxa
