/*
 * Sets up two ways of running alpha_s from its value at mz. RunningCoupling fills an Als, with
 * Lambda fitted by xitla or handed in, and keeps the order for later calls; rge_coupling writes
 * the same inputs as LHAPDF-style settings and lets SetAlphas do the running. Both place the top
 * threshold 1e8 times above the top mass.
 */
#include "xs/coupling.hpp"

#include "common/number_text.hpp"
#include "pdf/lhapdf/info.hpp"

namespace ruxa::xs {

namespace {

constexpr double kAccuracy = 1e-10;  // Lambda fit and threshold matching, as the classic program
constexpr double kTopThresholdScale = 1e8;  // six flavours only far above the top mass, as the classic program

Als make_als(double alphas_mz, int loops, double mz, double mc, double mb, double mt) {
  Als als;
  als.thc = mc;
  als.thb = mb;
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

// Each order other than 1 is stored as 2, so alphas() evaluates one of two formulas.
RunningCoupling::RunningCoupling(double lambda, int nflam, int order, double mc, double mb, double mt)
    : c_(make_als_lambda(lambda, nflam, mc, mb, mt), kAccuracy), order_(order == 1 ? 1 : 2) {}

RunningCoupling::RunningCoupling(double alphas_mz, int loops, double mz, double mc, double mb, double mt)
    : c_(make_als(alphas_mz, loops, mz, mc, mb, mt), kAccuracy), order_(loops == 1 ? 1 : 2) {}

std::unique_ptr<Coupling> rge_coupling(double alphas_mz, int loops, double mz, double mc, double mb) {
  lhagrid::Settings s;
  const std::string origin = "--alphas running";
  s.set("AlphaS_Type", "ode", origin);
  // This setting counts from zero: loops = 1 writes 0 and loops = 3 writes 2.
  s.set("AlphaS_OrderQCD", number_text(loops - 1), origin);
  s.set("AlphaS_MZ", number_text(alphas_mz), origin);
  s.set("MZ", number_text(mz), origin);
  s.set("MCharm", number_text(mc), origin);
  s.set("MBottom", number_text(mb), origin);
  // Gives 1.725e10 GeV.
  s.set("MTop", number_text(kTopThresholdScale * 172.5), origin);
  s.set("AlphaS_NumFlavors", "5", origin);
  return std::make_unique<SetCoupling>(SetAlphas(s, origin));
}

}  // namespace ruxa::xs
