/*
 * Turns a checked run request into a FiducialModel and integrates the cross section of a vector
 * boson V plus a Higgs boson H under cuts, filling totals and histograms. One integrand covers the
 * Born with its virtual and collinear terms, one the real emission minus dipoles, and one an added
 * leading-order process. In each, weigh maps a point of the unit cube to kinematics, applies the
 * cuts and computes weights per scale pair. evaluate then adds them to the chunk sums, while
 * events writes them out as explicit events, after a random choice of flavour channel in the first
 * two. fiducial_model has to run first, because the integrands rely on its limits for their
 * fixed-size arrays.
 */
#include "kernel/vhdiff/fiducial_integrands.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "common/constants.hpp"
#include "common/error.hpp"
#include "kernel/vhdiff/dipoles.hpp"
#include "kernel/vhdiff/integrated.hpp"
#include "kernel/vhdiff/matrix_elements.hpp"

namespace ruxa::vhdiff {

// Slot 0 is the total; each histogram then takes its bins plus one underflow and one overflow
// slot. With edges {0, 10, 20, 30} the first histogram has 3 + 2 = 5 slots, starting at 1, so the
// next one starts at 6.
RecordLayout::RecordLayout(std::size_t pairs, std::span<const HistogramSpec> histograms) : pairs_(pairs) {
  slots_ = 1;
  for (const HistogramSpec& h : histograms) {
    first_.push_back(slots_);
    slots_ += h.edges.size() - 1 + 2;
  }
}

// Gives the slot of an event relative to its histogram's first slot, or -1 when the selection
// rejects it. Bins include their lower edge and exclude their upper one. For edges {0, 10, 20}, n
// is 2: x = 10 gives bin 1, x = -1 gives 2 (underflow) and x = 20 gives 3 (overflow).
int histogram_offset(const HistogramSpec& spec, const Analysed& a) {
  if (spec.select) {
    const double s = a.value(spec.select->variable);
    // The negated range test also rejects an event whose selection variable is not a number.
    if (!(s >= spec.select->min && s < spec.select->max)) return -1;
  }
  const double x = a.value(spec.variable);
  const std::vector<double>& e = spec.edges;
  const int n = static_cast<int>(e.size()) - 1;
  if (x < e.front()) return n;
  if (!(x < e.back())) return n + 1;  // also not a number
  // upper_bound finds the first edge above x, so the bin is the one that starts just before it;
  // the two tests above guarantee that such an edge exists and is not the first.
  return static_cast<int>(std::upper_bound(e.begin(), e.end(), x) - e.begin()) - 1;
}

namespace {


// to_chars gives the shortest text that reads back as the same double and writes no terminator, so
// the string is cut at r.ptr.
std::string number_text(double x) {
  std::array<char, 64> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x);
  return std::string(buf.data(), r.ptr);
}

// Never returns, so each check below can rely on its condition from the next line on.
[[noreturn]] void bad(const std::string& key, double value, const std::string& why) {
  throw SettingError("fiducial run: " + key + " = " + number_text(value) + ": " + why);
}

}  // namespace

// Checks the request completely enough that the integrands need not test settings again, then
// derives masses, flavour lines, normalisations and the lowest useful tau. Every failure is thrown
// as an exception before a model is returned.
FiducialModel fiducial_model(const FiducialRequest& r) {
  FiducialModel m;
  if (r.pairs.empty()) throw SettingError("fiducial run: no scale pair (at least the central one is needed)");
  // The per-scale arrays of the integrands have kMaxScales entries and are indexed without a
  // further check.
  if (r.pairs.size() > vh::kMaxScales)
    bad("scale pairs", static_cast<double>(r.pairs.size()),
        "at most " + std::to_string(vh::kMaxScales) + " pairs per run");
  for (const vh::ScalePair& p : r.pairs) {
    // Written as a negated positive condition so that a value that is not a number fails too; the
    // other floating-point checks follow the same form.
    if (!(p.xi_r > 0.0 && std::isfinite(p.xi_r))) bad("xi_r", p.xi_r, "a scale factor must be positive");
    if (!(p.xi_f > 0.0 && std::isfinite(p.xi_f))) bad("xi_f", p.xi_f, "a scale factor must be positive");
  }
  check_cuts(r.analysis.cuts);
  for (const HistogramSpec& h : r.analysis.histograms) check_histogram(h);
  const HadronicSetup& h = r.hadronic;
  if (!(h.sqrts > 0.0 && std::isfinite(h.sqrts))) bad("sqrts", h.sqrts, "the collision energy must be positive");
  if (h.collider != 1 && h.collider != -1) bad("collider", h.collider, "must be +1 (p p) or -1 (p pbar)");
  if (h.scale == ScaleChoice::fixed && !(h.fixed_scale > 0.0 && std::isfinite(h.fixed_scale)))
    bad("fixed_scale", h.fixed_scale, "a fixed central scale must be positive");
  if (!(h.alpha_cut > 0.0 && h.alpha_cut <= 1.0)) bad("alpha_cut", h.alpha_cut, "must lie in (0, 1]");
  if (r.calls < 8) bad("calls", static_cast<double>(r.calls), "at least 8 points per iteration");
  if (r.iterations < 1) bad("iterations", r.iterations, "at least one production iteration");
  if (r.warmup < 0) bad("warmup", r.warmup, "must be >= 0");
  if (!(r.precision >= 0.0)) bad("precision", r.precision, "must be >= 0");
  if (!(r.soft_power >= 1.0 && r.soft_power <= 10.0)) bad("soft_power", r.soft_power, "must lie in [1, 10]");
  if (!(r.collinear_power >= 1.0 && r.collinear_power <= 10.0))
    bad("collinear_power", r.collinear_power, "must lie in [1, 10]");
  if (r.vegas.bins < 2) bad("vegas bins", r.vegas.bins, "at least 2 grid bins per axis");
  if (r.vegas.chunk < 1) bad("vegas chunk", static_cast<double>(r.vegas.chunk), "at least 1 point per chunk");

  const bool z = r.channel == VhChannel::z;
  m.setup = h;
  m.setup.ps.mh = r.ew.mh;
  m.setup.ps.mv = z ? r.ew.mz : r.ew.mw;
  m.setup.ps.gamma_v = z ? r.ew.gamma_z : r.ew.gamma_w;
  // Without a b mass in the cuts the b quarks are treated as massless.
  m.setup.ps.mb = r.analysis.cuts.b_mass.value_or(0.0);
  m.setup.ps.soft_power = r.soft_power;
  m.setup.ps.collinear_power = r.collinear_power;
  m.setup.ps.flight_axes = true;  // daughters' pT and rapidity cuts along the polar axes
  // In narrow width the lepton-pair mass is fixed at mv and m34_min is not used, so it is checked
  // only for a finite width.
  if (!m.setup.ps.narrow_width && !(m.setup.ps.m34_min > 0.0))
    bad("m34_min", m.setup.ps.m34_min, "the lowest lepton-pair mass must be positive");
  m.setup.unit_branching = true;
  if (z) {
    m.lines = z_lines(r.ew, r.z_decay == ZDecay::neutrinos ? kNeutrino : kChargedLepton);
    m.charges = r.z_decay == ZDecay::neutrinos ? kZnunu : kZll;
  } else {
    const int charge = r.channel == VhChannel::wplus ? 1 : -1;
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 3; ++j)
        if (!(r.vckm2[i][j] >= 0.0 && r.vckm2[i][j] <= 1.0))
          bad("vckm2[" + std::to_string(i) + "][" + std::to_string(j) + "]", r.vckm2[i][j], "must lie in [0, 1]");
    m.lines = w_lines(r.ew, charge, r.vckm2);
    // Single zeros among the |V_ij|^2 pass the range check, but if all are zero no W line is left
    // and there would be nothing to integrate.
    if (m.lines.empty()) throw SettingError("fiducial run: every |V_ij|^2 is 0: no W line");
    m.charges = charge > 0 ? kWplus : kWminus;
  }
  // kMaxLines sizes the matrix-element arrays in both weigh methods that loop over lines.
  if (m.lines.size() > kMaxLines) bad("flavour lines", static_cast<double>(m.lines.size()), "too many");
  m.cuts = r.analysis.cuts;
  const double br_v = z ? (r.z_decay == ZDecay::neutrinos ? m.cuts.br_z_nunu : m.cuts.br_z_ll) : m.cuts.br_w_lnu;
  // Without decays the result is for undecayed V and H, so the factor is 1 and no branching ratio
  // enters.
  m.branching = m.cuts.decays ? br_v * m.cuts.br_h_bb : 1.0;
  for (FlavourLine& l : m.lines) {
    // This must come before the norm is computed, since lepton_branching_ratio receives the
    // changed couplings.
    if (!r.s_channel_width) l.c.gamma_s = 0.0;
    // Divides out the leptonic branching ratio that follows from the line's couplings and puts in
    // the configured one, so the quoted rate follows the cuts' values.
    m.norm.push_back(m.branching / lepton_branching_ratio(l.c));
  }
  m.histograms = r.analysis.histograms;
  m.pairs = r.pairs;
  m.scales = vh::ScaleSet(m.pairs);
  m.nlo = r.order == FiducialOrder::nlo;
  const PhaseSpaceSettings& ps = m.setup.ps;
  // The smallest V mass a point can have: the pole mass in narrow width, otherwise the lower end
  // of the lepton-pair mass range.
  const double mv_low = ps.narrow_width ? ps.mv : ps.m34_min;
  if (m.cuts.ptv_min) m.ptv_floor = *m.cuts.ptv_min;
  if (m.cuts.decays && m.cuts.met_min && !m.charges.lepton && !m.charges.antilepton)
    m.ptv_floor = std::max(m.ptv_floor, *m.cuts.met_min);  // Z -> nu nu: the missing pT is pT(V)
  const double pt2 = m.ptv_floor * m.ptv_floor;
  // With V at transverse momentum ptv_floor, the recoil carries at least the same pT, so the
  // partonic energy is at least the sum of the two transverse masses. For a floor of 150, mv =
  // 91.2 and mh = 125 this is about 175.6 + 195.3 = 370.8, against 216.2 without a floor.
  const double m_low = std::sqrt(pt2 + mv_low * mv_low) + std::sqrt(pt2 + ps.mh * ps.mh);
  // Points with x1 x2 below this cannot pass the cuts; both samplers start from it instead of
  // wasting points there.
  m.tau_min = m_low * m_low / (h.sqrts * h.sqrts);
  return m;
}

