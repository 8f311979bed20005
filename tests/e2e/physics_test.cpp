// Physics checks of whole runs, as a physicist would make them before trusting
// the program: sizes of the K-factors, independence of the end-point cut,
// scale dependence, H W against H Z, and the two density formats of one fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "tests/e2e/run_folder.hpp"
#include "tests/e2e/run_program.hpp"
#include "tests/support/pdfdata.hpp"

namespace ruxa::test {
namespace {

const fs::path kExe = RUXA_EXE;

// One block of a report, each result followed by the second number of its record, which the tests
// use as its error. The last four members stay zero when the block has no KTOT record with two
// numbers.
struct Point {
  double siglo, dsiglo;
  double ktot, dktot;
  double signlo, dsignlo;
};

// Runs a card (the standard one with the given line edits) and returns its blocks.
std::vector<Point> run_card(const fs::path& pdfdata, const std::map<int, std::string>& edits) {
  auto lines = standard_card_lines();  // NCALL 20000, ITMX 5, CTEQ6M, MH 125, LHC 13.6 TeV H Z
  // Keys are card line numbers counted from 1, so key 7 replaces lines[6]. A key must lie within
  // the card, since operator[] makes no range check.
  for (const auto& [line, text] : edits) lines[static_cast<std::size_t>(line - 1)] = text;
  const auto [r, report] = run_card_lines(kExe, lines, pdfdata);
  // A failed run does not end the test here. Without a report the result is an empty vector, so
  // callers check the size or use at() before reading a point.
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::vector<Point> points;
  for (std::size_t b = 0; b < report.blocks.size(); ++b) {
    const auto lo = report.values(b, "SIG_LO");
    const auto kt = report.values(b, "KTOT");
    const auto nlo = report.values(b, "SIG_NLO");
    // at() throws when SIG_LO is absent or short, which fails the test instead of letting it
    // compare zeros.
    Point p{lo.at(0), lo.at(1), 0, 0, 0, 0};
    if (kt.size() == 2) {
      p.ktot = kt[0];
      p.dktot = kt[1];
      p.signlo = nlo.at(0);
      p.dsignlo = nlo.at(1);
    }
    points.push_back(p);
  }
  return points;
}

std::string tevatron_ecm() { return number_line("ECM", "1960.0"); }
std::string ppbar() { return number_line("IPPBAR", "1"); }

TEST(Physics, KFactorsAtTheTevatronAndTheLhc) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  for (const char* iproc : {"1", "2"}) {
    const auto lhc = run_card(pdfdata, {{7, number_line("IPROC", iproc)}});
    const auto tev = run_card(pdfdata, {{7, number_line("IPROC", iproc)}, {8, tevatron_ecm()}, {9, ppbar()}});
    ASSERT_EQ(lhc.size(), 1u);
    ASSERT_EQ(tev.size(), 1u);
    for (const auto& p : {lhc[0], tev[0]}) {
      EXPECT_GT(p.ktot, 1.1) << "IPROC " << iproc;
      EXPECT_LT(p.ktot, 1.5) << "IPROC " << iproc;
      EXPECT_LT(p.dktot, 0.01);
      EXPECT_NEAR(p.signlo, p.siglo * p.ktot, 1e-12 * p.signlo);
    }
    // The Tevatron cross section is an order of magnitude below the LHC one.
    EXPECT_LT(tev[0].siglo, 0.3 * lhc[0].siglo);
  }
}

TEST(Physics, EndPointCutDoesNotMatter) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  const auto a = run_card(pdfdata, {{14, number_line("EPS", "1.0D-6")}});
  const auto b = run_card(pdfdata, {{14, number_line("EPS", "1.0D-8")}});
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  // The runs may differ by three combined standard errors plus a relative floor of 1e-5. With
  // errors 3 and 4, hypot gives 5 and the statistical part allows 15.
  EXPECT_LT(std::abs(a[0].siglo - b[0].siglo), 3.0 * std::hypot(a[0].dsiglo, b[0].dsiglo) + 1e-5 * b[0].siglo);
  EXPECT_LT(std::abs(a[0].signlo - b[0].signlo), 3.0 * std::hypot(a[0].dsignlo, b[0].dsignlo) + 1e-5 * b[0].signlo);
}

TEST(Physics, NloDependsLessOnTheScaleThanLo) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  for (bool tevatron : {false, true}) {
    std::map<int, std::string> edits = {{11, number_line("SCMIN", "0.5")},
                                        {12, number_line("SCMAX", "2.0")},
                                        {13, number_line("NSCALE", "3")}};
    if (tevatron) {
      edits[8] = tevatron_ecm();
      edits[9] = ppbar();
    }
    const auto points = run_card(pdfdata, edits);
    ASSERT_EQ(points.size(), 3u);
    // Takes a pointer to a member of Point, so one lambda measures both orders: largest minus
    // smallest value over the scales, divided by the middle point. Values 0.9, 1.0 and 1.2 give
    // 0.3 / 1.0 = 0.3. The division makes LO and NLO comparable although their sizes differ.
    auto spread = [&](auto member) {
      double lo = points[0].*member, hi = lo;
      for (const auto& p : points) {
        lo = std::min(lo, p.*member);
        hi = std::max(hi, p.*member);
      }
      return (hi - lo) / points[1].*member;
    };
    EXPECT_LT(spread(&Point::signlo), spread(&Point::siglo)) << (tevatron ? "Tevatron" : "LHC");
  }
}

TEST(Physics, HiggsWAboveHiggsZ) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  for (bool tevatron : {false, true}) {
    std::map<int, std::string> hz = {{7, number_line("IPROC", "1")}};
    std::map<int, std::string> hw = {{7, number_line("IPROC", "2")}};
    if (tevatron) {
      // Pointers make the loop edit hz and hw themselves; iterating by value would change copies.
      for (auto* e : {&hz, &hw}) {
        (*e)[8] = tevatron_ecm();
        (*e)[9] = ppbar();
      }
    }
    const auto z = run_card(pdfdata, hz);
    const auto w = run_card(pdfdata, hw);
    EXPECT_GT(w.at(0).siglo, 1.3 * z.at(0).siglo);
    EXPECT_GT(w.at(0).signlo, 1.3 * z.at(0).signlo);
  }
}

TEST(Physics, LhapdfSetAndCteq6TableOfTheSameFitAgree) {
  RUXA_REQUIRE_PDFDATA(pdfdata);
  const std::map<int, std::string> lo_only = {{29, number_line("LOOP", "1")}};
  auto table = lo_only;
  table[16] = number_line("NGROUP", "1");
  table[17] = number_line("NSET", "4");  // cteq6l1.tbl
  auto set = lo_only;
  set[16] = number_line("NGROUP", "0");
  set[17] = number_line("NSET", "0");
  // The run folder links only the cteq6 tables, so the LHAPDF set is reached through a path in the
  // card.
  set[18] = text_line("PDFPATH", (pdfdata / "lhapdf").string());
  set[19] = text_line("PDFNAME", "cteq6l1");
  const auto a = run_card(pdfdata, table);
  const auto b = run_card(pdfdata, set);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  // The bound is a fixed two percent of the table result, not a multiple of the errors: 0.500
  // against 0.509 passes, against 0.511 fails.
  EXPECT_NEAR(a[0].siglo, b[0].siglo, 0.02 * a[0].siglo);
}

}  // namespace
}  // namespace ruxa::test
