// --events FILE: the weighted events of a fiducial run in a HepMC3 ASCII
// file (Debian libhepmc3-dev) for users' own analyses, drawn after the
// integration from each integrator's final grid (kernel/vhdiff/
// fiducial_events.hpp). Built without HepMC3 the option still parses, and the
// run stops before it starts with an error that says so.
//
// The file: one GenRunInfo with the tool (ruxa-xs and its version) and the
// weight names, then the events in drawing order, numbered 1, 2, ... . The
// named weights, in pb (the sum of each over the file estimates the row's
// fiducial cross section at that order and scale pair):
//   "<ORDER>_xiR=<xi_R>_xiF=<xi_F>", first the run's highest order (NLO, LO
//   at LO) for every scale pair in the order of --scales (the central pair
//   first), then at NLO the LO weights of the same pairs; xi as the shortest
//   text (0.5, 1, 2). The first weight is the central pair at the highest order.
// Every event: units GeV and mm; the beams (status 4, PDG 2212, and -2212
// for the antiproton of --collider ppbar, massless along +z and -z at
// sqrt(S)/2); the incoming partons (status 21, PDG ids, 21 a gluon; their
// momentum fraction is E/E_beam), each from its beam through a vertex of its
// own; the hard vertex with V and H (status 22 with decays, then V -> lepton
// antilepton and H -> b bbar in vertices of their own; status 1 for stable
// V and H) and the extra parton of the real emission; the final-state
// leptons, neutrinos, b, bbar and extra parton with status 1, so that a jet
// finder run on the final-state particles (FastJet, Rivet's FinalState)
// clusters the partons. The lepton flavour is the electron's. Attributes:
//   GenCrossSection: the row's fiducial cross section and error of each
//     named weight (the run's final estimate, known before the events are
//     written; HepMC3 3.1.2 writes the first weight's for every weight), the
//     events written so far and the points drawn so far;
//   ruxa_point (long): the point number in drawing order; the events of one
//     point (a real emission and its dipoles' counter-events) share it, and
//     should be filled together (their weights cancel in the soft and
//     collinear regions);
//   ruxa_point_events (int): how many events the point has in the file;
//   ruxa_term (string): born_like, real, dipole_a, dipole_b or ggzh;
//   ruxa_scale (double): the central scale mu0 of the point in GeV.
#pragma once

#include "xs/config.hpp"
#include "xs/pdf_source.hpp"
#include "xs/run.hpp"

namespace ruxa::xs {

// Whether this build writes HepMC3 files.
bool hepmc_available();

// The named weights of a run's events, in the file's order.
std::vector<std::string> event_weight_names(const RunConfig& c);

// Draws c.events_count points per integrand of every channel of
// r.fiducial_grids and writes their events to c.events (atomically: a
// temporary renamed when complete); sets r.events. Needs the run's one
// fiducial row in r.rows. Throws IoError naming the file, UsageError without
// HepMC3.
void write_fiducial_events(const RunConfig& c, const PdfSource& pdf, RunResults& r);

}  // namespace ruxa::xs
