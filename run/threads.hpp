// How many threads a run uses.
#pragma once

#include <optional>
#include <string_view>

namespace ruxa {

// The cores this process may run on: its CPU affinity, further limited by a
// CPU quota of its control group (a container limit), at least 1.
int usable_cores();

// The most threads a run starts: kMaxThreads, or fewer when the process
// limit on threads (RLIMIT_NPROC) would not let the thread runtime start
// them (it cannot report that failure: the program would crash).
inline constexpr int kMaxThreads = 1024;
int thread_ceiling();

// The thread count from the value of RUXA_THREADS: unset (nullopt) means
// usable_cores(); otherwise a positive decimal integer of at most
// thread_ceiling(). Anything else (0, -1, "abc", an empty value, "4x",
// 100000) throws SettingError naming the variable and the value.
int threads_from_environment(std::optional<std::string_view> value);

}  // namespace ruxa
