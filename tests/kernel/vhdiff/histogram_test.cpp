// Histograms of the fiducial analysis: the bin of a value on an edge, the
// underflow and overflow that keep every weight, the selection by a second
// observable, and the merge of per-chunk histograms in chunk order, whose
// bits do not depend on the threads that filled the chunks.
#include <gtest/gtest.h>

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "kernel/vhdiff/histogram.hpp"

namespace ruxa::test {
namespace {

using namespace vhdiff;

HistogramSpec ptv_spec() { return {"ptv", Observable::ptv, {0.0, 75.0, 150.0, 250.0, 1.0e5}, std::nullopt}; }

TEST(VhHistogram, BinsUnderflowAndOverflowKeepEveryWeight) {
  struct Entry {
    double x, w;
    int bin;  // -1 underflow, -2 overflow
  };
  const std::vector<Entry> entries = {
      {0.0, 1.0, 0},       {74.9, 2.0, 0},    {75.0, 4.0, 1},  // an edge opens its bin
      {249.999, 8.0, 2},   {250.0, 16.0, 3},  {99999.0, 32.0, 3},
      {1.0e5, 64.0, -2},   {2.0e6, 128.0, -2}, {std::numeric_limits<double>::quiet_NaN(), 256.0, -2},
      {-1.0, 512.0, -1},
  };
  Histogram h(ptv_spec());
  std::vector<double> bins(4, 0.0);
  double under = 0.0, over = 0.0, all = 0.0;
  for (const Entry& e : entries) {
    h.fill_value(e.x, e.w);
    (e.bin == -1 ? under : e.bin == -2 ? over : bins[static_cast<std::size_t>(e.bin)]) += e.w;
    all += e.w;
  }
  for (std::size_t i = 0; i < bins.size(); ++i) EXPECT_EQ(h.bins()[i], bins[i]) << "bin " << i;
  EXPECT_EQ(h.underflow(), under);
  EXPECT_EQ(h.overflow(), over);
  EXPECT_EQ(h.total(), all);  // powers of two: exact sums
  EXPECT_EQ(h.bins_w2()[3], 16.0 * 16.0 + 32.0 * 32.0);
}

TEST(VhHistogram, SelectionEntersOnlyEventsInItsRange) {
  Histogram h({"jets_150_250", Observable::nextra, {0.0, 1.0, 100.0}, HistogramSelection{Observable::ptv, 150.0, 250.0}});
  Analysed a;
  a.nextra = 1;
  for (double ptv : {149.0, 150.0, 200.0, 250.0}) {
    a.ptv = ptv;
    h.fill(a, 1.0);
  }
  a.nextra = 0;
  a.ptv = 160.0;
  h.fill(a, 0.5);
  EXPECT_EQ(h.bins()[0], 0.5);
  EXPECT_EQ(h.bins()[1], 2.0);  // 150 and 200; 149 and 250 are outside
  EXPECT_EQ(h.total(), 2.5);
}

TEST(VhHistogram, RejectsEdgesThatDoNotIncrease) {
  const std::vector<std::vector<double>> bad = {{}, {1.0}, {0.0, 75.0, 75.0}, {150.0, 75.0},
                                                {0.0, std::numeric_limits<double>::infinity()}};
  for (const auto& edges : bad) {
    HistogramSpec s{"h", Observable::ptv, edges, std::nullopt};
    EXPECT_THROW(Histogram{s}, SettingError);
  }
  EXPECT_THROW(Histogram({"h", Observable::ptv, {0.0, 1.0}, HistogramSelection{Observable::ptv, 5.0, 5.0}}),
               SettingError);
}

// Chunks of events filled on whatever threads, then merged in chunk order:
// the same bits as the chunks filled one after the other on one thread.
TEST(VhHistogram, MergeInChunkOrderGivesTheSameBitsOnAnyThreadCount) {
  constexpr int kChunks = 16, kPerChunk = 2000;
  std::mt19937_64 gen(12345);
  std::uniform_real_distribution<double> x(-10.0, 600.0), lw(-20.0, 5.0);
  std::vector<std::vector<std::pair<double, double>>> events(kChunks);
  for (auto& chunk : events)
    for (int i = 0; i < kPerChunk; ++i) {
      const double w = std::exp(lw(gen)) * (i % 7 == 0 ? -1.0 : 1.0);  // widely spread, some negative
      chunk.emplace_back(x(gen), w);
    }
  auto fill_chunks = [&](int threads) {
    std::vector<std::vector<Histogram>> per_chunk(kChunks, std::vector<Histogram>{Histogram(ptv_spec())});
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));
    tbb::parallel_for(0, kChunks, [&](int c) {
      for (const auto& [xv, w] : events[static_cast<std::size_t>(c)]) per_chunk[static_cast<std::size_t>(c)][0].fill_value(xv, w);
    });
    return merge_in_chunk_order(per_chunk);
  };
  const std::vector<Histogram> one = fill_chunks(1);
  for (int threads : {2, 4, 6}) {
    SCOPED_TRACE(threads);
    const std::vector<Histogram> many = fill_chunks(threads);
    ASSERT_EQ(many.size(), 1u);
    for (std::size_t i = 0; i < one[0].bins().size(); ++i) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(many[0].bins()[i]), std::bit_cast<std::uint64_t>(one[0].bins()[i]));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(many[0].bins_w2()[i]), std::bit_cast<std::uint64_t>(one[0].bins_w2()[i]));
    }
    EXPECT_EQ(std::bit_cast<std::uint64_t>(many[0].underflow()), std::bit_cast<std::uint64_t>(one[0].underflow()));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(many[0].overflow()), std::bit_cast<std::uint64_t>(one[0].overflow()));
  }
  // The merge is chunk 0 + chunk 1 + ...: the same as one histogram filled
  // chunk by chunk into running per-chunk sums added in that order.
  double expect_bin1 = 0.0;
  for (const auto& chunk : events) {
    double s = 0.0;
    for (const auto& [xv, w] : chunk)
      if (xv >= 75.0 && xv < 150.0) s += w;
    expect_bin1 += s;
  }
  EXPECT_EQ(std::bit_cast<std::uint64_t>(one[0].bins()[1]), std::bit_cast<std::uint64_t>(expect_bin1));
  // Chunks of different histograms are not merged.
  std::vector<std::vector<Histogram>> mixed = {{Histogram(ptv_spec())},
                                               {Histogram({"pth", Observable::pth, {0.0, 1.0}, std::nullopt})}};
  EXPECT_THROW(merge_in_chunk_order(mixed), SettingError);
}

}  // namespace
}  // namespace ruxa::test