namespace {

// Density of parton code k in hadron A, which is a proton for either collider setting.
double a_density(const PartonArray& f, int k) { return f[static_cast<std::size_t>(parton_slot(k))]; }
// For p pbar the sign of the code is flipped, because a quark in the antiproton has the density of
// the antiquark in the proton. The gluon, code 0, is unaffected.
double b_density(const PartonArray& f, int k, int collider) {
  return f[static_cast<std::size_t>(parton_slot(collider > 0 ? k : -k))];
}

// A massless parton with fraction x of a beam of energy sqrts/2, along +z for dir = 1 and -z for
// dir = -1.
FourVector beam(double x, double sqrts, double dir) { return {0.5 * x * sqrts, 0.0, 0.0, dir * 0.5 * x * sqrts}; }

using Fractions = MomentumFractions;

}  // namespace

// Adds the point's events into the chunk array: per pair and order the total
// of the passing events and, histogram by histogram, each slot's combined
// weight and its square.
void enter_point(const RecordLayout& layout, const std::vector<HistogramSpec>& hists, int n,
                 const std::array<Analysed, kMaxEvents>& a, const std::array<bool, kMaxEvents>& pass,
                 const PointWeights& w, bool fill_lo, bool fill_nlo, std::span<double> sums) {
  const std::size_t np = layout.pairs();
  for (int o = 0; o < 2; ++o) {
    if ((o == 0 && !fill_lo) || (o == 1 && !fill_nlo)) continue;
    const auto& wo = o == 0 ? w.lo : w.nlo;
    for (std::size_t k = 0; k < np; ++k) {
      // The events of a point are added before squaring because their weights are correlated. A
      // real weight of 5 with a dipole of -4.8 enters as 0.2 and 0.04; squaring each one
      // separately would give 48.04 and hide the cancellation from the error estimate.
      double t = 0.0;
      for (int e = 0; e < n; ++e)
        if (pass[e]) t += wo[k][e];
      const std::size_t i = layout.index(k, o, 0);
      // Each record is two neighbouring numbers, the sum of weights and the sum of their squares.
      sums[i] += t;
      sums[i + 1] += t * t;
    }
  }
  for (std::size_t h = 0; h < hists.size(); ++h) {
    // -1 marks an event that adds nothing to this histogram, either because it failed the cuts or
    // because the histogram's selection rejected it.
    std::array<int, kMaxEvents> off{-1, -1, -1};
    for (int e = 0; e < n; ++e)
      if (pass[e]) off[e] = histogram_offset(hists[h], a[e]);
    const std::size_t first = layout.histogram_slot(h);
    for (int e = 0; e < n; ++e) {
      if (off[e] < 0) continue;
      // The first event in a slot also collects the later ones that share it, so each slot gets
      // one combined entry per point. With offsets {4, 4, 2}, e = 0 enters events 0 and 1
      // together, e = 1 is skipped and e = 2 is entered alone.
      bool seen = false;
      for (int p = 0; p < e; ++p) seen = seen || off[p] == off[e];
      if (seen) continue;
      const std::size_t slot = first + static_cast<std::size_t>(off[e]);
      for (int o = 0; o < 2; ++o) {
        if ((o == 0 && !fill_lo) || (o == 1 && !fill_nlo)) continue;
        const auto& wo = o == 0 ? w.lo : w.nlo;
        for (std::size_t k = 0; k < np; ++k) {
          double t = 0.0;
          for (int q = e; q < n; ++q)
            if (off[q] == off[e]) t += wo[k][q];
          const std::size_t i = layout.index(k, o, slot);
          sums[i] += t;
          sums[i + 1] += t * t;
        }
      }
    }
  }
}

