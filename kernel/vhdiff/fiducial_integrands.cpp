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

RecordLayout::RecordLayout(std::size_t pairs, std::span<const HistogramSpec> histograms) : pairs_(pairs) {
  slots_ = 1;
  for (const HistogramSpec& h : histograms) {
    first_.push_back(slots_);
    slots_ += h.edges.size() - 1 + 2;
  }
}

int histogram_offset(const HistogramSpec& spec, const Analysed& a) {
  if (spec.select) {
    const double s = a.value(spec.select->variable);
    if (!(s >= spec.select->min && s < spec.select->max)) return -1;
  }
  const double x = a.value(spec.variable);
  const std::vector<double>& e = spec.edges;
  const int n = static_cast<int>(e.size()) - 1;
  if (x < e.front()) return n;
  if (!(x < e.back())) return n + 1;  // also not a number
  return static_cast<int>(std::upper_bound(e.begin(), e.end(), x) - e.begin()) - 1;
}

namespace {

constexpr std::size_t kMaxLines = 8;

std::string number_text(double x) {
  std::array<char, 64> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x);
  return std::string(buf.data(), r.ptr);
}

[[noreturn]] void bad(const std::string& key, double value, const std::string& why) {
  throw SettingError("fiducial run: " + key + " = " + number_text(value) + ": " + why);
}

}  // namespace

FiducialModel fiducial_model(const FiducialRequest& r) {
  FiducialModel m;
  if (r.pairs.empty()) throw SettingError("fiducial run: no scale pair (at least the central one is needed)");
  if (r.pairs.size() > vh::kMaxScales)
    bad("scale pairs", static_cast<double>(r.pairs.size()),
        "at most " + std::to_string(vh::kMaxScales) + " pairs per run");
  for (const vh::ScalePair& p : r.pairs) {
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
  m.setup.ps.mb = r.analysis.cuts.b_mass.value_or(0.0);
  m.setup.ps.soft_power = r.soft_power;
  m.setup.ps.collinear_power = r.collinear_power;
  m.setup.ps.flight_axes = true;  // daughters' pT and rapidity cuts along the polar axes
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
    if (m.lines.empty()) throw SettingError("fiducial run: every |V_ij|^2 is 0: no W line");
    m.charges = charge > 0 ? kWplus : kWminus;
  }
  if (m.lines.size() > kMaxLines) bad("flavour lines", static_cast<double>(m.lines.size()), "too many");
  m.cuts = r.analysis.cuts;
  const double br_v = z ? (r.z_decay == ZDecay::neutrinos ? m.cuts.br_z_nunu : m.cuts.br_z_ll) : m.cuts.br_w_lnu;
  m.branching = m.cuts.decays ? br_v * m.cuts.br_h_bb : 1.0;
  for (FlavourLine& l : m.lines) {
    if (!r.s_channel_width) l.c.gamma_s = 0.0;
    m.norm.push_back(m.branching / lepton_branching_ratio(l.c));
  }
  m.histograms = r.analysis.histograms;
  m.pairs = r.pairs;
  m.scales = vh::ScaleSet(m.pairs);
  m.nlo = r.order == FiducialOrder::nlo;
  const PhaseSpaceSettings& ps = m.setup.ps;
  const double mv_low = ps.narrow_width ? ps.mv : ps.m34_min;
  if (m.cuts.ptv_min) m.ptv_floor = *m.cuts.ptv_min;
  if (m.cuts.decays && m.cuts.met_min && !m.charges.lepton && !m.charges.antilepton)
    m.ptv_floor = std::max(m.ptv_floor, *m.cuts.met_min);  // Z -> nu nu: the missing pT is pT(V)
  const double pt2 = m.ptv_floor * m.ptv_floor;
  const double m_low = std::sqrt(pt2 + mv_low * mv_low) + std::sqrt(pt2 + ps.mh * ps.mh);
  m.tau_min = m_low * m_low / (h.sqrts * h.sqrts);
  return m;
}

