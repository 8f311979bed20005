/*
 * Writes the weighted events of a fiducial run as HepMC3 ASCII, or reports that the build lacks
 * HepMC3. A pass over the run's final grids hands groups of events to a counting sink, which notes
 * how many points were drawn and forwards each group to the writer sink, where every event becomes
 * one GenEvent. Weight names, cross sections, event weights and weight sums share one index order,
 * which has to stay the same in all four. The file is published only after the writer is closed
 * and the stream checked, and the totals then go into the run's results.
 */
#include "xs/fiducial_events_file.hpp"

#include <memory>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "xs/fiducial_point.hpp"
#include "xs/output_file.hpp"
#include "xs/point_plan.hpp"

#ifdef RUXA_HAVE_HEPMC3
#include <HepMC3/Attribute.h>
#include <HepMC3/GenCrossSection.h>
#include <HepMC3/GenEvent.h>
#include <HepMC3/GenParticle.h>
#include <HepMC3/GenRunInfo.h>
#include <HepMC3/GenVertex.h>
#include <HepMC3/WriterAscii.h>
#endif

namespace ruxa::xs {

// Names come in blocks, one per order, with the scale pairs in the same sequence inside each. An
// NLO run with 7 pairs has 14 names: 0 to 6 for the run's order and 7 to 13 for LO. An LO run has
// just the first block.
std::vector<std::string> event_weight_names(const RunConfig& c) {
  std::vector<std::string> names;
  const std::vector<ScalePair> pairs = scale_pairs(c);
  const auto add = [&](const char* order) {
    for (const ScalePair& p : pairs)
      names.push_back(std::string(order) + "_xiR=" + number_text(p.xi_r) + "_xiF=" + number_text(p.xi_f));
  };
  add(fiducial_order_name(c));
  if (c.nlo()) add("LO");
  return names;
}

#ifdef RUXA_HAVE_HEPMC3

bool hepmc_available() { return true; }

namespace {

const char* term_name(vhdiff::EventTerm t) {
  switch (t) {
    case vhdiff::EventTerm::born_like: return "born_like";
    case vhdiff::EventTerm::real: return "real";
    case vhdiff::EventTerm::dipole_a: return "dipole_a";
    case vhdiff::EventTerm::dipole_b: return "dipole_b";
    case vhdiff::EventTerm::added: return "ggzh";
  }
  return "";
}

// HepMC3 takes the energy last, after x, y and z.
HepMC3::FourVector momentum(const vhdiff::FourVector& p) { return {p.x, p.y, p.z, p.e}; }

HepMC3::GenParticlePtr particle(const vhdiff::EventParticle& p, int status) {
  return std::make_shared<HepMC3::GenParticle>(momentum(p.p), p.pdg, status);
}

// Writes the groups of the pass, one GenEvent per event.
class HepmcSink final : public vhdiff::FiducialEventSink {
 public:
  // Prepares what all events share. The writer is created last, when the run info already holds
  // the weight names, the tool and the attributes.
  HepmcSink(std::ostream& out, const RunConfig& c, const vhdiff::FiducialResult& row)
      : run_(std::make_shared<HepMC3::GenRunInfo>()), nlo_(c.nlo()), ppbar_(c.ppbar), sqrts_(c.sqrts) {
    names_ = event_weight_names(c);
    run_->set_weight_names(names_);
    run_->tools().push_back({"ruxa-xs", version_text(),
                             "fiducial NLO QCD Monte Carlo of p p(bar) -> V H, weighted events from the final grids"});
    run_->add_attribute("ruxa_fiducial", std::make_shared<HepMC3::StringAttribute>(c.fiducial_source));
    run_->add_attribute("ruxa_points_per_integrand",
                        std::make_shared<HepMC3::LongAttribute>(static_cast<long>(c.events_count)));
    // The cross section of each named weight: the row's fiducial totals.
    for (int o : {1, 0}) {
      // NLO goes before LO to match event_weight_names; this also relies on row.pairs following
      // the order of scale_pairs. In an LO run the LO values are the first and only block.
      if (o == 1 && !nlo_) continue;
      for (const vhdiff::FiducialPairResult& p : row.pairs) {
        const vhdiff::FiducialEstimate& e = o == 1 ? p.nlo : p.lo;
        xs_.push_back(e.value);
        err_.push_back(e.error);
      }
    }
    sums_.assign(names_.size(), 0.0);
    writer_ = std::make_unique<HepMC3::WriterAscii>(out, run_);
  }

