/*
 * Runs the message protocol between rank 0 and the workers of an MPI job, and carries failures
 * across it so that an exception met on one rank ends the others too. A session starts MPI before
 * any job object asks for its rank and size. The ranks then compare prints (sizes and hashes) of
 * their inputs by collective calls. During the work messages are probed first and received at
 * their exact size, and the tag tells a worker what came. A failure travels as a kind number with
 * its text and becomes an exception again on arrival; settled_ records that a job's end has been
 * agreed, so that it is not announced twice.
 */
#include "integration/mpi_job.hpp"

#include <mpi.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <charconv>
#include <cstdlib>
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "common/error.hpp"

namespace ruxa {
namespace {

// The numbers travel between ranks as the first bytes of a failure, so describe_failure and
// rethrow_failure must agree on them; a new kind needs a line in both.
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

void check(int rc, const char* what) {
  if (rc != MPI_SUCCESS) throw Error(std::string("MPI: ") + what + " failed");
}

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// Hashes bytes fed in blocks whose sizes are multiples of 8 but for the last.
class Hasher {
 public:
  // Mixing the seed first spreads it over all 64 bits, so that nearby seeds start from unrelated
  // states.
  explicit Hasher(std::uint64_t seed) : h_(mix(seed ^ 0x9e3779b97f4a7c15ULL)) {}
  // Takes whole 8-byte words, then the rest as one short word: 20 bytes give words at 0 and 8 and
  // a tail of 4. A tail in the middle of the data would shift the words after it and change the
  // hash.
  void feed(const char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) word(p + i, 8);
    if (i < n) word(p + i, n - i);
    bytes_ += n;
  }
  // The byte count goes in because a short tail is padded with zeros: without it "a" and "a"
  // followed by a zero byte would hash alike.
  std::uint64_t value() const { return mix(h_ ^ bytes_); }

 private:
  // The rotation and multiplication make the result depend on the order of the words, not just on
  // which words occur.
  void word(const char* p, std::size_t n) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h_ = std::rotl(h_ ^ mix(w), 27) * 0x9fb21c651e98df25ULL;
  }
  std::uint64_t h_;
  std::uint64_t bytes_ = 0;
};

// Appends the object's raw bytes in the machine's own byte order, so T must be trivially copyable
// and every rank must lay it out alike.
template <class T>
void put(std::vector<char>& b, const T& v) {
  const auto* p = reinterpret_cast<const char*>(&v);
  b.insert(b.end(), p, p + sizeof v);
}

// Each item is its name's length, the name, the size and the hash, with no count in front: the
// reader goes on until the bytes run out. unpack_prints must read the same fields in the same
// order.
std::vector<char> pack_prints(const std::vector<InputPrints::Item>& items) {
  std::vector<char> b;
  for (const auto& it : items) {
    put(b, static_cast<std::int64_t>(it.what.size()));
    b.insert(b.end(), it.what.begin(), it.what.end());
    put(b, it.size);
    put(b, it.hash);
  }
  return b;
}

std::vector<InputPrints::Item> unpack_prints(const char* p, std::size_t n) {
  std::vector<InputPrints::Item> items;
  // Moves p and n together, so n is always the number of bytes left, and checks it before copying,
  // so that a truncated message throws instead of reading past its end.
  auto get = [&](void* to, std::size_t k) {
    if (k > n) throw Error("MPI: a message of input prints ends early");
    std::memcpy(to, p, k);
    p += k;
    n -= k;
  };
  while (n > 0) {
    InputPrints::Item it;
    std::int64_t len = 0;
    get(&len, sizeof len);
    // The sign is tested first, since a negative length cast to unsigned would no longer be
    // recognisable as one.
    if (len < 0 || static_cast<std::uint64_t>(len) > n) throw Error("MPI: a message of input prints ends early");
    it.what.assign(p, static_cast<std::size_t>(len));
    p += len;
    n -= static_cast<std::size_t>(len);
    get(&it.size, sizeof it.size);
    get(&it.hash, sizeof it.hash);
    items.push_back(std::move(it));
  }
  return items;
}

std::string print_text(const InputPrints::Item& it) {
  if (it.size < 0) return "missing or not a regular file";
  // A 64-bit hash has at most 16 hex digits. to_chars writes no terminating zero, hence the string
  // is built up to r.ptr.
  char hex[17];
  const auto r = std::to_chars(hex, hex + sizeof hex, it.hash, 16);
  return std::to_string(it.size) + " bytes, hash " + std::string(hex, r.ptr);
}

