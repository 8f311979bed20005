/*
 * Clusters tagged partons into jets with FastJet and carries the b and bbar tags over to the
 * results. Each input is labelled with its position in the span, and that label is read back from
 * the constituents of each jet.
 */
#include "kernel/vhdiff/jets.hpp"

#include <fastjet/ClusterSequence.hh>
#include <fastjet/JetDefinition.hh>

#include <algorithm>
#include <string>

#include "common/error.hpp"

namespace ruxa::vhdiff {

std::vector<Jet> antikt_jets(std::span<const TaggedParton> partons, double r) {
  // The negated test refuses a NaN radius too.
  if (!(r > 0.0)) throw SettingError("anti-kT jets: the radius must be positive, not " + std::to_string(r));
  std::vector<fastjet::PseudoJet> in;
  in.reserve(partons.size());
  for (std::size_t i = 0; i < partons.size(); ++i) {
    const FourVector& p = partons[i].p;
    // PseudoJet takes the energy last, whereas FourVector stores it first; the conversion back
    // below reverses this.
    fastjet::PseudoJet pj(p.x, p.y, p.z, p.e);
    pj.set_user_index(static_cast<int>(i));
    in.push_back(pj);
  }
  // Silence FastJet's banner: library code prints nothing.
  fastjet::ClusterSequence::set_fastjet_banner_stream(nullptr);
  const fastjet::JetDefinition def(fastjet::antikt_algorithm, r, fastjet::E_scheme);
  const fastjet::ClusterSequence cs(in, def);
  // A threshold of zero applies no pT cut, so even a very soft parton can come back as its own jet
  // and the caller must select.
  const std::vector<fastjet::PseudoJet> found = fastjet::sorted_by_pt(cs.inclusive_jets(0.0));
  std::vector<Jet> jets;
  jets.reserve(found.size());
  for (const fastjet::PseudoJet& j : found) {
    Jet out;
    out.p = FourVector{j.E(), j.px(), j.py(), j.pz()};
    // constituents() looks up the clustering history, so cs has to stay alive until this loop
    // ends.
    for (const fastjet::PseudoJet& c : j.constituents()) {
      const PartonTag t = partons[static_cast<std::size_t>(c.user_index())].tag;
      // Flags accumulate over the constituents, so one jet that swallowed both quarks has both
      // set.
      out.has_b = out.has_b || t == PartonTag::b;
      out.has_bbar = out.has_bbar || t == PartonTag::bbar;
      ++out.constituents;
    }
    jets.push_back(out);
  }
  return jets;
}

}  // namespace ruxa::vhdiff
