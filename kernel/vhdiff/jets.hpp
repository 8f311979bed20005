// Jets of the fiducial analysis: the anti-kT algorithm (Cacciari, Salam,
// Soyez, JHEP 04 (2008) 063) through FastJet, with E-scheme recombination
// (a jet's momentum is the sum of its constituents' four-momenta), on the
// coloured final state of an event: the b and bbar of H -> b bbar and the
// extra parton of the real emission. Each jet remembers whether it holds
// the b and whether it holds the bbar, so that b tagging follows the
// quarks through the clustering: a gluon merged into a b jet keeps the tag.
#pragma once

#include <span>
#include <vector>

#include "kernel/vhdiff/lorentz.hpp"

namespace ruxa::vhdiff {

enum class PartonTag { b, bbar, other };

struct TaggedParton {
  FourVector p;
  PartonTag tag = PartonTag::other;
};

struct Jet {
  FourVector p;          // E scheme: the sum of the constituents
  bool has_b = false;    // holds the b quark
  bool has_bbar = false; // holds the bbar quark
  int constituents = 0;
};

// Anti-kT jets of radius r (distance in rapidity and azimuth) from the
// partons, ordered by decreasing pT (ties keep FastJet's order). Throws
// SettingError for r <= 0.
std::vector<Jet> antikt_jets(std::span<const TaggedParton> partons, double r);

}  // namespace ruxa::vhdiff