// The first input in which rank r's prints differ from rank 0's; empty when none.
std::string difference(const std::vector<InputPrints::Item>& zero, const std::vector<InputPrints::Item>& other, int r) {
  const std::string rank = "rank " + std::to_string(r);
  // Holds pointers into `other`, which must stay unchanged while the map is in use.
  std::map<std::string, const InputPrints::Item*> theirs;
  for (const auto& it : other) theirs.emplace(it.what, &it);
  for (const auto& it : zero) {
    const auto found = theirs.find(it.what);
    if (found == theirs.end()) return it.what + " is read on rank 0 but not on " + rank;
    const InputPrints::Item& o = *found->second;
    // An input missing on both ranks has size -1 and hash 0 on both, and so counts as equal.
    if (o.size != it.size || o.hash != it.hash) {
      return it.what + " differs: " + print_text(o) + " on " + rank + ", " + print_text(it) + " on rank 0";
    }
  }
  // The pass above walks rank 0's items only, so an input that just the other rank read needs this
  // second pass.
  std::map<std::string, int> ours;
  for (const auto& it : zero) ours.emplace(it.what, 0);
  for (const auto& it : other) {
    if (ours.find(it.what) == ours.end()) return it.what + " is read on " + rank + " but not on rank 0";
  }
  return {};
}

}  // namespace

// `status` must point to the MPI_Status filled by a probe. Source and tag are taken from it, not
// from the probe's wildcards, so that the message received is the one whose size was measured.
std::vector<char> receive_probed(const void* status) {
  const auto* st = static_cast<const MPI_Status*>(status);
  int count = 0;
  check(MPI_Get_count(st, MPI_BYTE, &count), "MPI_Get_count");
  std::vector<char> bytes(static_cast<std::size_t>(count));
  check(MPI_Recv(bytes.data(), count, MPI_BYTE, st->MPI_SOURCE, st->MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE),
        "MPI_Recv");
  return bytes;
}

// Polls without a pause for the first millisecond, so that a quick answer is met at once, then
// sleeps between polls to leave the core to other threads. The pauses double up to a cap: 100,
// 200, 400, 800, 1600, then 2000 microseconds, which bounds the added delay of a late message.
void probe_patiently(int source, int tag, void* status) {
  using clock = std::chrono::steady_clock;
  auto* st = static_cast<MPI_Status*>(status);
  int flag = 0;
  const auto start = clock::now();
  for (;;) {
    check(MPI_Iprobe(source, tag, MPI_COMM_WORLD, &flag, st), "MPI_Iprobe");
    if (flag != 0) return;
    if (clock::now() - start > std::chrono::milliseconds(1)) break;
  }
  auto pause = std::chrono::microseconds(100);
  for (;;) {
    std::this_thread::sleep_for(pause);
    check(MPI_Iprobe(source, tag, MPI_COMM_WORLD, &flag, st), "MPI_Iprobe");
    if (flag != 0) return;
    pause = std::min(pause * 2, std::chrono::microseconds(2000));
  }
}

std::uint64_t hash_bytes(std::string_view bytes, std::uint64_t seed) {
  Hasher h(seed);
  h.feed(bytes.data(), bytes.size());
  return h.value();
}

void InputPrints::add_text(std::string what, std::string_view text) {
  items_.push_back({std::move(what), static_cast<std::int64_t>(text.size()), hash_bytes(text)});
}

void InputPrints::add_file(std::string what, const std::filesystem::path& file) {
  // Size -1 marks a file that could not be read; it is replaced only once the whole file has been
  // hashed.
  Item it{std::move(what), -1, 0};
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec)) {
    std::ifstream in(file, std::ios::binary);
    if (in) {
      Hasher h(0);
      // The block size is a multiple of 8, as Hasher needs: read() fills every block but the last,
      // so the hash does not depend on where the blocks were cut.
      std::vector<char> block(std::size_t{1} << 20);
      std::int64_t size = 0;
      while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        h.feed(block.data(), got);
        size += static_cast<std::int64_t>(got);
      }
      // The loop also ends on a read error. Only the end of the file shows that all bytes were
      // seen; otherwise the item keeps its -1.
      if (in.eof()) {
        it.size = size;
        it.hash = h.value();
      }
    }
  }
  items_.push_back(std::move(it));
}

