#include "run/classic_run.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/number_text.hpp"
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

std::string text_of(double v) { return number_text(v); }

[[noreturn]] void reject_real(const Card& card, int at, const char* name, double value, const std::string& allowed) {
  throw CardError(card.file + ": line " + std::to_string(at) + " (" + name + "): the value " + text_of(value) +
                  " is not allowed; " + allowed);
}

// A quantity that has a meaning only when positive (a mass, a coupling
// constant, a scale factor). Written as !(v > 0) so that no value slips through.
void require_positive(const Card& card, int at, const char* name, double value, const char* what) {
  if (!(value > 0.0)) reject_real(card, at, name, value, std::string(what) + " must be > 0");
}

// A quantity that lies strictly between 0 and 1.
void require_unit_interval(const Card& card, int at, const char* name, double value, const char* what) {
  if (!(value > 0.0 && value < 1.0)) reject_real(card, at, name, value, std::string(what) + " must lie in (0, 1)");
}

// Physical ranges of the real inputs. Every check names the card line, its
// value and the allowed range; values the program gives a meaning to (LOOP 0,
// empty scans, ITMX <= 0) pass.
void check_physics(const Card& card) {
  // The end-point cut maps every integration variable onto [eps, 1 - eps]:
  // from eps = 1/2 on the interval is empty or reversed and the Jacobian
  // changes sign, so the integrals are no longer the cross sections.
  if (!(card.eps >= 0.0 && card.eps < 0.5)) {
    reject_real(card, 14, "eps", card.eps, "the end-point cut EPS must satisfy 0 <= EPS < 0.5");
  }
  require_positive(card, 8, "ecm", card.ecm, "the centre-of-mass energy ECM");
  require_positive(card, 25, "amc", card.amc, "the charm mass");
  require_positive(card, 26, "amb", card.amb, "the bottom mass");
  require_positive(card, 27, "amt", card.amt, "the top mass");
  require_unit_interval(card, 28, "alsmz", card.alsmz, "alpha_s(MZ)");
  require_positive(card, 30, "amw", card.amw, "the W mass");
  require_positive(card, 31, "amz", card.amz, "the Z mass");
  require_unit_interval(card, 32, "sw2", card.sw2, "sin^2(theta_W)");
  require_positive(card, 33, "gf", card.gf, "the Fermi constant GF");
  // The scan's first value is used whenever the scan has a point, its last
  // whenever it has two or more.
  const bool mssm = card.isusy == 1;
  const char* mass = mssm ? "the pseudoscalar mass MA" : "the Higgs mass MH";
  if (card.nmass >= 1) require_positive(card, 4, "ammin", card.ammin, mass);
  if (card.nmass >= 2) require_positive(card, 5, "ammax", card.ammax, mass);
  if (card.nscale >= 1) require_positive(card, 11, "scmin", card.scmin, "the scale factor");
  if (card.nscale >= 2) require_positive(card, 12, "scmax", card.scmax, "the scale factor");
  if (mssm) {
    require_positive(card, 2, "tgbeta", card.tgbeta, "tan(beta)");
    require_positive(card, 35, "mql", card.mql, "the soft-breaking mass MQL");
    require_positive(card, 36, "mur", card.mur, "the soft-breaking mass MUR");
  }
}

// Every scan mass needs phase space for H V production: MH + MV below the
// energy. At or above it the momentum-fraction range is empty (tau_0 >= 1).
// A linear scan is monotone in its index, so its two ends bound every value.
void check_thresholds(const Card& card, const ClassicRun& run) {
  const double mv = vector_boson_mass(run.collision);
  const char* boson = run.collision.iproc == 1 ? "MZ" : "MW";
  const bool mssm = card.isusy == 1;
  struct End {
    int at;
    const char* name;
    std::int32_t m;
  };
  std::vector<End> ends;
  if (card.nmass >= 1) ends.push_back({4, "ammin", 1});
  if (card.nmass >= 2) ends.push_back({5, "ammax", card.nmass});
  for (const End& e : ends) {
    const double m = scan_value(e.m, card.nmass, card.ammin, card.ammax);
    const std::string where = card.file + ": line " + std::to_string(e.at) + " (" + e.name + "): ";
    const std::string tail = " GeV is not below the energy ECM = " + text_of(card.ecm) +
                             " GeV (line 8): there is no phase space for the production";
    if (!(m + mv < card.ecm)) {
      throw CardError(where + (mssm ? "MA + " : "MH + ") + boson + " = " + text_of(m) + " + " + text_of(mv) + " = " +
                      text_of(m + mv) + tail);
    }
    if (mssm && card.ihiggs != 1) {
      // The heavy CP-even mass grows with MA: the ends of the scan bound it too.
      const MssmHiggs h = susycp(m, card.tgbeta, run.mssm_inputs, run.coupling);
      const double heavy = h.hmass.amheavy;
      if (std::isfinite(heavy) && !(heavy + mv < card.ecm)) {
        throw CardError(where + "the heavy Higgs mass at MA = " + text_of(m) + " GeV is MH = " + text_of(heavy) +
                        " GeV, and MH + " + boson + " = " + text_of(heavy + mv) + tail);
      }
    }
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
  check_physics(card);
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
  check_thresholds(card, run);
  return run;
}

}  // namespace ruxa
