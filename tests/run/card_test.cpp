#include "run/card.hpp"

#include "run/classic_run.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "common/error.hpp"
#include "tests/run/card_fixture.hpp"
#include "tests/support/scratch_dir.hpp"

namespace ruxa {
namespace {

using test::number_line;
using test::text_line;

struct RealCase {
  const char* field;  // from column 11
  double expected;
  // Set when the field holds digits but no decimal point. A blank field reads as zero and leaves
  // it false.
  bool no_point;
};

// GoogleTest finds this overload through the namespace of RealCase and prints the field in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const RealCase& c, std::ostream* os) { *os << "'" << c.field << "'"; }

class RealField : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealField, ReadsByTheFixedColumnRules) {
  const auto& c = GetParam();
  bool no_point = false;
  const double v = read_real_field(number_line("LABEL", c.field), "card: line 1 (x)", &no_point);
  EXPECT_EQ(v, c.expected) << "field '" << c.field << "'";
  EXPECT_EQ(no_point, c.no_point);
}

// Blanks inside a field are dropped, so "1 2 5 . 5" is 125.5. Without a point the last 20 digits
// count as the fraction, which scales the digits by 1e-20: "125" gives 1.25e-18, and "15E3" gives
// 15e-20 * 1e3 = 1.5e-16. "1E-305" thus becomes 1e-325, below the smallest subnormal, and reads as
// zero with the flag still set.
INSTANTIATE_TEST_SUITE_P(
    Cases, RealField,
    ::testing::Values(RealCase{"125.0", 125.0, false}, RealCase{"125", 1.25e-18, true},
                      RealCase{"2", 2e-20, true}, RealCase{"", 0.0, false}, RealCase{"      ", 0.0, false},
                      RealCase{"1 2 5 . 5", 125.5, false}, RealCase{"1.0D-8", 1e-8, false},
                      RealCase{"1.0d-8", 1e-8, false}, RealCase{"1.1663787E-5", 1.1663787e-5, false},
                      RealCase{"-0.5", -0.5, false}, RealCase{"+.5", 0.5, false}, RealCase{"5.", 5.0, false},
                      RealCase{"1.5E+3", 1500.0, false}, RealCase{"1.5e3", 1500.0, false},
                      RealCase{"15E3", 1.5e-16, true}, RealCase{"0.1", 0.1, false},
                      // 21 digits without a point: the last 20 are the fraction.
                      RealCase{"123456789012345678901", 1.23456789012345678901, true},
                      // Below the smallest subnormal: a number all the same, read as zero.
                      RealCase{"1.0E-400", 0.0, false}, RealCase{"1E-305", 0.0, true},
                      RealCase{"4.0E-320", 4.0e-320, false},
                      // Characters beyond column 40 are ignored.
                      RealCase{"                         1.5     99", 1.5, false}));

TEST(RealField, ReadsTheExactDecimalCorrectlyRounded) {
  // 0.118 is not a double: the nearest one must come back, as from a compiler literal.
  EXPECT_EQ(read_real_field(number_line("ALSMZ", "0.118"), "w"), 0.118);
  // The letter D marks an exponent just as E does, and the result must still be the double nearest
  // to the decimal.
  EXPECT_EQ(read_real_field(number_line("GF", "1.16637D-05"), "w"), 1.16637e-05);
  EXPECT_EQ(read_real_field(number_line("X", "-0.0"), "w"), 0.0);
  // Negative zero compares equal to 0.0, so the line above cannot see a lost sign; only signbit
  // can.
  EXPECT_TRUE(std::signbit(read_real_field(number_line("X", "-0.0"), "w")));
}

// Overflow is an error in either sign, unlike underflow, which reads as zero. The largest double
// is about 1.797e308, so -1.8D308 lies only just beyond it.
TEST(RealField, RejectsAValueBeyondTheLargestDouble) {
  EXPECT_THROW(read_real_field(number_line("ECM", "1.0E400"), "w"), CardError);
  EXPECT_THROW(read_real_field(number_line("ECM", "-1.8D308"), "w"), CardError);
}

TEST(RealField, RejectsTextThatIsNotARealNumber) {
  // The list covers a missing mantissa, missing digits after a sign or an exponent letter, a
  // second point and foreign characters. The C function strtod would take "0x10" as 16, so passing
  // the text straight to it would not meet this test.
  for (const char* bad : {"abc", "1.2.3", "1.0E", "E5", "+", ".", "1,5", "1.0X", "1.0E+-5", "0x10", "1e5.0"}) {
    try {
      read_real_field(number_line("AMMIN", bad), "ruxa.in: line 4 (ammin)");
      // ADD_FAILURE lets the loop go on, so one accepted text does not hide the others; FAIL would
      // leave the test here.
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const CardError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find("ruxa.in: line 4 (ammin)"), std::string::npos) << msg;
      // The message must quote the field as well as the place, so that the user can find the
      // faulty text in the card.
      EXPECT_NE(msg.find(bad), std::string::npos) << msg;
    }
  }
}

