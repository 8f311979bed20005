#include "integration/random.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/error.hpp"

namespace ruxa {

void RandomGenerator::rstart(std::int32_t i, std::int32_t j, std::int32_t k, std::int32_t l) {
  if (i < 0 || i > 178) throw StopError("FIRST SEED .LT.0 OR .GT.178");
  if (j < 0 || j > 178) throw StopError("SECOND SEED .LT.0 OR .GT.178");
  if (k < 0 || k > 178) throw StopError("THIRD SEED .LT.0 OR .GT.178");
  if (l < 0 || l > 168) throw StopError("FOURTH SEED .LT.0 OR .GT.168");
  if (i == 1 && j == 1 && k == 1) throw StopError("FIRST, SECOND AND THIRD SEEDS ARE ALL EQUAL TO 1");

  set1_.ilag = 97;
  set1_.jlag = 33;
  // Each table entry takes 24 bits, most significant first. A bit comes from
  // the product of the three-lag product sequence m (mod 179) and the
  // congruential sequence l (mod 169): it is set when (l*m) mod 64 >= 32.
  for (float& entry : set1_.lagtab) {
    float s = 0.0f;
    float t = 0.5f;
    for (int bit = 0; bit < 24; ++bit) {
      const std::int32_t m = ((i * j) % 179) * k % 179;
      i = j;
      j = k;
      k = m;
      l = (53 * l + 1) % 169;
      if ((l * m) % 64 >= 32) s = s + t;
      t = 0.5f * t;
    }
    entry = s;
  }
  set1_.cseq = 362436.0f / 16777216.0f;
  set1_.cdec = 7654321.0f / 16777216.0f;
  set1_.cmod = 16777213.0f / 16777216.0f;
}

namespace {

constexpr std::size_t kLags = 97;        // the long lag; the table holds the last 97 values
constexpr std::size_t kShortLag = 33;
constexpr std::size_t kFillBlock = 1024;  // values per pass through the linear history
constexpr std::size_t kSequenceStride = 8;
constexpr float kTwo24 = 16777216.0f;

// The values of the generator are multiples of 2^-24 below 1: as integers
// they are exact, and so is every float operation on them below.
std::int64_t units(float v) { return static_cast<std::int64_t>(v * kTwo24); }

// What a difference of two such values needs added to come back into the
// range: the modulus when it is negative, else 0. Adding 0 changes no value
// (a difference is never -0), and an addition that is always done, of one
// of two constants, is what the compiler can put in vector lanes without
// changing the floating-point exceptions raised.
inline float wrap(float difference, float modulus) { return difference < 0.0f ? modulus : 0.0f; }

}  // namespace

void RandomGenerator::fill(std::span<double> out) {
  Set1& s = set1_;
  // The lagged values in the order they were made: history[k] is the value
  // made 97 - k steps ago, so that step m makes history[97 + m] from
  // history[m] (97 back) and history[m + 64] (33 back). Entry ilag of the
  // table is the value 97 steps back, entry ilag + j (cyclically) the one
  // j steps back; entry jlag, 33 entries on, the one 33 steps back.
  std::array<float, kLags + kFillBlock> history;
  // history[k] is table entry ilag - k for k < ilag, entry ilag - k + 97 after.
  const auto each_slot = [&s](auto&& visit) {
    const auto i = static_cast<std::size_t>(s.ilag);
    for (std::size_t k = 0; k < i; ++k) visit(k, i - 1 - k);
    for (std::size_t k = i; k < kLags; ++k) visit(k, i - 1 - k + kLags);
  };
  each_slot([&](std::size_t k, std::size_t entry) { history[k] = s.lagtab[entry]; });

  // The sequence term 8 steps on: the term less 8 decrements, modulo cmod.
  const std::int64_t mod = units(s.cmod);
  const float cdec8 = static_cast<float>(kSequenceStride * units(s.cdec) % mod) / kTwo24;
  std::array<float, kFillBlock> cseq;
  float c = s.cseq;

  std::size_t done = 0;
  while (done < out.size()) {
    const std::size_t n = std::min(kFillBlock, out.size() - done);
    for (std::size_t m = 0; m < n; ++m) {
      const float u = history[m] - history[m + kLags - kShortLag];
      history[kLags + m] = u + wrap(u, 1.0f);
    }
    const std::size_t head = std::min(kSequenceStride, n);
    for (std::size_t m = 0; m < head; ++m) {
      c = c - s.cdec;
      c = c + wrap(c, s.cmod);
      cseq[m] = c;
    }
    for (std::size_t m = head; m < n; ++m) {
      const float t = cseq[m - kSequenceStride] - cdec8;
      cseq[m] = t + wrap(t, s.cmod);
    }
    c = cseq[n - 1];
    double* to = out.data() + done;
    for (std::size_t m = 0; m < n; ++m) {
      const float u = history[kLags + m] - cseq[m];
      to[m] = static_cast<double>(u + wrap(u, 1.0f));
    }
    std::copy(history.begin() + static_cast<std::ptrdiff_t>(n),
              history.begin() + static_cast<std::ptrdiff_t>(n + kLags), history.begin());
    // The lags move back by n steps, cyclically in 1..97.
    const auto back = static_cast<std::int32_t>(n % kLags);
    s.ilag = (s.ilag - 1 - back + static_cast<std::int32_t>(kLags)) % static_cast<std::int32_t>(kLags) + 1;
    s.jlag = (s.jlag - 1 - back + static_cast<std::int32_t>(kLags)) % static_cast<std::int32_t>(kLags) + 1;
    done += n;
  }
  s.cseq = c;
  each_slot([&](std::size_t k, std::size_t entry) { s.lagtab[entry] = history[k]; });
}

}  // namespace ruxa
