// Opening densities by name (DensitySet): a CTEQ6 table with fewer active
// flavours than the cross sections need, and settings files beyond the cap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "common/error.hpp"
#include "pdf/cteq6/polint.hpp"
#include "pdf/density_set.hpp"
#include "pdf/lhapdf/set_files.hpp"
#include "tests/pdf/cteq6/cteq6_test_support.hpp"
#include "tests/support/scratch_dir.hpp"

namespace ruxa {
namespace {

// The tests build small files in scratch folders, or change the environment, and pass a density
// name to this helper, which tries to construct a DensitySet from it. An empty result means that
// the set opened; otherwise the text of the PdfError comes back and is compared whole, so a change
// of wording or path in a message fails a test. Other exception types are not caught here and end
// the test that called it.
std::string open_error(const std::string& spec, const std::vector<std::filesystem::path>& folders) {
  std::istringstream in;
  std::ostringstream messages;
  const Pause pause(in, messages);
  try {
    const DensitySet set(spec, folders, messages, pause);
    return "";
  } catch (const PdfError& e) {
    return e.what();
  }
}

TEST(DensitySetTable, FewerActiveFlavoursThanTheCrossSectionsNeedIsAnError) {
  struct Case {
    std::int32_t nfmx;
    bool opens;
  };
  // 4 and 5 stand on either side of the limit; 6 shows that surplus flavours are accepted.
  for (const Case c : {Case{0, false}, Case{2, false}, Case{4, false}, Case{5, true}, Case{6, true}}) {
    SCOPED_TRACE("NfMx = " + std::to_string(c.nfmx));
    test::ScratchDir scratch;
    test::SmallTable t;
    t.nfmx = c.nfmx;
    // Only nfmx departs from the SmallTable defaults, so the outcomes can differ only through the
    // flavour count. The returned path is kept because the error quotes it.
    const auto file = scratch.write("cteq6m.tbl", test::small_table_text(t));
    const std::string error = open_error("cteq6m", {scratch.path()});
    if (c.opens) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_EQ(error, "CTEQ6 table " + file.string() + ": NfMx = " + std::to_string(c.nfmx) +
                           " active flavours, fewer than the 5 (d, u, s, c, b) the cross sections need; the missing "
                           "quarks would count as zero");
    }
  }
}

TEST(DensitySetFiles, SettingsFilesBeyondTheCapAreRefusedNamingTheFileAndTheCap) {
  // One byte over the cap is the smallest size that must be refused.
  const std::string big(lhagrid::kMaxSettingsBytes + 1, '#');
  const std::string cap = std::to_string(lhagrid::kMaxSettingsBytes);
  {
    SCOPED_TRACE(".info");
    test::ScratchDir scratch;
    // No member file is written beside the .info, so the size must be refused before the reader
    // asks for a member.
    std::filesystem::create_directory(scratch.path() / "Big");
    const auto info = scratch.write("Big/Big.info", big);
    EXPECT_EQ(open_error("Big/0", {scratch.path()}),
              "LHAPDF info file " + info.string() + " holds " + std::to_string(big.size()) + " bytes, more than the " +
                  cap + " a file of its kind may hold");
  }
  {
    SCOPED_TRACE("pdfsets.index");
    test::ScratchDir scratch;
    // A spec that is a number is looked up in this index, so no set folder is needed to reach the
    // size check.
    const auto index = scratch.write("pdfsets.index", big);
    EXPECT_EQ(open_error("10800", {scratch.path()}),
              "LHAPDF set index " + index.string() + " holds " + std::to_string(big.size()) +
                  " bytes, more than the " + cap + " a file of its kind may hold");
  }
}

// No folder to look in: said, and an LHAPDF_DATA_PATH that is set but empty named as such.
TEST(DensitySetFiles, NoFolderAtAllIsSaidAndAnEmptyLhapdfDataPathNamed) {
  const char* saved = std::getenv("LHAPDF_DATA_PATH");
  // The value is copied before the environment changes, since setenv and unsetenv may invalidate
  // the pointer from getenv. Afterwards saved serves only as a flag telling an unset variable from
  // an empty one, which kept alone cannot do.
  const std::string kept = saved ? saved : "";
  ::unsetenv("LHAPDF_DATA_PATH");
  EXPECT_EQ(search_folders(""), std::vector<std::filesystem::path>{});
  EXPECT_EQ(open_error("10800", search_folders("")),
            "--pdf 10800: no LHAPDF set holds the id 10800 (looked in the pdfsets.index of no data folder (set "
            "LHAPDF_DATA_PATH or --pdf-path))");
  // Colons separate folders, so these values hold one, two and three empty entries. They must be
  // dropped: an empty path joined with a set name would point into the working directory.
  for (const char* value : {"", ":", "::"}) {
    SCOPED_TRACE(std::string("LHAPDF_DATA_PATH='") + value + "'");
    ::setenv("LHAPDF_DATA_PATH", value, 1);
    EXPECT_EQ(search_folders(""), std::vector<std::filesystem::path>{});
    EXPECT_EQ(open_error("CT14nlo", search_folders("")),
              std::string("--pdf CT14nlo: no LHAPDF set 'CT14nlo' (looked for CT14nlo/CT14nlo.info in no data folder "
                          "(LHAPDF_DATA_PATH is set but names no folder: its value is '") +
                  value + "'; set it to the folder of the sets, or give --pdf-path)) and not a CTEQ6 table name "
                          "(cteq6m, cteq6d, cteq6l, cteq6l1)");
  }
  // The checks above are EXPECT, which carry on after a failure, so a failed comparison still
  // reaches this restore.
  if (saved) {
    ::setenv("LHAPDF_DATA_PATH", kept.c_str(), 1);
  } else {
    ::unsetenv("LHAPDF_DATA_PATH");
  }
}

}  // namespace
}  // namespace ruxa
