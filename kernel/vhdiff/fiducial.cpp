/*
 * Checks the cut settings, builds events from phase-space points and decides whether an event
 * passes. Events with decays and events with stable V and H share one type, and the decayed flag
 * together with cuts.decays controls whether the decay momenta are read. analyse() clusters the
 * partons, filters the jets, counts them, and then combines the lepton verdict with the b-tag
 * verdict. check_cuts() is separate and is not called by the analysis, so the settings have to be
 * checked beforehand.
 */
#include "kernel/vhdiff/fiducial.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "common/error.hpp"

namespace ruxa::vhdiff {
namespace {

std::string number_text(double x) {
  // Without a precision to_chars writes the shortest text that reads back as the same double,
  // which fits well within 64 characters.
  std::array<char, 64> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x);
  return std::string(buf.data(), r.ptr);
}

[[noreturn]] void bad(std::string_view key, double value, std::string_view why) {
  throw SettingError("fiducial cuts: " + std::string(key) + " = " + number_text(value) + ": " +
                     std::string(why));
}

void check_non_negative(std::string_view key, const std::optional<double>& v) {
  // An absent cut passes. The negated comparison also rejects NaN, which a plain *v < 0.0 would
  // let through.
  if (v && !(*v >= 0.0)) bad(key, *v, "must be >= 0");
}

void check_br(std::string_view key, double v) {
  if (!(v > 0.0 && v <= 1.0)) bad(key, v, "a branching ratio must lie in (0, 1]");
}

}  // namespace

void check_cuts(const FiducialCuts& c) {
  if (c.jet_algorithm != "antikt")
    throw SettingError("fiducial cuts: jet_algorithm = \"" + c.jet_algorithm + "\": only \"antikt\" is known");
  if (!(c.jet_r > 0.0)) bad("jet_r", c.jet_r, "the jet radius must be positive");
  check_non_negative("lepton_pt_min", c.lepton_pt_min);
  check_non_negative("lepton_eta_max", c.lepton_eta_max);
  check_non_negative("mll_min", c.mll_min);
  check_non_negative("mll_max", c.mll_max);
  check_non_negative("met_min", c.met_min);
  check_non_negative("ptv_min", c.ptv_min);
  check_non_negative("jet_pt_min", c.jet_pt_min);
  check_non_negative("jet_y_max", c.jet_y_max);
  check_non_negative("jet_eta_max", c.jet_eta_max);
  check_non_negative("b_mass", c.b_mass);
  // Both limits have passed the sign check by now, so neither is NaN and a plain comparison is
  // enough. Equal limits are allowed.
  if (c.mll_min && c.mll_max && *c.mll_min > *c.mll_max)
    bad("mll_min", *c.mll_min, "lies above mll_max = " + number_text(*c.mll_max));
  if (c.jet_y_max && c.jet_eta_max)
    bad("jet_eta_max", *c.jet_eta_max, "give jet_y_max (rapidity) or jet_eta_max (pseudorapidity), not both");
  if (c.b_jets && (*c.b_jets < 0 || *c.b_jets > 2))
    bad("b_jets", *c.b_jets, "must be 0, 1 or 2");
  check_br("br_h_bb", c.br_h_bb);
  check_br("br_w_lnu", c.br_w_lnu);
  check_br("br_z_ll", c.br_z_ll);
  check_br("br_z_nunu", c.br_z_nunu);
}

FiducialEvent decayed_event(FourVector lepton, bool lepton_charged, FourVector antilepton,
                            bool antilepton_charged, FourVector b, FourVector bbar,
                            const std::optional<FourVector>& parton) {
  FiducialEvent ev;
  ev.decayed = true;
  ev.lepton = lepton;
  ev.antilepton = antilepton;
  ev.lepton_charged = lepton_charged;
  ev.antilepton_charged = antilepton_charged;
  ev.b = b;
  ev.bbar = bbar;
  ev.v = lepton + antilepton;
  ev.h = b + bbar;
  // Readers must test has_parton before using parton, which otherwise just keeps its default
  // value.
  ev.has_parton = parton.has_value();
  if (parton) ev.parton = *parton;
  return ev;
}