// The analysis of an event; passed = false without clustering when a cut
// that does not read the jets fails.
Analysed analysed(const FiducialEvent& ev, const FiducialCuts& cuts) {
  if (!lepton_observables(ev, cuts).passed) return Analysed{};
  return analyse(ev, cuts);
}

namespace {

// mvh is the invariant mass of the V H system, used unless a fixed scale is set.
double central_scale(const FiducialModel& m, double mvh) {
  return m.setup.scale == ScaleChoice::fixed ? m.setup.fixed_scale : mvh;
}

}  // namespace

// ---------------------------------------------------------------------------
// Flavour channels of the events pass.

int choose_channel(const ChannelSplit& split, int n, std::size_t pairs, double r, double& inverse_p) {
  // a_c = sum of |w| of the channel; channel c is chosen when r A falls in
  // [a_0 + ... + a_{c-1}, a_0 + ... + a_c).
  std::array<double, ChannelSplit::kMaxChannels> a{};
  double total = 0.0;
  for (std::size_t c = 0; c < split.n; ++c) {
    const PointWeights& w = split.c[c].w;
    double s = 0.0;
    // Summing absolute values over all pairs and both orders keeps a channel selectable when it
    // vanishes for the central pair but not for another, and stops opposite signs from cancelling.
    for (std::size_t k = 0; k < pairs; ++k)
      for (int e = 0; e < n; ++e) s += std::fabs(w.lo[k][e]) + std::fabs(w.nlo[k][e]);
    a[c] = s;
    total += s;
  }
  // With all weights zero, or one that is not finite, no probability can be formed and the caller
  // drops the point.
  if (!(total > 0.0) || !std::isfinite(total)) return -1;
  const double target = r * total;
  double run = 0.0;
  int chosen = -1;
  for (std::size_t c = 0; c < split.n; ++c) {
    // Skipping empty channels keeps 1/p finite. `chosen` also stays on the last channel with
    // weight if rounding leaves target at or above the final running sum.
    if (a[c] == 0.0) continue;
    chosen = static_cast<int>(c);
    run += a[c];
    if (target < run) break;
  }
  // For a = {3, 0, 1} and r = 0.8, target is 3.2, so channel 2 is chosen with 1/p = 4/1 = 4.
  // Multiplying the chosen channel's weights by 1/p makes their average over r equal to the sum
  // over channels.
  inverse_p = total / a[static_cast<std::size_t>(chosen)];
  return chosen;
}

