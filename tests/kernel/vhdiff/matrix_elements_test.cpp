// Born, real-emission and dipole terms against the values tabulated beside
// the formula sheet (themselves checked against an independent program to
// 1e-15 for the amplitudes and 4e-14 for the dipoles), the dipole mapping
// at one point, and the kinematic properties of the mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kernel/vhdiff/dipoles.hpp"
#include "kernel/vhdiff/matrix_elements.hpp"
#include "tests/kernel/vhdiff/common.hpp"
#include "tests/kernel/vhdiff/sheet.hpp"
#include "tests/support/pdfdata.hpp"

namespace ruxa::test {
namespace {

using namespace vhdiff;

// Leaves why_, file_ and sheet as locals of the calling test, so it can stand once per scope. FAIL
// and GTEST_SKIP both return from the function, so it only works in a void test body, and file_ is
// dereferenced only once it is known to hold a file. The last line has no semicolon; the caller
// writes it.
#define RUXA_REQUIRE_VH_SHEET(sheet)                        \
  std::string why_;                                         \
  const auto file_ = VhSheet::find(why_);                   \
  if (!file_) {                                             \
    if (pdfdata_required()) FAIL() << why_;                 \
    GTEST_SKIP() << why_;                                   \
  }                                                         \
  const VhSheet sheet(*file_)

// Relative deviation with b as the reference, which must not be zero. A NaN from 0/0 fails
// EXPECT_LT as well, so it cannot pass unnoticed.
double rel(double a, double b) { return std::abs(a / b - 1.0); }

// "msqB_Z_ee_uub" -> boson "Z_ee", channel "uub"; "msqR_W_ug" -> "W", "ug".
void split_name(const std::string& name, std::string& boson, std::string& channel) {
  // The boson may itself contain an underscore, so the cut is at the first and the last one: in
  // "msqB_Z_ee_uub" they sit at 4 and 9, giving substr(5, 4) = "Z_ee" and "uub". The name needs at
  // least two underscores.
  const auto first = name.find('_');
  const auto last = name.rfind('_');
  boson = name.substr(first + 1, last - first - 1);
  channel = name.substr(last + 1);
}

// Points hold the incoming partons in slots 0 and 1, the two leptons and the Higgs in 2 to 4, and
// the extra parton in 5, which the Born terms do not use.
VhFinal final_of(const std::array<FourVector, 6>& p) { return {p[2], p[3], p[4]}; }

TEST(VhSheetValues, BornAtEveryPointAndChannel) {
  RUXA_REQUIRE_VH_SHEET(sheet);
  int n = 0;
  for (const char* head : {"msqB_Z_ee_uub", "msqB_Z_ee_ddb", "msqB_Z_ee_ubu", "msqB_Z_nn_uub", "msqB_Z_nn_ddb",
                           "msqB_Z_nn_ubu", "msqB_W_udb"}) {
    for (const auto& row : sheet.rows(head)) {
      std::string boson, channel;
      split_name(row[0], boson, channel);
      const auto p = sheet.point(row[1]);
      const Couplings c = couplings_of(boson, channel[0] == 'd' ? 'd' : 'u');
      // In "ubu" the antiquark comes in along p[0], so the beams are swapped to keep the quark in
      // the first argument.
      const double got = channel == "ubu" ? born(c, p[1], p[0], final_of(p)) : born(c, p[0], p[1], final_of(p));
      EXPECT_LT(rel(got, VhSheet::number(row[2])), 2e-15) << row[0] << " " << row[1] << ": " << got;
      ++n;
    }
  }
  // Without the count, a heading that matched no rows would skip its loop body and pass.
  EXPECT_EQ(n, 21);
}

// The first letter of the channel picks the couplings, so "ubg" takes 'u' and "dbg" takes 'd'. An
// unknown channel throws instead of being compared with the wrong amplitude.
double real_of(const std::string& boson, const std::string& channel, const std::array<FourVector, 6>& p) {
  const VhFinal f = final_of(p);
  const Couplings c = couplings_of(boson, channel[0] == 'd' ? 'd' : 'u');
  if (channel == "uub" || channel == "ddb" || channel == "udb") return real_qqbar(c, kGs2, p[0], p[1], f, p[5]);
  // Only the incoming momenta trade places; the final state and the emitted parton stay as they
  // are.
  if (channel == "ubu") return real_qqbar(c, kGs2, p[1], p[0], f, p[5]);
  if (channel == "ug" || channel == "dg") return real_qg(c, kGs2, p[0], p[1], f, p[5]);
  if (channel == "ubg" || channel == "dbg") return real_qbarg(c, kGs2, p[0], p[1], f, p[5]);
  throw std::runtime_error("unknown channel " + channel);
}

TEST(VhSheetValues, RealEmissionAtEveryPointAndChannel) {
  RUXA_REQUIRE_VH_SHEET(sheet);
  int n = 0;
  for (const char* b : {"Z_ee", "Z_nn"}) {
    for (const char* ch : {"uub", "ddb", "ug", "ubg", "dg", "ubu"}) {
      for (const auto& row : sheet.rows(std::string("msqR_") + b + "_" + ch)) {
        const double got = real_of(b, ch, sheet.point(row[1]));
        EXPECT_LT(rel(got, VhSheet::number(row[2])), 4e-15) << row[0] << " " << row[1] << ": " << got;
        ++n;
      }
    }
  }
  // W channels have their own list because the quark flavour changes along the line: "udb" where
  // the Z has "uub" or "ddb".
  for (const char* ch : {"udb", "ug", "dbg"}) {
    for (const auto& row : sheet.rows(std::string("msqR_W_") + ch)) {
      const double got = real_of("W", ch, sheet.point(row[1]));
      EXPECT_LT(rel(got, VhSheet::number(row[2])), 4e-15) << row[0] << " " << row[1] << ": " << got;
      ++n;
    }
  }
  EXPECT_EQ(n, 60);
  for (const char* head : {"T_LL", "T_LR"}) {
    for (const auto& row : sheet.rows(head)) {
      const auto p = sheet.point(row[1]);
      // T_LR is the same kernel with the two lepton momenta exchanged.
      const double got = std::string(head) == "T_LL" ? t_kernel(p[0], p[1], p[2], p[3], p[5])
                                                     : t_kernel(p[0], p[1], p[3], p[2], p[5]);
      EXPECT_LT(rel(got, VhSheet::number(row[2])), 4e-15) << head << " " << row[1];
    }
  }
}

TEST(VhSheetValues, DipolesAtEveryRealPoint) {
  RUXA_REQUIRE_VH_SHEET(sheet);
  int n = 0;
  for (const char* head : {"dip_Z_qqb", "dip_Z_qg", "dip_Z_qbg", "dip_W_qqb", "dip_W_qg", "dip_W_qbg"}) {
    for (const auto& row : sheet.rows(head)) {
      std::string boson, channel;
      split_name(row[0], boson, channel);
      // These headings shorten the boson to "Z", while couplings_of is called with the decay in
      // the name.
      if (boson == "Z") boson = "Z_ee";
      const auto p = sheet.point(row[2]);
      const VhFinal f = final_of(p);
      const Couplings c = couplings_of(boson, 'u');
      double got = 0.0;
      if (channel == "qqb") {
        const DipolePair d = dipoles_qqbar(c, kAlphas, 1.0, p[0], p[1], f, p[5]);
        // A quark-antiquark point has two dipoles, one for each incoming parton as emitter, and
        // the label in row[1] says which one the row holds. That label moves the point to row[2]
        // and the value to row[3].
        got = row[1] == "D(a=p1,b=p2)" ? d.first.value : d.second.value;
      } else if (channel == "qg") {
        got = dipole_qg(c, kAlphas, 1.0, p[0], p[1], f, p[5]).value;
      } else {
        got = dipole_qbarg(c, kAlphas, 1.0, p[0], p[1], f, p[5]).value;
      }
      EXPECT_LT(rel(got, VhSheet::number(row[3])), 1e-13) << row[0] << " " << row[1] << " " << row[2] << ": " << got;
      ++n;
    }
  }
  EXPECT_EQ(n, 32);
}

TEST(VhSheetValues, MappingAndDipolesAtTheUnitPoint) {
  RUXA_REQUIRE_VH_SHEET(sheet);
  const auto p = sheet.point("R500");
  const VhFinal f = final_of(p);
  const Couplings c = couplings_of("Z_ee", 'u');
  const auto maps = sheet.rows("map");
  // Checked with ASSERT because the loop below indexes both rows. They are matched by position:
  // row 0 to the dipole with p1 as emitter, row 1 to the one with p2.
  ASSERT_EQ(maps.size(), 2u);
  const DipolePair d = dipoles_qqbar(c, kAlphas, 1.0, p[0], p[1], f, p[5]);
  const Dipole* mine[2] = {&d.first, &d.second};
  for (int k = 0; k < 2; ++k) {
    const DipoleMap& m = mine[k]->map;
    EXPECT_LT(rel(m.x, VhSheet::number(maps[static_cast<std::size_t>(k)][3])), 1e-15);
    const FourVector want[4] = {sheet.map_momentum(k, "pt_a"), sheet.map_momentum(k, "kt3"),
                                sheet.map_momentum(k, "kt4"), sheet.map_momentum(k, "kt5")};
    const FourVector got[4] = {m.pa, m.final.l, m.final.lb, m.final.h};
    for (int j = 0; j < 4; ++j) {
      // The tolerance scales with the energy, not with each component, since a component near zero
      // would make a relative test meaningless.
      const double scale = want[j].e;
      EXPECT_NEAR(got[j].e, want[j].e, 1e-13 * scale) << k << " " << j;
      EXPECT_NEAR(got[j].x, want[j].x, 1e-13 * scale) << k << " " << j;
      EXPECT_NEAR(got[j].y, want[j].y, 1e-13 * scale) << k << " " << j;
      EXPECT_NEAR(got[j].z, want[j].z, 1e-13 * scale) << k << " " << j;
    }
  }
  const auto dqq = sheet.rows("D_qq");
  ASSERT_EQ(dqq.size(), 2u);
  EXPECT_LT(rel(d.first.value, VhSheet::number(dqq[0][2])), 1e-13);
  EXPECT_LT(rel(d.second.value, VhSheet::number(dqq[1][2])), 1e-13);
  EXPECT_LT(rel(dipole_qg(c, kAlphas, 1.0, p[0], p[1], f, p[5]).value, VhSheet::number(sheet.rows("D_gq")[0][2])),
            1e-13);
}

// The mapping is a Lorentz transformation onto K~ = x pa + pb: momentum
// conservation, K^2 and every invariant of the final state kept.
TEST(DipoleMapping, ConservesMomentumAndInvariants) {
  const FourVector p1{400.0, 0.0, 0.0, 400.0};
  const FourVector p2{300.0, 0.0, 0.0, -300.0};
  // The energy is the length of the three-momentum, so k is massless: sqrt(3550), about 59.6.
  const FourVector k{std::sqrt(25.0 * 25.0 + 30.0 * 30.0 + 45.0 * 45.0), 25.0, -30.0, 45.0};
  // A final state with p1 + p2 - k split into three momenta (one massive).
  const FourVector total = p1 + p2 - k;
  const FourVector l{120.0, 40.0, 80.0, 76.0};
  // The z component follows from the energy and the transverse momentum, sqrt(14000) or about
  // 118.3, which makes lb massless.
  const FourVector lb{150.0, -90.0, 20.0, std::sqrt(150.0 * 150.0 - 90.0 * 90.0 - 20.0 * 20.0)};
  // The third momentum takes whatever remains, so the three add up to total, as the mapping
  // requires.
  const VhFinal f{l, lb, total - l - lb};
  // Both choices of emitter are tried; the other incoming parton is the spectator, whose momentum
  // enters kt unchanged.
  for (const bool first : {true, false}) {
    const FourVector pa = first ? p1 : p2;
    const FourVector pb = first ? p2 : p1;
    const DipoleMap m = map_initial_initial(pa, pb, k, f);
    const FourVector sum = m.final.l + m.final.lb + m.final.h;
    const FourVector kt = m.pa + pb;
    EXPECT_NEAR(sum.e, kt.e, 1e-10);
    EXPECT_NEAR(sum.x, kt.x, 1e-10);
    EXPECT_NEAR(sum.y, kt.y, 1e-10);
    EXPECT_NEAR(sum.z, kt.z, 1e-10);
    EXPECT_NEAR(m2(kt), m2(total), 1e-9 * m2(total));
    // The tolerances are fractions of the invariants themselves, so these must be positive; here
    // l.lb is about 1.1e4.
    EXPECT_NEAR(dot(m.final.l, m.final.lb), dot(l, lb), 1e-9 * dot(l, lb));
    EXPECT_NEAR(dot(m.final.l, m.final.h), dot(l, f.h), 1e-9 * dot(l, f.h));
    EXPECT_NEAR(m2(m.final.h), m2(f.h), 1e-9 * m2(f.h));
    // Since (x pa + pb)^2 = x (pa + pb)^2 for massless beams, keeping K^2 fixes x = K^2/s. Here
    // that is about 405585/480000 = 0.845, the same for either emitter.
    EXPECT_NEAR(m.x, m2(total) / m2(p1 + p2), 1e-15);
  }
}

}  // namespace
}  // namespace ruxa::test
