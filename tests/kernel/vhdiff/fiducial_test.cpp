// The fiducial analysis on hand-built events: anti-kT jets through FastJet
// (merging within R, E-scheme sums), b tagging through the clustering, each
// cut at its edge (passes at the value, fails one ulp beyond) and the
// observables pT(V), pT(H), M(VH), y(VH), pT(lepton), missing ET and the
// jet counts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "kernel/vhdiff/fiducial.hpp"
#include "kernel/vhdiff/jets.hpp"

namespace ruxa::test {
namespace {

using namespace vhdiff;

// A massless momentum of transverse momentum pt, rapidity y, azimuth phi.
FourVector massless(double pt_, double y, double phi) {
  return {pt_ * std::cosh(y), pt_ * std::cos(phi), pt_ * std::sin(phi), pt_ * std::sinh(y)};
}

void expect_same(FourVector a, FourVector b, double tol) {
  EXPECT_NEAR(a.e, b.e, tol);
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

struct JetCase {
  std::string what;
  double dy, dphi, r;
  int jets;
};

TEST(VhJets, AntiKtMergesWithinTheRadiusAndSumsFourMomenta) {
  const std::vector<JetCase> cases = {
      {"azimuth 0.3 inside R = 0.4", 0.0, 0.3, 0.4, 1},
      {"azimuth 0.5 outside R = 0.4", 0.0, 0.5, 0.4, 2},
      {"rapidity 0.3 inside R = 0.4", 0.3, 0.0, 0.4, 1},
      {"distance 0.5 (0.3, 0.4) outside R = 0.4", 0.3, 0.4, 0.4, 2},
      {"distance 0.5 (0.3, 0.4) inside R = 0.6", 0.3, 0.4, 0.6, 1},
      {"back to back", 0.0, 3.0, 1.0, 2},
  };
  for (const JetCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<TaggedParton> in = {{massless(80.0, 0.2, 1.0), PartonTag::other},
                                          {massless(30.0, 0.2 + c.dy, 1.0 + c.dphi), PartonTag::other}};
    const std::vector<Jet> jets = antikt_jets(in, c.r);
    ASSERT_EQ(static_cast<int>(jets.size()), c.jets);
    if (c.jets == 1) {
      EXPECT_EQ(jets[0].constituents, 2);
      expect_same(jets[0].p, in[0].p + in[1].p, 1e-9);  // E scheme: massive jet, four-momenta summed
      EXPECT_GT(m2(jets[0].p), 1.0);
    } else {
      expect_same(jets[0].p, in[0].p, 1e-9);  // the harder first
      expect_same(jets[1].p, in[1].p, 1e-9);
    }
  }
}

TEST(VhJets, AntiKtGrowsAroundTheHardParton) {
  // A soft parton 0.7 from a hard one (outside R = 0.4) and 0.35 from a
  // second soft one: the two soft partons make one jet, the hard parton
  // stays a jet of its own.
  const std::vector<TaggedParton> in = {{massless(200.0, 0.0, 0.0), PartonTag::other},
                                        {massless(5.0, 0.0, 0.7), PartonTag::other},
                                        {massless(5.0, 0.0, 1.05), PartonTag::other}};
  const std::vector<Jet> jets = antikt_jets(in, 0.4);
  ASSERT_EQ(jets.size(), 2u);
  EXPECT_EQ(jets[0].constituents, 1);
  EXPECT_EQ(jets[1].constituents, 2);
  EXPECT_THROW(antikt_jets(in, 0.0), SettingError);
}

// b at phi = 0, bbar at phi = pi, the extra parton where the case puts it.
struct TagCase {
  std::string what;
  FourVector b, bbar;
  std::optional<FourVector> gluon;
  FiducialCuts cuts;
  bool two_tags;   // b_jets = 2 passes
  bool one_tag;    // b_jets = 1 passes
  int njets, nextra;
};

FiducialCuts jets_r04(std::optional<double> pt_min = std::nullopt, std::optional<double> eta_max = std::nullopt) {
  FiducialCuts c;
  c.jet_r = 0.4;
  c.jet_pt_min = pt_min;
  c.jet_eta_max = eta_max;
  return c;
}

TEST(VhJets, BTaggingFollowsTheQuarksThroughTheClustering) {
  const FourVector b = massless(60.0, 0.5, 0.0), bbar = massless(50.0, -0.5, 3.0);
  const std::vector<TagCase> cases = {
      {"b, bbar and a gluon apart", b, bbar, massless(40.0, 0.0, 1.5), jets_r04(), true, true, 3, 1},
      {"a gluon merged into the b jet keeps the tag", b, bbar, massless(40.0, 0.6, 0.2), jets_r04(), true, true, 2, 0},
      {"a gluon merged into the bbar jet", b, bbar, massless(20.0, -0.4, 3.1), jets_r04(), true, true, 2, 0},
      {"b and bbar in one jet", b, massless(50.0, 0.6, 0.25), std::nullopt, jets_r04(), false, false, 1, 0},
      {"b and bbar in one jet, a gluon jet beside", b, massless(50.0, 0.6, 0.25), massless(40.0, 0.0, 3.0),
       jets_r04(), false, false, 2, 1},
      {"the bbar jet below the pT cut", b, massless(20.0, -0.5, 3.0), std::nullopt, jets_r04(25.0), false, true,
       1, 0},
      {"the gluon lifts the b jet over the pT cut", massless(20.0, 0.5, 0.0), bbar, massless(10.0, 0.5, 0.1),
       jets_r04(25.0), true, true, 2, 0},
      {"the b jet outside |eta| < 2.5", massless(60.0, 2.6, 0.0), bbar, std::nullopt, jets_r04(25.0, 2.5), false,
       true, 1, 0},
  };
  const FourVector nu = massless(40.0, 0.0, 2.0), l = massless(40.0, 0.3, -2.0);
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.what);
    const FiducialEvent ev = decayed_event(l, true, nu, false, c.b, c.bbar, c.gluon);
    FiducialCuts cuts = c.cuts;
    cuts.b_jets = 2;
    const Analysed a2 = analyse(ev, cuts);
    EXPECT_EQ(a2.passed, c.two_tags);
    EXPECT_EQ(a2.njets, c.njets);
    EXPECT_EQ(a2.nextra, c.nextra);
    cuts.b_jets = 1;
    EXPECT_EQ(analyse(ev, cuts).passed, c.one_tag);
    cuts.b_jets = 0;
    EXPECT_TRUE(analyse(ev, cuts).passed);
  }
  // The merged b jet carries the gluon's momentum.
  const FourVector g = massless(40.0, 0.6, 0.2);
  const Analysed a = analyse(decayed_event(l, true, nu, false, b, bbar, g), jets_r04());
  ASSERT_EQ(a.jets.size(), 2u);
  EXPECT_TRUE(a.jets[0].has_b && !a.jets[0].has_bbar);
  expect_same(a.jets[0].p, b + g, 1e-9);
}

// Each cut at its edge: it passes when the cut equals the event's value
// and fails one ulp beyond it.
struct EdgeCase {
  std::string key;
  std::function<void(FiducialCuts&, double)> set;
  std::function<double(const FiducialEvent&)> value;
  bool is_min;  // a lower bound (else an upper one)
};

TEST(VhFiducialCuts, EachCutPassesAtItsEdgeAndFailsBeyond) {
  const FourVector lm = massless(41.0, 1.2, 0.3), lp = massless(27.0, -0.7, 2.5);
  const FourVector b = massless(70.0, 0.1, -2.0), bbar = massless(45.0, 1.0, -0.6);
  const FiducialEvent zll = decayed_event(lm, true, lp, true, b, bbar);
  const FiducialEvent wln = decayed_event(lm, true, lp, false, b, bbar);
  auto lower_pt = [](const FiducialEvent& e) { return std::min(pt(e.lepton), pt(e.antilepton)); };
  auto upper_eta = [](const FiducialEvent& e) {
    return std::max(std::abs(pseudorapidity(e.lepton)), std::abs(pseudorapidity(e.antilepton)));
  };
  auto mll = [](const FiducialEvent& e) { return std::sqrt(m2(e.lepton + e.antilepton)); };
  auto ptv = [](const FiducialEvent& e) { return pt(e.v); };
  auto lower_jet_pt = [](const FiducialEvent& e) { return std::min(pt(e.b), pt(e.bbar)); };
  auto upper_jet_eta = [](const FiducialEvent& e) {
    return std::max(std::abs(pseudorapidity(e.b)), std::abs(pseudorapidity(e.bbar)));
  };
  auto upper_jet_y = [](const FiducialEvent& e) {
    return std::max(std::abs(rapidity(e.b)), std::abs(rapidity(e.bbar)));
  };
  const std::vector<std::pair<EdgeCase, FiducialEvent>> cases = {
      {{"lepton_pt_min", [](FiducialCuts& c, double x) { c.lepton_pt_min = x; }, lower_pt, true}, zll},
      {{"lepton_eta_max", [](FiducialCuts& c, double x) { c.lepton_eta_max = x; }, upper_eta, false}, zll},
      {{"mll_min", [](FiducialCuts& c, double x) { c.mll_min = x; }, mll, true}, zll},
      {{"mll_max", [](FiducialCuts& c, double x) { c.mll_max = x; }, mll, false}, zll},
      {{"met_min", [](FiducialCuts& c, double x) { c.met_min = x; },
        [](const FiducialEvent& e) { return pt(e.antilepton); }, true},
       wln},
      {{"ptv_min", [](FiducialCuts& c, double x) { c.ptv_min = x; }, ptv, true}, wln},
      {{"jet_pt_min", [](FiducialCuts& c, double x) { c.jet_pt_min = x; c.b_jets = 2; }, lower_jet_pt, true}, zll},
      {{"jet_eta_max", [](FiducialCuts& c, double x) { c.jet_eta_max = x; c.b_jets = 2; }, upper_jet_eta, false},
       zll},
      {{"jet_y_max", [](FiducialCuts& c, double x) { c.jet_y_max = x; c.b_jets = 2; }, upper_jet_y, false}, zll},
  };
  for (const auto& [c, ev] : cases) {
    SCOPED_TRACE(c.key);
    const double x = c.value(ev);
    FiducialCuts at;
    c.set(at, x);
    EXPECT_TRUE(analyse(ev, at).passed);
    FiducialCuts beyond;
    c.set(beyond, std::nextafter(x, c.is_min ? std::numeric_limits<double>::infinity() : 0.0));
    EXPECT_FALSE(analyse(ev, beyond).passed);
  }
}

TEST(VhFiducialCuts, LeptonCutsReadOnlyChargedLeptonsAndStableEventsOnlyPtV) {
  // W -> l nu: the neutrino is not a lepton of the lepton cuts, and there is
  // no lepton pair mass to cut on.
  const FiducialEvent w = decayed_event(massless(30.0, 0.0, 0.0), true, massless(5.0, 4.0, 2.0), false,
                                        massless(60.0, 0.0, 2.0), massless(60.0, 0.0, -2.0));
  FiducialCuts c;
  c.lepton_pt_min = 20.0;
  c.lepton_eta_max = 2.5;
  c.mll_min = 75.0;
  c.mll_max = 105.0;
  EXPECT_TRUE(analyse(w, c).passed);
  // Z -> nu nu: missing ET is pT(V).
  const FiducialEvent znn = decayed_event(massless(100.0, 0.5, 0.0), false, massless(60.0, -0.5, 0.5), false,
                                          massless(60.0, 0.0, 2.0), massless(60.0, 0.0, -2.0));
  const Analysed a = analyse(znn, FiducialCuts{});
  EXPECT_DOUBLE_EQ(a.met, a.ptv);
  EXPECT_EQ(a.ptl, 0.0);
  // Stable V and H: no lepton or b-jet cut applies; pT(V) does.
  const FiducialEvent st = stable_event({100.0, 30.0, 0.0, 0.0}, {140.0, -30.0, 0.0, 10.0});
  FiducialCuts s;
  s.decays = false;
  s.lepton_pt_min = 1000.0;
  s.b_jets = 2;
  s.met_min = 10.0;
  EXPECT_TRUE(analyse(st, s).passed);
  s.ptv_min = 30.0;
  EXPECT_TRUE(analyse(st, s).passed);
  s.ptv_min = std::nextafter(30.0, 31.0);
  EXPECT_FALSE(analyse(st, s).passed);
}

TEST(VhFiducialObservables, HandBuiltEvents) {
  // pT(V) = |pT(l1 + l2)|: (30, 0) + (0, 40) -> 50.
  const FourVector l1{30.0, 30.0, 0.0, 0.0}, l2{50.0, 0.0, 40.0, 30.0};
  const FourVector b{60.0, -10.0, 20.0, 50.0}, bbar{70.0, -20.0, -60.0, -10.0};
  const Analysed z = analyse(decayed_event(l1, true, l2, true, b, bbar), FiducialCuts{});
  EXPECT_DOUBLE_EQ(z.ptv, 50.0);
  EXPECT_DOUBLE_EQ(z.pth, 50.0);  // (-30, -40)
  EXPECT_DOUBLE_EQ(z.ptl, 40.0);  // the leading charged lepton
  EXPECT_EQ(z.met, 0.0);
  // V + H = (210, -0, 0, 70): M = sqrt(210^2 - 70^2), y = ln(280/140)/2.
  EXPECT_NEAR(z.mvh, std::sqrt(210.0 * 210.0 - 70.0 * 70.0), 1e-12);
  EXPECT_NEAR(z.yvh, 0.5 * std::log(2.0), 1e-14);
  EXPECT_EQ(z.njets, 2);
  EXPECT_EQ(z.nextra, 0);
  // Missing ET from the neutrino alone: W -> l nu.
  const Analysed w = analyse(decayed_event(l1, true, l2, false, b, bbar), FiducialCuts{});
  EXPECT_DOUBLE_EQ(w.met, 40.0);
  EXPECT_DOUBLE_EQ(w.ptl, 30.0);
  // The values by observable.
  for (Observable o : {Observable::ptv, Observable::pth, Observable::mvh, Observable::yvh, Observable::ptl,
                       Observable::njets, Observable::nextra, Observable::met}) {
    SCOPED_TRACE(std::string(observable_name(o)));
    EXPECT_EQ(observable_from_name(observable_name(o)), o);
  }
  EXPECT_EQ(z.value(Observable::ptv), z.ptv);
  EXPECT_EQ(w.value(Observable::met), w.met);
  EXPECT_EQ(z.value(Observable::njets), 2.0);
  EXPECT_FALSE(observable_from_name("pt_v").has_value());
  // Stable V and H: the jets come from the extra parton alone.
  FiducialCuts stxs;
  stxs.decays = false;
  stxs.jet_pt_min = 30.0;
  const FourVector v{120.0, 40.0, 0.0, 0.0};
  const FourVector h{150.0, -10.0, 0.0, 0.0};
  EXPECT_EQ(analyse(stable_event(v, h, FourVector{30.0, -30.0, 0.0, 0.0}), stxs).nextra, 1);
  EXPECT_EQ(analyse(stable_event(v, h, FourVector{29.0, -29.0, 0.0, 0.0}), stxs).nextra, 0);
  EXPECT_EQ(analyse(stable_event(v, h), stxs).njets, 0);
}

TEST(VhFiducialObservables, EventsOfThePhaseSpaceGenerator) {
  // A real-emission point: V is the lepton pair, H is b + bbar, and the
  // extra parton is clustered; W+ -> nu l+: the lepton of VhFinal is the
  // neutrino.
  const FourVector p1{400.0, 0.0, 0.0, 400.0}, p2{300.0, 0.0, 0.0, -300.0};
  const std::vector<double> u = {0.6, 0.3, 0.2, 0.4, 0.7, 0.55, 0.1, 0.8, 0.35, 0.5};
  PhaseSpaceSettings ps;
  ps.mv = 80.4;
  ps.gamma_v = 2.09;
  const RealEvent r = real_phase_space(p1, p2, u, ps);
  ASSERT_GT(r.weight, 0.0);
  const FiducialEvent ev = event_of(r, kWplus);
  expect_same(ev.v, r.vh.l + r.vh.lb, 0.0);
  expect_same(ev.h, r.vh.h, 1e-9);
  const Analysed a = analyse(ev, FiducialCuts{});
  EXPECT_DOUBLE_EQ(a.met, pt(r.vh.l));
  EXPECT_DOUBLE_EQ(a.ptl, pt(r.vh.lb));
  FourVector jets_sum{};
  for (const Jet& j : a.jets) jets_sum = jets_sum + j.p;
  expect_same(jets_sum, r.b + r.bbar + r.parton, 1e-9);  // every parton in one of the jets
  const FiducialEvent born = event_of(born_phase_space(p1, p2, u, ps), kZnunu);
  EXPECT_FALSE(born.has_parton);
  EXPECT_FALSE(born.lepton_charged || born.antilepton_charged);
}

TEST(VhFiducialCuts, CheckNamesTheKeyAtFault) {
  struct Bad {
    std::string key;
    std::function<void(FiducialCuts&)> set;
  };
  const std::vector<Bad> cases = {
      {"jet_r", [](FiducialCuts& c) { c.jet_r = -0.4; }},
      {"mll_min", [](FiducialCuts& c) { c.mll_min = 110.0; c.mll_max = 100.0; }},
      {"jet_eta_max", [](FiducialCuts& c) { c.jet_eta_max = 2.5; c.jet_y_max = 2.5; }},
      {"b_jets", [](FiducialCuts& c) { c.b_jets = 3; }},
      {"br_h_bb", [](FiducialCuts& c) { c.br_h_bb = 1.5; }},
      {"lepton_pt_min", [](FiducialCuts& c) { c.lepton_pt_min = -1.0; }},
      {"jet_algorithm", [](FiducialCuts& c) { c.jet_algorithm = "kt"; }},
  };
  EXPECT_NO_THROW(check_cuts(FiducialCuts{}));
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.key);
    FiducialCuts c;
    b.set(c);
    try {
      check_cuts(c);
      ADD_FAILURE() << "no error";
    } catch (const SettingError& e) {
      EXPECT_NE(std::string(e.what()).find(b.key), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace ruxa::test
