// Every member of CT14nlo in one integrand: each member's components bit for
// bit those of the single-member integrand with that member read alone, for
// every scale choice and both colliders; the integration of all members with
// member 0 equal to the central integration to the last bit; the PDF
// uncertainty of a cross section of the size a physicist expects.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pdf/lhapdf/info.hpp"
#include "pdf/lhapdf/lhapdf_reader.hpp"
#include "pdf/lhapdf/member_set.hpp"
#include "pdf/lhapdf/uncertainty.hpp"
#include "tests/support/pdfdata.hpp"
#include "tests/xs/test_point.hpp"
#include "xs/integrate.hpp"
#include "xs/members.hpp"
#include "xs/pdf_source.hpp"

namespace ruxa::xs {
namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One member through the own reader alone.
class MemberAlone final : public DensityAccess {
 public:
  MemberAlone(const std::string& folder, int member) {
    r_.setpdfpath(folder);
    r_.initpdfsetbyname("CT14nlo");
    r_.initpdf(member);
  }

 private:
  void xfxq(double x, double q, PartonArray& f) const override { r_.evolvepdf(x, q, f); }
  LhapdfReader r_;
};

PointSpec point_of(std::vector<Process> procs, ScaleChoice choice, bool ppbar) {
  return test_point(std::move(procs), ppbar ? 1960.0 : 13600.0, ppbar, choice);
}

class XsMembers : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    auto dir = test::find_pdfdata(why);
    if (!dir) return;
    folder_ = (*dir / "lhapdf").string();
    set_ = std::make_unique<lhagrid::MemberSet>(lhagrid::MemberSet::open("CT14nlo", folder_));
    central_ = std::make_unique<PdfSource>("CT14nlo", folder_, 91.1876);
  }
  static void TearDownTestSuite() {
    set_.reset();
    central_.reset();
  }
  void SetUp() override {
    if (!set_) {
      std::string why;
      test::find_pdfdata(why);
      if (test::pdfdata_required()) FAIL() << why;
      GTEST_SKIP() << why;
    }
  }
  // A set of the given CT14nlo members alone (hessian), each read on its own.
  static lhagrid::MemberSet members_of(std::initializer_list<int> members) {
    std::vector<lhagrid::Grid> grids;
    for (int m : members) {
      LhapdfReader r;
      r.setpdfpath(folder_);
      r.initpdfsetbyname("CT14nlo");
      r.initpdf(m);
      grids.push_back(*r.grid());
    }
    return lhagrid::MemberSet::from_grids(grids, "CT14nlo",
                                          lhagrid::parse_settings("ErrorType: hessian\n", "test"));
  }
  static inline std::string folder_;
  static inline std::unique_ptr<lhagrid::MemberSet> set_;
  static inline std::unique_ptr<PdfSource> central_;
};

TEST_F(XsMembers, EachMembersIntegrandBitIdenticalToTheMemberAlone) {
  struct Case {
    std::vector<Process> procs;
    ScaleChoice choice;
    bool ppbar;
  };
  const std::vector<Case> cases{{{Process::wplus, Process::wminus}, ScaleChoice::dynamic, false},
                                {{Process::z}, ScaleChoice::fixed, false},
                                {{Process::wsum}, ScaleChoice::classic, true},
                                {{Process::z}, ScaleChoice::dynamic, true}};
  const Coupling& as = central_->coupling();
  for (int member : {0, 17, 56}) {
    const MemberAlone alone(folder_, member);
    for (const Case& c : cases) {
      SCOPED_TRACE("member " + std::to_string(member) + ", " + std::string(process_name(c.procs.front())));
      const PointSpec s = point_of(c.procs, c.choice, c.ppbar);
      const MemberPointModel all(s, *set_, as);
      const PointModel one(s, alone, as);
      auto sh_all = all.make_shared();
      PointModel::Shared sh_one{};
      std::vector<double> out_all(all.components()), out_one(one.components());
      for (double sv : {0.01, 0.3, 0.77, 0.999}) {
        for (double u : {0.001, 0.25, 0.5, 0.93}) {
          all.shared(sv, u, sh_all);
          one.shared(sv, u, sh_one);
          for (double t : {1e-4, 0.2, 0.61, 0.9999}) {
            all.inner(sh_all, t, out_all.data());
            one.inner(sh_one, t, out_one.data());
            for (std::size_t p = 0; p < c.procs.size(); ++p) {
              for (Channel ch : {kLo, kQq, kGq, kNlo}) {
                const double a = out_all[all.index(static_cast<std::size_t>(member), p, ch)];
                const double b = out_one[one.index(p, 0, ch)];
                ASSERT_TRUE(same_bits(a, b)) << "s " << sv << " u " << u << " t " << t << " channel " << ch << ": "
                                             << a << " in the set, " << b << " alone";
              }
            }
          }
        }
      }
    }
  }
}