TEST(IntegerField, ReadsByTheFixedColumnRules) {
  // Blanks are dropped here too, even after the sign: " - 1 2" is -12 and "12    34" is 1234. Both
  // ends of the 32-bit range are read; the lower one is written as a difference because 2147483648
  // does not fit an int.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"1", 1},          {"", 0},           {" - 1 2", -12}, {"+7", 7},
      {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"12    34", 1234},
      {"                              99", 0},  // the digits are beyond column 40
  };
  for (const auto& [field, expected] : cases) {
    EXPECT_EQ(read_integer_field(number_line("N", field), "w"), expected) << "field '" << field << "'";
  }
  // 2147483648 is one past the upper end. The last text exceeds even 64 bits, so a reader that
  // gathers digits in a wider integer must still notice the overflow.
  for (const char* bad : {"1.0", "x", "-", "2147483648", "1e3", "99999999999999999999"}) {
    EXPECT_THROW(read_integer_field(number_line("N", bad), "w"), CardError) << "'" << bad << "'";
  }
}

TEST(TextField, TakesExactlyTheHundredColumnsFromColumnTwelve) {
  // The label and its blanks fill 11 columns, so the text starts at column 12. Its 7 characters
  // are padded with 93 blanks to the full 100.
  EXPECT_EQ(read_text_field("PDFNAME    cteq6l1"), "cteq6l1" + std::string(93, ' '));
  // A line that ends before column 12 is not an error; it gives a text of blanks only.
  EXPECT_EQ(read_text_field("short"), std::string(100, ' '));
  const std::string long_text(120, 'a');
  EXPECT_EQ(read_text_field("PDFNAME    " + long_text), std::string(100, 'a'));
  EXPECT_EQ(read_text_field("PDFPATH    /data/with spaces/  "), "/data/with spaces/" + std::string(82, ' '));
}

// Reads a card from memory under the name that the messages are expected to carry. Without a
// warnings pointer the warnings are dropped, and when read_card throws, the caller's string is
// left as it was.
Card read(const std::vector<std::string>& lines, std::string* warnings = nullptr) {
  std::istringstream in(test::join_card(lines));
  std::ostringstream warn;
  Card card = read_card(in, "ruxa.in", warn);
  if (warnings != nullptr) *warnings = warn.str();
  return card;
}