  // Events of one group come from the same phase-space point and are written one after another,
  // each as a separate record.
  void group(const vhdiff::EventGroup& g) override {
    ++groups_;
    for (int i = 0; i < g.n; ++i) write(g, g.events[static_cast<std::size_t>(i)]);
  }

  // Has to be called before the group it belongs to, since write() stores this count in each
  // event.
  void set_points(long long drawn) { drawn_ = drawn; }
  void close() { writer_->close(); }
  long long events() const { return events_; }
  long long groups() const { return groups_; }
  const std::vector<std::string>& names() const { return names_; }
  const std::vector<double>& sums() const { return sums_; }

 private:
  void write(const vhdiff::EventGroup& g, const vhdiff::WeightedEvent& e) {
    HepMC3::GenEvent ev(run_, HepMC3::Units::GEV, HepMC3::Units::MM);
    ++events_;
    ev.set_event_number(static_cast<int>(events_));
    // Number of scale pairs: names_ holds two blocks at NLO, so 14 names mean 7 pairs, and LO
    // weight k sits at index 7 + k.
    const std::size_t np = nlo_ ? names_.size() / 2 : names_.size();
    std::vector<double>& w = ev.weights();
    w.resize(names_.size());
    for (std::size_t k = 0; k < np; ++k) {
      w[k] = nlo_ ? e.nlo[k] : e.lo[k];
      if (nlo_) w[np + k] = e.lo[k];
    }
    // Running totals per named weight, handed to the run summary at the end.
    for (std::size_t i = 0; i < w.size(); ++i) sums_[i] += w[i];

    // Each beam carries half of sqrt(s) and is treated as massless, so |pz| = E: 13600 GeV gives
    // two beams of 6800 GeV.
    const double eb = 0.5 * sqrts_;
    auto beam_a = std::make_shared<HepMC3::GenParticle>(HepMC3::FourVector(0.0, 0.0, eb, eb), 2212, 4);
    // 2212 is the PDG code of the proton and -2212 of the antiproton; status 4 marks a beam
    // particle in HepMC.
    auto beam_b = std::make_shared<HepMC3::GenParticle>(HepMC3::FourVector(0.0, 0.0, -eb, eb), ppbar_ ? -2212 : 2212, 4);
    auto pa = particle(e.incoming[0], 21);
    auto pb = particle(e.incoming[1], 21);
    // Each beam gets a vertex from which only its incoming parton leaves; no beam remnant is
    // recorded. Both partons then meet in the hard vertex.
    auto va = std::make_shared<HepMC3::GenVertex>();
    va->add_particle_in(beam_a);
    va->add_particle_out(pa);
    auto vb = std::make_shared<HepMC3::GenVertex>();
    vb->add_particle_in(beam_b);
    vb->add_particle_out(pb);
    auto hard = std::make_shared<HepMC3::GenVertex>();
    hard->add_particle_in(pa);
    hard->add_particle_in(pb);
    // V and H are final-state particles (status 1) unless they decay; then they are intermediate
    // (22) and their decay products carry status 1.
    auto v = particle(e.v, e.decayed ? 22 : 1);
    auto h = particle(e.h, e.decayed ? 22 : 1);
    hard->add_particle_out(v);
    hard->add_particle_out(h);
    if (e.has_parton) hard->add_particle_out(particle(e.parton, 1));
    ev.add_vertex(va);
    ev.add_vertex(vb);
    ev.add_vertex(hard);
    // Reuses the same v and h pointers, which links the decay vertices to the hard one.
    if (e.decayed) {
      auto vd = std::make_shared<HepMC3::GenVertex>();
      vd->add_particle_in(v);
      vd->add_particle_out(particle(e.lepton, 1));
      vd->add_particle_out(particle(e.antilepton, 1));
      auto hd = std::make_shared<HepMC3::GenVertex>();
      hd->add_particle_in(h);
      hd->add_particle_out(particle(e.b, 1));
      hd->add_particle_out(particle(e.bbar, 1));
      ev.add_vertex(vd);
      ev.add_vertex(hd);
    }
    ev.set_beam_particles(beam_a, beam_b);

    auto cs = std::make_shared<HepMC3::GenCrossSection>();
    // Attached before any value is set, because GenCrossSection takes the number of its entries
    // from the event's weights. For the same reason the weights must already have been resized
    // above.
    ev.set_cross_section(cs);
    // Events written so far count as accepted and points drawn so far as attempted, so both
    // numbers grow through the file.
    cs->set_cross_section(xs_[0], err_[0], static_cast<long>(events_), static_cast<long>(drawn_));
    // Replaces the common value by each weight's own cross section and error.
    for (std::size_t i = 0; i < xs_.size(); ++i) {
      cs->set_xsec(static_cast<int>(i), xs_[i]);
      cs->set_xsec_err(static_cast<int>(i), err_[i]);
    }
    // The point number and group size let a reader put the correlated events of one point back
    // together, for instance to add their weights before squaring them for a statistical error.
    ev.add_attribute("ruxa_point", std::make_shared<HepMC3::LongAttribute>(static_cast<long>(g.point)));
    ev.add_attribute("ruxa_point_events", std::make_shared<HepMC3::IntAttribute>(g.n));
    ev.add_attribute("ruxa_term", std::make_shared<HepMC3::StringAttribute>(term_name(e.term)));
    ev.add_attribute("ruxa_scale", std::make_shared<HepMC3::DoubleAttribute>(e.scale));
    writer_->write_event(ev);
  }

