#include "xs/mpi_main.hpp"

#include <mpi.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "integration/mpi_job.hpp"
#include "run/mpi_main.hpp"
#include "xs/config.hpp"
#include "xs/exit_status.hpp"
#include "xs/pdf_source.hpp"

namespace ruxa::xs {
namespace {

// A failure crosses between the ranks as the exit status it leads to and
// its message; it is thrown again as an error of that status.
FailureText describe(std::exception_ptr e) {
  const int status = exit_status(e);
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return {status, x.what()};
  } catch (...) {
    return {status, "an exception that is not a std::exception"};
  }
}

[[noreturn]] void rethrow(const FailureText& f) {
  switch (f.kind) {
    case kStatusUsage: throw UsageError(f.message);
    case kStatusFiles: throw IoError(f.message);
    case kStatusIntegration: throw IntegrationError(f.message);
    default: throw std::runtime_error(f.message);
  }
}

// RUXA_MPI_TEST_FAULT=<rank>:error|signal|setup, for the tests of failing
// ranks: the first point of that rank fails (error), the rank dies by
// SIGKILL before its results are sent (signal), or its set-up fails (setup:
// the densities cannot be read there, as on a node without the data).
struct Fault {
  int rank = -1;
  bool signal = false;
  bool setup = false;
};

Fault fault_from_environment() {
  const char* v = std::getenv("RUXA_MPI_TEST_FAULT");
  if (v == nullptr) return {};
  const std::string_view s(v);
  const auto colon = s.find(':');
  Fault f;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + (colon == std::string_view::npos ? 0 : colon), f.rank);
  const std::string_view kind = colon == std::string_view::npos ? std::string_view() : s.substr(colon + 1);
  f.signal = kind == "signal";
  f.setup = kind == "setup";
  if (ec != std::errc{} || end != s.data() + colon || f.rank < 0 ||
      (kind != "error" && kind != "signal" && kind != "setup")) {
    throw UsageError("RUXA_MPI_TEST_FAULT='" + std::string(s) + "' is not <rank>:error|signal|setup");
  }
  return f;
}

class Writer {
 public:
  template <class T>
  void put(const T& v) {
    const auto* p = reinterpret_cast<const char*>(&v);
    bytes.insert(bytes.end(), p, p + sizeof v);
  }
  void put_doubles(const std::vector<double>& v) {
    put(static_cast<std::int64_t>(v.size()));
    const auto* p = reinterpret_cast<const char*>(v.data());
    bytes.insert(bytes.end(), p, p + v.size() * sizeof(double));
  }
  std::vector<char> bytes;
};

class Reader {
 public:
  explicit Reader(const std::vector<char>& b) : b_(b) {}
  template <class T>
  T get() {
    T v{};
    need(sizeof v);
    std::memcpy(&v, b_.data() + at_, sizeof v);
    at_ += sizeof v;
    return v;
  }
  std::vector<double> get_doubles() {
    const auto n = static_cast<std::size_t>(get<std::int64_t>());
    need(n * sizeof(double));
    std::vector<double> v(n);
    std::memcpy(v.data(), b_.data() + at_, n * sizeof(double));
    at_ += n * sizeof(double);
    return v;
  }
  bool more() const { return at_ < b_.size(); }
  const char* rest() const { return b_.data() + at_; }
  std::size_t left() const { return b_.size() - at_; }

 private:
  void need(std::size_t n) const {
    if (at_ + n > b_.size()) throw Error("MPI: a results message ends early");
  }
  const std::vector<char>& b_;
  std::size_t at_ = 0;
};

void put_result(Writer& w, std::int64_t i, const PointResult& r) {
  w.put(i);
  w.put(static_cast<std::int64_t>((r.converged ? 1 : 0) | (r.knot_panels ? 2 : 0)));  // two flags
  w.put(static_cast<std::uint64_t>(r.evaluations));
  w.put_doubles(r.value);
  w.put_doubles(r.error);
}

std::int64_t get_result(Reader& rd, std::vector<PointResult>& results) {
  const auto i = rd.get<std::int64_t>();
  if (i < 0 || static_cast<std::size_t>(i) >= results.size()) throw Error("MPI: a result of an unknown point");
  PointResult& r = results[static_cast<std::size_t>(i)];
  const auto flags = rd.get<std::int64_t>();
  r.converged = (flags & 1) != 0;
  r.knot_panels = (flags & 2) != 0;
  r.evaluations = static_cast<std::size_t>(rd.get<std::uint64_t>());
  r.value = rd.get_doubles();
  r.error = rd.get_doubles();
  return i;
}

