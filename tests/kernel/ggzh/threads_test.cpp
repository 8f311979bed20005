// QCDLoop's integral objects remember their last call and are not safe to
// share; the wrapper gives each thread its own. Evaluated concurrently on
// several threads, the amplitudes are bit for bit the serial ones (and the
// ThreadSanitizer build sees no race, including the library's banner
// singleton, which the first call sets up under a once-flag).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernel/ggzh/amplitude.hpp"
#include "kernel/ggzh/loop_integrals.hpp"

namespace ruxa::ggzh {
namespace {

TEST(GgzhThreads, SameBitsOnEveryThread) {
  const Parameters p;
  std::vector<double> s, c;
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 8; ++j) {
      s.push_back(std::pow(230.0 + 180.0 * i, 2));
      c.push_back(-0.95 + 0.27 * j);
    }
  }
  std::vector<double> serial(s.size()), parallel(s.size(), -1.0);
  for (std::size_t i = 0; i < s.size(); ++i) serial[i] = squared_matrix_element(p, s[i], c[i]);
  const long n = static_cast<long>(s.size());
  for (int round = 0; round < 3; ++round) {
#pragma omp parallel for num_threads(6) schedule(dynamic, 1)
    for (long j = 0; j < n; ++j) {
      const auto i = static_cast<std::size_t>(j);
      // Interleave other integrals on the same thread, so that each object's cache is exercised.
      (void)c0(0.0, 0.0, s[(i + 7) % s.size()], p.mt * p.mt);
      parallel[i] = squared_matrix_element(p, s[i], c[i]);
    }
    for (std::size_t i = 0; i < s.size(); ++i) ASSERT_EQ(parallel[i], serial[i]) << "point " << i << " round " << round;
  }
}

}  // namespace
}  // namespace ruxa::ggzh