TEST_F(XsMembers, MemberZeroOfTheSetIntegrationIsTheCentralIntegration) {
  const MemberAlone alone(folder_, 0);
  const PointSpec s = point_of({Process::wplus, Process::wminus}, ScaleChoice::dynamic, false);
  const MemberPointModel all(s, *set_, central_->coupling());
  const PointModel one(s, alone, central_->coupling());
  const PointResult ra = integrate_members(all, 1e-3);
  const PointResult r1 = integrate_adaptive(one, 1e-3);
  for (std::size_t p = 0; p < 2; ++p) {
    for (Channel ch : {kLo, kQq, kGq, kNlo}) {
      EXPECT_TRUE(same_bits(ra.value[all.index(0, p, ch)], r1.value[one.index(p, 0, ch)])) << p << " " << ch;
      EXPECT_TRUE(same_bits(ra.error[all.index(0, p, ch)], r1.error[one.index(p, 0, ch)])) << p << " " << ch;
    }
  }
  EXPECT_TRUE(ra.converged);

  // The Hessian uncertainty of sigma_NLO(W+H) at 13.6 TeV is a few per cent,
  // and far above the integration error, since the members share their points.
  std::vector<double> nlo(set_->size());
  for (std::size_t m = 0; m < nlo.size(); ++m) nlo[m] = ra.value[all.index(m, 0, kNlo)];
  const auto rule = lhagrid::error_rule(set_->settings(), set_->size(), "CT14nlo");
  const auto u = lhagrid::uncertainty(nlo, rule);
  EXPECT_GT(u.errplus / nlo[0], 0.005);
  EXPECT_LT(u.errplus / nlo[0], 0.06);
  EXPECT_GT(u.errminus / nlo[0], 0.005);
  EXPECT_LT(u.errminus / nlo[0], 0.06);
  EXPECT_GT(u.errsymm, 10 * ra.error[all.index(0, 0, kNlo)]);
}

// On the knot panels (as ruxa-xs integrates): member 0 of the whole set is the
// central integration to the last bit; a member steering alone (a set of that
// member only) is that member's own central run to the last bit, so each
// member's integrand on the panels is exactly the single-member one; and a
// member's value does not depend on which other members ride along.
TEST_F(XsMembers, OnTheKnotPanelsMemberValuesAreBitIdenticalToTheirOwnRuns) {
  struct Case {
    std::vector<Process> procs;
    ScaleChoice choice;
    bool ppbar, nlo;
  };
  const std::vector<Case> cases{{{Process::wplus, Process::wminus}, ScaleChoice::dynamic, false, true},
                                {{Process::z}, ScaleChoice::fixed, false, true},
                                {{Process::wsum}, ScaleChoice::classic, true, true},
                                {{Process::z}, ScaleChoice::dynamic, true, false}};
  const Coupling& as = central_->coupling();
  const lhagrid::MemberSet alone17 = members_of({17});
  const lhagrid::MemberSet pair = members_of({0, 17});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(process_name(c.procs.front())) + (c.ppbar ? " ppbar" : " pp"));
    PointSpec s = point_of(c.procs, c.choice, c.ppbar);
    s.nlo = c.nlo;
    s.knots = central_->info().knots;
    const MemberPointModel all(s, *set_, as);
    const PointResult ra = integrate_members(all, 1e-3);
    EXPECT_TRUE(ra.converged);
    const MemberAlone m0(folder_, 0), m17(folder_, 17);
    const PointResult c0 = integrate_adaptive(PointModel(s, m0, as), 1e-3);
    const PointResult c17 = integrate_adaptive(PointModel(s, m17, as), 1e-3);
    const MemberPointModel one(s, alone17, as), two(s, pair, as);
    const PointResult r17 = integrate_members(one, 1e-3);
    const PointResult r2 = integrate_members(two, 1e-3);
    for (std::size_t p = 0; p < c.procs.size(); ++p) {
      for (Channel ch : {kLo, kQq, kGq, kNlo}) {
        const std::size_t i = all.index(0, p, ch), j = p * kChannels + ch;
        EXPECT_TRUE(same_bits(ra.value[i], c0.value[j])) << "member 0, " << p << " " << ch;
        EXPECT_TRUE(same_bits(ra.error[i], c0.error[j])) << "member 0, " << p << " " << ch;
        EXPECT_TRUE(same_bits(r17.value[one.index(0, p, ch)], c17.value[j])) << "member 17 alone, " << p << " " << ch;
        EXPECT_TRUE(same_bits(r17.error[one.index(0, p, ch)], c17.error[j])) << "member 17 alone, " << p << " " << ch;
        const std::size_t k = all.index(17, p, ch), l = two.index(1, p, ch);
        EXPECT_TRUE(same_bits(ra.value[k], r2.value[l])) << "member 17 among 2 and 57, " << p << " " << ch;
        EXPECT_TRUE(same_bits(ra.error[k], r2.error[l])) << "member 17 among 2 and 57, " << p << " " << ch;
        // On member 0's points member 17 agrees with its own run within the errors.
        if (ch == kLo || ch == kNlo) {
          EXPECT_NEAR(ra.value[k], c17.value[j], ra.error[k] + c17.error[j]) << "member 17, " << p << " " << ch;
        }
      }
    }
  }
}

