// Position of a value in an increasing grid by a direct look-up: the highest
// node not above the value, as bisection finds it, from a guess read off the
// value's leading bits and a short walk to the answer.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ruxa {

// Bisection: the highest index i in 0..n with nodes[i] <= value, or -1
// (also for a NaN value). The nodes must not decrease.
inline std::int32_t highest_node_not_above(std::span<const double> nodes, std::int32_t n, double value) {
  std::int32_t lo = -1;
  std::int32_t hi = n + 1;
  while (hi - lo > 1) {
    const std::int32_t mid = (hi + lo) / 2;
    if (value >= nodes[static_cast<std::size_t>(mid)]) lo = mid;
    else hi = mid;
  }
  return lo;
}

// For a grid of positive nodes 1..n (node 0 may be 0): the buckets are the
// leading 17 bits of a positive double (sign, exponent and five mantissa
// bits), 32 per factor of two, from the bucket of node 1 on. Each bucket
// keeps the answer at its lowest value; a value is at most a few nodes
// beyond it in the grids of the CTEQ6 tables.
class NodeLookup {
 public:
  static constexpr std::size_t kMaxBuckets = 4096;

  // No grid: every value is below it (-1).
  NodeLookup() = default;
  // `nodes` must increase and outlive the look-up; nodes 0..n are used, n < 127.
  NodeLookup(std::span<const double> nodes, std::int32_t n) : nodes_(nodes), n_(n) {
    direct_ = n >= 1 && nodes[1] > 0.0;
    if (!direct_) return;
    base_ = key(nodes[1]);
    const std::uint64_t top = key(nodes[static_cast<std::size_t>(n)]);
    buckets_ = static_cast<std::size_t>(std::min<std::uint64_t>(top - base_ + 1, kMaxBuckets));
    for (std::size_t b = 0; b < buckets_; ++b) {
      const double low = std::bit_cast<double>((base_ + b) << shift);
      guess_[b] = static_cast<std::int8_t>(highest_node_not_above(nodes_, n_, low));
    }
  }

  // highest_node_not_above(nodes, n, value), the same index.
  std::int32_t find(double value) const {
    // Zero, negative and NaN values (and grids without a positive node 1) by bisection.
    if (!direct_ || !(value > 0.0)) return highest_node_not_above(nodes_, n_, value);
    const std::uint64_t k = key(value);
    const std::size_t b = k < base_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(k - base_, buckets_ - 1));
    std::int32_t j = guess_[b];
    while (j < n_ && value >= nodes_[static_cast<std::size_t>(j + 1)]) ++j;
    while (j >= 0 && !(value >= nodes_[static_cast<std::size_t>(j)])) --j;
    return j;
  }

 private:
  static constexpr int shift = 47;
  // Increasing with a positive double: its bits read as an unsigned integer.
  static std::uint64_t key(double positive) { return std::bit_cast<std::uint64_t>(positive) >> shift; }

  std::span<const double> nodes_;
  std::int32_t n_ = -1;
  bool direct_ = false;
  std::uint64_t base_ = 0;
  std::size_t buckets_ = 0;
  std::array<std::int8_t, kMaxBuckets> guess_{};
};

}  // namespace ruxa
