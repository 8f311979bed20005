// The 13-entry density array from either source.
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "common/error.hpp"
#include "pdf/cteq6/cteq6.hpp"
#include "pdf/lhapdf/lhapdf.hpp"
#include "pdf/struc.hpp"
#include "tests/support/pdfdata.hpp"

namespace ruxa {
namespace {

// Records the calls it gets and fills every entry, the top ones included.
class FakeLhapdf final : public Lhapdf {
 public:
  // Each call is stored as its name with the argument in brackets, in the order it arrives, so
  // comparing one vector checks names, arguments and order together.
  void setpdfpath(std::string_view path) override { calls.push_back("setpdfpath(" + std::string(path) + ")"); }
  void initpdfsetbyname(std::string_view name) override {
    calls.push_back("initpdfsetbyname(" + std::string(name) + ")");
  }
  void initpdf(int member) override { calls.push_back("initpdf(" + std::to_string(member) + ")"); }
  std::vector<std::string> calls;

 private:
  void xfxq(double x, double q, PartonArray& f) const override {
    // At x = 0.5 and Q = 10 entry k becomes 5 + k, so the entries for 6 and -6 get 11 and -1.
    // Neither is zero, so a zero found there later must have been written by PartonDensities.
    for (int k = -6; k <= 6; ++k) f[parton_slot(k)] = x * q + k;
  }
};

class StrucCteq6 : public ::testing::Test {
 protected:
  std::istringstream in_;
  std::ostringstream err_;
  std::ostringstream messages_;
  // The initialiser uses in_ and err_, so both streams must be declared above it. The input is
  // empty, so no test can wait for a key.
  Pause pause_{in_, err_};
};

TEST_F(StrucCteq6, UpAndDownAreExchangedAndXTimesTheDensityIsReturned) {
  RUXA_REQUIRE_PDFDATA(dir);
  Cteq6 cteq(messages_, pause_, dir / "cteq6");
  // Loading the table has to come before the first struc call, which throws PdfError otherwise.
  // The 1 here is also the nset of the source below.
  cteq.setctq6(1);
  const DensitySource pdflib{1, 1, "", ""};
  const PartonDensities densities(pdflib, &cteq, nullptr);
  for (double x : {2e-5, 0.013, 0.27, 0.9}) {
    for (double q : {3.0, 91.1876, 1200.0}) {
      PartonArray f;
      // An entry that struc leaves unwritten stays NaN. NaN compares unequal to everything, itself
      // included, so EXPECT_EQ then fails instead of passing on a leftover value.
      f.fill(std::numeric_limits<double>::quiet_NaN());
      densities.struc(x, q, f);
      EXPECT_EQ(f[parton_slot(6)], 0.0);
      EXPECT_EQ(f[parton_slot(-6)], 0.0);
      // Entry 1 holds the table's parton 2 and entry 2 its parton 1, with the same exchange for -1
      // and -2; the other partons keep their number. The comparison is exact, so struc must form
      // the same product with x.
      EXPECT_EQ(f[parton_slot(1)], cteq.ctq6pdf(2, x, q) * x);
      EXPECT_EQ(f[parton_slot(2)], cteq.ctq6pdf(1, x, q) * x);
      EXPECT_EQ(f[parton_slot(-1)], cteq.ctq6pdf(-2, x, q) * x);
      EXPECT_EQ(f[parton_slot(-2)], cteq.ctq6pdf(-1, x, q) * x);
      for (int k : {-5, -4, -3, 0, 3, 4, 5}) EXPECT_EQ(f[parton_slot(k)], cteq.ctq6pdf(k, x, q) * x) << k;
    }
  }
}

// The CTEQ6L1 table (set 4) against the LHAPDF grid of the same set, whose
// array layout is that of struc: the same partons in the same entries. The
// two grids and interpolations differ, by a few per mille in the bulk.
TEST_F(StrucCteq6, Cteq6l1AgreesWithTheLhapdfGridOfTheSameSet) {
  RUXA_REQUIRE_PDFDATA(dir);
  Cteq6 cteq(messages_, pause_, dir / "cteq6");
  cteq.setctq6(4);
  const DensitySource pdflib{1, 4, "", ""};
  const PartonDensities densities(pdflib, &cteq, nullptr);
  std::ifstream in(dir / "reference" / "cteq6l1_0.txt");
  ASSERT_TRUE(in.is_open());
  int compared = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    double x = 0.0, q = 0.0;
    PartonArray ref{};
    ls >> x >> q;
    // After x and Q a line holds one value per array entry, read straight into the order of
    // PartonArray, with no exchange of entries 1 and 2 here.
    for (double& v : ref) ls >> v;
    // Inside both grids and above the bottom threshold, where the two agree closely.
    if (x < 1e-5 || x > 0.8 || q < 6.0 || q > 9000.0) continue;
    PartonArray f{};
    densities.struc(x, q, f);
    for (int k = -5; k <= 5; ++k) {
      const double r = ref[parton_slot(k)];
      // The tolerance below is one per cent of r, so it would shrink to nothing as r goes to zero.
      // Tiny, zero and negative reference values are left out for that reason.
      if (r < 1e-3) continue;
      EXPECT_NEAR(f[parton_slot(k)], r, 0.01 * r) << "x " << x << " Q " << q << " parton " << k;
      ++compared;
    }
  }
  // Guards against a pass with little or nothing compared. One line gives at most 11 comparisons,
  // so more than 10000 of them need at least 910 lines inside the cuts.
  EXPECT_GT(compared, 10000);
}

TEST_F(StrucCteq6, TheTableMustBeLoadedFirst) {
  const Cteq6 cteq(messages_, pause_);
  // Construction succeeds without a loaded table, because only the presence of the source is
  // checked there. The refusal comes with the first density asked for.
  const PartonDensities densities(DensitySource{1, 1, "", ""}, &cteq, nullptr);
  PartonArray f{};
  EXPECT_THROW(densities.struc(0.1, 100.0, f), PdfError);
}

TEST(StrucLhapdf, TopEntriesAreZeroedAndTheRestPassedOn) {
  FakeLhapdf lhapdf;
  const PartonDensities densities(DensitySource{0, 3, "", ""}, nullptr, &lhapdf);
  PartonArray f{};
  densities.struc(0.5, 10.0, f);
  EXPECT_EQ(f[parton_slot(6)], 0.0);
  EXPECT_EQ(f[parton_slot(-6)], 0.0);
  // The product 0.5 * 10.0 is exact in binary, so the values can be compared without a tolerance.
  for (int k = -5; k <= 5; ++k) EXPECT_EQ(f[parton_slot(k)], 5.0 + k) << k;
}

TEST(StrucLhapdf, PdfsetPreparesLhapdfOnlyForNgroupZero) {
  {
    FakeLhapdf lhapdf;
    pdfset(DensitySource{0, 2, "/data/pdfsets", "CT10nlo"}, lhapdf);
    // The order matters: the folder is set before the set is looked up by name, and the member is
    // chosen last. The member number is the nset of the source.
    const std::vector<std::string> expected = {"setpdfpath(/data/pdfsets)", "initpdfsetbyname(CT10nlo)", "initpdf(2)"};
    EXPECT_EQ(lhapdf.calls, expected);
  }
  {
    FakeLhapdf lhapdf;
    pdfset(DensitySource{1, 2, "/data/pdfsets", "CT10nlo"}, lhapdf);
    EXPECT_TRUE(lhapdf.calls.empty());
  }
}

TEST(StrucSources, TheSelectedSourceMustBeGiven) {
  FakeLhapdf lhapdf;
  std::istringstream in;
  std::ostringstream err, messages;
  const Pause pause(in, err);
  const Cteq6 cteq(messages, pause);
  EXPECT_THROW(PartonDensities(DensitySource{1, 1, "", ""}, nullptr, &lhapdf), PdfError);
  EXPECT_THROW(PartonDensities(DensitySource{0, 1, "", ""}, &cteq, nullptr), PdfError);
  // An ngroup of 2 selects neither source, so it is refused although a Cteq6 object is given. All
  // three refusals come from the constructor, before any density is asked for.
  EXPECT_THROW(PartonDensities(DensitySource{2, 1, "", ""}, &cteq, nullptr), PdfError);
  EXPECT_NO_THROW(PartonDensities(DensitySource{1, 1, "", ""}, &cteq, nullptr));
  EXPECT_NO_THROW(PartonDensities(DensitySource{0, 1, "", ""}, nullptr, &lhapdf));
}

// The public entries check the point against the source's domain before the
// source's kernel is asked; both points of a pair before either.
class CountingSource final : public DensityAccess {
 public:
  explicit CountingSource(Domain d) : domain_(d) {}
  // Mutable because xfxq is const. The count shows whether a refusal came before or after the
  // kernel was reached.
  mutable int kernel_calls = 0;

