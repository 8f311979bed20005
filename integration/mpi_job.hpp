// The processes of one MPI job (MPI_COMM_WORLD) and how they agree on its
// end. Rank 0 reads the inputs and writes every output; the other ranks
// (workers) compute what rank 0 hands them and wait on rank 0 only, so that
// every failure, wherever it happens, reaches rank 0 and ends every rank:
//
// - a failure on a worker while it evaluates travels back with its values and
//   becomes the failure of the whole iteration (the first in drawing order);
// - a failure on a worker outside the shared work is sent to rank 0, and the
//   worker then answers every request with it until rank 0 ends the job;
// - a failure on rank 0 is sent to every worker still waiting (stop_workers);
// - at the normal end rank 0 collects a word from every worker (finish).
//
// A failure crosses between processes as a FailureText: the kind of error and
// its message; the receiving side throws it again with the same type, so the
// exit status is the one a single process would have. Messages of failures
// met on a worker start with "MPI rank <r> of <n>: ".
//
// MPI is initialised and finalised by the program (MpiSession); the job only
// sends and receives.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ruxa {

struct FailureText {
  std::int32_t kind = 0;  // the error class, see describe_failure
  std::string message;
};

// The kind and message of an exception of the common error tree (any other
// std::exception keeps its message and becomes a plain Error on the other
// side). A program with its own error classes supplies its own pair.
FailureText describe_failure(std::exception_ptr e);
[[noreturn]] void rethrow_failure(const FailureText& f);

using DescribeFailure = FailureText (*)(std::exception_ptr);
using RethrowFailure = void (*)(const FailureText&);

// True when an MPI launcher (mpirun, mpiexec, srun) started this process:
// its environment names the job's size. Otherwise the programs run as one
// process without touching MPI at all.
bool launched_by_mpi();

// MPI_Init_thread (threads funnelled through the main thread) and MPI_Finalize.
// A job that mpirun started on one machine uses OpenMPI's shared-memory
// transport unless the user chose one (see prefer_shared_memory), and the
// OpenMP threads of every rank sleep between parallel regions unless the
// user set OMP_WAIT_POLICY or GOMP_SPINCOUNT: the process starts itself
// again with OMP_WAIT_POLICY=passive before MPI_Init (prefer_passive_threads).
class MpiSession {
 public:
  MpiSession(int& argc, char**& argv);
  ~MpiSession();
  MpiSession(const MpiSession&) = delete;
  MpiSession& operator=(const MpiSession&) = delete;
};

// MPI_Probe that does not keep a core busy through a long wait: it polls
// (MPI_Iprobe) for up to a millisecond, so that the short waits inside and
// at the end of a VEGAS iteration keep their latency, then sleeps between
// polls, from 0.1 ms doubling to 2 ms. A rank waiting for rank 0 to end a
// point (ruxa-xs) or a serial stretch then leaves its core to the ranks and
// threads still at work, and to whatever else shares the machine.
void probe_patiently(int source, int tag, void* status);

// Receives the message that a probe announced in `status` (an MPI_Status*),
// from its source and with its tag, as bytes.
std::vector<char> receive_probed(const void* status);

// Message tags of the protocol.
namespace mpi_tag {
inline constexpr int chunk = 11;    // rank 0 -> worker: points to evaluate
inline constexpr int values = 12;   // worker -> rank 0: their values, or the first failure
inline constexpr int end = 13;      // rank 0 -> worker: the iteration's sums, or its failure
inline constexpr int results = 21;  // worker -> rank 0: results of independent pieces
inline constexpr int all = 22;      // rank 0 -> worker: every piece's results
inline constexpr int failed = 31;   // worker -> rank 0: a failure outside the shared work
inline constexpr int stop = 32;     // rank 0 -> worker: the job ends with this failure
inline constexpr int done = 33;     // worker -> rank 0: normal end
inline constexpr int finish = 34;   // rank 0 -> worker: the job ends normally
}  // namespace mpi_tag

