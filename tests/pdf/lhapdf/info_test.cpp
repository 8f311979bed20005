// The settings reader on a table of the YAML forms the LHAPDF files use, and on
// the malformed text it must refuse with file and line.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/error.hpp"
#include "pdf/lhapdf/info.hpp"

namespace ruxa::lhagrid {
namespace {

// Feeds short literal texts to the settings parser and its helpers and compares what comes back.
// Two tests walk tables, one of texts with the entries they must yield, one of malformed texts
// with the message each must raise. The others cover the first-line argument, the splitting of
// list text, and the merging of parsed settings with their conversion to numbers. The tests share
// no state, so they can run in any order.
struct Parsed {
  const char* what;
  const char* text;
  std::vector<std::pair<const char*, const char*>> entries;  // every entry expected, in key order
};

TEST(LhapdfSettings, ParsesTheYamlFormsOfSetFiles) {
  // Lists and maps are expected back as one line of text, whatever their layout in the input: the
  // block list -5, 21, 'a, b' becomes [-5, 21, "a, b"], where the quotes keep the comma inside its
  // item. A # starts a comment only after a blank and outside quotes, so x#y stays whole.
  const std::vector<Parsed> cases = {
      {"plain values", "Format: lhagrid1\nNumMembers: 101\n", {{"Format", "lhagrid1"}, {"NumMembers", "101"}}},
      {"comments and blank lines", "# head\n\nA: 1   # trailing\n  # indented comment\nB: x#y\n",
       {{"A", "1"}, {"B", "x#y"}}},
      {"colons inside the value", "Reference: http://a.b/c d:e\n", {{"Reference", "http://a.b/c d:e"}}},
      {"double quotes with escapes and #", "SetDesc: \"a \\\"b\\\" # c\"  # note\n",
       {{"SetDesc", "a \"b\" # c"}}},
      {"single quotes", "SetDesc: 'it''s: fine'\n", {{"SetDesc", "it's: fine"}}},
      {"quoted text over lines", "SetDesc: \"one\n    two\"\nN: 1\n", {{"N", "1"}, {"SetDesc", "one two"}}},
      {"plain value continued by indented lines", "SetDesc: one\n  two\n  three  # c\nN: 2\n",
       {{"N", "2"}, {"SetDesc", "one two three"}}},
      {"block lists, folded text and a flow map",
       "Flavors:   # partons\n  - -5\n  - 21   # gluon\n  - 'a, b'\nSetDesc: >\n  folded\n  text\nM: {a: 1, b: [2]}\n",
       {{"Flavors", "[-5, 21, \"a, b\"]"}, {"M", "{a: 1, b: [2]}"}, {"SetDesc", "folded text\n"}}},
      {"an alias repeats its anchor's value", "A: &q [1, 2]\nB: *q\n", {{"A", "[1, 2]"}, {"B", "[1, 2]"}}},
      {"list on one line", "Flavors: [-5, -4, 21]  # partons\n", {{"Flavors", "[-5, -4, 21]"}}},
      {"list over lines with comments", "AlphaS_Qs: [1.0, # first\n   2.0,\n   3.0]\nX: y\n",
       {{"AlphaS_Qs", "[1.0, 2.0, 3.0]"}, {"X", "y"}}},
      {"empty value and document markers", "---\nEmpty:\nK: v\n...\n", {{"Empty", ""}, {"K", "v"}}},
      {"Windows line ends", "A: 1\r\nB: 'q'\r\n", {{"A", "1"}, {"B", "q"}}},
      {"a repeated key keeps the last value", "A: 1\nA: 2\n", {{"A", "2"}}},
      {"no final line end", "A: 1", {{"A", "1"}}},
  };
  for (const Parsed& c : cases) {
    SCOPED_TRACE(c.what);
    const Settings s = parse_settings(c.text, "test.info");
    // The loop below looks up only the expected keys, so an entry too many would show up only in
    // this count.
    ASSERT_EQ(s.size(), c.entries.size());
    for (const auto& [k, v] : c.entries) {
      const std::string* got = s.find(k);
      // This must be an ASSERT, since the next line dereferences the pointer.
      ASSERT_NE(got, nullptr) << k;
      EXPECT_EQ(*got, v) << k;
    }
  }
}

TEST(LhapdfSettings, RefusesMalformedLinesNamingFileAndLine) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"A: 1\nno colon here\n", "test.info line 2: expected 'key: value', found 'no colon here'"},
      {"A: 1\n: value\n", "test.info line 2: a key must be plain text"},
      {"A: 1\nB: 'open\n\n", "test.info line 2: quoted text is not closed"},
      {"A: 1\nB: \"open\nC: 2\n", "test.info line 2: quoted text is not closed"},
      {"A: [1, 2\n  3\n", "test.info line 3: end of sequence flow not found"},
      {"A: 'x' y\n", "test.info line 1: end of map not found"},
      {"A: [1] 2\n", "test.info line 1: end of map not found"},
      {"key:value\n", "test.info line 1: expected 'key: value' entries"},
      {"A: 1\n B: 2\n", "test.info line 2: illegal map value"},
      {"A: 1\n[B]: 2\n", "test.info line 2: a key must be plain text"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    try {
      parse_settings(text, "test.info");
      // Unlike FAIL, this does not return from the test, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const PdfError& e) {
      EXPECT_NE(std::string(e.what()).find(want), std::string::npos) << e.what();
    }
  }
}

