// Helpers of the integrator tests: lines of printed text, bitwise comparison
// of results and sums, generator states, and an evaluator that keeps the
// sums of the last iteration it evaluated.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "integration/random.hpp"
#include "integration/vegas.hpp"
#include "integration/vegas_batch.hpp"

namespace ruxa::vegas_test {

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The bit pattern of a double: equal patterns mean the same number, sign of
// zero and NaN payload included.
inline std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

inline void expect_identical(const VegasResult& a, const VegasResult& b) {
  EXPECT_EQ(bits(a.integral), bits(b.integral)) << a.integral << " vs " << b.integral;
  EXPECT_EQ(bits(a.stddev), bits(b.stddev)) << a.stddev << " vs " << b.stddev;
  EXPECT_EQ(bits(a.chi2), bits(b.chi2)) << a.chi2 << " vs " << b.chi2;
  EXPECT_EQ(bits(a.itersd), bits(b.itersd)) << a.itersd << " vs " << b.itersd;
  EXPECT_EQ(a.iterations, b.iterations);
  EXPECT_EQ(bits(a.calls), bits(b.calls));
}

inline void expect_identical(const BinTable& a, const BinTable& b, const char* what) {
  for (std::size_t j = 0; j < a.size(); ++j) {
    for (std::size_t i = 0; i < a[j].size(); ++i) {
      if (bits(a[j][i]) != bits(b[j][i])) {
        ADD_FAILURE() << what << "[" << j << "][" << i << "]: " << a[j][i] << " vs " << b[j][i];
        return;
      }
    }
  }
}

inline void expect_identical(const IterationSums& a, const IterationSums& b) {
  EXPECT_EQ(bits(a.ti), bits(b.ti)) << a.ti << " vs " << b.ti;
  EXPECT_EQ(bits(a.tsi), bits(b.tsi)) << a.tsi << " vs " << b.tsi;
  expect_identical(a.delti, b.delti, "delti");
  expect_identical(a.convce, b.convce, "convce");
  EXPECT_EQ(a.nhits, b.nhits);
}

// Two generators are in the same state when their next draws agree forever.
inline bool same_state(const RandomGenerator& a, const RandomGenerator& b) {
  const Set1& x = a.set1();
  const Set1& y = b.set1();
  for (std::size_t n = 0; n < x.lagtab.size(); ++n) {
    if (std::bit_cast<std::uint32_t>(x.lagtab[n]) != std::bit_cast<std::uint32_t>(y.lagtab[n])) return false;
  }
  return std::bit_cast<std::uint32_t>(x.cseq) == std::bit_cast<std::uint32_t>(y.cseq) &&
         std::bit_cast<std::uint32_t>(x.cdec) == std::bit_cast<std::uint32_t>(y.cdec) &&
         std::bit_cast<std::uint32_t>(x.cmod) == std::bit_cast<std::uint32_t>(y.cmod) && x.ilag == y.ilag &&
         x.jlag == y.jlag;
}

// Evaluates one point after the other and keeps the sums of the last
// iteration it ran, the sums the integrator refines and prints from.
class RecordingEvaluator final : public BatchEvaluator {
 public:
  void evaluate(Integrand f, const Batch& batch, std::span<double> fx) const override {
    SerialEvaluator{}.evaluate(f, batch, fx);
  }
  void run_iteration(Integrand f, Sampler& sampler, Accumulator& acc, Batch& batch,
                     std::vector<double>& fx) const override {
    BatchEvaluator::run_iteration(f, sampler, acc, batch, fx);
    last_ = acc.sums();
  }
  const IterationSums& last() const { return last_; }

 private:
  mutable IterationSums last_{};
};

}  // namespace ruxa::vegas_test