// Points dealt out by their cost, the same on every rank (no messages): the
// costliest first, each to the rank with the least cost so far; among ranks
// of equal cost, to the one dealt a point last (the lowest rank at the
// start), so that a run of points of equal weight is dealt to and fro
// (0 1 2 3 3 2 1 0 ...). The weights (run()) are the cost model: per point
// the processes of its group. The true cost of the points of a scan drifts
// smoothly along it (at NNLO with 7 pairs ZH at 110 GeV takes 1.9 times as
// long as at 185 GeV, W+H,W-H 1.06 times, measured on one core), and the
// to-and-fro deal gives each rank cheap and dear ends of such a drift alike.
// Results are gathered on rank 0 and sent to all.
class MpiShare final : public PointShare {
 public:
  MpiShare(MpiJob& job, Fault fault) : job_(job), fault_(fault) {}

  void plan(const std::vector<double>& weights) override {
    std::vector<std::size_t> order(weights.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return weights[a] > weights[b]; });
    const auto ranks = static_cast<std::size_t>(job_.size());
    std::vector<double> load(ranks, 0.0);
    std::vector<std::ptrdiff_t> last(ranks, -1);  // when each rank was last dealt a point
    owner_.assign(weights.size(), 0);
    std::ptrdiff_t dealt = 0;
    for (std::size_t i : order) {
      std::size_t r = 0;
      for (std::size_t q = 1; q < ranks; ++q) {
        if (load[q] < load[r] || (load[q] == load[r] && last[q] > last[r])) r = q;
      }
      owner_[i] = static_cast<int>(r);
      load[r] += weights[i];
      last[r] = dealt++;
    }
  }

  bool fails_at_setup() const { return fault_.setup && fault_.rank == job_.rank(); }

  bool mine(std::size_t i, std::size_t /*n*/) const override { return i < owner_.size() && owner_[i] == job_.rank(); }

  void exchange(std::vector<PointResult>& results, const std::vector<std::exception_ptr>& failures) override {
    const std::size_t n = results.size();
    // The first own failing point, if any.
    std::int64_t first = -1;
    FailureText text;
    for (std::size_t i = 0; i < n && first < 0; ++i) {
      if (!mine(i, n)) continue;
      if (fault_.rank == job_.rank() && !fault_.setup) {
        if (fault_.signal) std::raise(SIGKILL);
        first = static_cast<std::int64_t>(i);
        text = {4, "test fault: the point fails on MPI rank " + std::to_string(job_.rank())};
      } else if (failures[i]) {
        first = static_cast<std::int64_t>(i);
        text = describe(failures[i]);
      }
    }
    if (!job_.root()) {
      Writer w;
      w.put(first);
      if (first >= 0) {
        const std::vector<char> f = pack_failure(text);
        w.bytes.insert(w.bytes.end(), f.begin(), f.end());
      } else {
        for (std::size_t i = 0; i < n; ++i) {
          if (mine(i, n)) put_result(w, static_cast<std::int64_t>(i), results[i]);
        }
      }
      job_.send(0, mpi_tag::results, w.bytes);
      const MpiJob::Message m = job_.await_root();  // all results, or the job's failure (thrown)
      Reader rd(m.bytes);
      while (rd.more()) get_result(rd, results);
      return;
    }
    // Rank 0: its own first failure, then each worker's, in point order.
    std::int64_t first_point = first >= 0 ? first : std::numeric_limits<std::int64_t>::max();
    bool rank_failed = false;  // a worker failed outside the points
    FailureText failure = text;
    for (int w = 1; w < job_.size(); ++w) {
      MPI_Status st;
      probe_patiently(w, MPI_ANY_TAG, &st);
      int count = 0;
      MPI_Get_count(&st, MPI_BYTE, &count);
      std::vector<char> bytes(static_cast<std::size_t>(count));
      MPI_Recv(bytes.data(), count, MPI_BYTE, w, st.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
      if (st.MPI_TAG == mpi_tag::failed) {
        if (!rank_failed) failure = job_.from_rank(w, unpack_failure(bytes.data(), bytes.size()));
        rank_failed = true;
        continue;
      }
      Reader rd(bytes);
      const auto wf = rd.get<std::int64_t>();
      if (wf >= 0) {
        if (!rank_failed && wf < first_point) {
          first_point = wf;
          failure = job_.from_rank(w, unpack_failure(rd.rest(), rd.left()));
        }
      } else {
        while (rd.more()) get_result(rd, results);
      }
    }
    if (rank_failed || first_point != std::numeric_limits<std::int64_t>::max()) {
      job_.stop_workers(failure);
      job_.settle(failure);
    }
    Writer all;
    for (std::size_t i = 0; i < n; ++i) put_result(all, static_cast<std::int64_t>(i), results[i]);
    for (int w = 1; w < job_.size(); ++w) job_.send(w, mpi_tag::all, all.bytes);
  }

 private:
  MpiJob& job_;
  Fault fault_;
  std::vector<int> owner_;  // the rank of each point
};

