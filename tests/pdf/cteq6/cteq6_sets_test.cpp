// Selection of a CTEQ6 table by set number: file names, opening, read-once.
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/error.hpp"
#include "pdf/cteq6/cteq6.hpp"
#include "tests/pdf/cteq6/cteq6_test_support.hpp"
#include "tests/support/pdfdata.hpp"
#include "tests/support/scratch_dir.hpp"

namespace ruxa {
namespace {

using test::ScratchDir;

struct Quiet {
  std::istringstream in;
  std::ostringstream err;
  std::ostringstream messages;
  Pause pause{in, err};
};

std::string cannot_open(const std::string& name) {
  std::string padded = name;
  padded.resize(40, ' ');
  return " Data file " + padded + " cannot be opened in SetCtq6!!";
}

TEST(Cteq6Sets, FileNamesOfTheSetNumbers) {
  struct Case {
    std::int32_t iset;
    const char* name;  // nullptr: invalid set number
  };
  const Case cases[] = {
      {1, "cteq6m.tbl"},      {2, "cteq6d.tbl"},      {3, "cteq6l.tbl"},      {4, "cteq6l1.tbl"},
      {100, "cteq6m100.tbl"}, {117, "cteq6m117.tbl"}, {140, "cteq6m140.tbl"}, {200, "ctq61.00.tbl"},
      {207, "ctq61.07.tbl"},  {240, "ctq61.40.tbl"},  {141, nullptr},         {199, nullptr},
      {241, nullptr},         {0, nullptr},           {5, nullptr},           {-1, nullptr},
      {99, nullptr},          {-987, nullptr},
  };
  for (const Case& c : cases) {
    const auto name = Cteq6::table_file_name(c.iset);
    if (c.name == nullptr) {
      EXPECT_FALSE(name.has_value()) << c.iset;
    } else {
      ASSERT_TRUE(name.has_value()) << c.iset;
      EXPECT_EQ(*name, c.name) << c.iset;
    }
  }
}

TEST(Cteq6Sets, RealTablesLoadUnderTheirSetNumbers) {
  RUXA_REQUIRE_PDFDATA(dir);
  // Set 3 and set 4 differ in order and Lambda: set 4 must not read cteq6l.tbl.
  struct Case {
    std::int32_t iset;
    double lambda;
    std::int32_t iorder;
  };
  const Case cases[] = {{1, 0.2262, 2}, {2, 0.2260, 2}, {3, 0.2260, 2}, {4, 0.1652, 1}};
  Quiet q;
  Cteq6 cteq(q.messages, q.pause, dir / "cteq6");
  for (const Case& c : cases) {
    cteq.setctq6(c.iset);
    EXPECT_EQ(cteq.isetold(), c.iset);
    EXPECT_EQ(cteq.ctqpar1().lamtbl, c.lambda) << c.iset;
    EXPECT_EQ(cteq.qcdtable().qcdlam, c.lambda) << c.iset;
    EXPECT_EQ(cteq.qcdtable().iorder, c.iorder) << c.iset;
    EXPECT_EQ(cteq.qcdtable().nfl, 5);
    EXPECT_EQ(cteq.ctqpar2().nx, 95);
    EXPECT_EQ(cteq.ctqpar2().nt, 19);
    EXPECT_EQ(cteq.ctqpar2().nfmx, 5);
    EXPECT_EQ(cteq.xqrange().qini, 1.3);
    EXPECT_EQ(cteq.xqrange().qmax, 1e4);
    EXPECT_EQ(cteq.xqrange().xmin, 1e-6);
    const std::array<double, 6> masses = {0.0, 0.0, 0.2, 1.3, 4.5, 180.0};
    EXPECT_EQ(cteq.masstbl().amass, masses);
  }
  EXPECT_EQ(q.messages.str(), "");
}

TEST(Cteq6Sets, AbsentTablesNameTheirFile) {
  RUXA_REQUIRE_PDFDATA(dir);
  Quiet q;
  Cteq6 cteq(q.messages, q.pause, dir / "cteq6");
  cteq.setctq6(1);
  for (std::int32_t iset : {100, 140, 200, 207, 240}) {
    try {
      cteq.setctq6(iset);
      ADD_FAILURE() << "set " << iset << " loaded";
    } catch (const PdfError& e) {
      EXPECT_EQ(e.what(), cannot_open(*Cteq6::table_file_name(iset)));
      EXPECT_NE(dynamic_cast<const Cteq6Error*>(&e), nullptr) << "a CTEQ6 reader message";
    }
    // The table loaded before stays loaded.
    EXPECT_EQ(cteq.isetold(), 1);
    EXPECT_EQ(cteq.ctqpar1().lamtbl, 0.2262);
  }
}

TEST(Cteq6Sets, InvalidSetNumbersStopWithTheNumber) {
  Quiet q;
  ScratchDir empty;
  Cteq6 cteq(q.messages, q.pause, empty.path());
  for (std::int32_t iset : {141, 199, 241, 0, 5, -1}) {
    try {
      cteq.setctq6(iset);
      ADD_FAILURE() << "set " << iset << " accepted";
    } catch (const PdfError& e) {
      EXPECT_EQ(e.what(), "Invalid Iset number in SetCtq6 : " + std::to_string(iset));
      EXPECT_NE(dynamic_cast<const Cteq6Error*>(&e), nullptr) << "a CTEQ6 reader message";
    }
  }
  EXPECT_EQ(cteq.isetold(), -987);
}

// What is not a regular file is refused before any read, and the message
// says what it is: a named pipe would block the run, a device would be read
// without end.
TEST(Cteq6Sets, OnlyRegularFilesAreRead) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
  };
  const Case cases[] = {
      {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
      {"a named pipe (FIFO)", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a character device", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
  };
  for (const Case& c : cases) {
    Quiet q;
    ScratchDir scratch;
    c.make(scratch.path() / "cteq6d.tbl");
    Cteq6 cteq(q.messages, q.pause, scratch.path());
    try {
      cteq.setctq6(2);
      ADD_FAILURE() << c.what << " was read as a table";
    } catch (const Cteq6Error& e) {
      EXPECT_EQ(e.what(), cannot_open("cteq6d.tbl") + "\nCTEQ6 table cteq6d.tbl is " + c.what + ", not a regular file");
    }
    EXPECT_EQ(cteq.isetold(), -987);
  }
}

// A link to a table is followed; a link to nothing is a file that cannot be opened.
TEST(Cteq6Sets, LinksAreFollowed) {
  RUXA_REQUIRE_PDFDATA(dir);
  Quiet q;
  ScratchDir scratch;
  std::filesystem::create_symlink(dir / "cteq6" / "cteq6d.tbl", scratch.path() / "cteq6d.tbl");
  std::filesystem::create_symlink(scratch.path() / "absent.tbl", scratch.path() / "cteq6l.tbl");
  Cteq6 cteq(q.messages, q.pause, scratch.path());
  EXPECT_NO_THROW(cteq.setctq6(2));
  try {
    cteq.setctq6(3);
    ADD_FAILURE() << "a dangling link was read";
  } catch (const Cteq6Error& e) {
    EXPECT_EQ(e.what(), cannot_open("cteq6l.tbl"));
  }
}

// The bounds on lines and line lengths leave room for the most spread-out
// layout of a real table: every grid value on its own line, a blank line
// after each.
TEST(Cteq6Sets, ARealTableSpreadOverThirtyThousandLinesLoadsTheSame) {
  RUXA_REQUIRE_PDFDATA(dir);
  std::ifstream in(dir / "cteq6" / "cteq6m.tbl");
  std::string text, line;
  bool grid = false;
  int lines = 0;
  while (std::getline(in, line)) {
    if (!grid) {
      text += line + "\n";
      ++lines;
      grid = line.rfind("Parton Distribution Table:", 0) == 0;
      continue;
    }
    std::istringstream numbers(line);
    for (std::string v; numbers >> v;) {
      text += "   " + v + "\n\n";
      lines += 2;
    }
  }
  ASSERT_GT(lines, 30000);
  ScratchDir scratch;
  scratch.write("cteq6m.tbl", text);
  Quiet q;
  Cteq6 spread(q.messages, q.pause, scratch.path());
  spread.setctq6(1);
  Cteq6 original(q.messages, q.pause, dir / "cteq6");
  original.setctq6(1);
  EXPECT_EQ(spread.ctqpar1().fgrid, original.ctqpar1().fgrid);
}

TEST(Cteq6Sets, TheSameSetIsReadOnce) {
  RUXA_REQUIRE_PDFDATA(dir);
  ScratchDir scratch;
  std::filesystem::create_symlink(dir / "cteq6" / "cteq6m.tbl", scratch.path() / "cteq6m.tbl");
  Quiet q;
  Cteq6 cteq(q.messages, q.pause, scratch.path());
  cteq.setctq6(1);
  const double before = cteq.ctq6pdf(0, 0.1, 100.0);
  // With the file gone, a second selection of set 1 must not look for it.
  std::filesystem::remove(scratch.path() / "cteq6m.tbl");
  EXPECT_NO_THROW(cteq.setctq6(1));
  EXPECT_EQ(cteq.ctq6pdf(0, 0.1, 100.0), before);
  EXPECT_THROW(cteq.setctq6(3), PdfError);
}

TEST(Cteq6Sets, TheWorkingDirectoryIsSearchedByDefault) {
  RUXA_REQUIRE_PDFDATA(dir);
  ScratchDir scratch;
  std::filesystem::create_symlink(dir / "cteq6" / "cteq6l1.tbl", scratch.path() / "cteq6l1.tbl");
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(scratch.path());
  Quiet q;
  Cteq6 cteq(q.messages, q.pause);
  std::string failure;
  try {
    cteq.setctq6(4);
  } catch (const Error& e) {
    failure = e.what();
  }
  std::filesystem::current_path(here);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(cteq.ctqpar1().lamtbl, 0.1652);
}

// A second table replaces the first one completely, the x powers included.
TEST(Cteq6Sets, LoadingAnotherSetRebuildsTheXPowers) {
  ScratchDir scratch;
  test::SmallTable a;
  a.f = [](int, double, double) { return 1.0; };
  test::SmallTable b;
  b.xv = {0.0, 0.02, 0.04, 0.2, 0.4, 0.7, 0.9, 1.0};
  b.lambda = 0.25;
  b.f = [](int p, double x, double) { return 2.0 + p + x; };
  scratch.write("cteq6m.tbl", test::small_table_text(a));
  scratch.write("cteq6d.tbl", test::small_table_text(b));
  Quiet q;
  Cteq6 cteq(q.messages, q.pause, scratch.path());
  cteq.setctq6(1);
  EXPECT_EQ(cteq.ctqpar2().nx, 6);
  cteq.setctq6(2);
  EXPECT_EQ(cteq.ctqpar2().nx, 7);
  EXPECT_EQ(cteq.ctqpar1().lamtbl, 0.25);
  EXPECT_EQ(cteq.xvpow()[0], 0.0);
  for (std::size_t i = 1; i < b.xv.size(); ++i) EXPECT_EQ(cteq.xvpow()[i], std::pow(b.xv[i], 0.3)) << i;
  // At the x node 0.4 of the second table (an interior bin) the value is that of its grid.
  EXPECT_NEAR(cteq.ctq6pdf(1, 0.4, 7.0), 3.4, 1e-13);
  EXPECT_NEAR(cteq.ctq6pdf(0, 0.4, 7.0), 2.4, 1e-13);
}

}  // namespace
}  // namespace ruxa
