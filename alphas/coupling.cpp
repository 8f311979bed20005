/*
 * Both constructors first fill an Als record, either solving for Lambda from alpha_s(MZ) or taking
 * it as given, and the StrongCoupling member builds its flavour table from that record.
 */
#include "alphas/coupling.hpp"

namespace ruxa {

namespace {

constexpr double kAccuracy = 1e-10;  // Lambda fit and threshold matching, as the classic program

Als make_als(double alphas_mz, int loops, double mz, double mc, double mb, double mt) {
  Als als;
  als.thc = mc;
  als.thb = mb;
  // For mt = 172.5 this is 1.725e10 GeV, so five flavours persist at collider scales.
  als.tht = kTopThresholdScale * mt;
  als.nflam = 5;
  als.lam = xitla(loops, alphas_mz, kAccuracy, mz);
  return als;
}

Als make_als_lambda(double lambda, int nflam, double mc, double mb, double mt) {
  Als als;
  als.thc = mc;
  als.thb = mb;
  als.tht = kTopThresholdScale * mt;
  als.nflam = nflam;
  als.lam = lambda;
  return als;
}

}  // namespace

RunningCoupling::RunningCoupling(double lambda, int nflam, int order, double mc, double mb, double mt)
    : c_(make_als_lambda(lambda, nflam, mc, mb, mt), kAccuracy), order_(order == 1 ? 1 : 2) {}

// Three or four loops change only Lambda; order_ is still 2.
RunningCoupling::RunningCoupling(double alphas_mz, int loops, double mz, double mc, double mb, double mt)
    : c_(make_als(alphas_mz, loops, mz, mc, mb, mt), kAccuracy), order_(loops == 1 ? 1 : 2) {}

}  // namespace ruxa
