#include "integration/random.hpp"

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

}  // namespace ruxa
