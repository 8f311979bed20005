/*
 * Turns exceptions into bytes and back, and runs the exchange by which the ranks of MPI_COMM_WORLD
 * end together. A failure passes through describe_failure and pack_failure on one rank, then
 * unpack_failure and the rethrow function on the other. Workers receive from rank 0 alone, which
 * ends the job with a stop message or, after hearing from each worker, with finish. The flag
 * settled_ records that the end is known and keeps stop_workers from sending twice. MPI has to be
 * initialised before an MpiJob is built and finalised after its last message.
 */
#include "integration/mpi_job.hpp"

#include <mpi.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "common/error.hpp"

namespace ruxa {
namespace {

// These numbers cross between processes, so describe_failure and rethrow_failure must agree on
// them: a new error class needs an entry in both.
enum Kind : std::int32_t {
  kOther = 0,
  kError = 1,
  kCard = 2,
  kSetting = 3,
  kIo = 4,
  kStop = 5,
  kPdf = 6,
  kCteq6 = 7,
  kIntegration = 8,
  kConvergence = 9,
};

// Sees a failing code only because MpiSession sets MPI_ERRORS_RETURN; under MPI's default handler
// the call would abort the job instead.
void check(int rc, const char* what) {
  if (rc != MPI_SUCCESS) throw Error(std::string("MPI: ") + what + " failed");
}

}  // namespace

bool launched_by_mpi() {
  for (const char* v : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_SIZE", "PMI_RANK"}) {
    if (std::getenv(v) != nullptr) return true;
  }
  return false;
}

// Rethrows e to recover its type, so e must hold an exception. The first matching handler wins: a
// derived class has to stand above its base, or it would cross as the base's kind.
FailureText describe_failure(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const Cteq6Error& x) {
    return {kCteq6, x.what()};
  } catch (const PdfError& x) {
    return {kPdf, x.what()};
  } catch (const CardError& x) {
    return {kCard, x.what()};
  } catch (const SettingError& x) {
    return {kSetting, x.what()};
  } catch (const IoError& x) {
    return {kIo, x.what()};
  } catch (const StopError& x) {
    return {kStop, x.what()};
  } catch (const IntegrationError& x) {
    return {kIntegration, x.what()};
  } catch (const ConvergenceError& x) {
    return {kConvergence, x.what()};
  } catch (const Error& x) {
    return {kError, x.what()};
  } catch (const std::exception& x) {
    return {kOther, x.what()};
  } catch (...) {
    return {kOther, "an exception that is not a std::exception"};
  }
}

void rethrow_failure(const FailureText& f) {
  switch (f.kind) {
    case kCard: throw CardError(f.message);
    case kSetting: throw SettingError(f.message);
    case kIo: throw IoError(f.message);
    case kStop: throw StopError(f.message);
    case kPdf: throw PdfError(f.message);
    case kCteq6: throw Cteq6Error(f.message);
    case kIntegration: throw IntegrationError(f.message);
    case kConvergence: throw ConvergenceError(f.message);
    case kError: throw Error(f.message);
    // kOther and unknown kinds arrive here and become std::runtime_error, not Error.
    default: throw std::runtime_error(f.message);
  }
}

MpiSession::MpiSession(int& argc, char**& argv) {
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  // Errors are returned, not fatal: they become exceptions (check()).
  MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
}

MpiSession::~MpiSession() { MPI_Finalize(); }

// The message has no terminator, its length follows from the byte count: "abc" packs into 4 + 3 =
// 7 bytes.
std::vector<char> pack_failure(const FailureText& f) {
  std::vector<char> b(sizeof(std::int32_t) + f.message.size());
  std::memcpy(b.data(), &f.kind, sizeof(std::int32_t));
  std::memcpy(b.data() + sizeof(std::int32_t), f.message.data(), f.message.size());
  return b;
}

FailureText unpack_failure(const char* bytes, std::size_t size) {
  FailureText f;
  if (size < sizeof(std::int32_t)) return {kOther, "MPI: a failure message without its kind"};
  std::memcpy(&f.kind, bytes, sizeof(std::int32_t));
  f.message.assign(bytes + sizeof(std::int32_t), size - sizeof(std::int32_t));
  return f;
}

std::vector<char> pack_values_failure(std::int64_t chunk, std::int64_t point, const FailureText& f) {
  const ValuesHead head{chunk, 1, point, 0};
  const std::vector<char> text = pack_failure(f);
  // The head takes 4 * 8 = 32 bytes, so the kind lies at offset 32 and the text starts at 36.
  std::vector<char> b(sizeof head + text.size());
  std::memcpy(b.data(), &head, sizeof head);
  std::memcpy(b.data() + sizeof head, text.data(), text.size());
  return b;
}