 private:
  const Domain* domain() const override { return &domain_; }
  [[noreturn]] void refuse(Fault fault, double x, double q) const override {
    // The message starts with the refused coordinate, which the test below matches as a prefix to
    // tell an x refusal from a Q refusal.
    throw PdfError(std::string(fault == Fault::x ? "x" : "Q") + " refused at x = " + std::to_string(x) +
                   ", Q = " + std::to_string(q));
  }
  void xfxq(double, double, PartonArray& f) const override {
    ++kernel_calls;
    f.fill(1.0);
  }
  Domain domain_;
};

class DomainAccess final : public DensityAccess {
 public:
  static Domain cteq6_like() { return Domain{false, 0.2, false}; }
  // Minus infinity as the floor means that no finite Q is too low, which is why Q = -5 is taken in
  // the cases below.
  static Domain lhapdf_like() { return Domain{true, -std::numeric_limits<double>::infinity(), true}; }
};

TEST(DensityAccessEntry, PointsOutsideTheDomainAreRefusedBeforeTheSourceIsAsked) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    bool lhapdf_like;
    double x, q;
    const char* refused;  // "x", "Q" or "" (taken)
  };
  // The ends differ: Q = 0.2 is refused at a floor of 0.2, while x = 0 is taken when that end is
  // closed. NaN x passes the closed form and fails the open one. With lhapdf_like, Q = 1e200 is
  // finite but its square, 1e400, exceeds the largest double, so it is refused as infinity is.
  const Case cases[] = {
      {"inside", false, 0.3, 10.0, ""},         {"x = 0 closed", false, 0.0, 10.0, ""},
      {"x = 1", false, 1.0, 10.0, ""},          {"x below 0", false, -1e-300, 10.0, "x"},
      {"x above 1", false, 1.0000001, 10.0, "x"}, {"NaN x passes a closed end", false, nan, 10.0, ""},
      {"Q at the floor", false, 0.3, 0.2, "Q"}, {"Q just above the floor", false, 0.3, 0.2000001, ""},
      {"x checked before Q", false, 2.0, 0.1, "x"},
      {"x = 0 open", true, 0.0, 10.0, "x"},     {"NaN x refused at an open end", true, nan, 10.0, "x"},
      {"infinite Q", true, 0.3, inf, "Q"},      {"NaN Q", true, 0.3, nan, "Q"},
      {"huge Q whose square overflows", true, 0.3, 1e200, "Q"}, {"negative Q", true, 0.3, -5.0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CountingSource source(c.lhapdf_like ? DomainAccess::lhapdf_like() : DomainAccess::cteq6_like());
    PartonArray f{};
    try {
      source.struc(c.x, c.q, f);
      // Reached only when the point was taken, so a case that expects a refusal fails here. A
      // refusal in a case that expects none fails in the handler, since no message starts with a
      // blank.
      EXPECT_STREQ(c.refused, "");
      EXPECT_EQ(source.kernel_calls, 1);
    } catch (const PdfError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(std::string(c.refused) + " refused", 0), 0u) << e.what();
      EXPECT_EQ(source.kernel_calls, 0);
    }
  }
  // A pair: the second point refused before the first is evaluated.
  const CountingSource source(DomainAccess::cteq6_like());
  PartonArray f1{}, f2{};
  EXPECT_THROW(source.struc_pair(0.3, 1.5, 10.0, f1, f2), PdfError);
  EXPECT_EQ(source.kernel_calls, 0);
  source.struc_pair(0.3, 0.5, 10.0, f1, f2);
  // The count was still 0 after the refused pair, so the 2 comes from this pair alone, one kernel
  // call for each x.
  EXPECT_EQ(source.kernel_calls, 2);
}

