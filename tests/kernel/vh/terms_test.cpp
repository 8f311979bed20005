// The term tables of the point models: every result slot that is not an
// order's sum holds exactly one term, and each term's kernel matches its power
// of alpha_s (born at 0, nlo at 1, nnlo at 2) and its luminosity (the O(alpha_s)
// terms on the quark-antiquark and gluon-quark channels only).
#include <gtest/gtest.h>

#include <set>
#include <span>

#include "kernel/vh/terms.hpp"

namespace ruxa::vh {
namespace {

void check(const char* model, std::span<const Term> terms, std::size_t slots, std::set<std::size_t> sums) {
  std::set<std::size_t> seen;
  for (const Term& t : terms) {
    EXPECT_LT(t.component, slots) << model;
    EXPECT_FALSE(sums.count(t.component)) << model << ": a term in the slot of an order's sum";
    EXPECT_TRUE(seen.insert(t.component).second) << model << ": two terms in slot " << t.component;
    const int power = t.kernel == Kernel::born ? 0 : t.kernel == Kernel::nlo ? 1 : 2;
    EXPECT_EQ(t.alphas_power, power) << model << " slot " << t.component;
    if (t.kernel != Kernel::nnlo) {
      EXPECT_TRUE(t.luminosity == nnlo::Channel::ns || (t.kernel == Kernel::nlo && t.luminosity == nnlo::Channel::qg))
          << model << " slot " << t.component;
    }
  }
  EXPECT_EQ(seen.size() + sums.size(), slots) << model << ": a slot without a term";
}

TEST(VhTerms, EverySlotHoldsOneTermOfTheRightPower) {
  check("NLO", kNloTerms, nlo_slots::count, {nlo_slots::nlo});
  check("NNLO", kNnloTerms, nnlo_slots::count, {nnlo_slots::nlo, nnlo_slots::nnlo});
  // The O(alpha_s^2) terms run over every channel in nnlo::Channel order.
  for (int c = 0; c < nnlo::kChannelCount; ++c) {
    const Term& t = kNnloTerms[3 + static_cast<std::size_t>(c)];
    EXPECT_EQ(nnlo::index(t.luminosity), c);
    EXPECT_EQ(t.component, nnlo_slots::second + static_cast<std::size_t>(c));
  }
}

}  // namespace
}  // namespace ruxa::vh