FiducialEvent event_of(const BornEvent& ev, LeptonCharges q) {
  return decayed_event(ev.vh.l, q.lepton, ev.vh.lb, q.antilepton, ev.b, ev.bbar);
}

FiducialEvent event_of(const RealEvent& ev, LeptonCharges q) {
  return decayed_event(ev.vh.l, q.lepton, ev.vh.lb, q.antilepton, ev.b, ev.bbar, ev.parton);
}

FiducialEvent stable_event(FourVector v, FourVector h, const std::optional<FourVector>& parton) {
  FiducialEvent ev;
  // The lepton and b momenta stay at their defaults; the cuts test decayed before they read them.
  ev.decayed = false;
  ev.v = v;
  ev.h = h;
  ev.has_parton = parton.has_value();
  if (parton) ev.parton = *parton;
  return ev;
}

namespace {
// Serves the lookup in both directions, so names must be distinct. A new Observable needs an entry
// here and a case in Analysed::value, otherwise it is named "?" and reads as 0.
constexpr std::array<std::pair<Observable, std::string_view>, 8> kNames{{
    {Observable::ptv, "ptv"},
    {Observable::pth, "pth"},
    {Observable::mvh, "mvh"},
    {Observable::yvh, "yvh"},
    {Observable::ptl, "ptl"},
    {Observable::njets, "njets"},
    {Observable::nextra, "nextra"},
    {Observable::met, "met"},
}};
}  // namespace

std::string_view observable_name(Observable o) {
  for (const auto& [k, n] : kNames)
    if (k == o) return n;
  return "?";
}

std::optional<Observable> observable_from_name(std::string_view name) {
  for (const auto& [k, n] : kNames)
    if (n == name) return k;
  return std::nullopt;
}

double Analysed::value(Observable o) const {
  switch (o) {
    case Observable::ptv: return ptv;
    case Observable::pth: return pth;
    case Observable::mvh: return mvh;
    case Observable::yvh: return yvh;
    case Observable::ptl: return ptl;
    case Observable::njets: return njets;
    case Observable::nextra: return nextra;
    case Observable::met: return met;
  }
  return 0.0;
}

bool b_tags_pass(std::span<const Jet> accepted, int b_jets) {
  if (b_jets <= 0) return true;
  if (b_jets == 1) {
    // An exclusive or: a jet holding both b and bbar does not count, nor does one with neither.
    // One match suffices, so separate b and bbar jets also satisfy a request for 1.
    for (const Jet& j : accepted)
      if (j.has_b != j.has_bbar) return true;
    return false;
  }
  // Two distinct jets: one with the b alone, the other with the bbar alone.
  // The b and the bbar are each in one jet only, so such jets are distinct.
  bool b_alone = false, bbar_alone = false;
  // The two flags may be set by different jets in either order. If b and bbar were merged into one
  // jet, both stay false and the event fails.
  for (const Jet& j : accepted) {
    b_alone = b_alone || (j.has_b && !j.has_bbar);
    bbar_alone = bbar_alone || (j.has_bbar && !j.has_b);
  }
  return b_alone && bbar_alone;
}

