// libFuzzer target: the CTEQ6 grid table reader and the interpolation on the
// grid it loaded. The input is written as "cteq6m.tbl" into a scratch folder
// and loaded by setctq6 like a table of the run folder; when it loads, the
// densities are evaluated at nodes, between nodes, at the edges and outside,
// all partons at once against one parton at a time.
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "pdf/cteq6/cteq6.hpp"
#include "pdf/cteq6/readtbl.hpp"

namespace {

void evaluate(const ruxa::Cteq6& c) {
  const auto& xv = c.ctqpar1().xv;
  const std::int32_t nx = c.ctqpar2().nx;
  const std::int32_t nfmx = c.ctqpar2().nfmx;
  const double lam = c.qcdtable().qcdlam;
  const double qini = c.xqrange().qini;
  const double qmax = c.xqrange().qmax;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();

  std::vector<double> xs = {0.0, 1e-9, c.xqrange().xmin, 0.5, 1.0, 1.000005, 1.5, -0.25, nan};
  // Nodes and midpoints at the low end, the middle and the top of the x grid.
  for (std::int32_t i : {1, 2, 3, nx / 2, nx - 2, nx - 1, nx}) {
    if (i < 1 || i > nx) continue;
    const double a = xv[static_cast<std::size_t>(i)];
    xs.push_back(a);
    xs.push_back(0.5 * (a + xv[static_cast<std::size_t>(i - 1)]));
  }
  const std::array<double, 10> qs = {lam, lam * 1.0001 + 1e-12, qini, std::sqrt(std::fabs(qini * qmax)), qmax,
                                     2.0 * qmax, 91.1876, 1.0e5, nan, inf};
  const std::array<std::int32_t, 9> partons = {-nfmx - 1, -nfmx, -2, -1, 0, 1, 2, nfmx, nfmx + 1};

  double sum = 0.0;
  for (double x : xs) {
    for (double q : qs) {
      // The all-partons path gives the one-parton values bit for bit.
      std::array<double, 11> all{};
      bool evaluated = false;
      ruxa::fuzz::expect_own_errors([&] {
        c.ctq6pdf_partons(x, q, all);
        evaluated = true;
      });
      if (evaluated) {
        for (std::int32_t i = -5; i <= 5; ++i) {
          const double single = c.ctq6pdf(i, x, q);
          if (std::bit_cast<std::uint64_t>(single) != std::bit_cast<std::uint64_t>(all[static_cast<std::size_t>(i + 5)])) {
            std::abort();
          }
        }
      }
      for (std::int32_t ip : partons) {
        ruxa::fuzz::expect_own_errors([&] { sum += c.ctq6pdf(ip, x, q); });
        ruxa::fuzz::expect_own_errors([&] { sum += c.partonx6(ip, x, q); });
      }
    }
  }
  // Keep the values alive; non-finite results are allowed (they flow into the report).
  volatile double sink = sum;
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = ruxa::fuzz::as_text(data, size);
  const auto& dir = ruxa::fuzz::ProcessDir::path();
  ruxa::fuzz::write_file(dir / "cteq6m.tbl", text);

  std::ostringstream messages;
  std::istringstream operator_input;  // already at its end: a pause stops with PdfError
  std::ostringstream operator_output;
  const ruxa::Pause pause(operator_input, operator_output);
  ruxa::Cteq6 c(messages, pause, dir);
  bool loaded = false;
  ruxa::fuzz::expect_own_errors([&] {
    c.setctq6(1);
    loaded = true;
  });
  if (loaded) {
    evaluate(c);
    // Loading the same set again only compares; a missing set keeps the table.
    ruxa::fuzz::expect_own_errors([&] { c.setctq6(1); });
    ruxa::fuzz::expect_own_errors([&] { c.setctq6(2); });
    ruxa::fuzz::expect_own_errors([&] { (void)c.ctq6pdf(1, 0.1, 10.0); });
  }

  // The reader straight from a stream, as well.
  ruxa::fuzz::expect_own_errors([&] {
    std::istringstream in{std::string(text)};
    auto table = std::make_unique<ruxa::Cteq6Table>();
    ruxa::readtbl(in, "cteq6m.tbl", *table);
  });
  return 0;
}