namespace {

// The PDG id of a parton code of the densities (0 gluon, 1 ... 5 d, u, s, c,
// b, negative for antiquarks).
int pdg_of(int code) { return code == 0 ? 21 : code; }

// V is recognised by its lepton charges; Z decays to charged leptons and to neutrinos both end at
// 23.
int boson_pdg(const FiducialModel& m) {
  if (m.charges.lepton == kWplus.lepton && m.charges.antilepton == kWplus.antilepton) return 24;
  if (m.charges.lepton == kWminus.lepton && m.charges.antilepton == kWminus.antilepton) return -24;
  return 23;
}

// The final state of an analysis event as the pass writes it: V's fermion
// (an electron or its neutrino) and antifermion, b, bbar, V, H and the
// extra parton (its PDG id `parton`, 0 for none).
void fill_final(const FiducialModel& m, const FiducialEvent& f, int parton, WeightedEvent& e) {
  e.decayed = m.cuts.decays;
  e.v = {boson_pdg(m), f.v};
  e.h = {25, f.h};
  e.lepton = {f.lepton_charged ? 11 : 12, f.lepton};
  e.antilepton = {f.antilepton_charged ? -11 : -12, f.antilepton};
  e.b = {5, f.b};
  e.bbar = {-5, f.bbar};
  // A gluon arrives here already as 21, so 0 can only mean that there is no extra parton, as for
  // Born-like and mapped dipole events.
  e.has_parton = parton != 0 && f.has_parton;
  e.parton = {e.has_parton ? parton : 0, f.parton};
}

// Copies event `from` of the chosen channel's weights, times 1/p, into `e`.
void fill_weights(const PointWeights& w, int from, std::size_t pairs, double inverse_p, WeightedEvent& e) {
  for (std::size_t k = 0; k < pairs; ++k) {
    e.lo[k] = w.lo[k][from] * inverse_p;
    e.nlo[k] = w.nlo[k][from] * inverse_p;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Born-like terms.

struct BornLikeIntegrand::Point {
  PointWeights w;
  std::array<Analysed, kMaxEvents> an{};
  std::array<bool, kMaxEvents> pass{};
  // From here on the fields are set by weigh only when it is given a ChannelSplit; evaluate does
  // not need them and leaves them at their initial state.
  Fractions fr;
  FourVector p1, p2;
  BornEvent ev;
  double mu0 = 0.0;
};

BornLikeIntegrand::BornLikeIntegrand(const FiducialModel& model, const DensityAccess& pdf,
                                     FunctionRef<double(double)> alphas)
    : m_(model), pdf_(pdf), alphas_(alphas), layout_(model.pairs.size(), model.histograms),
      ecm2_(model.setup.sqrts * model.setup.sqrts) {}

// x[0] and x[1] give the momentum fractions and x[2] to x[7] the angles and decays. At NLO x[8] is
// the convolution variable, and a finite width adds the V mass as the last one: x[8] at LO, x[9]
// at NLO. A new dimension must keep the mass last.
int BornLikeIntegrand::dimensions() const { return 8 + (m_.nlo ? 1 : 0) + (m_.setup.ps.narrow_width ? 0 : 1); }

// Computes the weights of one point, with the integrator's jacobian included, and returns false if
// it adds nothing. The cuts come before the matrix elements and densities, so rejected points stay
// cheap. When split is given, the same terms are also stored per flavour channel; split is
// untouched on a false return.
bool BornLikeIntegrand::weigh(std::span<const double> x, double jacobian, Point& pt, ChannelSplit* split) const {
  const PhaseSpaceSettings& ps = m_.setup.ps;
  // A threshold at or above the collision energy leaves no phase space.
  if (!(m_.tau_min < 1.0)) return false;
  const Fractions fr = momentum_fractions(x[0], x[1], m_.tau_min);
  // The collinear terms integrate from x1 and x2 up to 1, ranges that are empty when a fraction
  // reaches 1.
  if (m_.nlo && (!(fr.x1 < 1.0) || !(fr.x2 < 1.0))) return false;
  const FourVector p1 = beam(fr.x1, m_.setup.sqrts, 1.0);
  const FourVector p2 = beam(fr.x2, m_.setup.sqrts, -1.0);
  const double shat = fr.x1 * fr.x2 * ecm2_;
  // Narrow width has no mass dimension, so a constant fills that place in the phase-space input.
  const double u_mass = ps.narrow_width ? 0.5 : x[static_cast<std::size_t>(dimensions() - 1)];
  // V's polar angle where its pT = p sin(theta) reaches the floor (narrow
  // width: p is fixed by shat): |cos theta| <= c_max, drawn flat.
  double u_cos = x[2], c_max = 1.0;
  if (m_.ptv_floor > 0.0 && ps.narrow_width) {
    const double p = kallen_sqrt(shat, ps.mv * ps.mv, ps.mh * ps.mh) / (2.0 * std::sqrt(shat));
    if (!(p > m_.ptv_floor)) return false;
    const double r = m_.ptv_floor / p;
    // The factored form keeps precision when p is just above the floor. For a floor of 150 and p =
    // 250, r = 0.6 and c_max = 0.8, so u_cos runs from 0.1 to 0.9 and cos theta from -0.8 to 0.8.
    c_max = std::sqrt((1.0 - r) * (1.0 + r));
    u_cos = 0.5 * (1.0 + c_max * (2.0 * x[2] - 1.0));
  }
  const std::array<double, kBornDimensions> bu{u_cos, x[3], x[4], x[5], x[6], x[7], u_mass};
  const BornEvent ev = born_phase_space(p1, p2, bu, ps);
  if (ev.weight == 0.0) return false;
  pt.an[0] = analysed(event_of(ev, m_.charges), m_.cuts);
  pt.pass[0] = pt.an[0].passed;
  if (!pt.pass[0]) return false;

  const double mu0 = central_scale(m_, std::sqrt(shat));
  if (split != nullptr) {  // the kinematics of the events
    pt.fr = fr;
    pt.p1 = p1;
    pt.p2 = p2;
    pt.ev = ev;
    pt.mu0 = mu0;
  }
  // Flux factor, sampling jacobians and conversion to picobarn. c_max makes up for drawing the
  // polar angle from a shortened range; without it the rate would be too large by 1/c_max.
  const double c = ev.weight * c_max / (2.0 * shat) * fr.jacobian * kGev2Pb;
  const vh::ScaleSet& sc = m_.scales;
  const std::size_t nl = m_.lines.size();
  // The Born of each line in both orientations (quark from A, from B).
  std::array<double, 2 * kMaxLines> b{};
  for (std::size_t l = 0; l < nl; ++l) {
    // The line's norm is folded in here, so the terms built from b below must not apply it again.
    b[2 * l] = born(m_.lines[l].c, p1, p2, ev.vh) * m_.norm[l];
    b[2 * l + 1] = born(m_.lines[l].c, p2, p1, ev.vh) * m_.norm[l];
  }
  std::array<double, vh::kMaxScales> a_r{};
  // alpha_s/(2 pi) is evaluated once per distinct renormalisation factor and shared by the pairs
  // that use it.
  if (m_.nlo)
    for (std::size_t r = 0; r < sc.renormalisation_count(); ++r) a_r[r] = alphas_(sc.xi_r(r) * mu0) / (2.0 * kPi);
  // One random number serves both legs, each stretched over its own range. For x1 = 0.2 and x[8] =
  // 0.5, xa = 0.6; the matching factor 1 - x1 appears in leg_a.
  const double xa = m_.nlo ? fr.x1 + (1.0 - fr.x1) * x[8] : 1.0;
  const double xb = m_.nlo ? fr.x2 + (1.0 - fr.x2) * x[8] : 1.0;
  const int col = m_.setup.collider;
  const double al = m_.setup.alpha_cut;
  // Channel 2 l + o: line l with its quark from hadron A (o = 0: partons
  // quark, antiquark) or from hadron B (o = 1: antiquark, quark).
  const auto flavour_a = [&](std::size_t l, int o) { return o == 0 ? m_.lines[l].quark : -m_.lines[l].antiquark; };
  const auto flavour_b = [&](std::size_t l, int o) { return o == 0 ? -m_.lines[l].antiquark : m_.lines[l].quark; };
  if (split != nullptr) {
    split->n = 2 * nl;
    for (std::size_t l = 0; l < nl; ++l)
      for (int o = 0; o < 2; ++o)
        split->c[2 * l + static_cast<std::size_t>(o)].incoming[0] = {pdg_of(flavour_a(l, o)), pdg_of(flavour_b(l, o))};
  }
  PointWeights& w = pt.w;
  // Densities depend only on the factorisation scale, so the outer loop runs over its distinct
  // values and the inner one picks the pairs that use the current value.
  for (std::size_t f = 0; f < sc.factorisation_count(); ++f) {
    const double muf = sc.xi_f(f) * mu0;
    PartonArray fa{}, fb{}, ga{}, gb{};
    pdf_.struc_pair(fr.x1, fr.x2, muf, fa, fb);
    // Densities of the partons before collinear splitting; x1/xa stays at or below 1 because xa is
    // at least x1.
    if (m_.nlo) pdf_.struc_pair(fr.x1 / xa, fr.x2 / xb, muf, ga, gb);
    const auto lo_term = [&](std::size_t l, int o) {
      return b[2 * l + static_cast<std::size_t>(o)] * a_density(fa, flavour_a(l, o)) *
             b_density(fb, flavour_b(l, o), col);
    };
    double lo = 0.0;
    for (std::size_t l = 0; l < nl; ++l) lo += lo_term(l, 0) + lo_term(l, 1);
    // The density arrays carry a factor x, which is divided out here for both legs.
    const double scale_lo = c / (fr.x1 * fr.x2) * jacobian;
    lo *= scale_lo;
    for (std::size_t k = 0; k < sc.pairs(); ++k) {
      if (sc.f_index(k) != f) continue;
      w.lo[k][0] = lo;
      if (split != nullptr)
        for (std::size_t ch = 0; ch < 2 * nl; ++ch) split->c[ch].w.lo[k][0] = lo_term(ch / 2, static_cast<int>(ch % 2)) * scale_lo;
      if (!m_.nlo) continue;
      const double lf = std::log(shat / (muf * muf));
      // Collinear correction on hadron A's leg for incoming code q: the parton either stays a
      // quark after radiating or comes from a gluon. The density at x1/xa is divided by x1, not by
      // x1/xa, so the 1/xa of the convolution is already inside. The unshifted density goes along
      // for the subtraction at xa = 1.
      const auto leg_a = [&](int q) {
        return (1.0 - fr.x1) * (collinear_qq(xa, fr.x1, a_density(ga, q) / fr.x1, a_density(fa, q) / fr.x1, lf, al) +
                                collinear_gq(xa, a_density(ga, 0) / fr.x1, lf, al));
      };
      const auto leg_b = [&](int q) {
        return (1.0 - fr.x2) * (collinear_qq(xb, fr.x2, b_density(gb, q, col) / fr.x2,
                                             b_density(fb, q, col) / fr.x2, lf, al) +
                                collinear_gq(xb, b_density(gb, 0, col) / fr.x2, lf, al));
      };
      // Correction for one channel, in units of alpha_s/(2 pi): virtual plus integrated dipoles on
      // the Born, then the collinear term of each leg times the other leg's plain density.
      const auto corr_term = [&](std::size_t l, int o) {
        const int ka = flavour_a(l, o);
        const int kb = flavour_b(l, o);
        const double fa_k = a_density(fa, ka) / fr.x1;
        const double fb_k = b_density(fb, kb, col) / fr.x2;
        return b[2 * l + static_cast<std::size_t>(o)] *
               (fa_k * fb_k * virtual_plus_i() + leg_a(ka) * fb_k + fa_k * leg_b(kb));
      };
      double corr = 0.0;
      for (std::size_t l = 0; l < nl; ++l)
        for (int o = 0; o < 2; ++o) corr += corr_term(l, o);
      const double ar = a_r[sc.r_index(k)];
      // The NLO weight contains the Born term, so the two orders are complete results and must not
      // be added. c enters without 1/(x1 x2) because corr_term has already divided its densities,
      // and lo already contains jacobian.
      w.nlo[k][0] = lo + ar * corr * c * jacobian;
      if (split != nullptr)
        for (std::size_t ch = 0; ch < 2 * nl; ++ch) {
          ChannelSplit::Channel& sc_ch = split->c[ch];
          sc_ch.w.nlo[k][0] = sc_ch.w.lo[k][0] + ar * corr_term(ch / 2, static_cast<int>(ch % 2)) * c * jacobian;
        }
    }
  }
  return true;
}

// The sums receive weights that include jacobian, while the return value is the central pair's
// integrand without it. The central pair has to be the first in the list, and an NLO run also
// fills the LO records.
double BornLikeIntegrand::evaluate(std::span<const double> x, double jacobian, std::span<double> sums) const {
  Point pt;
  if (!weigh(x, jacobian, pt, nullptr)) return 0.0;
  enter_point(layout_, m_.histograms, 1, pt.an, pt.pass, pt.w, true, m_.nlo, sums);
  return (m_.nlo ? pt.w.nlo[0][0] : pt.w.lo[0][0]) / jacobian;
}

// split holds valid data only when this returns true.
bool BornLikeIntegrand::channel_split(std::span<const double> x, double jacobian, ChannelSplit& split) const {
  Point pt;
  return weigh(x, jacobian, pt, &split);
}

int BornLikeIntegrand::events(std::span<const double> x, double jacobian, double r, EventGroup& out) const {
  // Cleared first so that each early return leaves an empty group.
  out.n = 0;
  Point pt;
  ChannelSplit split;
  if (!weigh(x, jacobian, pt, &split)) return 0;
  double inverse_p = 0.0;
  // r picks one flavour channel in proportion to its absolute weight; the event then carries that
  // channel's weights times 1/p.
  const int ch = choose_channel(split, 1, m_.pairs.size(), r, inverse_p);
  if (ch < 0) return 0;
  const ChannelSplit::Channel& c = split.c[static_cast<std::size_t>(ch)];
  WeightedEvent& e = out.events[0];
  // The caller's group may hold an earlier event, so every field is reset before the new values go
  // in.
  e = WeightedEvent{};
  e.term = EventTerm::born_like;
  e.incoming = {EventParticle{c.incoming[0][0], pt.p1}, EventParticle{c.incoming[0][1], pt.p2}};
  e.x = {pt.fr.x1, pt.fr.x2};
  e.scale = pt.mu0;
  fill_final(m_, event_of(pt.ev, m_.charges), 0, e);
  fill_weights(c.w, 0, m_.pairs.size(), inverse_p, e);
  out.n = 1;
  return 1;
}

// ---------------------------------------------------------------------------
// Real emission minus dipoles.

RealIntegrand::RealIntegrand(const FiducialModel& model, const DensityAccess& pdf, FunctionRef<double(double)> alphas)
    : m_(model), pdf_(pdf), alphas_(alphas), layout_(model.pairs.size(), model.histograms),
      ecm2_(model.setup.sqrts * model.setup.sqrts) {}

// x[0] to x[2] fix tau_Q, rapidity and z, x[3] to x[10] the emission and the decays; a finite
// width adds the V mass as the last variable.
int RealIntegrand::dimensions() const { return 11 + (m_.setup.ps.narrow_width ? 0 : 1); }

// Draws the mass fraction tau_Q of the V H system, the share z = tau_Q/tau that it takes of the
// partonic energy squared, and the rapidity. The returned point stays invalid when no range is
// left.
RealIntegrand::RealPoint RealIntegrand::real_point(std::span<const double> x) const {
  RealPoint pt;
  const PhaseSpaceSettings& ps = m_.setup.ps;
  // The pT floor is left out here: with a recoiling parton, V can have large pT while the V H mass
  // is near threshold. The floor enters through the hadronic tau below.
  const double m_low = (ps.narrow_width ? ps.mv : ps.m34_min) + ps.mh;
  const double tq_min = m_low * m_low / ecm2_;
  if (!(tq_min < 1.0) || !(m_.tau_min < 1.0)) return pt;
  const double ltq_min = std::log(tq_min);
  // Logarithmic sampling: x[0] = 0 gives tq_min and x[0] = 1 gives 1.
  const double tq = std::exp(ltq_min * (1.0 - x[0]));
  // z from tau_Q (tau <= 1) to 1, or below tau_Q/tau_min where the hadronic
  // tau of the point could not pass the cuts.
  const double z_low = tq, z_high = std::min(1.0, tq / m_.tau_min);
  if (!(z_high > z_low)) return pt;
  const double span = z_high - z_low;
  // A power above 1 crowds points towards z_high, the soft-emission end when z_high is 1. With
  // soft_power = 2, x[2] = 0.1 lies 0.01 span below the end, and the derivative below gives dz =
  // 0.2 span.
  pt.z = z_high - span * std::pow(x[2], ps.soft_power);
  pt.dz = span * ps.soft_power * std::pow(x[2], ps.soft_power - 1.0);
  const double tau = tq / pt.z;
  const double ltau = std::log(tau);
  // y covers the full range allowed by both fractions being at most 1. At x[1] = 0, y = ltau/2,
  // which gives x1 = tau and x2 = 1.
  const double y = 0.5 * ltau * (1.0 - 2.0 * x[1]);
  pt.fr.x1 = std::exp(0.5 * ltau + y);
  pt.fr.x2 = std::exp(0.5 * ltau - y);
  // d tau dy = d tau_Q dz dy / z.
  pt.fr.jacobian = tq * (-ltq_min) * (-ltau) / pt.z;
  // For tiny x[2], z can round to exactly 1, where no emission is left.
  pt.valid = pt.z > 0.0 && pt.z < 1.0 && tau <= 1.0;
  return pt;
}

namespace {

// The mapped Born event of a dipole with emitter pa and spectator pb.
struct MappedEvent {
  DipoleMap map;
  FourVector b, bbar;
};

// The b momenta get the same transformation as the leptons, so the mapped event stays consistent
// between V and H and its cuts see a proper Born configuration.
MappedEvent mapped(FourVector pa, FourVector pb, const RealEvent& ev) {
  MappedEvent me;
  me.map = map_initial_initial(pa, pb, ev.parton, ev.vh);
  me.b = map_final_momentum(pa, pb, ev.parton, me.map.x, ev.b);
  me.bbar = map_final_momentum(pa, pb, ev.parton, me.map.x, ev.bbar);
  return me;
}

FiducialEvent mapped_event(const MappedEvent& me, LeptonCharges q) {
  return decayed_event(me.map.final.l, q.lepton, me.map.final.lb, q.antilepton, me.b, me.bbar);
}

}  // namespace

// Entries 1 and 2 keep pass = false when their dipole lies outside alpha_cut, so such dipoles drop
// out of sums and histograms. The kinematic fields are set only when weigh is given a
// ChannelSplit.
struct RealIntegrand::Point {
  PointWeights w;
  std::array<Analysed, kMaxEvents> an{};
  std::array<bool, kMaxEvents> pass{};
  Fractions fr;
  FourVector p1, p2;
  RealEvent ev;
  MappedEvent ma, mb;
  double mu0 = 0.0;
};

// Weighs up to three events of one point: the real emission and the mapped Born events of the two
// dipoles. Each is cut on its own kinematics, but they share phase space, densities and scale so
// that their singular parts cancel in the sum.
bool RealIntegrand::weigh(std::span<const double> x, double jacobian, Point& pt, ChannelSplit* split) const {
  const PhaseSpaceSettings& ps = m_.setup.ps;
  const RealPoint rp = real_point(x);
  if (!rp.valid) return false;
  const Fractions& fr = rp.fr;
  const FourVector p1 = beam(fr.x1, m_.setup.sqrts, 1.0);
  const FourVector p2 = beam(fr.x2, m_.setup.sqrts, -1.0);
  const double u_mass = ps.narrow_width ? 0.5 : x[static_cast<std::size_t>(dimensions() - 1)];
  // One entry fewer than kRealDimensions, because z and its jacobian are handed over separately.
  const std::array<double, kRealDimensions - 1> ru{x[3], x[4], x[5], x[6], x[7], x[8], x[9], x[10], u_mass};
  const RealEvent ev = real_phase_space_at(p1, p2, rp.z, rp.dz, ru, ps);
  if (ev.weight == 0.0) return false;
  // A parton exactly along a beam (rounding at the end of the polar axis):
  // the subtracted integrand is finite there but 0/0 in floating point.
  const FourVector k = ev.parton;
  if (!(dot(p1, k) > 0.0) || !(dot(p2, k) > 0.0)) return false;
  const double al = m_.setup.alpha_cut;
  // Event 0: the real emission; 1: the dipoles with emitter p1 (hadron A's
  // parton); 2: emitter p2.
  const MappedEvent ma = mapped(p1, p2, ev);
  const MappedEvent mb = mapped(p2, p1, ev);
  // Very close to the collinear limit the real and dipole terms are huge and their difference is
  // lost to rounding, so the whole point is dropped; dropping one event alone would leave an
  // uncancelled term.
  if (!(ma.map.vt >= kTechnicalCut && mb.map.vt >= kTechnicalCut)) return false;
  std::array<Analysed, kMaxEvents>& an = pt.an;
  std::array<bool, kMaxEvents>& pass = pt.pass;
  an[0] = analysed(event_of(ev, m_.charges), m_.cuts);
  pass[0] = an[0].passed;
  // Each dipole is subtracted only below alpha_cut. BornLikeIntegrand passes the same value to its
  // collinear terms, so both must use one setting for its effect to cancel.
  if (ma.map.vt < al) {
    an[1] = analysed(mapped_event(ma, m_.charges), m_.cuts);
    pass[1] = an[1].passed;
  }
  if (mb.map.vt < al) {
    an[2] = analysed(mapped_event(mb, m_.charges), m_.cuts);
    pass[2] = an[2].passed;
  }
  // One passing event is enough to keep the point: a real event can fail a cut that its mapped
  // partner passes, and the reverse.
  if (!pass[0] && !pass[1] && !pass[2]) return false;

  const double shat = fr.x1 * fr.x2 * ecm2_;
  // The dipole map keeps the mass of the V H system, so one scale serves the real event and both
  // mapped ones.
  const double mu0 = central_scale(m_, std::sqrt(m2(ev.vh.l + ev.vh.lb + ev.vh.h)));
  if (split != nullptr) {  // the kinematics of the events
    pt.fr = fr;
    pt.p1 = p1;
    pt.p2 = p2;
    pt.ev = ev;
    pt.ma = ma;
    pt.mb = mb;
    pt.mu0 = mu0;
  }
  // Unlike in BornLikeIntegrand::weigh, 1/(x1 x2) and jacobian are already included here.
  const double c = ev.weight / (2.0 * shat) * fr.jacobian * kGev2Pb / (fr.x1 * fr.x2) * jacobian;
  const double gs2 = 4.0 * kPi;  // alpha_s = 1: each pair multiplies by its own
  const VhFinal& fin = ev.vh;
  // The matrix elements of each line: six real channels, the mapped Borns
  // of both dipole kinematics in both slots (emitter in the quark or the
  // antiquark slot).
  struct LineMe {
    std::array<double, 6> r{};
    double a_q = 0.0, a_qb = 0.0, b_q = 0.0, b_qb = 0.0;
  };
  std::array<LineMe, kMaxLines> me{};
  const std::size_t nl = m_.lines.size();
  for (std::size_t l = 0; l < nl; ++l) {
    const Couplings& cp = m_.lines[l].c;
    LineMe& e = me[l];
    // Matrix elements of events outside the cuts stay zero, which saves their evaluation.
    if (pass[0]) {
      e.r[0] = real_qqbar(cp, gs2, p1, p2, fin, k);
      e.r[1] = real_qqbar(cp, gs2, p2, p1, fin, k);
      e.r[2] = real_qg(cp, gs2, p1, p2, fin, k);
      e.r[3] = real_qg(cp, gs2, p2, p1, fin, k);
      e.r[4] = real_qbarg(cp, gs2, p1, p2, fin, k);
      e.r[5] = real_qbarg(cp, gs2, p2, p1, fin, k);
    }
    if (pass[1]) {
      // The mapped emitter replaces p1. a_q has hadron A's parton as the quark and a_qb as the
      // antiquark; b_q and b_qb do the same for hadron B.
      e.a_q = born(cp, ma.map.pa, p2, ma.map.final);
      e.a_qb = born(cp, p2, ma.map.pa, ma.map.final);
    }
    if (pass[2]) {
      e.b_q = born(cp, mb.map.pa, p1, mb.map.final);
      e.b_qb = born(cp, p1, mb.map.pa, mb.map.final);
    }
  }
  // Channels 6 l + i of line l (quark q, antiquark code a; partons of hadron
  // A, hadron B -> extra parton): i = 0 q abar -> g, 1 abar q -> g, 2 q g ->
  // a, 3 g q -> a, 4 abar g -> qbar, 5 g abar -> qbar. The dipoles of A
  // belong to 0, 1, 3, 5 and those of B to 0, 1, 2, 4, their mapped Born
  // events having the partons q abar (quark from A) or abar q.
  if (split != nullptr) {
    split->n = 6 * nl;
    for (std::size_t l = 0; l < nl; ++l) {
      const int q = m_.lines[l].quark, a = m_.lines[l].antiquark;
      const std::array<int, 2> qa{q, -a}, aq{-a, q};
      const std::array<std::array<int, 2>, 6> real_in{{{q, -a}, {-a, q}, {q, 0}, {0, q}, {-a, 0}, {0, -a}}};
      const std::array<int, 6> out{0, 0, a, a, -q, -q};
      // An empty entry marks a channel without this dipole. It turns into the codes 21, 21, but
      // its weights stay zero, so events writes no event for it.
      const std::array<std::array<int, 2>, 6> born_a{{qa, aq, {}, aq, {}, qa}};
      const std::array<std::array<int, 2>, 6> born_b{{qa, aq, qa, {}, aq, {}}};
      for (std::size_t i = 0; i < 6; ++i) {
        ChannelSplit::Channel& ch = split->c[6 * l + i];
        ch.incoming[0] = {pdg_of(real_in[i][0]), pdg_of(real_in[i][1])};
        ch.incoming[1] = {pdg_of(born_a[i][0]), pdg_of(born_a[i][1])};
        ch.incoming[2] = {pdg_of(born_b[i][0]), pdg_of(born_b[i][1])};
        ch.parton = pdg_of(out[i]);
      }
    }
  }
  // 8 pi alpha_s/(x s_ai) of each emitter (alpha_s = 1) and the splittings.
  const double da = 8.0 * kPi / (ma.map.x * sij(p1, k));
  const double db = 8.0 * kPi / (mb.map.x * sij(p2, k));
  // pqq is for an emitter that stays a quark or antiquark after radiating a gluon, pgq for a gluon
  // that splits into the quark or antiquark entering the Born.
  const double pqq_a = phat_qq(ma.map.x), pgq_a = phat_gq(ma.map.x);
  const double pqq_b = phat_qq(mb.map.x), pgq_b = phat_gq(mb.map.x);
  const vh::ScaleSet& sc = m_.scales;
  std::array<double, vh::kMaxScales> as_r{};
  for (std::size_t r = 0; r < sc.renormalisation_count(); ++r) as_r[r] = alphas_(sc.xi_r(r) * mu0);
  const int col = m_.setup.collider;
  PointWeights& w = pt.w;
  // Per line, the density products times matrix elements of each channel:
  // the real (t), the dipoles of A (da_t) and of B (db_t) before the
  // splitting functions.
  struct LineTerms {
    std::array<double, 6> t{};
    double a0 = 0.0, a1 = 0.0, a3 = 0.0, a5 = 0.0, b0 = 0.0, b1 = 0.0, b2 = 0.0, b4 = 0.0;
  };
  std::array<LineTerms, kMaxLines> terms{};
  for (std::size_t f = 0; f < sc.factorisation_count(); ++f) {
    PartonArray fa{}, fb{};
    // The dipoles use the densities at the unmapped x1 and x2, just like the real term they
    // subtract.
    pdf_.struc_pair(fr.x1, fr.x2, sc.xi_f(f) * mu0, fa, fb);
    const double ga = a_density(fa, 0), gb = b_density(fb, 0, col);
    double real = 0.0, dip_a = 0.0, dip_b = 0.0;
    for (std::size_t l = 0; l < nl; ++l) {
      const FlavourLine& line = m_.lines[l];
      const LineMe& e = me[l];
      const double qa = a_density(fa, line.quark), qbara = a_density(fa, -line.antiquark);
      const double qb = b_density(fb, line.quark, col), qbarb = b_density(fb, -line.antiquark, col);
      const double n = m_.norm[l];
      LineTerms& t = terms[l];
      // The order matches e.r and the channel list above; changing one means changing all of them.
      t.t = {qa * qbarb * e.r[0], qbara * qb * e.r[1], qa * gb * e.r[2],
             ga * qb * e.r[3],    qbara * gb * e.r[4], ga * qbarb * e.r[5]};
      t.a0 = qa * qbarb * e.a_q;
      t.a1 = qbara * qb * e.a_qb;
      // In g q the gluon of hadron A splits and supplies the Born's antiquark, so the mapped Born
      // with the antiquark from A is used. In a5 it supplies the quark instead.
      t.a3 = ga * qb * e.a_qb;
      t.a5 = ga * qbarb * e.a_q;
      // Here the quark comes from A, so hadron B's emitter sits in the antiquark slot.
      t.b0 = qa * qbarb * e.b_qb;
      t.b1 = qbara * qb * e.b_q;
      t.b2 = qa * gb * e.b_qb;
      t.b4 = qbara * gb * e.b_q;
      real += n * (t.t[0] + t.t[1] + t.t[2] + t.t[3] + t.t[4] + t.t[5]);
      dip_a += n * (pqq_a * (t.a0 + t.a1) + pgq_a * (t.a3 + t.a5));
      dip_b += n * (pqq_b * (t.b0 + t.b1) + pgq_b * (t.b2 + t.b4));
    }
    for (std::size_t kk = 0; kk < sc.pairs(); ++kk) {
      if (sc.f_index(kk) != f) continue;
      const double as = as_r[sc.r_index(kk)] * c;
      w.nlo[kk][0] = as * real;
      // The minus sign makes this a subtraction; the integrated counterpart is added in
      // BornLikeIntegrand. w.lo stays zero, since real emission first enters at NLO.
      w.nlo[kk][1] = -as * da * dip_a;
      w.nlo[kk][2] = -as * db * dip_b;
      if (split == nullptr) continue;
      for (std::size_t l = 0; l < nl; ++l) {
        const LineTerms& t = terms[l];
        const double n = m_.norm[l];
        // The zeros stand where the emitting parton of this hadron has no dipole, for example
        // channel 2, q g, whose gluon belongs to hadron B.
        const std::array<double, 6> dip_a_i{pqq_a * t.a0, pqq_a * t.a1, 0.0, pgq_a * t.a3, 0.0, pgq_a * t.a5};
        const std::array<double, 6> dip_b_i{pqq_b * t.b0, pqq_b * t.b1, pgq_b * t.b2, 0.0, pgq_b * t.b4, 0.0};
        for (std::size_t i = 0; i < 6; ++i) {
          PointWeights& cw = split->c[6 * l + i].w;
          cw.nlo[kk][0] = as * (n * t.t[i]);
          cw.nlo[kk][1] = -as * da * (n * dip_a_i[i]);
          cw.nlo[kk][2] = -as * db * (n * dip_b_i[i]);
        }
      }
    }
  }
  return true;
}

// Returns the central pair's sum over the passing events without jacobian, so the integrator sees
// the cancelled difference. Only the NLO records are filled.
double RealIntegrand::evaluate(std::span<const double> x, double jacobian, std::span<double> sums) const {
  Point pt;
  if (!weigh(x, jacobian, pt, nullptr)) return 0.0;
  enter_point(layout_, m_.histograms, kMaxEvents, pt.an, pt.pass, pt.w, false, true, sums);
  double t = 0.0;
  for (int e = 0; e < kMaxEvents; ++e)
    if (pt.pass[e]) t += pt.w.nlo[0][e];
  return t / jacobian;
}

bool RealIntegrand::channel_split(std::span<const double> x, double jacobian, ChannelSplit& split) const {
  Point pt;
  return weigh(x, jacobian, pt, &split);
}

// Writes up to three events for one flavour channel and returns their number. They share the
// channel and the same 1/p, so the real event and its dipoles still cancel when their weights are
// combined.
int RealIntegrand::events(std::span<const double> x, double jacobian, double r, EventGroup& out) const {
  out.n = 0;
  Point pt;
  ChannelSplit split;
  if (!weigh(x, jacobian, pt, &split)) return 0;
  // Events outside the cuts add nothing: their weights are cleared before
  // the channel is chosen.
  for (std::size_t ch = 0; ch < split.n; ++ch)
    for (int e = 0; e < kMaxEvents; ++e)
      if (!pt.pass[e])
        for (std::size_t k = 0; k < vh::kMaxScales; ++k) split.c[ch].w.nlo[k][e] = 0.0;
  double inverse_p = 0.0;
  const int chosen = choose_channel(split, kMaxEvents, m_.pairs.size(), r, inverse_p);
  if (chosen < 0) return 0;
  const ChannelSplit::Channel& c = split.c[static_cast<std::size_t>(chosen)];
  const std::size_t np = m_.pairs.size();
  for (int e = 0; e < kMaxEvents; ++e) {
    if (!pt.pass[e]) continue;
    bool nonzero = false;
    for (std::size_t k = 0; k < np; ++k) nonzero = nonzero || c.w.nlo[k][e] != 0.0;
    if (!nonzero) continue;  // a term of another channel (a dipole the chosen channel does not have)
    // Events are stored without gaps, so the position in the group does not tell the type; readers
    // need ev.term.
    WeightedEvent& ev = out.events[static_cast<std::size_t>(out.n)];
    ev = WeightedEvent{};
    ev.scale = pt.mu0;
    ev.incoming[0].pdg = c.incoming[static_cast<std::size_t>(e)][0];
    ev.incoming[1].pdg = c.incoming[static_cast<std::size_t>(e)][1];
    if (e == 0) {
      ev.term = EventTerm::real;
      ev.incoming[0].p = pt.p1;
      ev.incoming[1].p = pt.p2;
      ev.x = {pt.fr.x1, pt.fr.x2};
      fill_final(m_, event_of(pt.ev, m_.charges), c.parton, ev);
    } else if (e == 1) {
      ev.term = EventTerm::dipole_a;
      // The mapped emitter momentum replaces hadron A's parton, and its fraction shrinks by the
      // same factor: map.x = 0.8 with x1 = 0.1 gives 0.08. Hadron B's side is unchanged, and
      // dipole_b mirrors this.
      ev.incoming[0].p = pt.ma.map.pa;
      ev.incoming[1].p = pt.p2;
      ev.x = {pt.ma.map.x * pt.fr.x1, pt.fr.x2};
      fill_final(m_, mapped_event(pt.ma, m_.charges), 0, ev);
    } else {
      ev.term = EventTerm::dipole_b;
      ev.incoming[0].p = pt.p1;
      ev.incoming[1].p = pt.mb.map.pa;
      ev.x = {pt.fr.x1, pt.mb.map.x * pt.fr.x2};
      fill_final(m_, mapped_event(pt.mb, m_.charges), 0, ev);
    }
    fill_weights(c.w, e, np, inverse_p, ev);
    ++out.n;
  }
  return out.n;
}

// ---------------------------------------------------------------------------
// The added leading-order process.

struct AddedIntegrand::Point {
  PointWeights w;
  std::array<Analysed, kMaxEvents> an{};
  std::array<bool, kMaxEvents> pass{};
  FiducialEvent ev;
  // Weights per scale pair as the process returns them, before branching and jacobian.
  std::array<double, vh::kMaxScales> weight{};
};

AddedIntegrand::AddedIntegrand(const FiducialModel& model, const AddedProcess& process)
    : m_(model), process_(process), layout_(model.pairs.size(), model.histograms) {}

// The process supplies the event and one weight per pair, and this method adds cuts and
// normalisation. A false return means that the process or the cuts rejected the point.
bool AddedIntegrand::weigh(std::span<const double> x, double jacobian, Point& pt) const {
  const std::size_t np = m_.pairs.size();
  if (!process_.point(x, pt.ev, std::span<double>(pt.weight.data(), np))) return false;
  pt.an[0] = analysed(pt.ev, m_.cuts);
  pt.pass[0] = pt.an[0].passed;
  if (!pt.pass[0]) return false;
  // The contribution goes into the order the run is made for, so in an NLO run it never shows up
  // in the LO records.
  auto& block = m_.nlo ? pt.w.nlo : pt.w.lo;
  for (std::size_t k = 0; k < np; ++k) block[k][0] = pt.weight[k] * m_.branching * jacobian;
  return true;
}

double AddedIntegrand::evaluate(std::span<const double> x, double jacobian, std::span<double> sums) const {
  Point pt;
  if (!weigh(x, jacobian, pt)) return 0.0;
  enter_point(layout_, m_.histograms, 1, pt.an, pt.pass, pt.w, !m_.nlo, m_.nlo, sums);
  // weight has not been multiplied by jacobian, so unlike in the other integrands no division is
  // needed.
  return pt.weight[0] * m_.branching;
}

// Takes no random number for a channel: the process has a single pair of incoming partons, so the
// weights are written with a factor of 1.
int AddedIntegrand::events(std::span<const double> x, double jacobian, EventGroup& out) const {
  out.n = 0;
  Point pt;
  if (!weigh(x, jacobian, pt)) return 0;
  WeightedEvent& e = out.events[0];
  e = WeightedEvent{};
  e.term = EventTerm::added;
  // The 2 -> 2 process has no recoil: its partons carry the final state's
  // light-cone momenta, x1,2 = (E +- pz)/sqrt(S).
  const FourVector total = pt.ev.v + pt.ev.h;
  const double sqrts = m_.setup.sqrts;
  // For E = 1000, pz = 600 and sqrts = 13000 this gives x1 = 1600/13000 = 0.123 and x2 = 400/13000
  // = 0.031. The two beams built from them add up to the energy and pz of the final state.
  e.x = {(total.e + total.z) / sqrts, (total.e - total.z) / sqrts};
  const std::array<int, 2> in = process_.incoming();
  e.incoming = {EventParticle{in[0], beam(e.x[0], sqrts, 1.0)}, EventParticle{in[1], beam(e.x[1], sqrts, -1.0)}};
  e.scale = central_scale(m_, std::sqrt(m2(total)));
  fill_final(m_, pt.ev, 0, e);
  fill_weights(pt.w, 0, m_.pairs.size(), 1.0, e);
  out.n = 1;
  return 1;
}

}  // namespace ruxa::vhdiff