// The inputs a rank read, each as a name that is the same on every rank
// (never a path, which may differ between nodes), its size and a hash of its
// bytes: the card or run file, the command line, the density files. Ranks
// started in another folder, or on a node with other copies of the data,
// differ here before any work is shared.
class InputPrints {
 public:
  struct Item {
    std::string what;
    std::int64_t size = -1;  // -1: missing or not a regular file
    std::uint64_t hash = 0;
  };
  // A text (a command line, an environment variable), hashed as its bytes.
  void add_text(std::string what, std::string_view text);
  // A file's size and bytes; a file that is missing or not a regular file
  // is recorded as such.
  void add_file(std::string what, const std::filesystem::path& file);
  // Every regular file of a folder (not its subfolders), by name in order.
  void add_folder(std::string what, const std::filesystem::path& folder);
  const std::vector<Item>& items() const { return items_; }

 private:
  std::vector<Item> items_;
};

// 64-bit hash of bytes (not cryptographic: it tells copies apart).
std::uint64_t hash_bytes(std::string_view bytes, std::uint64_t seed = 0);

class MpiJob {
 public:
  // The job of MPI_COMM_WORLD; failures cross with the given pair.
  explicit MpiJob(DescribeFailure describe_fn = describe_failure, RethrowFailure rethrow_fn = rethrow_failure);

  int rank() const { return rank_; }
  int size() const { return size_; }
  bool root() const { return rank_ == 0; }

  // True once this process knows that the job ends (a worker told of the
  // failure by rank 0, or rank 0 after telling the workers): the error it
  // then throws has been, or will be, reported by rank 0.
  bool settled() const { return settled_; }

  FailureText describe(std::exception_ptr e) const { return describe_(e); }
  // Marks the job settled and throws f.
  [[noreturn]] void settle(const FailureText& f);
  // "MPI rank r of n: " + message, the form of a failure met on worker r.
  FailureText from_rank(int r, FailureText f) const;

  // One message from rank 0 (workers only): blocks until it comes; a stop
  // message settles the job and throws its failure.
  struct Message {
    int tag = 0;
    std::vector<char> bytes;
  };
  Message await_root();

  // Sends to one rank (blocking, small messages).
  void send(int to, int tag, const std::vector<char>& bytes) const;

  // Worker: reports a failure met outside the shared work to rank 0, then
  // answers every request for values with it until rank 0 ends the job.
  void fail(const FailureText& f);

  // Rank 0: tells every worker that the job ends with failure f (nothing
  // when the job is settled already).
  void stop_workers(const FailureText& f);
  // The normal end: every worker sends its word to rank 0, which answers
  // all; a worker that failed on its own ends the job with its failure.
  void finish();

  // Collective, before any work is shared: rank 0 compares every rank's
  // inputs with its own; when one differs, every rank settles the job with
  // a failure of `kind` naming the first such rank, the input and both
  // sizes and hashes (the number of other ranks that differ too).
  void check_same_inputs(const InputPrints& mine, std::int32_t kind);

 private:
  DescribeFailure describe_;
  RethrowFailure rethrow_;
  int rank_ = 0;
  int size_ = 1;
  bool settled_ = false;
};

// A failure as bytes: its kind, then the message.
std::vector<char> pack_failure(const FailureText& f);
FailureText unpack_failure(const char* bytes, std::size_t size);

// The head of a values message: the chunk, and for a failed chunk the first
// failing point in it; the values (doubles) or the packed failure follow.
struct ValuesHead {
  std::int64_t chunk = 0;
  std::int64_t failed = 0;  // 1: a failure follows in place of values
  std::int64_t point = 0;
  std::int64_t spare = 0;
};
// The head of a chunk message; ndim * points coordinates (doubles) follow.
struct ChunkHead {
  std::int64_t chunk = 0;
  std::int64_t points = 0;
  std::int64_t ndim = 0;
  std::int64_t spare = 0;
};
std::vector<char> pack_values_failure(std::int64_t chunk, std::int64_t point, const FailureText& f);

}  // namespace ruxa