LeptonObservables lepton_observables(const FiducialEvent& ev, const FiducialCuts& cuts) {
  LeptonObservables l;
  // Both flags are needed: a decayed event analysed with decays switched off is treated like one
  // with stable V and H.
  if (ev.decayed && cuts.decays) {
    FourVector nu{};
    int charged = 0;
    const std::array<std::pair<FourVector, bool>, 2> leptons{{{ev.lepton, ev.lepton_charged},
                                                              {ev.antilepton, ev.antilepton_charged}}};
    for (const auto& [p, is_charged] : leptons) {
      if (!is_charged) {
        // Neutrinos are added as vectors before the transverse momentum is taken, so two with
        // opposite transverse momenta give no missing pT.
        nu = nu + p;
        continue;
      }
      ++charged;
      l.ptl = std::max(l.ptl, pt(p));
      // A failed cut only clears the flag. The loop goes on, so ptl and met are complete for
      // rejected events too.
      if (cuts.lepton_pt_min && !(pt(p) >= *cuts.lepton_pt_min)) l.passed = false;
      if (cuts.lepton_eta_max && !(std::abs(pseudorapidity(p)) <= *cuts.lepton_eta_max)) l.passed = false;
    }
    l.met = pt(nu);
    // With a single charged lepton, as in a W decay, the mass limits are skipped and do not fail
    // the event.
    if (charged == 2 && (cuts.mll_min || cuts.mll_max)) {
      // Rounding can push a tiny squared mass below zero; without the clamp the root would be NaN
      // and fail either mass cut.
      const double mll = std::sqrt(std::max(0.0, m2(ev.lepton + ev.antilepton)));
      if (cuts.mll_min && !(mll >= *cuts.mll_min)) l.passed = false;
      if (cuts.mll_max && !(mll <= *cuts.mll_max)) l.passed = false;
    }
    if (cuts.met_min && !(l.met >= *cuts.met_min)) l.passed = false;
  }
  // Stands outside the decay block because it needs only the momentum of V, which stable events
  // have as well.
  if (cuts.ptv_min && !(pt(ev.v) >= *cuts.ptv_min)) l.passed = false;
  return l;
}

Analysed analyse(const FiducialEvent& ev, const FiducialCuts& cuts) {
  Analysed a;
  const FourVector vh = ev.v + ev.h;
  a.ptv = pt(ev.v);
  a.pth = pt(ev.h);
  a.mvh = std::sqrt(std::max(0.0, m2(vh)));
  a.yvh = rapidity(vh);

  std::array<TaggedParton, 3> partons{};
  std::size_t n = 0;
  if (ev.decayed && cuts.decays) {
    partons[n++] = {ev.b, PartonTag::b};
    partons[n++] = {ev.bbar, PartonTag::bbar};
  }
  if (ev.has_parton) partons[n++] = {ev.parton, PartonTag::other};
  // Stable V and H without an extra parton leave nothing to cluster, and the jet counts stay 0.
  if (n > 0) {
    for (const Jet& j : antikt_jets(std::span<const TaggedParton>(partons.data(), n), cuts.jet_r)) {
      // These cuts come after clustering and drop jets, not events: a soft parton still adds to
      // the jet it was merged into, while a rejected jet merely goes uncounted.
      if (cuts.jet_pt_min && !(pt(j.p) >= *cuts.jet_pt_min)) continue;
      if (cuts.jet_y_max && !(std::abs(rapidity(j.p)) <= *cuts.jet_y_max)) continue;
      if (cuts.jet_eta_max && !(std::abs(pseudorapidity(j.p)) <= *cuts.jet_eta_max)) continue;
      a.jets.push_back(j);
    }
  }
  a.njets = static_cast<int>(a.jets.size());
  // Only accepted jets count. An extra parton clustered with the b leaves nextra at 0, since that
  // jet has has_b set.
  for (const Jet& j : a.jets)
    if (!j.has_b && !j.has_bbar) ++a.nextra;

  const LeptonObservables l = lepton_observables(ev, cuts);
  a.ptl = l.ptl;
  a.met = l.met;
  bool pass = l.passed;
  // Tagging sees only the accepted jets, so a b jet lost to the pT or rapidity cut can fail the
  // event here.
  if (ev.decayed && cuts.decays && cuts.b_jets && !b_tags_pass(a.jets, *cuts.b_jets)) pass = false;
  a.passed = pass;
  return a;
}

}  // namespace ruxa::vhdiff