TEST(Card, FillsEveryFieldInLineOrder) {
  std::string warnings;
  const Card c = read(test::standard_card_lines(), &warnings);
  EXPECT_EQ(warnings, "");
  EXPECT_EQ(c.file, "ruxa.in");
  EXPECT_EQ(c.isusy, 0);
  EXPECT_EQ(c.tgbeta, 10.0);
  EXPECT_EQ(c.ihiggs, 1);  // as written; Standard-Model runs replace it
  EXPECT_EQ(c.ammin, 125.0);
  EXPECT_EQ(c.ammax, 200.0);
  EXPECT_EQ(c.nmass, 1);
  EXPECT_EQ(c.iproc, 1);
  EXPECT_EQ(c.ecm, 13600.0);
  EXPECT_EQ(c.ippbar, 0);
  EXPECT_EQ(c.scmin, 1.0);
  EXPECT_EQ(c.scmax, 1.0);
  EXPECT_EQ(c.nscale, 1);
  EXPECT_EQ(c.eps, 1e-8);
  EXPECT_EQ(c.ngroup, 1);
  EXPECT_EQ(c.nset, 1);
  // The card keeps text fields at their full width, blanks included. The blanks are dropped later,
  // in build_run.
  EXPECT_EQ(c.pdfpath, std::string(100, ' '));
  EXPECT_EQ(c.pdfname.substr(0, 8), "cteq6l1 ");
  EXPECT_EQ(c.ncall, 20000);
  EXPECT_EQ(c.itmx, 5);
  EXPECT_EQ(c.nprn, 0);
  EXPECT_EQ(c.amc, 1.3);
  EXPECT_EQ(c.amb, 4.5);
  EXPECT_EQ(c.amt, 172.5);
  EXPECT_EQ(c.alsmz, 0.118);
  EXPECT_EQ(c.loop, 2);
  EXPECT_EQ(c.amw, 80.379);
  EXPECT_EQ(c.amz, 91.1876);
  EXPECT_EQ(c.sw2, 0.2312);
  EXPECT_EQ(c.gf, 1.1663787e-5);
  EXPECT_EQ(c.mql, 1000.0);
  EXPECT_EQ(c.mur, 1000.0);
  EXPECT_EQ(c.atop, 2000.0);
  EXPECT_EQ(c.abot, 2000.0);
  EXPECT_EQ(c.amu, 200.0);
}

// A CardError from here can come from the reading or from build_run, and the tests that use this
// helper do not tell the two apart.
ClassicRun build(const std::vector<std::string>& lines) { return build_run(read(lines)); }

TEST(ClassicRunFromCard, DerivedValues) {
  const ClassicRun r = build(test::standard_card_lines());
  EXPECT_EQ(r.collision.ecm2, 13600.0 * 13600.0);
  EXPECT_EQ(r.collision.gev2pb, 389379660.0);
  EXPECT_EQ(r.collision.eps, 1e-8);
  EXPECT_EQ(r.collision.iproc, 1);
  EXPECT_EQ(r.collision.ew.mz, 91.1876);
  EXPECT_EQ(r.collision.ew.gf, 1.1663787e-5);
  EXPECT_EQ(r.density.name, "cteq6l1");  // trailing blanks of the text field dropped
  EXPECT_EQ(r.density.path, "");
  EXPECT_EQ(r.mssm_inputs.strange.ams, 0.19);
  EXPECT_EQ(r.mssm_inputs.soft.amu, 200.0);
  EXPECT_EQ(r.mssm_inputs.masses.amt, 172.5);
  EXPECT_EQ(r.coupling.als().thb, 4.5);
  // This puts the value at 1.725e10, far above the collision energy of 13600, while thb is the
  // card's amb unchanged.
  EXPECT_EQ(r.coupling.als().tht, 1e8 * 172.5);
  EXPECT_NEAR(r.coupling.als().lam, 0.226, 0.005);
  EXPECT_EQ(r.scan.ammax, 200.0);
  EXPECT_EQ(r.ncall, 20000);
}