// At NNLO the members ride on the NNLO knot-panel integration: member 0 of
// the whole set is the central NNLO run to the last bit, member 17 steering
// alone is its own NNLO run to the last bit, and member 17 among 57 equals
// member 17 among 2 (its value depends on its own densities and member 0's
// points only). Both colliders, W and Z (whose channels differ), every slot.
TEST_F(XsMembers, AtNnloMemberValuesAreBitIdenticalToTheirOwnNnloRuns) {
  struct Case {
    std::vector<Process> procs;
    ScaleChoice choice;
    bool ppbar;
  };
  const std::vector<Case> cases{{{Process::wplus, Process::wminus}, ScaleChoice::dynamic, false},
                                {{Process::z}, ScaleChoice::fixed, true}};
  const Coupling& as = central_->coupling();
  const lhagrid::MemberSet alone17 = members_of({17});
  const lhagrid::MemberSet pair = members_of({0, 17});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(process_name(c.procs.front())) + (c.ppbar ? " ppbar" : " pp"));
    PointSpec s = point_of(c.procs, c.choice, c.ppbar);
    s.knots = central_->info().knots;
    const PointResult ra = integrate_members_nnlo(MemberPointModel(s, *set_, as), 1e-3);
    EXPECT_TRUE(ra.converged);
    const MemberAlone m0(folder_, 0), m17(folder_, 17);
    const NnloPointModel n0(s, m0, as), n17(s, m17, as);
    const PointResult c0 = integrate_adaptive(n0, 1e-3);
    const PointResult c17 = integrate_adaptive(n17, 1e-3);
    const PointResult r17 = integrate_members_nnlo(MemberPointModel(s, alone17, as), 1e-3);
    const PointResult r2 = integrate_members_nnlo(MemberPointModel(s, pair, as), 1e-3);
    for (std::size_t p = 0; p < c.procs.size(); ++p) {
      for (std::size_t slot = 0; slot < NnloPointModel::kPerPair; ++slot) {
        SCOPED_TRACE("process " + std::to_string(p) + ", slot " + std::to_string(slot));
        const std::size_t j = n0.index(p, 0, slot);
        const std::size_t i0 = nnlo_member_index(s, 0, p, slot), i17 = nnlo_member_index(s, 17, p, slot);
        EXPECT_TRUE(same_bits(ra.value[i0], c0.value[j])) << ra.value[i0] << " " << c0.value[j];
        EXPECT_TRUE(same_bits(ra.error[i0], c0.error[j]));
        EXPECT_TRUE(same_bits(r17.value[nnlo_member_index(s, 0, p, slot)], c17.value[j]));
        EXPECT_TRUE(same_bits(r17.error[nnlo_member_index(s, 0, p, slot)], c17.error[j]));
        EXPECT_TRUE(same_bits(ra.value[i17], r2.value[nnlo_member_index(s, 1, p, slot)]));
        EXPECT_TRUE(same_bits(ra.error[i17], r2.error[nnlo_member_index(s, 1, p, slot)]));
      }
      // On member 0's points member 17 agrees with its own run within the errors.
      const std::size_t nnlo = NnloPointModel::kNnlo;
      EXPECT_NEAR(ra.value[nnlo_member_index(s, 17, p, nnlo)], c17.value[n0.index(p, 0, nnlo)],
                  ra.error[nnlo_member_index(s, 17, p, nnlo)] + c17.error[n0.index(p, 0, nnlo)]);
      // The decoded estimates are those slots.
      const auto e = nnlo_member_estimates(s, ra, p, vh::Order::nnlo);
      ASSERT_EQ(e.size(), set_->size());
      EXPECT_TRUE(same_bits(e[17].value, ra.value[nnlo_member_index(s, 17, p, nnlo)]));
    }
  }
}

}  // namespace
}  // namespace ruxa::xs
