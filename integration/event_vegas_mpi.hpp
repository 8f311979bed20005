// The chunks of an event VEGAS wave (integration/event_vegas.hpp) spread over
// the ranks of an MPI job, with the digits of one process.
//
// Every rank runs the same EventVegas with the same settings and seed
// (SPMD): each draws the wave's points itself from its own copy of the
// stream, which costs about as much as copying them would, and no point
// travels. The executor of each rank evaluates only its block of the
// wave's chunks, the fixed dealing
//   rank r: chunks [floor(C r / n), floor(C (r + 1) / n))   (C chunks, n ranks),
// with TBB on the rank's threads, one chunk per task. The chunk arrays (all
// of one length, EventWave::result_size()) are then gathered on every rank
// in place (MPI_Iallgatherv): the blocks lie in chunk order, so that every
// rank holds the whole wave's results exactly as evaluate_event_chunk gives
// them, and the integrator's in-order addition and grid refinement run alike
// everywhere: every rank ends with the same sums, estimate and grid.
//
// Before the arrays travel the ranks agree on the wave (one MPI_Iallreduce
// of a few integers): its chunk count, array length and a hash of its first
// point and of the grid edges must be the same on every rank, and the
// lowest failing chunk is found. A chunk whose integrand throws ends the
// wave on every rank: the rank that owns the lowest failing chunk sends its
// error (kind and message, MpiJob's failure pair; "MPI rank r of n: " before
// the message when r is not 0) and every rank throws it with its type and
// settles the job (MpiJob::settled()), so that no rank is left waiting.
// Ranks out of step (another seed, another wave) throw Error on every rank.
//
// Every call is collective: all ranks must construct the executor, and
// call evaluate for the same waves in the same order (the same EventVegas
// calls). A waiting rank polls its requests for a millisecond, then sleeps
// between polls (0.05 ms doubling to 1 ms), leaving its core to the ranks
// still at work. MPI calls are made on the calling thread only (the
// integrator's, which must be the one that initialised MPI).
#pragma once

#include <cstdint>
#include <vector>

#include "integration/event_vegas.hpp"
#include "integration/mpi_job.hpp"

namespace ruxa {

class MpiChunkExecutor final : public EventChunkExecutor {
 public:
  // Collective; `job` must outlive the executor. concurrency() is the job's
  // size times the largest of the ranks' `threads` (0: the TBB concurrency
  // of the caller's arena when constructed), the same on every rank, so that
  // every rank cuts its iterations into the same waves (by default four
  // chunks per thread of every rank).
  explicit MpiChunkExecutor(MpiJob& job, int threads = 0);

  // Collective; throws as described above.
  void evaluate(const EventWave& wave, std::span<double> results) override;
  int concurrency() const override { return concurrency_; }

  // The first and one-past-last chunk of rank r's block among `chunks`.
  static int first_chunk(int chunks, int r, int size);

  // Chunks this rank evaluated, doubles it received, and seconds it spent
  // evaluating its blocks and in the collectives (waiting for the other
  // ranks, then exchanging), so far.
  std::int64_t chunks_evaluated() const { return evaluated_; }
  std::int64_t doubles_received() const { return received_; }
  double seconds_evaluating() const { return evaluating_; }
  double seconds_exchanging() const { return exchanging_; }

 private:
  MpiJob& job_;
  int concurrency_ = 1;
  std::int64_t evaluated_ = 0;
  std::int64_t received_ = 0;
  double evaluating_ = 0.0, exchanging_ = 0.0;
  std::vector<int> counts_, starts_;  // the exchange's blocks, in doubles
};

}  // namespace ruxa
