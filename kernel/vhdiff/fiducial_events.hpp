// Weighted events of a fiducial run for users' own analyses: after the
// integration, N points per integrand are drawn from each integrator's final
// grid, and the events of every point (kernel/vhdiff/fiducial_integrands.hpp)
// are handed to a sink with their momenta, flavours and the weight of every
// scale pair and order, so that the sum of the weights of all events of the
// pass estimates the fiducial cross section of each (pair, order).
//
// What an event holds: the two incoming partons (PDG ids, 21 for a gluon;
// hadron A's along +z) with their momentum fractions, V and H, their decay
// products (with decays) and the extra parton of the real emission. The
// lepton flavour is the electron's (11, 12): the cross sections are those of
// one lepton flavour.
//
// Which events: only those inside the fiducial cuts (outside, their weights
// add to no total or bin). The events of one point form a group: the real
// emission and its dipoles' mapped Born events keep the same point number,
// so that an analysis that bins the group together sees the cancellation of
// R - D in each bin.
//
// Flavours: the integrands sum over flavour channels (the flavour lines of
// the boson and, for the real emission, q qbar', q g, qbar g in both
// orientations). An event of the pass carries one channel, chosen per point
// with probability p_c proportional to the sum of |w| of that channel's
// events over every pair and order, and its weights are those of the channel
// divided by p_c: the expected weight of each (event, pair, order) is then
// the sum over channels, as the integration adds it, so the sums stay
// unbiased for every named weight; |w|-proportional choice keeps the extra
// variance small (all channels of a point share the kinematics, and the
// dominant q qbar one is chosen most). The Born-like terms' collinear K + P
// pieces with a gluon from the hadron belong to the Born channel they feed
// (the event's kinematics is the Born's).
//
// Random numbers: one std::mt19937_64 stream for the pass of one request,
// seeded with fiducial_stream_seed(request.seed, 4) (streams 1, 2, 3 are the
// integrators'); the points of the Born-like, the real and the added
// integrand are drawn in that order, each point its grid coordinates then
// one number for the channel choice, a double being the top 53 bits times
// 2^-53. The points are evaluated in blocks with TBB, and the groups handed
// to the sink in drawing order, so that the events do not depend on the
// number of threads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/function_ref.hpp"
#include "integration/event_grid.hpp"
#include "kernel/vh/scales.hpp"
#include "kernel/vhdiff/fiducial_run.hpp"
#include "kernel/vhdiff/lorentz.hpp"
#include "pdf/density_access.hpp"

namespace ruxa::vhdiff {

// Events of one point at most: the real one and the two dipoles' mapped events.
inline constexpr int kMaxEvents = 3;

struct EventParticle {
  int pdg = 0;  // PDG id
  FourVector p;  // GeV
};

// What the event of a group is.
enum class EventTerm {
  born_like,  // Born + (V + I) + (K + P), Born kinematics
  real,       // the real emission (weight +R)
  dipole_a,   // the mapped Born event of the dipoles with emitter from hadron A (weight -D)
  dipole_b,   // likewise from hadron B
  added,      // the added process (g g -> Z H)
};

struct WeightedEvent {
  EventTerm term = EventTerm::born_like;
  std::array<EventParticle, 2> incoming;  // hadron A's parton (+z), hadron B's
  std::array<double, 2> x{};              // their momentum fractions
  double scale = 0.0;  // GeV: the central scale mu0 of the point (M(VH) or the fixed one)
  bool decayed = true;  // false: V and H are stable (no decay products)
  EventParticle v, h;   // the bosons (PDG 23, 24, -24 and 25)
  EventParticle lepton, antilepton, b, bbar;  // with decays: V's fermion and antifermion, H's b and bbar
  bool has_parton = false;
  EventParticle parton;  // the extra parton of the real emission
  // pb: per scale pair (request order) the event's LO and NLO weights; the
  // sum over the pass estimates the fiducial LO and NLO totals. NLO is empty
  // (zero) at LO; the real emission has only NLO weights; the added process
  // has weights in the run's highest order only.
  std::array<double, vh::kMaxScales> lo{}, nlo{};
};

// The events of one point.
struct EventGroup {
  std::int64_t point = 0;  // the point's number in drawing order over the pass, from 0
  int n = 0;               // events (those inside the cuts), 1 ... kMaxEvents
  std::array<WeightedEvent, kMaxEvents> events;
};

// Receives the groups of a pass in drawing order (from the calling thread).
class FiducialEventSink {
 public:
  virtual ~FiducialEventSink() = default;
  virtual void group(const EventGroup& g) = 0;
};

// The final grids of a run's integrators (FiducialRequest::grids); absent
// where the run has no such integrator.
struct FiducialGrids {
  std::optional<EventGrid> born, real, added;
};

// The seed of random stream `stream` of a run seeded with `seed` (SplitMix64
// of seed + stream * golden ratio): 1 the Born-like integrator, 2 the real
// emission, 3 the added process, 4 the events pass.
std::uint64_t fiducial_stream_seed(std::uint64_t seed, std::uint64_t stream);

// The pass: `points` (>= 1) points from each of the grids (those of the run
// of `request`, as run_fiducial left them), weights j f / points. `pdf` and
// `alphas` as for run_fiducial; request.added must be the same process as
// in the run. Returns the points drawn (points times the integrators).
// Throws SettingError as fiducial_model does, and for points < 1 or grids
// that do not match the request's integrands.
std::int64_t fiducial_events(const FiducialRequest& request, const FiducialGrids& grids, const DensityAccess& pdf,
                             FunctionRef<double(double)> alphas, std::int64_t points, FiducialEventSink& sink);

}  // namespace ruxa::vhdiff