void InputPrints::add_folder(std::string what, const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec)) {
    std::error_code fc;
    if (d->is_regular_file(fc)) names.push_back(d->path().filename().string());
  }
  // A listing that broke off halfway is dropped as a whole: a partial list would look like a
  // folder with fewer files.
  if (ec) {
    items_.push_back({what, -1, 0});
    return;
  }
  // Directory order is unspecified and may differ between machines, so unsorted names could make
  // equal folders hash differently.
  std::sort(names.begin(), names.end());
  std::string list;
  for (const auto& n : names) list += n + '\n';
  // The list of names is an item of its own, so an empty folder still leaves a print (size 0),
  // distinct from a folder that could not be listed (size -1).
  add_text(what + " (its file names)", list);
  for (const auto& n : names) add_file(what + ", file " + n, folder / n);
}

// Looks only at whether a launcher's variable is present, not at its value, and so can be asked
// before MPI is started.
bool launched_by_mpi() {
  for (const char* v : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_SIZE", "PMI_RANK"}) {
    if (std::getenv(v) != nullptr) return true;
  }
  return false;
}

// Handlers are tried from top to bottom, so a class must be caught before any base class of it, or
// its kind would be lost and another rank would throw the base type. A new error class goes above
// its base.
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

// The inverse of describe_failure. kOther and unknown numbers become std::runtime_error: the text
// survives, the original type does not.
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
    default: throw std::runtime_error(f.message);
  }
}

namespace {

// A job of one machine: OpenMPI's shared-memory transport (pml ob1 with the
// btl self,vader) starts about 0.25 s sooner than UCX, which probes network
// devices that such a job does not use (measured: mpirun -np 1 on a card of
// 20 VEGAS points, 0.45 s against 0.71 s). Chosen only when mpirun says that
// every rank runs on this node (its OMPI_COMM_WORLD_LOCAL_SIZE equals
// OMPI_COMM_WORLD_SIZE: the same on every rank, so all ranks choose alike)
// and the user has chosen neither (OMPI_MCA_pml, OMPI_MCA_btl, or mpirun
// --mca, which sets them).
void prefer_shared_memory() {
  const char* size = std::getenv("OMPI_COMM_WORLD_SIZE");
  const char* local = std::getenv("OMPI_COMM_WORLD_LOCAL_SIZE");
  // Without both variables nothing shows that the ranks share a node, so the library's own choice
  // stands.
  if (size == nullptr || local == nullptr || std::strcmp(size, local) != 0) return;
  if (std::getenv("OMPI_MCA_pml") != nullptr || std::getenv("OMPI_MCA_btl") != nullptr) return;
  ::setenv("OMPI_MCA_pml", "ob1", 0);
  ::setenv("OMPI_MCA_btl", "self,vader", 0);
}

// The threads of a rank's OpenMP team sleep when a parallel region ends
// (OMP_WAIT_POLICY=passive) instead of spinning for milliseconds: the rank's
// main thread, which draws, sends and receives between two regions, then has
// the rank's cores to itself. On cores shared with other work the spinning
// team starved it (2 ranks x 3 threads on a busy machine: 59 to 178 s
// spinning, 2.9 s passive, for a scan one rank of 6 threads ran in 9 s).
// The OpenMP runtime reads the policy when the program is loaded, so the
// process starts itself again with it, before MPI_Init; a policy the user
// set (or GOMP_SPINCOUNT) is kept.
void prefer_passive_threads(char** argv) {
  // This also ends the restart: the new process finds OMP_WAIT_POLICY set and returns here.
  if (std::getenv("OMP_WAIT_POLICY") != nullptr || std::getenv("GOMP_SPINCOUNT") != nullptr) return;
  // If the variable cannot be set, the restarted process would not find it and would restart again
  // without end, so no exec is tried.
  if (::setenv("OMP_WAIT_POLICY", "passive", 1) != 0) return;
  ::execv("/proc/self/exe", argv);
  // exec failed: run on with the runtime's own policy.
}

}  // namespace

