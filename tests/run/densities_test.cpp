// The run's density source refuses a CTEQ6 table with fewer active flavours
// than the cross sections take, before any point is evaluated.
#include <gtest/gtest.h>

#include <sstream>

#include "common/error.hpp"
#include "run/densities.hpp"
#include "tests/pdf/cteq6/cteq6_test_support.hpp"
#include "tests/support/scratch_dir.hpp"

namespace ruxa {
namespace {

TEST(RunDensities, ATableWithFewerThanFiveActiveFlavoursIsAnError) {
  for (const std::int32_t nfmx : {2, 4, 5}) {
    SCOPED_TRACE("NfMx = " + std::to_string(nfmx));
    test::ScratchDir scratch;
    test::SmallTable t;
    t.nfmx = nfmx;
    const auto file = scratch.write("cteq6m.tbl", test::small_table_text(t));
    std::istringstream in;
    std::ostringstream messages, err;
    DensitySource source;
    source.ngroup = 1;
    source.nset = 1;
    try {
      const RunDensities d(source, scratch.path(), in, messages, err);
      EXPECT_GE(nfmx, 5);
    } catch (const PdfError& e) {
      EXPECT_LT(nfmx, 5);
      EXPECT_NE(std::string(e.what()).find("CTEQ6 table " + file.string() + ": NfMx = " + std::to_string(nfmx) +
                                           " active flavours, fewer than the 5"),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(messages.str(), "");
  }
}

}  // namespace
}  // namespace ruxa
