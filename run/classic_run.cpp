#include "run/classic_run.hpp"

#include <string>

#include "common/error.hpp"
#include "common/text.hpp"

namespace ruxa {
namespace {

constexpr double kAccuracy = 1e-10;         // Lambda fit and threshold matching
constexpr double kTopThresholdScale = 1e8;  // six flavours only far above the top mass

// The values a run cannot take, in the order of the card.
void check(const Card& card) {
  auto reject = [&](int at, const char* name, std::int32_t value, const char* allowed) {
    throw CardError(card.file + ": line " + std::to_string(at) + " (" + name + "): the value " +
                    std::to_string(value) + " is not allowed; " + allowed);
  };
  if (card.isusy != 0 && card.isusy != 1) reject(1, "isusy", card.isusy, "use 0 (Standard-Model Higgs) or 1 (MSSM)");
  if (card.ngroup != 0 && card.ngroup != 1) reject(16, "ngroup", card.ngroup, "use 0 (LHAPDF set) or 1 (CTEQ6 table)");
  if (card.ncall < 20) {
    reject(21, "ncall", card.ncall,
           "at least 20 calls are needed (the VEGAS warm-up stage takes a tenth of them and needs 2)");
  }
}

StrongCoupling running_coupling(const Card& card) {
  Als als;
  als.thc = card.amc;
  als.thb = card.amb;
  als.tht = kTopThresholdScale * card.amt;
  als.nflam = 5;
  als.lam = xitla(card.loop, card.alsmz, kAccuracy, card.amz);
  return StrongCoupling(als, kAccuracy, Strange{kStrangeMass});
}

}  // namespace

ClassicRun build_run(const Card& card) {
  check(card);
  ClassicRun run(running_coupling(card));

  Collision& c = run.collision;
  c.ecm2 = card.ecm * card.ecm;
  c.eps = card.eps;
  c.gev2pb = kGev2Pb;
  c.iproc = card.iproc;
  c.ew = Electroweak{card.gf, card.amw, card.amz, card.sw2};
  c.collider.c = card.ippbar == 1 ? -1 : 1;

  run.density.ngroup = card.ngroup;
  run.density.nset = card.nset;
  run.density.path = std::string(trim_trailing_blanks(card.pdfpath));
  run.density.name = std::string(trim_trailing_blanks(card.pdfname));

  run.mssm = card.isusy == 1;
  run.scan = ScanSpec{card.ammin, card.ammax, card.nmass, card.scmin,  card.scmax,
                      card.nscale, card.loop, card.isusy, run.mssm ? card.ihiggs : 2, card.tgbeta};
  run.ncall = card.ncall;
  run.itmx = card.itmx;
  run.nprn = card.nprn;
  run.ecm = card.ecm;
  run.mssm_inputs.ew = c.ew;
  run.mssm_inputs.masses = Masses{card.amc, card.amb, card.amt};
  run.mssm_inputs.soft = SoftBreaking{card.mql, card.mur, card.atop, card.abot, card.amu};
  run.mssm_inputs.strange = Strange{kStrangeMass};
  return run;
}

}  // namespace ruxa
