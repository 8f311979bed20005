// A table that cannot be given memory: the reader's error, not an escaped
// std::bad_alloc. This executable replaces the global operator new so that
// allocations of at least `fail_from` bytes fail while a test asks for it.
#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/error.hpp"
#include "pdf/cteq6/cteq6.hpp"
#include "pdf/cteq6/readtbl.hpp"
#include "tests/pdf/cteq6/cteq6_test_support.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {
std::atomic<std::size_t> fail_from{std::numeric_limits<std::size_t>::max()};
}  // namespace

// The replacements pair malloc with free; GCC cannot see that they replace
// the library's pair and warns.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  if (size >= fail_from.load()) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace ruxa {
namespace {

using ::testing::HasSubstr;

// Makes every allocation of a whole table fail while it lives.
struct NoRoomForATable {
  NoRoomForATable() { fail_from = sizeof(Cteq6Table); }
  ~NoRoomForATable() { fail_from = std::numeric_limits<std::size_t>::max(); }
};

TEST(Cteq6Memory, AFailedAllocationIsTheReadersError) {
  test::ScratchDir scratch;
  const std::string text = test::small_table_text(test::SmallTable{});
  scratch.write("cteq6m.tbl", text);
  scratch.write("cteq6l.tbl", text);
  std::istringstream in;
  std::ostringstream err, messages;
  const Pause pause(in, err);
  Cteq6 cteq(messages, pause, scratch.path());
  cteq.setctq6(1);
  {
    const NoRoomForATable no_room;
    try {
      cteq.setctq6(3);
      ADD_FAILURE() << "a table was loaded without memory";
    } catch (const Cteq6Error& e) {
      EXPECT_STREQ(e.what(), "CTEQ6 table cteq6l.tbl: not enough memory to load the table");
    }
    std::istringstream table_text(text);
    Cteq6Table table;
    try {
      readtbl(table_text, "cteq6l.tbl", table);
      ADD_FAILURE() << "a table was read without memory";
    } catch (const Cteq6Error& e) {
      EXPECT_STREQ(e.what(), "CTEQ6 table cteq6l.tbl: not enough memory to read the table");
    }
  }
  // The loaded table stays, and a later load succeeds.
  EXPECT_EQ(cteq.isetold(), 1);
  cteq.setctq6(3);
  EXPECT_EQ(cteq.isetold(), 3);
}

}  // namespace
}  // namespace ruxa
