#include "run/threads.hpp"

#include <sched.h>
#include <sys/resource.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <string>

#include "common/error.hpp"

namespace ruxa {
namespace {

// CPUs allowed by the quota of the control group, or 0 when there is none:
// cgroup v2 "cpu.max" ("max 100000" or "<quota> <period>"), else cgroup v1
// cfs_quota_us / cfs_period_us.
int quota_cores() {
  double quota = 0.0;
  double period = 0.0;
  {
    std::ifstream v2("/sys/fs/cgroup/cpu.max");
    std::string q;
    if (v2 >> q >> period && q != "max") quota = std::stod(q);
  }
  if (quota <= 0.0) {
    std::ifstream q1("/sys/fs/cgroup/cpu/cpu.cfs_quota_us");
    std::ifstream p1("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
    if (!(q1 >> quota && p1 >> period)) quota = 0.0;
  }
  if (quota <= 0.0 || period <= 0.0) return 0;
  return static_cast<int>(std::ceil(quota / period));
}

}  // namespace

int usable_cores() {
  int cores = 1;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) cores = CPU_COUNT(&set);
  try {
    const int quota = quota_cores();
    if (quota > 0 && quota < cores) cores = quota;
  } catch (const std::exception&) {
    // An unreadable quota file: the affinity alone counts.
  }
  return cores < 1 ? 1 : cores;
}

int thread_ceiling() {
  int ceiling = kMaxThreads;
  rlimit limit{};
  // The process limit counts every thread of the user; a run needs a few besides its own.
  if (::getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < static_cast<rlim_t>(ceiling) + 16) {
    ceiling = limit.rlim_cur > 16 ? static_cast<int>(limit.rlim_cur - 16) : 1;
  }
  return ceiling;
}

int threads_from_environment(std::optional<std::string_view> value) {
  if (!value) return usable_cores();
  int n = 0;
  const char* first = value->data();
  const char* last = first + value->size();
  const auto [end, ec] = std::from_chars(first, last, n);
  if (value->empty() || ec != std::errc{} || end != last || n < 1) {
    throw SettingError("RUXA_THREADS='" + std::string(*value) +
                       "' is not a positive integer: give the number of threads (for example RUXA_THREADS=4), "
                       "or leave it unset to use every core this process may use (" +
                       std::to_string(usable_cores()) + " here)");
  }
  if (const int ceiling = thread_ceiling(); n > ceiling) {
    throw SettingError("RUXA_THREADS='" + std::string(*value) + "' is more threads than a run starts: at most " +
                       std::to_string(ceiling) +
                       (ceiling < kMaxThreads ? " (the process limit RLIMIT_NPROC, ulimit -u, less a few)" : "") +
                       "; this process may use " + std::to_string(usable_cores()) +
                       " cores, and more threads than cores gain nothing");
  }
  return n;
}

}  // namespace ruxa
