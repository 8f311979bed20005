#include "kernel/vh/scales.hpp"

#include <string>

#include "common/error.hpp"

namespace ruxa::vh {

namespace {

// The index of v among the first `size` entries, appended when new; the new
// entry remembers pair k as its first user.
std::size_t find_or_add(std::array<double, kMaxScales>& list, std::array<std::size_t, kMaxScales>& first,
                        std::size_t& size, double v, std::size_t k) {
  for (std::size_t i = 0; i < size; ++i)
    if (list[i] == v) return i;
  list[size] = v;
  first[size] = k;
  return size++;
}

}  // namespace

ScaleSet::ScaleSet(std::span<const ScalePair> pairs) : npairs_(pairs.size()) {
  if (pairs.size() > kMaxScales) {
    throw Error("a cross-section point holds at most " + std::to_string(kMaxScales) + " scale pairs, not " +
                std::to_string(pairs.size()));
  }
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    fi_[k] = find_or_add(xf_, fk_, nf_, pairs[k].xi_f, k);
    ri_[k] = find_or_add(xr_, rk_, nr_, pairs[k].xi_r, k);
  }
}

}  // namespace ruxa::vh