TEST(Card, DerivedSwitches) {
  auto lines = test::standard_card_lines();
  // Only ippbar = 1 gives -1. Other values, even 2 and -1, are taken without an error and give 1.
  for (const auto& [ippbar, collider] : {std::pair{"1", -1}, {"0", 1}, {"2", 1}, {"-1", 1}}) {
    lines[8] = number_line("IPPBAR", ippbar);
    EXPECT_EQ(build(lines).collision.collider.c, collider) << ippbar;
  }
  lines = test::standard_card_lines();
  lines[0] = number_line("ISUSY", "1");
  lines[2] = number_line("IHIGGS", "1");
  // The same ihiggs of 1 is kept with isusy = 1 but becomes 2 with isusy = 0, so the pair of cases
  // shows that isusy alone decides.
  EXPECT_EQ(build(lines).scan.ihiggs, 1);  // kept in MSSM runs
  lines[0] = number_line("ISUSY", "0");
  lines[2] = number_line("IHIGGS", "1");
  EXPECT_EQ(build(lines).scan.ihiggs, 2);
}

TEST(Card, IgnoresEverythingAfterLine39AndTheContentOfSkippedLines) {
  auto lines = test::standard_card_lines();
  const Card plain = read(lines);
  lines[9] = "123 not a number at all";
  lines[14] = "";
  lines.push_back("garbage after the card: 1.0.0");
  lines.push_back(number_line("ISUSY", "7"));
  const Card extended = read(lines);
  // The extra ISUSY line at the end would show up here as 7 if a later line could replace an
  // earlier one.
  EXPECT_EQ(extended.isusy, plain.isusy);
  EXPECT_EQ(extended.eps, plain.eps);
}

TEST(Card, AcceptsWindowsLineEnds) {
  std::string text;
  for (const auto& l : test::standard_card_lines()) text += l + "\r\n";
  std::istringstream in(text);
  std::ostringstream warn;
  const Card c = read_card(in, "ruxa.in", warn);
  // The field checked is that of the last line, so the carriage returns of the whole card must
  // have been dealt with by then.
  EXPECT_EQ(c.amu, 200.0);
}

TEST(Card, WarnsAboutARealWithoutDecimalPoint) {
  auto lines = test::standard_card_lines();
  lines[3] = number_line("MASS MIN", "125");
  std::string warnings;
  const Card c = read(lines, &warnings);
  // Read by the fixed-column rule as 125 * 1e-20. The value is kept and the run goes on; the
  // warning gives the line, the text and the number actually read, so the slip can be noticed.
  EXPECT_EQ(c.ammin, 1.25e-18);
  EXPECT_NE(warnings.find("line 4 (ammin)"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("'125'"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("1.25e-18"), std::string::npos) << warnings;
}

TEST(Card, ShortCardNamesTheMissingLine) {
  auto lines = test::standard_card_lines();
  lines.resize(30);
  try {
    read(lines);
    FAIL() << "a 30-line card was accepted";
  } catch (const CardError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find("ruxa.in"), std::string::npos) << msg;
    EXPECT_NE(msg.find("line 31 (amz)"), std::string::npos) << msg;
    EXPECT_NE(msg.find("39 lines"), std::string::npos) << msg;
  }
}

TEST(Card, BadFieldNamesFileLineFieldAndText) {
  auto lines = test::standard_card_lines();
  // Without the blank this is 20000.5, which is no integer. The message must show the field as it
  // was written, blank included.
  lines[20] = number_line("NCALL", "20 000.5");
  try {
    read(lines);
    FAIL();
  } catch (const CardError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find("ruxa.in: line 21 (ncall)"), std::string::npos) << msg;
    EXPECT_NE(msg.find("20 000.5"), std::string::npos) << msg;
  }
}

