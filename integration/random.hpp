// The universal random number generator of Marsaglia, Zaman and Tsang: a
// lagged Fibonacci generator (lags 97 and 33, subtraction modulo 1) combined
// with an arithmetic sequence subtracted modulo 16777213/16777216.
//
// Every value is a multiple of 2^-24 in [0, 1), so all arithmetic of the
// generator is exact in single precision, which is the precision of its table
// and of its result.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace ruxa {

// The whole state of the generator (the `set1` record).
struct Set1 {
  // Lagged values; entry n (1..97) of the table is lagtab[n - 1].
  std::array<float, 97> lagtab{};
  float cseq = 362436.0f / 16777216.0f;   // current term of the arithmetic sequence
  float cdec = 7654321.0f / 16777216.0f;  // its decrement
  float cmod = 16777213.0f / 16777216.0f; // its modulus
  std::int32_t ilag = 97;                 // first lag index, 1..97
  std::int32_t jlag = 33;                 // second lag index, 1..97
};

class RandomGenerator {
 public:
  // The state before the first rstart is an all-zero table with the start
  // lags and constants: defined and memory-safe, but not a useful stream.
  RandomGenerator() = default;

  // Seeds the generator. Seeds i, j, k must lie in 0..178 and l in 0..168,
  // and i, j, k must not all be 1; otherwise throws StopError with the stop
  // text and leaves the state unchanged.
  void rstart(std::int32_t i, std::int32_t j, std::int32_t k, std::int32_t l);

  // Advances by one step and returns the new value, a multiple of 2^-24 in [0, 1).
  // Defined here so that the sampler's loop inlines it.
  float univ();

  // univ widened to double: the draw the integrator uses, one per axis.
  double randm() { return static_cast<double>(univ()); }

  // The next out.size() draws of randm, bit for bit, leaving the state as
  // that many calls would, but computed a block at a time: a new lagged value
  // depends on values 33 and 97 steps back, so up to 33 of them are
  // independent and go through the vector unit together, and the term of the
  // arithmetic sequence n steps on is the one 8 steps back less 8 decrements.
  // No branch depends on the values.
  void fill(std::span<double> out);

  const Set1& set1() const { return set1_; }

 private:
  Set1 set1_;
};

inline float RandomGenerator::univ() {
  float& first = set1_.lagtab[static_cast<std::size_t>(set1_.ilag - 1)];
  const float second = set1_.lagtab[static_cast<std::size_t>(set1_.jlag - 1)];
  float u = first - second;
  if (u < 0.0f) u = u + 1.0f;
  first = u;
  set1_.ilag = set1_.ilag - 1;
  if (set1_.ilag == 0) set1_.ilag = 97;
  set1_.jlag = set1_.jlag - 1;
  if (set1_.jlag == 0) set1_.jlag = 97;
  set1_.cseq = set1_.cseq - set1_.cdec;
  if (set1_.cseq < 0.0f) set1_.cseq = set1_.cseq + set1_.cmod;
  u = u - set1_.cseq;
  if (u < 0.0f) u = u + 1.0f;
  return u;
}

}  // namespace ruxa