namespace {

double a_density(const PartonArray& f, int k) { return f[static_cast<std::size_t>(parton_slot(k))]; }
double b_density(const PartonArray& f, int k, int collider) {
  return f[static_cast<std::size_t>(parton_slot(collider > 0 ? k : -k))];
}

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
      double t = 0.0;
      for (int e = 0; e < n; ++e)
        if (pass[e]) t += wo[k][e];
      const std::size_t i = layout.index(k, o, 0);
      sums[i] += t;
      sums[i + 1] += t * t;
    }
  }
  for (std::size_t h = 0; h < hists.size(); ++h) {
    std::array<int, kMaxEvents> off{-1, -1, -1};
    for (int e = 0; e < n; ++e)
      if (pass[e]) off[e] = histogram_offset(hists[h], a[e]);
    const std::size_t first = layout.histogram_slot(h);
    for (int e = 0; e < n; ++e) {
      if (off[e] < 0) continue;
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

double central_scale(const FiducialModel& m, double mvh) {
  return m.setup.scale == ScaleChoice::fixed ? m.setup.fixed_scale : mvh;
}

}  // namespace

// ---------------------------------------------------------------------------
// Born-like terms.

BornLikeIntegrand::BornLikeIntegrand(const FiducialModel& model, const DensityAccess& pdf,
                                     FunctionRef<double(double)> alphas)
    : m_(model), pdf_(pdf), alphas_(alphas), layout_(model.pairs.size(), model.histograms),
      ecm2_(model.setup.sqrts * model.setup.sqrts) {}

int BornLikeIntegrand::dimensions() const { return 8 + (m_.nlo ? 1 : 0) + (m_.setup.ps.narrow_width ? 0 : 1); }

double BornLikeIntegrand::evaluate(std::span<const double> x, double jacobian, std::span<double> sums) const {
  const PhaseSpaceSettings& ps = m_.setup.ps;
  if (!(m_.tau_min < 1.0)) return 0.0;
  const Fractions fr = momentum_fractions(x[0], x[1], m_.tau_min);
  if (m_.nlo && (!(fr.x1 < 1.0) || !(fr.x2 < 1.0))) return 0.0;
  const FourVector p1 = beam(fr.x1, m_.setup.sqrts, 1.0);
  const FourVector p2 = beam(fr.x2, m_.setup.sqrts, -1.0);
  const double shat = fr.x1 * fr.x2 * ecm2_;
  const double u_mass = ps.narrow_width ? 0.5 : x[static_cast<std::size_t>(dimensions() - 1)];
  // V's polar angle where its pT = p sin(theta) reaches the floor (narrow
  // width: p is fixed by shat): |cos theta| <= c_max, drawn flat.
  double u_cos = x[2], c_max = 1.0;
  if (m_.ptv_floor > 0.0 && ps.narrow_width) {
    const double p = kallen_sqrt(shat, ps.mv * ps.mv, ps.mh * ps.mh) / (2.0 * std::sqrt(shat));
    if (!(p > m_.ptv_floor)) return 0.0;
    const double r = m_.ptv_floor / p;
    c_max = std::sqrt((1.0 - r) * (1.0 + r));
    u_cos = 0.5 * (1.0 + c_max * (2.0 * x[2] - 1.0));
  }
  const std::array<double, kBornDimensions> bu{u_cos, x[3], x[4], x[5], x[6], x[7], u_mass};
  const BornEvent ev = born_phase_space(p1, p2, bu, ps);
  if (ev.weight == 0.0) return 0.0;
  std::array<Analysed, kMaxEvents> an{};
  std::array<bool, kMaxEvents> pass{};
  an[0] = analysed(event_of(ev, m_.charges), m_.cuts);
  pass[0] = an[0].passed;
  if (!pass[0]) return 0.0;

  const double mu0 = central_scale(m_, std::sqrt(shat));
  const double c = ev.weight * c_max / (2.0 * shat) * fr.jacobian * kGev2Pb;
  const vh::ScaleSet& sc = m_.scales;
  const std::size_t nl = m_.lines.size();
  // The Born of each line in both orientations (quark from A, from B).
  std::array<double, 2 * kMaxLines> b{};
  for (std::size_t l = 0; l < nl; ++l) {
    b[2 * l] = born(m_.lines[l].c, p1, p2, ev.vh) * m_.norm[l];
    b[2 * l + 1] = born(m_.lines[l].c, p2, p1, ev.vh) * m_.norm[l];
  }
  std::array<double, vh::kMaxScales> a_r{};
  if (m_.nlo)
    for (std::size_t r = 0; r < sc.renormalisation_count(); ++r) a_r[r] = alphas_(sc.xi_r(r) * mu0) / (2.0 * kPi);
  const double xa = m_.nlo ? fr.x1 + (1.0 - fr.x1) * x[8] : 1.0;
  const double xb = m_.nlo ? fr.x2 + (1.0 - fr.x2) * x[8] : 1.0;
  const int col = m_.setup.collider;
  const double al = m_.setup.alpha_cut;
  PointWeights w;
  for (std::size_t f = 0; f < sc.factorisation_count(); ++f) {
    const double muf = sc.xi_f(f) * mu0;
    PartonArray fa{}, fb{}, ga{}, gb{};
    pdf_.struc_pair(fr.x1, fr.x2, muf, fa, fb);
    if (m_.nlo) pdf_.struc_pair(fr.x1 / xa, fr.x2 / xb, muf, ga, gb);
    double lo = 0.0;
    for (std::size_t l = 0; l < nl; ++l) {
      const FlavourLine& line = m_.lines[l];
      lo += b[2 * l] * a_density(fa, line.quark) * b_density(fb, -line.antiquark, col) +
            b[2 * l + 1] * a_density(fa, -line.antiquark) * b_density(fb, line.quark, col);
    }
    lo *= c / (fr.x1 * fr.x2) * jacobian;
    for (std::size_t k = 0; k < sc.pairs(); ++k) {
      if (sc.f_index(k) != f) continue;
      w.lo[k][0] = lo;
      if (!m_.nlo) continue;
      const double lf = std::log(shat / (muf * muf));
      const auto leg_a = [&](int q) {
        return (1.0 - fr.x1) * (collinear_qq(xa, fr.x1, a_density(ga, q) / fr.x1, a_density(fa, q) / fr.x1, lf, al) +
                                collinear_gq(xa, a_density(ga, 0) / fr.x1, lf, al));
      };
      const auto leg_b = [&](int q) {
        return (1.0 - fr.x2) * (collinear_qq(xb, fr.x2, b_density(gb, q, col) / fr.x2,
                                             b_density(fb, q, col) / fr.x2, lf, al) +
                                collinear_gq(xb, b_density(gb, 0, col) / fr.x2, lf, al));
      };
      double corr = 0.0;
      for (std::size_t l = 0; l < nl; ++l) {
        const FlavourLine& line = m_.lines[l];
        for (int o = 0; o < 2; ++o) {
          const int ka = o == 0 ? line.quark : -line.antiquark;
          const int kb = o == 0 ? -line.antiquark : line.quark;
          const double fa_k = a_density(fa, ka) / fr.x1;
          const double fb_k = b_density(fb, kb, col) / fr.x2;
          corr += b[2 * l + static_cast<std::size_t>(o)] *
                  (fa_k * fb_k * virtual_plus_i() + leg_a(ka) * fb_k + fa_k * leg_b(kb));
        }
      }
      w.nlo[k][0] = lo + a_r[sc.r_index(k)] * corr * c * jacobian;
    }
  }
  enter_point(layout_, m_.histograms, 1, an, pass, w, true, m_.nlo, sums);
  return (m_.nlo ? w.nlo[0][0] : w.lo[0][0]) / jacobian;
}

// ---------------------------------------------------------------------------
// Real emission minus dipoles.

RealIntegrand::RealIntegrand(const FiducialModel& model, const DensityAccess& pdf, FunctionRef<double(double)> alphas)
    : m_(model), pdf_(pdf), alphas_(alphas), layout_(model.pairs.size(), model.histograms),
      ecm2_(model.setup.sqrts * model.setup.sqrts) {}

int RealIntegrand::dimensions() const { return 11 + (m_.setup.ps.narrow_width ? 0 : 1); }

RealIntegrand::RealPoint RealIntegrand::real_point(std::span<const double> x) const {
  RealPoint pt;
  const PhaseSpaceSettings& ps = m_.setup.ps;
  const double m_low = (ps.narrow_width ? ps.mv : ps.m34_min) + ps.mh;
  const double tq_min = m_low * m_low / ecm2_;
  if (!(tq_min < 1.0) || !(m_.tau_min < 1.0)) return pt;
  const double ltq_min = std::log(tq_min);
  const double tq = std::exp(ltq_min * (1.0 - x[0]));
  // z from tau_Q (tau <= 1) to 1, or below tau_Q/tau_min where the hadronic
  // tau of the point could not pass the cuts.
  const double z_low = tq, z_high = std::min(1.0, tq / m_.tau_min);
  if (!(z_high > z_low)) return pt;
  const double span = z_high - z_low;
  pt.z = z_high - span * std::pow(x[2], ps.soft_power);
  pt.dz = span * ps.soft_power * std::pow(x[2], ps.soft_power - 1.0);
  const double tau = tq / pt.z;
  const double ltau = std::log(tau);
  const double y = 0.5 * ltau * (1.0 - 2.0 * x[1]);
  pt.fr.x1 = std::exp(0.5 * ltau + y);
  pt.fr.x2 = std::exp(0.5 * ltau - y);
  // d tau dy = d tau_Q dz dy / z.
  pt.fr.jacobian = tq * (-ltq_min) * (-ltau) / pt.z;
  pt.valid = pt.z > 0.0 && pt.z < 1.0 && tau <= 1.0;
  return pt;
}

namespace {

// The mapped Born event of a dipole with emitter pa and spectator pb.
struct MappedEvent {
  DipoleMap map;
  FourVector b, bbar;
};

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

double RealIntegrand::evaluate(std::span<const double> x, double jacobian, std::span<double> sums) const {
  const PhaseSpaceSettings& ps = m_.setup.ps;
  const RealPoint pt = real_point(x);
  if (!pt.valid) return 0.0;
  const Fractions& fr = pt.fr;
  const FourVector p1 = beam(fr.x1, m_.setup.sqrts, 1.0);
  const FourVector p2 = beam(fr.x2, m_.setup.sqrts, -1.0);
  const double u_mass = ps.narrow_width ? 0.5 : x[static_cast<std::size_t>(dimensions() - 1)];
  const std::array<double, kRealDimensions - 1> ru{x[3], x[4], x[5], x[6], x[7], x[8], x[9], x[10], u_mass};
  const RealEvent ev = real_phase_space_at(p1, p2, pt.z, pt.dz, ru, ps);
  if (ev.weight == 0.0) return 0.0;
  // A parton exactly along a beam (rounding at the end of the polar axis):
  // the subtracted integrand is finite there but 0/0 in floating point.
  const FourVector k = ev.parton;
  if (!(dot(p1, k) > 0.0) || !(dot(p2, k) > 0.0)) return 0.0;
  const double al = m_.setup.alpha_cut;
  // Event 0: the real emission; 1: the dipoles with emitter p1 (hadron A's
  // parton); 2: emitter p2.
  const MappedEvent ma = mapped(p1, p2, ev);
  const MappedEvent mb = mapped(p2, p1, ev);
  if (!(ma.map.vt >= kTechnicalCut && mb.map.vt >= kTechnicalCut)) return 0.0;
  std::array<Analysed, kMaxEvents> an{};
  std::array<bool, kMaxEvents> pass{};
  an[0] = analysed(event_of(ev, m_.charges), m_.cuts);
  pass[0] = an[0].passed;
  if (ma.map.vt < al) {
    an[1] = analysed(mapped_event(ma, m_.charges), m_.cuts);
    pass[1] = an[1].passed;
  }
  if (mb.map.vt < al) {
    an[2] = analysed(mapped_event(mb, m_.charges), m_.cuts);
    pass[2] = an[2].passed;
  }
  if (!pass[0] && !pass[1] && !pass[2]) return 0.0;

  const double shat = fr.x1 * fr.x2 * ecm2_;
  const double mu0 = central_scale(m_, std::sqrt(m2(ev.vh.l + ev.vh.lb + ev.vh.h)));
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
    if (pass[0]) {
      e.r[0] = real_qqbar(cp, gs2, p1, p2, fin, k);
      e.r[1] = real_qqbar(cp, gs2, p2, p1, fin, k);
      e.r[2] = real_qg(cp, gs2, p1, p2, fin, k);
      e.r[3] = real_qg(cp, gs2, p2, p1, fin, k);
      e.r[4] = real_qbarg(cp, gs2, p1, p2, fin, k);
      e.r[5] = real_qbarg(cp, gs2, p2, p1, fin, k);
    }
    if (pass[1]) {
      e.a_q = born(cp, ma.map.pa, p2, ma.map.final);
      e.a_qb = born(cp, p2, ma.map.pa, ma.map.final);
    }
    if (pass[2]) {
      e.b_q = born(cp, mb.map.pa, p1, mb.map.final);
      e.b_qb = born(cp, p1, mb.map.pa, mb.map.final);
    }
  }
  // 8 pi alpha_s/(x s_ai) of each emitter (alpha_s = 1) and the splittings.
  const double da = 8.0 * kPi / (ma.map.x * sij(p1, k));
  const double db = 8.0 * kPi / (mb.map.x * sij(p2, k));
  const double pqq_a = phat_qq(ma.map.x), pgq_a = phat_gq(ma.map.x);
  const double pqq_b = phat_qq(mb.map.x), pgq_b = phat_gq(mb.map.x);
  const vh::ScaleSet& sc = m_.scales;
  std::array<double, vh::kMaxScales> as_r{};
  for (std::size_t r = 0; r < sc.renormalisation_count(); ++r) as_r[r] = alphas_(sc.xi_r(r) * mu0);
  const int col = m_.setup.collider;
  PointWeights w;
  for (std::size_t f = 0; f < sc.factorisation_count(); ++f) {
    PartonArray fa{}, fb{};
    pdf_.struc_pair(fr.x1, fr.x2, sc.xi_f(f) * mu0, fa, fb);
    const double ga = a_density(fa, 0), gb = b_density(fb, 0, col);
    double real = 0.0, dip_a = 0.0, dip_b = 0.0;
    for (std::size_t l = 0; l < nl; ++l) {
      const FlavourLine& line = m_.lines[l];
      const LineMe& e = me[l];
      const double qa = a_density(fa, line.quark), qbara = a_density(fa, -line.antiquark);
      const double qb = b_density(fb, line.quark, col), qbarb = b_density(fb, -line.antiquark, col);
      const double n = m_.norm[l];
      real += n * (qa * qbarb * e.r[0] + qbara * qb * e.r[1] + qa * gb * e.r[2] + ga * qb * e.r[3] +
                   qbara * gb * e.r[4] + ga * qbarb * e.r[5]);
      dip_a += n * (pqq_a * (qa * qbarb * e.a_q + qbara * qb * e.a_qb) + pgq_a * (ga * qb * e.a_qb + ga * qbarb * e.a_q));
      dip_b += n * (pqq_b * (qa * qbarb * e.b_qb + qbara * qb * e.b_q) + pgq_b * (qa * gb * e.b_qb + qbara * gb * e.b_q));
    }
    for (std::size_t kk = 0; kk < sc.pairs(); ++kk) {
      if (sc.f_index(kk) != f) continue;
      const double as = as_r[sc.r_index(kk)] * c;
      w.nlo[kk][0] = as * real;
      w.nlo[kk][1] = -as * da * dip_a;
      w.nlo[kk][2] = -as * db * dip_b;
    }
  }
  enter_point(layout_, m_.histograms, kMaxEvents, an, pass, w, false, true, sums);
  double t = 0.0;
  for (int e = 0; e < kMaxEvents; ++e)
    if (pass[e]) t += w.nlo[0][e];
  return t / jacobian;
}

// ---------------------------------------------------------------------------
// The added leading-order process.

AddedIntegrand::AddedIntegrand(const FiducialModel& model, const AddedProcess& process)
    : m_(model), process_(process), layout_(model.pairs.size(), model.histograms) {}

double AddedIntegrand::evaluate(std::span<const double> x, double jacobian, std::span<double> sums) const {
  std::array<double, vh::kMaxScales> weight{};
  std::array<Analysed, kMaxEvents> an{};
  std::array<bool, kMaxEvents> pass{};
  FiducialEvent ev;
  const std::size_t np = m_.pairs.size();
  if (!process_.point(x, ev, std::span<double>(weight.data(), np))) return 0.0;
  an[0] = analysed(ev, m_.cuts);
  pass[0] = an[0].passed;
  if (!pass[0]) return 0.0;
  PointWeights w;
  auto& block = m_.nlo ? w.nlo : w.lo;
  for (std::size_t k = 0; k < np; ++k) block[k][0] = weight[k] * m_.branching * jacobian;
  enter_point(layout_, m_.histograms, 1, an, pass, w, !m_.nlo, m_.nlo, sums);
  return weight[0] * m_.branching;
}

}  // namespace ruxa::vhdiff