class NullBuffer final : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// What the run of these arguments reads: the command line, RUXA_SEED, the
// run file, a classic card and the density data it names, or the densities
// of --pdf and --alphas-uncertainty: a CTEQ6 table, or of an LHAPDF set the
// member used and the set's .info file, and every file of the set's folder
// for --pdf-uncertainty, which reads every member (CT14nlo's 57 members,
// 82 MB, take 30 ms to hash from the page cache; from a cold network file
// system, the time to read them). Arguments that do not parse add only the
// command line: every rank then meets the same error and rank 0 reports it.
InputPrints inputs_of(int argc, char** argv) {
  InputPrints prints;
  std::string line;
  for (int i = 1; i < argc; ++i) {
    line += argv[i];
    line += '\0';
  }
  prints.add_text("the command line", line);
  const char* seed = std::getenv("RUXA_SEED");
  prints.add_text("the environment variable RUXA_SEED", seed != nullptr ? "set to " + std::string(seed) : "unset");
  try {
    const ParsedArgs args = parse_args(argc, argv);
    if (args.action != ParsedArgs::Action::run) return prints;
    const RunConfig& c = args.config;
    if (!c.run_file.empty()) prints.add_file("the run file " + c.run_file, c.run_file);
    if (!c.card.empty()) {
      const std::filesystem::path card(c.card);
      add_card_inputs(prints, card, card.parent_path().empty() ? std::filesystem::path(".") : card.parent_path());
      return prints;
    }
    for (const std::string* spec : {&c.pdf, &c.alphas_down, &c.alphas_up}) {
      if (spec->empty()) continue;
      try {
        const PdfSource pdf(*spec, c.pdf_path, c.ew.mz);
        const std::filesystem::path file(pdf.info().file);
        if (pdf.info().kind == "LHAPDF" && c.pdf_uncertainty && spec == &c.pdf) {
          prints.add_folder("the LHAPDF set " + pdf.info().name, file.parent_path());
        } else if (pdf.info().kind == "LHAPDF") {
          // One member is read: it and the set's settings.
          const std::string set = "the LHAPDF set " + pdf.info().name + ", file ";
          const std::string info = pdf.info().name + ".info";
          prints.add_file(set + info, file.parent_path() / info);
          prints.add_file(set + file.filename().string(), file);
        } else {
          prints.add_file("the CTEQ6 table " + file.filename().string(), file);
        }
      } catch (const std::exception&) {
        // Reported by the run itself.
      }
    }
  } catch (const std::exception&) {
  }
  return prints;
}

}  // namespace

int run_mpi_program(int argc, char** argv, ProgramBody body) {
  if (!launched_by_mpi()) return body(argc, argv, nullptr, true);
  MpiSession session(argc, argv);
  MpiJob job(describe, rethrow);
  if (job.size() == 1) return body(argc, argv, nullptr, true);

  // Every rank must read what rank 0 reads, before any point is shared.
  try {
    job.check_same_inputs(inputs_of(argc, argv), 3);
  } catch (const std::exception& e) {
    if (job.root()) std::cerr << "ruxa-xs: error: " << e.what() << "\n";
    return 3;
  }

  Fault fault;
  try {
    fault = fault_from_environment();
  } catch (const UsageError&) {
    // Every rank meets the same bad value: rank 0 reports it, as for an option.
  }
  MpiShare share(job, fault);
  // The workers write nothing: their standard output is dropped and their
  // standard error kept for a failure of their own.
  NullBuffer null_buffer;
  std::ostringstream errors;
  std::streambuf* const cout_buffer = std::cout.rdbuf();
  std::streambuf* const cerr_buffer = std::cerr.rdbuf();
  if (!job.root()) {
    std::cout.rdbuf(&null_buffer);
    std::cerr.rdbuf(errors.rdbuf());
  }
  int status = 0;
  if (std::getenv("RUXA_MPI_TEST_FAULT") != nullptr && fault.rank < 0) {
    if (job.root()) std::cerr << "ruxa-xs: error: RUXA_MPI_TEST_FAULT is not <rank>:error|signal|setup\n";
    status = 2;
  } else if (share.fails_at_setup()) {
    std::cerr << "ruxa-xs: error: test fault: the parton densities cannot be read on MPI rank " << job.rank() << "\n";
    status = 3;
  } else {
    status = body(argc, argv, &share, job.root());
  }
  try {
    if (status == 0) {
      job.finish();
    } else if (job.root()) {
      job.stop_workers({status, "stopped by rank 0"});
    } else if (!job.settled()) {
      // A failure of this worker alone: its message, without the program's prefix.
      std::string message = errors.str();
      const std::string prefix = "ruxa-xs: error: ";
      if (message.rfind(prefix, 0) == 0) message.erase(0, prefix.size());
      while (!message.empty() && message.back() == '\n') message.pop_back();
      job.fail({status, message});
    }
  } catch (const std::exception& e) {
    // finish() on rank 0: a worker that failed on its own.
    if (job.root()) std::cerr << "ruxa-xs: error: " << e.what() << "\n";
    const FailureText f = describe(std::current_exception());
    status = f.kind;
  }
  std::cout.rdbuf(cout_buffer);
  std::cerr.rdbuf(cerr_buffer);
  return status;
}

}  // namespace ruxa::xs