// The order matters: the exec replaces the whole process and must come before MPI is started, and
// Open MPI reads its OMPI_MCA_ variables while starting. MPI_THREAD_FUNNELED means that only the
// main thread may make MPI calls, whatever the other threads do.
MpiSession::MpiSession(int& argc, char**& argv) {
  prefer_passive_threads(argv);
  prefer_shared_memory();
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  // Errors are returned, not fatal: they become exceptions (check()).
  MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
}

// No MPI call may follow, so the session must outlive every MpiJob that still communicates.
MpiSession::~MpiSession() { MPI_Finalize(); }

// The text has no length field, as the message's own size gives it: kIo with "no file" is 4 + 7 =
// 11 bytes.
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

// Answers a chunk with a failure instead of values: the head, then the bytes of pack_failure. The
// chunk number lets the answer be matched to its request.
std::vector<char> pack_values_failure(std::int64_t chunk, std::int64_t point, const FailureText& f) {
  const ValuesHead head{chunk, 1, point, 0};
  const std::vector<char> text = pack_failure(f);
  std::vector<char> b(sizeof head + text.size());
  std::memcpy(b.data(), &head, sizeof head);
  std::memcpy(b.data() + sizeof head, text.data(), text.size());
  return b;
}

// MPI must be running already, so an MpiSession has to be made first.
MpiJob::MpiJob(DescribeFailure describe_fn, RethrowFailure rethrow_fn) : describe_(describe_fn), rethrow_(rethrow_fn) {
  check(MPI_Comm_rank(MPI_COMM_WORLD, &rank_), "MPI_Comm_rank");
  check(MPI_Comm_size(MPI_COMM_WORLD, &size_), "MPI_Comm_size");
}

// Never returns. settled_ is set before the throw, so that a stop_workers call made while handling
// the exception on rank 0 sends nothing more.
void MpiJob::settle(const FailureText& f) {
  settled_ = true;
  rethrow_(f);
  throw std::runtime_error(f.message);  // a rethrow function that returned
}

// Only the text changes, to "MPI rank 2 of 4: ..." for example; the kind stays, so the same
// exception type is thrown in the end.
FailureText MpiJob::from_rank(int r, FailureText f) const {
  f.message = "MPI rank " + std::to_string(r) + " of " + std::to_string(size_) + ": " + f.message;
  return f;
}

// Takes rank 0's next message whatever its tag. A stop is thrown here as rank 0's failure, so
// callers see only the other tags.
MpiJob::Message MpiJob::await_root() {
  MPI_Status st;
  probe_patiently(0, MPI_ANY_TAG, &st);
  Message m;
  m.tag = st.MPI_TAG;
  m.bytes = receive_probed(&st);
  if (m.tag == mpi_tag::stop) settle(unpack_failure(m.bytes.data(), m.bytes.size()));
  return m;
}

void MpiJob::send(int to, int tag, const std::vector<char>& bytes) const {
  check(MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, to, tag, MPI_COMM_WORLD), "MPI_Send");
}

// Keeps a failed worker in the protocol, as rank 0 may still wait for its answers; leaving at once
// could block rank 0 for good. It returns normally once the job is ending.
void MpiJob::fail(const FailureText& f) {
  send(0, mpi_tag::failed, pack_failure(f));
  // Rank 0 may be handing out points already, or waiting for results: every
  // request is answered with the failure until rank 0 ends the job.
  for (;;) {
    MPI_Status st;
    probe_patiently(0, MPI_ANY_TAG, &st);
    const std::vector<char> bytes = receive_probed(&st);
    if (st.MPI_TAG == mpi_tag::chunk) {
      ChunkHead head;
      std::memcpy(&head, bytes.data(), sizeof head);
      // Point 0 is named because none of the chunk's points was evaluated.
      send(0, mpi_tag::values, pack_values_failure(head.chunk, 0, f));
    } else if (st.MPI_TAG == mpi_tag::end) {
      std::int64_t failed = 0;
      std::memcpy(&failed, bytes.data(), sizeof failed);
      // Zero means that the iteration ended well, without this rank's failure being met in a
      // chunk; another iteration may follow, so the loop goes on answering.
      if (failed != 0) break;  // the iteration failed: the job ends
    } else {
      break;  // stop, all, finish: the job ends
    }
  }
  settled_ = true;
}