TEST(LhapdfSettings, LineNumbersCountFromTheGivenFirstLine) {
  try {
    // The text's first line counts as 5, so the bad second line is 5 + 1 = 6.
    parse_settings("A: 1\nbad\n", "member.dat", 5);
    FAIL() << "no error";
  } catch (const PdfError& e) {
    EXPECT_NE(std::string(e.what()).find("member.dat line 6"), std::string::npos) << e.what();
  }
}

TEST(LhapdfSettings, ListItems) {
  // Items lose their quotes and outer blanks, and a comma inside quotes does not split. A nested
  // list stays one item, kept as text.
  EXPECT_EQ(list_items("[-5, 21 , 'a b', \"c,d\"]", "w"), (std::vector<std::string>{"-5", "21", "a b", "c,d"}));
  EXPECT_EQ(list_items("[]", "w"), std::vector<std::string>{});
  EXPECT_EQ(list_items("[[1, 2], 3]", "w"), (std::vector<std::string>{"[1, 2]", "3"}));
  EXPECT_THROW(list_items("[1,,2]", "w"), PdfError);
  EXPECT_THROW(list_items("1, 2", "w"), PdfError);
}

TEST(LhapdfSettings, CascadeAndTypedValues) {
  Settings s = parse_settings("ForcePositive: 0\nExtrapolator: continuation\n", "lhapdf.conf");
  // The merged settings win over those already held: ForcePositive goes from 0 to 2 and its origin
  // moves to set.info, while Extrapolator, absent there, keeps its value.
  s.merge(parse_settings("ForcePositive: +2\nNumMembers: 3\n", "set.info"));
  EXPECT_EQ(s.integer_or("ForcePositive", -1), 2);
  EXPECT_EQ(s.origin("ForcePositive"), "set.info line 1");
  EXPECT_EQ(s.text_or("Extrapolator", ""), "continuation");
  EXPECT_EQ(s.integer_or("Missing", 7), 7);
  // Replaces the valid 3 from set.info. The fallback of 0 stands in only for an absent key, so a
  // present value that is no whole number must throw, naming the file it came from.
  s.merge(parse_settings("NumMembers: 3.5\n", "m.dat"));
  try {
    s.integer_or("NumMembers", 0);
    FAIL() << "no error";
  } catch (const PdfError& e) {
    EXPECT_NE(std::string(e.what()).find("m.dat line 1: NumMembers '3.5' is not a whole number"), std::string::npos)
        << e.what();
  }
  long long i = 0;
  double d = 0.0;
  EXPECT_TRUE(parse_real(" 1.0000000E+00 ", d));
  EXPECT_EQ(d, 1.0);
  // A single plus sign is accepted, as in +2 above, but not a second sign after it.
  EXPECT_FALSE(parse_real("+-1", d));
  EXPECT_FALSE(parse_real("1.0x", d));
  EXPECT_FALSE(parse_integer("", i));
  EXPECT_TRUE(parse_integer("-12", i));
  EXPECT_EQ(i, -12);
}

}  // namespace
}  // namespace ruxa::lhagrid