  std::shared_ptr<HepMC3::GenRunInfo> run_;
  std::unique_ptr<HepMC3::WriterAscii> writer_;
  bool nlo_;
  bool ppbar_;
  double sqrts_;
  std::vector<std::string> names_;
  // All three run parallel to names_.
  std::vector<double> xs_, err_, sums_;
  long long events_ = 0, groups_ = 0, drawn_ = 0;
};

}  // namespace

// Needs the grids of the finished integration in r.fiducial_grids and exactly one row with a
// fiducial result, whose totals become the cross sections in the file. r.events is set only if
// everything succeeds.
void write_fiducial_events(const RunConfig& c, const PdfSource& pdf, RunResults& r) {
  if (r.rows.size() != 1 || !r.rows[0].fiducial) {
    throw Error("--events " + c.events + ": the weighted events need the run's one fiducial row");
  }
  const RunCoupling coupling(c, pdf);
  const Coupling& as = coupling.get();
  // Holds a reference into `coupling`, which therefore has to outlive the pass.
  const auto alphas = [&as](double q) { return as.alphas(q); };
  StreamedOutput out(c.events, "--events");
  HepmcSink sink(out.stream(), c, *r.rows[0].fiducial);
  // The points drawn so far, for GenCrossSection's attempted events: the
  // pass numbers its points in drawing order.
  struct Counting final : vhdiff::FiducialEventSink {
    HepmcSink& to;
    explicit Counting(HepmcSink& t) : to(t) {}
    void group(const vhdiff::EventGroup& g) override {
      // Points are numbered from 0, so a group at point 41 means 42 points drawn. Points without a
      // group are included once a later group arrives.
      to.set_points(g.point + 1);
      to.group(g);
    }
  } counting(sink);
  const long long drawn = fiducial_event_pass(c, pdf, alphas, usable_threads(c), r.fiducial_grids, c.events_count, counting);
  // Closing comes before the stream check, so a failure while the last output is written is still
  // noticed and the file is not published.
  sink.close();
  if (!out.stream()) throw IoError("--events " + c.events + ": cannot write the file");
  out.publish();
  EventsSummary s;
  s.file = c.events;
  s.points_per_integrand = c.events_count;
  // Uses the count returned by the pass, not the sink's, which stops at the last point that had a
  // group.
  s.points = drawn;
  s.events = sink.events();
  s.groups = sink.groups();
  s.names = sink.names();
  s.sums = sink.sums();
  r.events = std::move(s);
}

#else

bool hepmc_available() { return false; }

// Throws before touching the results, so asking for events in such a build is a usage error and
// not a silently absent file.
void write_fiducial_events(const RunConfig& c, const PdfSource&, RunResults&) {
  throw UsageError("--events " + c.events +
                   ": this ruxa-xs was built without HepMC3 (install Debian's libhepmc3-dev and configure again)");
}

#endif

}  // namespace ruxa::xs