MpiJob::MpiJob(DescribeFailure describe_fn, RethrowFailure rethrow_fn) : describe_(describe_fn), rethrow_(rethrow_fn) {
  check(MPI_Comm_rank(MPI_COMM_WORLD, &rank_), "MPI_Comm_rank");
  check(MPI_Comm_size(MPI_COMM_WORLD, &size_), "MPI_Comm_size");
}

void MpiJob::settle(const FailureText& f) {
  // Set before the throw, so that a handler calling stop_workers on the way out sends nothing.
  settled_ = true;
  rethrow_(f);
  throw std::runtime_error(f.message);  // a rethrow function that returned
}

FailureText MpiJob::from_rank(int r, FailureText f) const {
  f.message = "MPI rank " + std::to_string(r) + " of " + std::to_string(size_) + ": " + f.message;
  return f;
}

MpiJob::Message MpiJob::await_root() {
  MPI_Status st;
  // The length is unknown beforehand: the probe supplies tag and size, and the receive then takes
  // that same message.
  check(MPI_Probe(0, MPI_ANY_TAG, MPI_COMM_WORLD, &st), "MPI_Probe");
  int count = 0;
  check(MPI_Get_count(&st, MPI_BYTE, &count), "MPI_Get_count");
  Message m;
  m.tag = st.MPI_TAG;
  m.bytes.resize(static_cast<std::size_t>(count));
  check(MPI_Recv(m.bytes.data(), count, MPI_BYTE, 0, m.tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE), "MPI_Recv");
  if (m.tag == mpi_tag::stop) settle(unpack_failure(m.bytes.data(), m.bytes.size()));
  return m;
}

void MpiJob::send(int to, int tag, const std::vector<char>& bytes) const {
  check(MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, to, tag, MPI_COMM_WORLD), "MPI_Send");
}

// Returns instead of throwing once rank 0 ends the job. It receives by itself because await_root
// would throw on a stop message.
void MpiJob::fail(const FailureText& f) {
  send(0, mpi_tag::failed, pack_failure(f));
  // Rank 0 may be handing out points already, or waiting for results: every
  // request is answered with the failure until rank 0 ends the job.
  for (;;) {
    MPI_Status st;
    check(MPI_Probe(0, MPI_ANY_TAG, MPI_COMM_WORLD, &st), "MPI_Probe");
    int count = 0;
    check(MPI_Get_count(&st, MPI_BYTE, &count), "MPI_Get_count");
    std::vector<char> bytes(static_cast<std::size_t>(count));
    check(MPI_Recv(bytes.data(), count, MPI_BYTE, 0, st.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE), "MPI_Recv");
    if (st.MPI_TAG == mpi_tag::chunk) {
      ChunkHead head;
      std::memcpy(&head, bytes.data(), sizeof head);
      send(0, mpi_tag::values, pack_values_failure(head.chunk, 0, f));
    } else if (st.MPI_TAG == mpi_tag::end) {
      std::int64_t failed = 0;
      std::memcpy(&failed, bytes.data(), sizeof failed);
      // Zero means the iteration ended well and the job goes on, so the worker keeps answering.
      if (failed != 0) break;  // the iteration failed: the job ends
    } else {
      break;  // stop, all, finish: the job ends
    }
  }
  settled_ = true;
}

void MpiJob::stop_workers(const FailureText& f) {
  if (settled_ || size_ == 1) return;
  // Set before the sends, so an error thrown by one of them cannot start a second round.
  settled_ = true;
  const std::vector<char> bytes = pack_failure(f);
  for (int w = 1; w < size_; ++w) send(w, mpi_tag::stop, bytes);
}

void MpiJob::finish() {
  if (size_ == 1) return;
  if (!root()) {
    send(0, mpi_tag::done, {});
    await_root();  // finish, or stop with a failure (thrown)
    settled_ = true;
    return;
  }
  bool failed = false;
  FailureText first;
  // Takes one message from each worker in rank order, even after a failure; if ranks 2 and 3 both
  // failed, the failure of rank 2 is reported.
  for (int w = 1; w < size_; ++w) {
    MPI_Status st;
    check(MPI_Probe(w, MPI_ANY_TAG, MPI_COMM_WORLD, &st), "MPI_Probe");
    int count = 0;
    check(MPI_Get_count(&st, MPI_BYTE, &count), "MPI_Get_count");
    std::vector<char> bytes(static_cast<std::size_t>(count));
    check(MPI_Recv(bytes.data(), count, MPI_BYTE, w, st.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE), "MPI_Recv");
    if (st.MPI_TAG == mpi_tag::failed && !failed) {
      failed = true;
      first = from_rank(w, unpack_failure(bytes.data(), bytes.size()));
    }
  }
  if (failed) {
    // The stop releases both kinds of waiting worker: those in await_root throw the failure, those
    // in fail leave their loop.
    stop_workers(first);
    rethrow_(first);
    throw std::runtime_error(first.message);
  }
  for (int w = 1; w < size_; ++w) send(w, mpi_tag::finish, {});
  settled_ = true;
}

}  // namespace ruxa
