#include "run/app.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "alphas/strong_coupling.hpp"
#include "common/error.hpp"
#include "common/number_text.hpp"
#include "integration/random.hpp"
#include "integration/vegas.hpp"
#include "kernel/integrands.hpp"
#include "mssm/susycp.hpp"
#include "pdf/cteq6/cteq6.hpp"
#include "pdf/lhapdf/lhapdf.hpp"
#include "pdf/struc.hpp"
#include "run/card.hpp"
#include "run/driver.hpp"
#include "run/report.hpp"

namespace ruxa {
namespace {

constexpr double kAccuracy = 1e-10;       // Lambda fit and threshold matching
constexpr double kTopThresholdScale = 1e8;  // six flavours only far above the top mass
constexpr double kStrangeMass = 0.19;     // GeV, running strange mass at 1 GeV

// No phase space for H V production: the energy does not exceed MH + MV.
bool below_threshold(const Param& p, double ecm) { return !(p.amh + vector_boson_mass(p) < ecm); }

// Numbers of the warnings; a not-a-number is spelled as in the report.
std::string shortest(double v) { return std::isnan(v) ? "NaN" : number_text(v); }

// VEGAS over the kernel's integrands: LO in two dimensions, the NLO
// corrections in three; every call starts from a fresh grid and draws from
// the run's one random stream.
class VegasIntegrator final : public PointIntegrator {
 public:
  VegasIntegrator(Vegas& vegas, const Kernel& kernel, const Param& param, const Settings& s)
      : vegas_(vegas), kernel_(kernel), param_(param), s_(s) {}

  Estimate integrate(Channel channel) override {
    // A Higgs mass that is not a number (an MSSM point without a physical light
    // state) has no cross section; at or above the H V threshold there is no
    // phase space and the cross section is 0. Neither is integrated: the
    // momentum fractions would leave the range of the densities.
    if (!std::isfinite(param_.amh)) return {param_.amh, param_.amh};
    if (below_threshold(param_, s_.ecm)) return {0.0, 0.0};
    const double acc = 0.0;
    const std::int32_t igraph = 0;
    switch (channel) {
      case Channel::lo: {
        auto f = [this](std::span<const double> r) { return kernel_.sig(r); };
        vegas_.vegasn(f, acc, 2, s_.ncall, s_.itmx, s_.nprn, igraph);
        break;
      }
      case Channel::qq: {
        auto f = [this](std::span<const double> x) { return kernel_.dsigqq(x); };
        vegas_.vegasn(f, acc, 3, s_.ncall, s_.itmx, s_.nprn, igraph);
        break;
      }
      case Channel::gq: {
        auto f = [this](std::span<const double> x) { return kernel_.dsiggq(x); };
        vegas_.vegasn(f, acc, 3, s_.ncall, s_.itmx, s_.nprn, igraph);
        break;
      }
    }
    return {vegas_.result().integral, vegas_.result().stddev};
  }

 private:
  Vegas& vegas_;
  const Kernel& kernel_;
  const Param& param_;
  const Settings& s_;
};

// The MSSM boson chosen on the card (h for ihiggs 1, H otherwise) at each scan mass.
class MssmSector final : public HiggsSector {
 public:
  MssmSector(MssmHiggs& higgs, const Settings& s, std::ostream& err) : higgs_(higgs), s_(s), err_(err) {}

  HiggsPoint at(double ama) override {
    higgs_.set_ama(ama);
    higgs_.susycp(s_.tgbeta);
    const HMass& m = higgs_.hmass();
    const Coup& c = higgs_.coup();
    if (!higgs_.finite()) {
      err_ << "ruxa: warning: MSSM Higgs sector not finite at MA = " << shortest(ama)
           << " GeV (tan(beta) = " << shortest(s_.tgbeta) << "): Mh = " << shortest(m.amlight)
           << ", MH = " << shortest(m.amheavy) << ", sin(beta-alpha) = " << shortest(c.gvlight)
           << ", cos(beta-alpha) = " << shortest(c.gvheavy)
           << "; the cross sections of this mass are not numbers\n";
    }
    if (s_.ihiggs == 1) return {m.amlight, c.gvlight * c.gvlight};
    return {m.amheavy, c.gvheavy * c.gvheavy};
  }