TEST(Card, RejectsValuesTheProgramCannotRunWith) {
  struct Bad {
    int line;
    std::string text;
    const char* expect;
  };
  const Bad cases[] = {
      {16, number_line("NGROUP", "2"), "line 16 (ngroup)"},
      {16, number_line("NGROUP", "-1"), "line 16 (ngroup)"},
      {1, number_line("ISUSY", "2"), "line 1 (isusy)"},
      {21, number_line("NCALL", "19"), "line 21 (ncall)"},
      {21, number_line("NCALL", ""), "line 21 (ncall)"},
  };
  for (const auto& c : cases) {
    auto lines = test::standard_card_lines();
    lines[c.line - 1] = c.text;
    try {
      build(lines);
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const CardError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
    }
  }
  auto lines = test::standard_card_lines();
  lines[20] = number_line("NCALL", "20");
  EXPECT_EQ(build(lines).ncall, 20);
}

TEST(Card, AcceptsValuesJustInsideEveryRange) {
  auto lines = test::standard_card_lines();
  lines[13] = number_line("EPS", "0.4999");
  lines[27] = number_line("ALSMZ", "0.999");
  lines[31] = number_line("SW2", "1.0E-6");
  lines[7] = number_line("ECM", "216.2");  // MH + MZ = 216.1876 GeV
  lines[28] = number_line("LOOP", "0");
  const ClassicRun run = build(lines);
  EXPECT_EQ(run.collision.eps, 0.4999);
  EXPECT_EQ(run.ecm, 216.2);
  // Exactly the sum of the two masses, 125 + 91.1876, is refused: the energy must lie strictly
  // above the threshold.
  lines[7] = number_line("ECM", "216.1876");
  EXPECT_THROW(build(lines), CardError);
}

// The fixed-column rule reads what stands in columns 11-40; lines that were
// probably meant otherwise are read as before, with a warning naming the line.
struct ColumnCase {
  // Also becomes part of the generated test name, so it must be unique and hold only letters,
  // digits and underscores.
  const char* name;
  std::size_t line;  // from 1
  std::string text;
  const char* warning;  // nullptr: none
  double value;         // what line 4 (a real) or 21 (an integer) reads
};

void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }

class ColumnWarning : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnWarning, WarnsAndReadsAsBefore) {
  const auto& c = GetParam();
  auto lines = test::standard_card_lines();
  lines[c.line - 1] = c.text;
  std::string warnings;
  const Card card = read(lines, &warnings);
  if (c.warning == nullptr) {
    EXPECT_EQ(warnings, "");
  } else {
    EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
  }
  if (c.line == 4) {
    EXPECT_EQ(card.ammin, c.value);
  }
  if (c.line == 21) {
    EXPECT_EQ(card.ncall, static_cast<std::int32_t>(c.value));
  }
}

