// All members of a set at once: each member's densities bit for bit those of
// the member read alone, inside the grid, on knots and subgrid boundaries, in
// two-knot subgrids and in every extrapolation region; the positivity rule per
// member; a set with missing members, none, or members that do not share knots.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/error.hpp"
#include "pdf/lhapdf/lhapdf_reader.hpp"
#include "pdf/lhapdf/member_set.hpp"
#include "tests/pdf/lhapdf/small_set.hpp"
#include "tests/support/pdfdata.hpp"

namespace ruxa {
namespace {

using lhagrid::MemberSet;
using test::ScratchDir;
using test::SmallMember;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Compares every member of `set` with the member read alone at (x, Q), bit
// for bit, or that both throw PdfError.
void expect_members_alone(const MemberSet& set, const std::string& folder, const std::vector<std::size_t>& members,
                          const std::vector<std::pair<double, double>>& points) {
  std::vector<PartonArray> all(set.size());
  for (std::size_t m : members) {
    LhapdfReader alone;
    alone.setpdfpath(folder);
    alone.initpdfsetbyname(set.name());
    alone.initpdf(static_cast<int>(m));
    for (const auto& [x, q] : points) {
      PartonArray one{};
      bool alone_threw = false, set_threw = false;
      try {
        alone.evolvepdf(x, q, one);
      } catch (const PdfError&) {
        alone_threw = true;
      }
      try {
        set.xfxq(x, q, all);
      } catch (const PdfError&) {
        set_threw = true;
      }
      ASSERT_EQ(alone_threw, set_threw) << "member " << m << " x " << x << " Q " << q;
      if (alone_threw) continue;
      for (std::size_t k = 0; k < one.size(); ++k) {
        ASSERT_TRUE(same_bits(one[k], all[m][k]))
            << "member " << m << " x " << x << " Q " << q << " slot " << k << ": " << one[k] << " alone, "
            << all[m][k] << " in the set";
      }
    }
  }
}

// Points in every region of a grid with x knots xs and Q range [qlo, qhi]:
// inside, on knots, below and above in x and Q, and the corners.
std::vector<std::pair<double, double>> points_around(const std::vector<double>& xs, const std::vector<double>& qs) {
  std::vector<double> px{xs.front() * 0.3, xs.front()};
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    px.push_back(xs[i + 1]);
    px.push_back(std::sqrt(xs[i] * xs[i + 1]));
  }
  px.push_back(1.0);
  std::vector<double> pq{qs.front() * 0.5, qs.front() * 0.999};
  for (std::size_t i = 0; i + 1 < qs.size(); ++i) {
    pq.push_back(qs[i]);
    pq.push_back(0.3 * qs[i] + 0.7 * qs[i + 1]);
  }
  pq.push_back(qs.back());
  pq.push_back(qs.back() * 3.0);
  std::vector<std::pair<double, double>> out;
  for (double x : px)
    for (double q : pq) out.emplace_back(x, q);
  out.emplace_back(1.5, 3.0);   // x above 1: refused
  out.emplace_back(0.1, NAN);   // refused
  return out;
}

// Three members of different shapes with subgrids (one of two knots only, the
// linear fallback), negative values and ForcePositive 1 on one member header.
struct SmallThree {
  ScratchDir dir;
  std::vector<double> qs{1.0, 2.0, 3.0, 5.0, 7.0, 10.0, 20.0, 30.0};
  explicit SmallThree(const std::string& info_extra = "") {
    std::vector<std::string> files;
    for (int m = 0; m < 3; ++m) {
      SmallMember s;
      s.blocks = {{1.0, 2.0, 3.0, 5.0}, {5.0, 7.0, 10.0, 20.0}, {20.0, 30.0}};
      s.f = [m](int id, double x, double q, std::size_t b) {
        const double shape = std::pow(x, -0.2 - 0.05 * m) * std::pow(1.0 - x, 3.0 + m) * std::log(1.0 + q);
        return (1.0 + 0.1 * id + 0.01 * static_cast<double>(b)) * shape - (m == 2 ? 0.3 : 0.0);
      };
      if (m == 2) s.header += "ForcePositive: 1\n";
      files.push_back(s.text());
    }
    test::write_set(dir, "three", test::small_info(info_extra, 3), files);
  }
};

TEST(MemberSet, EveryMemberBitIdenticalToTheMemberAloneInEveryRegion) {
  for (const char* extrapolator : {"continuation", "nearest", "error"}) {
    SCOPED_TRACE(extrapolator);
    SmallThree s(std::string("Extrapolator: ") + extrapolator + "\n");
    const MemberSet set = MemberSet::open("three", s.dir.path().string());
    ASSERT_EQ(set.size(), 3u);
    expect_members_alone(set, s.dir.path().string(), {0, 1, 2}, points_around(SmallMember().xs, s.qs));
  }
}

TEST(MemberSet, PositivityRulePerMember) {
  SmallThree s;
  const MemberSet set = MemberSet::open("three", s.dir.path().string());
  std::vector<PartonArray> f(3);
  set.xfxq(0.9, 2.5, f);  // member 2 is shifted below zero at large x
  EXPECT_EQ(f[2][6], 0.0);
  EXPECT_GT(f[0][6], 0.0);
}

TEST(MemberSet, RefusesIncompleteEmptyAndMismatchedSets) {
  struct Case {
    const char* what;
    std::string info;
    int members;
    bool other_knots;
    std::vector<std::string> expect;
  };
  const std::vector<Case> cases{
      {"a member missing", test::small_info("", 4), 2, false, {"three_0002.dat", "missing"}},
      {"no members", test::small_info("", 0), 1, false, {"'three' has no members", "NumMembers 0", "three.info"}},
      {"other x knots", test::small_info("", 2), 2, true, {"three_0001.dat", "x knots differ", "three_0000.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::vector<std::string> files;
    for (int m = 0; m < c.members; ++m) {
      SmallMember s;
      if (c.other_knots && m == 1) s.xs = {1e-3, 2e-2, 0.1, 0.5, 1.0};
      files.push_back(s.text());
    }
    test::write_set(dir, "three", c.info, files);
    try {
      MemberSet::open("three", dir.path().string());
      FAIL() << "no error";
    } catch (const PdfError& e) {
      for (const auto& part : c.expect) EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
  }
}

// The 57 members of CT14nlo against members read alone, over the whole grid
// and beyond it.
TEST(MemberSet, Ct14nloMembersBitIdenticalToEachAlone) {
  RUXA_REQUIRE_PDFDATA(data);
  const std::string folder = (data / "lhapdf").string();
  const MemberSet set = MemberSet::open("CT14nlo", folder);
  ASSERT_EQ(set.size(), 57u);
  std::vector<std::pair<double, double>> points;
  for (double x : {1e-10, 1e-9, 3.3e-8, 1e-6, 2.5e-5, 1e-4, 1e-3, 0.0123, 0.1, 0.3, 0.55, 0.8, 0.99, 1.0})
    for (double q : {1.0, 1.295, 1.3, 1.7, 4.2, 10.0, 91.1876, 125.0, 400.0, 3000.0, 1e5, 2e5}) points.emplace_back(x, q);
  expect_members_alone(set, folder, {0, 1, 2, 27, 55, 56}, points);
}

}  // namespace
}  // namespace ruxa