 private:
  MssmHiggs& higgs_;
  const Settings& s_;
  std::ostream& err_;
};

bool all_finite(const BlockValues& b) {
  for (double v : {b.amh, b.gv2, b.kqq, b.dkqq, b.kgq, b.dkgq, b.ktot, b.dktot, b.siglo, b.dsiglo, b.signlo,
                   b.dsignlo}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// Writes each block to the report as soon as its point is done, and warns
// once per grid point whose values are not all finite.
class ReportSink final : public BlockSink {
 public:
  ReportSink(ReportFile& report, const Param& param, double ecm, std::ostream& err)
      : report_(report), param_(param), ecm_(ecm), err_(err) {}
  void block(const BlockValues& b) override {
    report_.write_block(b);
    // A Higgs mass that is not a number has been reported by the MSSM sector,
    // once for its scan mass.
    if (all_finite(b) || !std::isfinite(b.amh)) return;
    err_ << "ruxa: warning: results that are not numbers at MH = " << shortest(b.amh) << " GeV, scale factor "
         << shortest(b.scalefac);
    if (std::isfinite(b.amh) && below_threshold(param_, ecm_)) {
      err_ << ": no phase space, MH + MV = " << shortest(b.amh + vector_boson_mass(param_))
           << " GeV is not below the energy " << shortest(ecm_) << " GeV, so the cross sections are 0";
    } else {
      err_ << " (LO cross section " << shortest(b.siglo) << " pb)";
    }
    err_ << "; written to the report as they are\n";
  }

 private:
  ReportFile& report_;
  const Param& param_;
  double ecm_;
  std::ostream& err_;
};

}  // namespace

void run_program(const std::filesystem::path& dir, const RunStreams& io) {
  // The whole card is read and checked before anything else happens.
  const Card card = read_card_file(dir / "ruxa.in", io.err);
  const Settings& s = card.settings;
  Param param = card.param;  // the driver's own record; amh and scalefac change per point

  // Strong coupling: Lambda_5 from alpha_s(MZ) at the run's order, then the table for 3..6 flavours.
  Als als;
  als.thc = card.masses.amc;
  als.thb = card.masses.amb;
  als.tht = kTopThresholdScale * card.masses.amt;
  als.nflam = 5;
  als.lam = xitla(s.loop, s.alsmz, kAccuracy, param.amz);
  const Strange strange{kStrangeMass};
  const StrongCoupling coupling(als, kAccuracy, strange);

  RandomGenerator rng;
  rng.rstart(12, 34, 56, 78);

  // Parton densities: the CTEQ6 table of the set (read once, from the run
  // folder) or the LHAPDF set and member.
  const Pause pause(io.in, io.err);
  Cteq6 cteq(io.out, pause, dir);
  std::unique_ptr<Lhapdf> lhapdf;
  if (card.pdflib.ngroup == 0) {
    lhapdf = make_lhapdf();
    pdfset(card.pdflib, s.pdfpath, s.pdfname, *lhapdf);
  } else {
    cteq.setctq6(card.pdflib.nset);
  }
  const PartonDensities densities(card.pdflib, &cteq, lhapdf.get());

  ReportFile report(dir / "ruxa.out");
  HeaderValues header;
  header.iproc = param.iproc;
  header.ngroup = card.pdflib.ngroup;
  header.nset = card.pdflib.nset;
  header.ecm = s.ecm;
  header.loop = s.loop;
  header.lambda5 = coupling.als().lam;
  report.write_header(header);

  const Kernel kernel(param, card.collider, densities, coupling);
  Vegas vegas(rng, io.err);
  VegasIntegrator integrator(vegas, kernel, param, s);
  MssmHiggs higgs(param, card.masses, card.brk, strange, coupling);
  MssmSector mssm(higgs, s, io.err);
  ReportSink sink(report, param, s.ecm, io.err);

  run_scan(s, card.brk.ammax, param, integrator, &mssm, sink);
  report.finish();
}

}  // namespace ruxa
