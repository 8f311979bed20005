// Physics of the ruxa-xs cross sections: the classic program's LO and NLO
// pieces at its scale convention, charge and collider symmetries, CKM sums,
// the scale envelope, and the integrators against each other.
#include <gtest/gtest.h>

#include <cubature.h>

#include <cmath>

#include "alphas/strong_coupling.hpp"
#include "kernel/integrands.hpp"
#include "kernel/luminosity.hpp"
#include "tests/support/pdfdata.hpp"
#include "xs/integrate.hpp"
#include "xs/pdf_source.hpp"

namespace ruxa::xs {
namespace {

// The classic card's electroweak inputs.
Electroweak classic_ew() {
  Electroweak ew;
  ew.gf = 1.1663787e-5;
  ew.mw = 80.379;
  ew.mz = 91.1876;
  ew.sw2 = 0.2312;
  return ew;
}

PointSpec point_of(std::vector<Process> procs, double sqrts, ScaleChoice choice, bool ppbar = false,
               const DensityKnots& knots = {}) {
  PointSpec s;
  s.knots = knots;
  s.sqrts = sqrts;
  s.ppbar = ppbar;
  s.mh = 125.0;
  s.ew = classic_ew();
  s.mv = boson_mass(procs.front(), s.ew);
  s.processes = std::move(procs);
  s.ckm = Ckm::unit();
  s.choice = choice;
  return s;
}

struct Value {
  double v, e;
};

Value at(const PointModel& m, const PointResult& r, std::size_t p, std::size_t k, Channel c) {
  return {r.value[m.index(p, k, c)], r.error[m.index(p, k, c)]};
}

class XsPhysics : public testing::Test {
 protected:
  void SetUp() override {
    RUXA_REQUIRE_PDFDATA(dir);
    pdf_ = std::make_unique<PdfSource>("CT14nlo", (dir / "lhapdf").string(), 91.1876);
  }
  // A point on the set's knots, as ruxa-xs integrates it.
  PointSpec point_of(std::vector<Process> procs, double sqrts, ScaleChoice choice, bool ppbar = false) const {
    return xs::point_of(std::move(procs), sqrts, choice, ppbar, pdf_->info().knots);
  }
  std::unique_ptr<PdfSource> pdf_;
  // The classic running from alpha_s(MZ) = 0.118 at two loops.
  RunningCoupling running_{0.118, 2, 91.1876, 1.3, 4.5, 172.5};
};

// Unit CKM reproduces the classic luminosities (no mixing, no bottom in W
// production), W+ and W- summed; the Z luminosities are the same formula.
TEST_F(XsPhysics, UnitCkmReproducesTheClassicLuminosities) {
  const DensityAccess& f = pdf_->densities();
  for (int c : {1, -1}) {
    for (int iproc : {1, 2}) {
      Collision p;
      p.collider.c = c;
      p.iproc = iproc;
      p.ew.sw2 = 0.2312;
      const Weights w = weights(iproc == 1 ? Process::z : Process::wsum, Ckm::unit(), p.ew.sw2);
      for (const double tau : {3e-4, 0.01, 0.2}) {
        for (const double frac : {0.1, 0.5, 0.9}) {
          const double y = -frac * std::log(tau);
          const double q = 250.0;
          PartonArray a{}, b{};
          f.struc(std::exp(-y), q, a);
          f.struc(tau / std::exp(-y), q, b);
          if (c == -1) b = conjugate(b);
          const double classic_qq = dlumqq(tau, y, q, p, f);
          const double classic_gq = dlumgq(tau, y, q, p, f);
          EXPECT_NEAR(w.lum_qq(a, b) / tau, classic_qq, 1e-13 * classic_qq) << iproc << " " << c << " " << tau;
          EXPECT_NEAR(w.lum_gq(a, b) / tau, classic_gq, 1e-13 * classic_gq) << iproc << " " << c << " " << tau;
        }
      }
    }
  }
}

// The classic convention with unit CKM: LO, quark-antiquark and gluon-quark
// pieces equal the classic kernel's integrals (here integrated without VEGAS,
// by cubature over its unit cube) within the two error estimates.
TEST_F(XsPhysics, ClassicConventionEqualsTheClassicKernel) {
  StrongCoupling sc = [] {
    Als als;
    als.thc = 1.3;
    als.thb = 4.5;
    als.tht = 1e8 * 172.5;
    als.lam = xitla(2, 0.118, 1e-10, 91.1876);
    return StrongCoupling(als, 1e-10);
  }();
  for (Process proc : {Process::wsum, Process::z}) {
    const PointSpec s = point_of({proc}, 13000.0, ScaleChoice::classic);
    const PointModel m(s, pdf_->densities(), running_);
    const PointResult r = integrate_adaptive(m, 1e-4);

    Collision p;
    p.ecm2 = 13000.0 * 13000.0;
    p.eps = 0.0;
    p.ew.gf = s.ew.gf;
    p.ew.mw = s.ew.mw;
    p.ew.mz = s.ew.mz;
    p.ew.sw2 = s.ew.sw2;
    p.iproc = proc == Process::z ? 1 : 2;
    Point pt;
    pt.amh = 125.0;
    const Kernel k(p, pdf_->densities(), sc);
    struct Job {
      const Kernel* k;
      Point pt;
      Channel c;
    };
    auto f = [](unsigned ndim, const double* x, void* data, unsigned, double* out) {
      const auto& j = *static_cast<Job*>(data);
      const std::span<const double> u(x, ndim);
      out[0] = j.c == kLo ? j.k->sig(j.pt, u) : j.c == kQq ? j.k->dsigqq(j.pt, u) : j.k->dsiggq(j.pt, u);
      return 0;
    };
    for (Channel c : {kLo, kQq, kGq}) {
      Job job{&k, pt, c};
      const double lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
      double v = 0.0, e = 0.0;
      ASSERT_EQ(hcubature(1, f, &job, c == kLo ? 2 : 3, lo, hi, 400000, 0, 2e-4, ERROR_INDIVIDUAL, &v, &e), 0);
      const Value mine = at(m, r, 0, 0, c);
      EXPECT_NEAR(mine.v, v, 2.0 * (e + mine.e)) << process_name(proc) << " channel " << c;
    }
  }
}

// W+H + W-H = WH on the same points; W+H > W-H at the LHC (more u than d),
// W+H = W-H in p pbar (charge conjugation); PDG CKM below unit CKM for W.
TEST_F(XsPhysics, ChargeSumsAndColliderSymmetry) {
  const std::vector<Process> w{Process::wplus, Process::wminus, Process::wsum};
  for (bool ppbar : {false, true}) {
    PointSpec s = point_of(w, ppbar ? 1960.0 : 13600.0, ScaleChoice::dynamic, ppbar);
    s.ckm = Ckm::pdg();
    const PointModel m(s, pdf_->densities(), pdf_->coupling());
    const PointResult r = integrate_adaptive(m, 1e-3);
    for (Channel c : {kLo, kQq, kGq, kNlo}) {
      const double sum = at(m, r, 0, 0, c).v + at(m, r, 1, 0, c).v;
      EXPECT_NEAR(sum, at(m, r, 2, 0, c).v, 1e-12 * std::fabs(sum));
    }
    const Value plus = at(m, r, 0, 0, kNlo), minus = at(m, r, 1, 0, kNlo);
    if (ppbar) {
      EXPECT_NEAR(plus.v, minus.v, plus.e + minus.e);
    } else {
      EXPECT_GT(plus.v, 1.3 * minus.v);
    }
  }
  const PointSpec unit = point_of({Process::wsum}, 13600.0, ScaleChoice::dynamic);
  PointSpec pdg = unit;
  pdg.ckm = Ckm::pdg();
  const PointModel mu(unit, pdf_->densities(), pdf_->coupling()), mp(pdg, pdf_->densities(), pdf_->coupling());
  const double lo_unit = integrate_adaptive(mu, 1e-3).value[0], lo_pdg = integrate_adaptive(mp, 1e-3).value[0];
  // The rows of the PDG matrix sum to about 1; what leaks to b quarks is lost.
  EXPECT_LT(lo_pdg, lo_unit);
  EXPECT_GT(lo_pdg, 0.97 * lo_unit);
}

// The consistent (dynamic) NLO at xi = 1 has the classic corrections; only its
// LO term moves, from muF = (MH + MV)/2 to muF = M(HV) (see the README).
TEST_F(XsPhysics, ConsistentNloDiffersFromClassicByTheLoTermOnly) {
  const PointModel classic(point_of({Process::z}, 13600.0, ScaleChoice::classic), pdf_->densities(), pdf_->coupling());
  const PointModel dynamic(point_of({Process::z}, 13600.0, ScaleChoice::dynamic), pdf_->densities(), pdf_->coupling());
  const PointResult rc = integrate_adaptive(classic, 1e-4), rd = integrate_adaptive(dynamic, 1e-4);
  for (Channel c : {kQq, kGq}) {
    EXPECT_NEAR(at(classic, rc, 0, 0, c).v, at(dynamic, rd, 0, 0, c).v,
                at(classic, rc, 0, 0, c).e + at(dynamic, rd, 0, 0, c).e);
  }
  const double dlo = at(dynamic, rd, 0, 0, kLo).v - at(classic, rc, 0, 0, kLo).v;
  const double dnlo = at(dynamic, rd, 0, 0, kNlo).v - at(classic, rc, 0, 0, kNlo).v;
  EXPECT_NEAR(dnlo, dlo, at(dynamic, rd, 0, 0, kNlo).e + at(classic, rc, 0, 0, kNlo).e);
  // The README quotes about +4 % for ZH at 13.6 TeV: the larger muF raises the
  // sea densities at these momentum fractions.
  const double rel = dnlo / at(classic, rc, 0, 0, kNlo).v;
  EXPECT_GT(rel, 0.03);
  EXPECT_LT(rel, 0.055);
}

// The 7-point envelope over xi in 1/2 ... 2 is narrower at NLO than at LO,
// and the variations share the points: LO does not depend on xi_R at all.
TEST_F(XsPhysics, NloScaleEnvelopeIsNarrowerThanLo) {
  PointSpec s = point_of({Process::z, }, 13600.0, ScaleChoice::dynamic);
  const double f[3] = {0.5, 1.0, 2.0};
  s.scales.clear();
  for (double a : f)
    for (double b : f)
      if (!((a == 0.5 && b == 2.0) || (a == 2.0 && b == 0.5))) s.scales.push_back({a, b});
  const PointModel m(s, pdf_->densities(), pdf_->coupling());
  const PointResult r = integrate_adaptive(m, 1e-3);
  double lo_min = 1e9, lo_max = 0, nlo_min = 1e9, nlo_max = 0;
  for (std::size_t k = 0; k < s.scales.size(); ++k) {
    lo_min = std::min(lo_min, at(m, r, 0, k, kLo).v);
    lo_max = std::max(lo_max, at(m, r, 0, k, kLo).v);
    nlo_min = std::min(nlo_min, at(m, r, 0, k, kNlo).v);
    nlo_max = std::max(nlo_max, at(m, r, 0, k, kNlo).v);
    for (std::size_t j = 0; j < s.scales.size(); ++j) {
      if (s.scales[j].xi_f == s.scales[k].xi_f) {
        EXPECT_EQ(at(m, r, 0, k, kLo).v, at(m, r, 0, j, kLo).v);
      }
    }
  }
  EXPECT_LT(nlo_max - nlo_min, 0.5 * (lo_max - lo_min));
}

// Honest errors: a coarse run's true error (against a much tighter run) is
// below its estimate; VEGAS agrees with the adaptive result within its errors.
TEST_F(XsPhysics, ErrorEstimatesAreHonestAndVegasAgrees) {
  const PointModel m(point_of({Process::z}, 13600.0, ScaleChoice::dynamic), pdf_->densities(), pdf_->coupling());
  const PointResult tight = integrate_adaptive(m, 1e-5);
  for (double prec : {1e-2, 1e-3}) {
    const PointResult coarse = integrate_adaptive(m, prec);
    for (Channel c : {kLo, kQq, kGq, kNlo}) {
      EXPECT_LT(std::fabs(at(m, coarse, 0, 0, c).v - at(m, tight, 0, 0, c).v), at(m, coarse, 0, 0, c).e)
          << "precision " << prec << " channel " << c;
    }
    EXPECT_LT(at(m, coarse, 0, 0, kNlo).e, prec * at(m, coarse, 0, 0, kNlo).v * 1.5);
  }
  const PointResult v = integrate_vegas(m, VegasSettings{20000, 5, 0});
  for (Channel c : {kLo, kQq, kGq, kNlo}) {
    EXPECT_NEAR(at(m, v, 0, 0, c).v, at(m, tight, 0, 0, c).v, 4.0 * at(m, v, 0, 0, c).e) << "channel " << c;
  }
}

}  // namespace
}  // namespace ruxa::xs
