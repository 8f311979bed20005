// The all-partons evaluation (one grid search, the distinct parton blocks
// interpolated together, the heavy quarks copied from their antiquarks)
// against the one-parton path, bit for bit, on the real tables and on small
// tables with fewer or more flavours than five.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "common/error.hpp"
#include "pdf/cteq6/cteq6.hpp"
#include "tests/pdf/cteq6/cteq6_test_support.hpp"
#include "tests/support/pdfdata.hpp"
#include "tests/support/scratch_dir.hpp"

namespace ruxa {
namespace {

// x values probing every x branch of a grid: each node, the doubles just
// beside it, the midpoints of each bin, x = 0 and 1 and the tolerance zone
// above the last node, and a sweep in ln x from far below the first node.
std::vector<double> probe_xs(const Cteq6& cteq) {
  const std::int32_t nx = cteq.ctqpar2().nx;
  const auto& xv = cteq.ctqpar1().xv;
  std::vector<double> xs = {0.0, 1.0, std::nextafter(1.0, 0.0), 1e-300, 1e-12, 1e-9};
  for (std::int32_t i = 0; i <= nx; ++i) {
    const double a = xv[static_cast<std::size_t>(i)];
    for (double v : {a, std::nextafter(a, 0.0), std::nextafter(a, 2.0)}) {
      if (v >= 0.0 && v <= 1.0) xs.push_back(v);
    }
    if (i < nx) xs.push_back(0.5 * (a + xv[static_cast<std::size_t>(i + 1)]));
  }
  for (double lx = -16.0; lx < 0.0; lx += 0.37) xs.push_back(std::pow(10.0, lx));
  return xs;
}

// Q values in every Q branch: each node and the midpoints (in ln ln Q), the
// values beside the first and last node, just above Lambda, below the grid
// and far above it.
std::vector<double> probe_qs(const Cteq6& cteq) {
  const std::int32_t nt = cteq.ctqpar2().nt;
  const double lam = cteq.ctqpar1().lamtbl;
  std::vector<double> qs = {lam * (1.0 + 1e-12), lam * 1.01, 0.5 * (lam + cteq.xqrange().qini), 1e5, 1e8, 1e300};
  for (std::int32_t i = 0; i <= nt; ++i) {
    const double t = cteq.ctqpar1().tv[static_cast<std::size_t>(i)];
    const double q = lam * std::exp(std::exp(t));
    qs.push_back(q);
    qs.push_back(std::nextafter(q, 0.0));
    qs.push_back(std::nextafter(q, 1e308));
    if (i < nt) {
      const double t2 = 0.5 * (t + cteq.ctqpar1().tv[static_cast<std::size_t>(i + 1)]);
      qs.push_back(lam * std::exp(std::exp(t2)));
    }
  }
  return qs;
}

// Compares ctq6pdf_partons with eleven ctq6pdf calls at every probe point;
// returns the number of points compared.
std::size_t expect_bitwise_equal(const Cteq6& cteq, const std::string& what) {
  std::size_t points = 0;
  for (double x : probe_xs(cteq)) {
    for (double q : probe_qs(cteq)) {
      std::array<double, 11> all;
      all.fill(std::numeric_limits<double>::quiet_NaN());
      cteq.ctq6pdf_partons(x, q, all);
      for (int i = -5; i <= 5; ++i) {
        const double single = cteq.ctq6pdf(i, x, q);
        const double batched = all[static_cast<std::size_t>(i + 5)];
        if (std::bit_cast<std::uint64_t>(single) != std::bit_cast<std::uint64_t>(batched)) {
          ADD_FAILURE() << what << ": parton " << i << " x = " << test::text_of(x) << " Q = " << test::text_of(q)
                        << ": " << test::text_of(batched) << " in place of " << test::text_of(single);
          return points;
        }
      }
      ++points;
    }
  }
  return points;
}

TEST(Cteq6AllPartons, BitForBitTheSingleValuesOnEveryRealTable) {
  RUXA_REQUIRE_PDFDATA(dir);
  std::istringstream in;
  std::ostringstream err, messages;
  const Pause pause(in, err);
  Cteq6 cteq(messages, pause, dir / "cteq6");
  for (std::int32_t iset : {1, 2, 3, 4}) {
    cteq.setctq6(iset);
    const std::size_t points = expect_bitwise_equal(cteq, "set " + std::to_string(iset));
    EXPECT_GT(points, 10000u) << "set " << iset;
  }
  EXPECT_EQ(messages.str(), "");
  EXPECT_EQ(err.str(), "");
}

// Tables holding fewer than five flavours (missing partons are 0, with one
// warning naming -5) and more than five (the blocks of -5..2 start higher in
// the grid), with values that differ per parton, x and Q and change sign.
TEST(Cteq6AllPartons, BitForBitTheSingleValuesForOtherFlavourNumbers) {
  for (std::int32_t nfmx : {0, 1, 2, 3, 4, 6, 9}) {
    test::ScratchDir scratch;
    test::SmallTable t;
    t.nfmx = nfmx;
    t.f = [](int p, double x, double q) { return (1.0 + 0.37 * p) * std::cos(7.0 * x + 0.3 * p) * std::log(q) - 0.1 * p; };
    scratch.write("cteq6m.tbl", test::small_table_text(t));
    std::istringstream in;
    std::ostringstream err, messages;
    const Pause pause(in, err);
    Cteq6 cteq(messages, pause, scratch.path());
    cteq.setctq6(1);
    const std::string what = "NfMx = " + std::to_string(nfmx);
    EXPECT_GT(expect_bitwise_equal(cteq, what), 1000u) << what;
    EXPECT_EQ(messages.str(), nfmx >= 5 ? std::string()
                                        : "Warning: Iparton out of range in Ctq6Pdf! \nIparton, MxFlvN0: -5 " +
                                              std::to_string(nfmx) + "\n")
        << what;
  }
}

// Both paths refuse the same points with the same message.
TEST(Cteq6AllPartons, OutOfRangePointsAreRefusedAlike) {
  RUXA_REQUIRE_PDFDATA(dir);
  std::istringstream in;
  std::ostringstream err, messages;
  const Pause pause(in, err);
  Cteq6 cteq(messages, pause, dir / "cteq6");
  cteq.setctq6(1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Point {
    double x, q;
  };
  for (const Point& p : {Point{1.5, 10.0}, Point{-1e-300, 10.0}, Point{0.1, 0.2262}, Point{0.1, 0.1}, Point{nan, 10.0}}) {
    std::string single, batched;
    try {
      (void)cteq.ctq6pdf(-5, p.x, p.q);
    } catch (const Cteq6Error& e) {
      single = e.what();
    }
    try {
      std::array<double, 11> all{};
      cteq.ctq6pdf_partons(p.x, p.q, all);
    } catch (const Cteq6Error& e) {
      batched = e.what();
    }
    EXPECT_FALSE(single.empty()) << p.x << " " << p.q;
    EXPECT_EQ(batched, single) << p.x << " " << p.q;
  }
}

}  // namespace
}  // namespace ruxa