// With a tab as one column, the 1 of "120.0" falls in column 10 and 20.0 is read. In the same way
// "2000" from column 10 loses its 2 and reads as 0, and "-125.0" loses its sign. At the other end,
// 24 blanks put "2000000" in columns 35 to 41, so its last zero is cut off and 200000 remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnWarning,
    ::testing::Values(
        ColumnCase{"TabBeforeTheValue", 4, "MASS MIN\t120.0",
                   "line 4 (ammin): a tab in column 9 is one column to the fixed-column rule", 20.0},
        ColumnCase{"ValueFromColumnTen", 21, "NCALL    2000",
                   "line 21 (ncall): the number starts in column 10, inside the label columns 1-10; only columns 11-40 "
                   "are read, as '000'",
                   0},
        ColumnCase{"NegativeValueFromColumnTen", 4, "MASS MIN -125.0", "the number starts in column 10", 125.0},
        ColumnCase{"ValuePastColumnForty", 21, number_line("NCALL", std::string(24, ' ') + "2000000"),
                   "line 21 (ncall): the number runs past column 40; only columns 11-40 are read, as '200000'",
                   200000},
        ColumnCase{"TabInTheLabel", 4, "MASS\tMIN  125.0", "line 4 (ammin): a tab in column 5", 125.0},
        ColumnCase{"TabInATextLabel", 19, "PDFNAME\t   cteq6l1", "line 19 (pdfname): a tab in column 8", 125.0},
        // Not warned: a label up to column 9 and a blank, text after column 40 behind a blank,
        // a tab beyond the columns read, a letter ending a ten-column label,
        // comment lines, and a tab in a text beyond column 11.
        ColumnCase{"NineColumnLabel", 4, "SCALE MIN 125.0", nullptr, 125.0},
        ColumnCase{"CommentAfterColumnForty", 4, number_line("MASS MIN", "125.0") + std::string(30, ' ') + "99 GeV",
                   nullptr, 125.0},
        ColumnCase{"TabAfterColumnForty", 4, number_line("MASS MIN", "125.0") + std::string(30, ' ') + "\tx", nullptr,
                   125.0},
        ColumnCase{"TenColumnLabelEndingInALetter", 4, "MASS_MINIM125.0", nullptr, 125.0},
        ColumnCase{"TabInAComment", 10, "----\t----", nullptr, 125.0},
        ColumnCase{"TabInsideAText", 19, text_line("PDFNAME", "cteq6l1\tx"), nullptr, 125.0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(CardFile, ReadsOnlyARegularFileAndBoundsWhatItReads) {
  test::ScratchDir dir;
  std::ostringstream warn;
  // Anything after line 39, however long, is never read.
  dir.write("ruxa.in", test::join_card(test::standard_card_lines()) + std::string(3 << 20, 'x'));
  EXPECT_EQ(read_card_file(dir.path() / "ruxa.in", warn).ncall, 20000);
  // The last line needs no line end.
  std::string text = test::join_card(test::standard_card_lines());
  text.pop_back();
  dir.write("ruxa.in", text);
  EXPECT_EQ(read_card_file(dir.path() / "ruxa.in", warn).amu, 200.0);
  // A line that never ends is refused at its length limit, not read into memory.
  dir.write("ruxa.in", std::string(2 << 20, '0'));
  try {
    read_card_file(dir.path() / "ruxa.in", warn);
    FAIL();
  } catch (const CardError& e) {
    EXPECT_NE(std::string(e.what()).find("ruxa.in: line 1 (isusy) is longer than 4096 characters"), std::string::npos)
        << e.what();
  }
  // The old file has to go first, because create_symlink fails when the path exists.
  std::filesystem::remove(dir.path() / "ruxa.in");
  std::filesystem::create_symlink("/dev/null", dir.path() / "ruxa.in");
  try {
    read_card_file(dir.path() / "ruxa.in", warn);
    FAIL();
  } catch (const CardError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot open ruxa.in: it is a device, not a regular file"), std::string::npos)
        << e.what();
  }
}

TEST(CardFile, MissingCardIsAnErrorAndIsNotCreated) {
  test::ScratchDir dir;
  std::ostringstream warn;
  try {
    read_card_file(dir.path() / "ruxa.in", warn);
    FAIL();
  } catch (const CardError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot open ruxa.in"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
  }
  // Opening a missing file in a mode that creates it would leave an empty card behind, and the
  // next run would then fail with a different error.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "ruxa.in"));
}

TEST(CardFile, FolderInPlaceOfTheCardIsNamedAsSuch) {
  test::ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "ruxa.in");
  std::ostringstream warn;
  try {
    read_card_file(dir.path() / "ruxa.in", warn);
    FAIL();
  } catch (const CardError& e) {
    // On Linux a folder can be opened for reading and only the read itself fails, so a check of
    // the open alone may not notice it.
    EXPECT_NE(std::string(e.what()).find("cannot open ruxa.in: Is a directory"), std::string::npos) << e.what();
  }
}

TEST(CardFile, EmptyCardFailsAtLineOne) {
  test::ScratchDir dir;
  dir.write("ruxa.in", "");
  std::ostringstream warn;
  try {
    read_card_file(dir.path() / "ruxa.in", warn);
    FAIL();
  } catch (const CardError& e) {
    EXPECT_NE(std::string(e.what()).find("line 1 (isusy)"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace ruxa
