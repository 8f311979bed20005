#include "run/driver.hpp"

#include <cmath>

#include "common/error.hpp"

namespace ruxa {

double scan_value(std::int32_t m, std::int32_t n, double first, double last) {
  if (n == 1) return first;
  return static_cast<double>(m - 1) * ((last - first) / static_cast<double>(n - 1)) + first;
}

void combine(double gv2, const Estimate& lo, const Estimate& qq, const Estimate& gq, bool nlo, BlockValues& b) {
  b.gv2 = gv2;
  b.siglo = gv2 * lo.integral;
  b.dsiglo = gv2 * lo.stddev;
  if (!nlo) return;
  const double delqq = gv2 * qq.integral;
  const double ddelqq = gv2 * qq.stddev;
  const double delgq = gv2 * gq.integral;
  const double ddelgq = gv2 * gq.stddev;
  b.kqq = delqq / b.siglo;
  b.dkqq = ddelqq / b.siglo;
  b.kgq = delgq / b.siglo;
  b.dkgq = ddelgq / b.siglo;
  // The LO error does not enter the K-factor errors; it does enter the NLO cross section's.
  b.ktot = (1.0 + b.kqq) + b.kgq;
  b.dktot = std::sqrt(b.dkgq * b.dkgq + b.dkqq * b.dkqq);
  b.signlo = (b.siglo + delqq) + delgq;
  b.dsignlo = std::sqrt(ddelgq * ddelgq + (ddelqq * ddelqq + b.dsiglo * b.dsiglo));
}

void run_scan(const ScanSpec& s, PointIntegrator& integrator, HiggsSector* mssm, BlockSink& sink) {
  const bool nlo = s.loop != 1;
  const bool susy = s.isusy == 1;
  if (susy && mssm == nullptr) throw Error("an MSSM run needs the MSSM Higgs sector");
  for (std::int32_t i = 1; i <= s.nmass; ++i) {
    const double m = scan_value(i, s.nmass, s.ammin, s.ammax);
    HiggsPoint higgs{m, 1.0};
    // The MSSM masses and couplings are computed once per scan mass and serve
    // every scale factor of it.
    if (susy) higgs = mssm->at(m);
    for (std::int32_t j = 1; j <= s.nscale; ++j) {
      const double xi = scan_value(j, s.nscale, s.scmin, s.scmax);
      const Point point{higgs.amh, higgs.gv2, xi, xi};
      BlockValues b;
      b.isusy = s.isusy;
      b.ihiggs = s.ihiggs;
      b.loop = s.loop;
      b.amh = point.amh;
      b.ama = m;
      b.tgbeta = s.tgbeta;
      b.scalefac = xi;
      // Order of the integrations: LO, quark-antiquark, gluon-quark, all from
      // the one random stream.
      const Estimate lo = integrator.integrate(Channel::lo, point);
      Estimate qq, gq;
      if (nlo) {
        qq = integrator.integrate(Channel::qq, point);
        gq = integrator.integrate(Channel::gq, point);
      }
      combine(point.gv2, lo, qq, gq, nlo, b);
      sink.block(b);
    }
  }
}

}  // namespace ruxa