TEST_F(StrucCteq6, TheTableRefusesPointsOutsideItInItsOwnWords) {
  RUXA_REQUIRE_PDFDATA(dir);
  Cteq6 cteq(messages_, pause_, dir / "cteq6");
  cteq.setctq6(1);
  const PartonDensities densities(DensitySource{1, 1, "", ""}, &cteq, nullptr);
  PartonArray f{}, g{};
  for (const auto& [x, q, message] : {std::tuple{1.5, 10.0, "X out of range in Ctq6Pdf: "},
                                      std::tuple{-0.1, 10.0, "X out of range in Ctq6Pdf: "},
                                      std::tuple{0.1, 0.1, "Q out of range in Ctq6Pdf: "}}) {
    SCOPED_TRACE(message);
    try {
      densities.struc(x, q, f);
      ADD_FAILURE() << "taken";
    } catch (const PdfError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
    }
    // In the x cases only the second point is bad, as 0.2 lies inside the table. In the Q case
    // both points share the bad Q.
    EXPECT_THROW(densities.struc_pair(0.2, x, q, f, g), PdfError);
  }
  // The refusal travels in the exception alone; nothing may be printed to the message stream as
  // well.
  EXPECT_EQ(messages_.str(), "");
}

}  // namespace
}  // namespace ruxa