// For rank 0 only. The flag is set before sending, so a second call, or one after a normal finish,
// does not write to workers that no longer listen.
void MpiJob::stop_workers(const FailureText& f) {
  if (settled_ || size_ == 1) return;
  settled_ = true;
  const std::vector<char> bytes = pack_failure(f);
  for (int w = 1; w < size_; ++w) send(w, mpi_tag::stop, bytes);
}

// No rank leaves before all have reported: each worker sends done (or failed, from fail()) and
// waits for rank 0's verdict. A worker that finished its own work can thus still throw here
// because of another rank.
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
  // One message is taken from every worker even after a failure, so that none is left unreceived.
  // The lowest failing rank wins: if ranks 2 and 3 of 4 fail, all report rank 2's error, whichever
  // came first.
  for (int w = 1; w < size_; ++w) {
    MPI_Status st;
    probe_patiently(w, MPI_ANY_TAG, &st);
    const std::vector<char> bytes = receive_probed(&st);
    if (st.MPI_TAG == mpi_tag::failed && !failed) {
      failed = true;
      first = from_rank(w, unpack_failure(bytes.data(), bytes.size()));
    }
  }
  if (failed) {
    stop_workers(first);
    rethrow_(first);
    throw std::runtime_error(first.message);
  }
  for (int w = 1; w < size_; ++w) send(w, mpi_tag::finish, {});
  settled_ = true;
}

// Every rank must call this at the same point of the program, since it consists of collective
// calls that wait for all. Rank 0 alone compares, then shares the verdict, so that all ranks go on
// or all throw the same error of the given kind.
void MpiJob::check_same_inputs(const InputPrints& mine, std::int32_t kind) {
  if (size_ == 1) return;
  const std::vector<char> bytes = pack_prints(mine.items());
  const int n = static_cast<int>(bytes.size());
  // Only rank 0 receives lengths; the other ranks keep one unused element.
  std::vector<int> counts(root() ? static_cast<std::size_t>(size_) : 1, 0);
  check(MPI_Gather(&n, 1, MPI_INT, counts.data(), 1, MPI_INT, 0, MPI_COMM_WORLD), "MPI_Gather");
  std::vector<int> starts(counts.size(), 0);
  std::vector<char> all;
  if (root()) {
    std::size_t total = 0;
    for (std::size_t r = 0; r < counts.size(); ++r) {
      // Each rank's bytes start where the previous rank's end: lengths 28, 40 and 28 give starts
      // 0, 28 and 68.
      starts[r] = static_cast<int>(total);
      total += static_cast<std::size_t>(counts[r]);
    }
    all.resize(std::max<std::size_t>(total, 1));
  }
  check(MPI_Gatherv(bytes.data(), n, MPI_BYTE, all.data(), counts.data(), starts.data(), MPI_BYTE, 0, MPI_COMM_WORLD),
        "MPI_Gatherv");
  std::string verdict;
  if (root()) {
    int others = 0;
    for (int r = 1; r < size_; ++r) {
      const auto u = static_cast<std::size_t>(r);
      const std::string d =
          difference(mine.items(), unpack_prints(all.data() + starts[u], static_cast<std::size_t>(counts[u])), r);
      // Only the first differing rank is described and the rest are counted: if ranks 2, 3 and 5
      // differ, the text explains rank 2 and adds "(and 2 more ranks differ)".
      if (d.empty()) continue;
      if (verdict.empty()) {
        verdict = "MPI rank " + std::to_string(r) + " of " + std::to_string(size_) +
                  " read other inputs than rank 0: " + d;
      } else {
        ++others;
      }
    }
    if (others > 0) verdict += " (and " + std::to_string(others) + " more rank" + (others > 1 ? "s differ)" : " differs)");
    if (!verdict.empty()) {
      verdict += "; start every rank in the same folder, with the same options, the same environment and the same data";
    }
  }
  // The length goes first, because the other ranks must size their string before the text can
  // arrive. Length 0 means equal inputs, and then no rank enters the second broadcast.
  int length = static_cast<int>(verdict.size());
  check(MPI_Bcast(&length, 1, MPI_INT, 0, MPI_COMM_WORLD), "MPI_Bcast");
  verdict.resize(static_cast<std::size_t>(length));
  if (length > 0) check(MPI_Bcast(verdict.data(), length, MPI_CHAR, 0, MPI_COMM_WORLD), "MPI_Bcast");
  if (length > 0) settle({kind, verdict});
}

}  // namespace ruxa
