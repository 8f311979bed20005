// Cross sections of g g -> Z H at leading order (alpha_s^2): dsigma/dt and
// sigma_hat(s) of the partonic process, and the hadronic cross section from
// the g g luminosity,
//
//   sigma(S) = int dM (2M/S) L_gg(M^2/S, muF) alpha_s(muR)^2 [sigma_hat(M^2)/alpha_s^2],
//   L_gg(tau, mu) = int_tau^1 dx/x f_g(x, mu) f_g(tau/x, mu),
//
// M = M(ZH) = sqrt(s). The same for p p and p pbar (the gluon densities of
// proton and antiproton are equal). Cross sections in pb.
#pragma once

#include <vector>

#include "common/constants.hpp"
#include "common/function_ref.hpp"
#include "kernel/ggzh/amplitude.hpp"
#include "pdf/density_access.hpp"

namespace ruxa::ggzh {

// (hbar c)^2, pb GeV^2: the project's one conversion (common/constants.hpp).
inline constexpr double kHbarc2Pb = ::ruxa::kGev2Pb;

// Gauss-Legendre nodes and weights on [-1, 1], nodes increasing.
struct GaussLegendre {
  explicit GaussLegendre(int n);  // n >= 1; throws ruxa::Error otherwise
  std::vector<double> x, w;
};

// dsigma_hat/dt / alpha_s^2 in pb GeV^-2 = |M|^2 / (16 pi s^2), |M|^2 frozen
// below pT = kFrozenPt (squared_matrix_element).
double dsigma_dt(const Parameters& p, double s, double cos_theta);

// sigma_hat(s) / alpha_s^2 in pb: the rule in cos(theta) over [-1, 1]. With
// `bose` (an even rule), only the nodes with cos(theta) > 0 are evaluated and
// counted twice: |M|^2 is symmetric under t <-> u. The nodes of an n-point
// rule keep 1 - |cos(theta)| >= about 1.4/n^2 (pT >= 0.026 p for n = 64).
// |M|^2 is frozen below pT = frozen_pt (squared_matrix_element).
double sigma_hat(const Parameters& p, double s, const GaussLegendre& rule, bool bose = true,
                 double frozen_pt = kFrozenPt);

// A renormalisation or factorisation scale: xi * M(ZH), or a fixed value (GeV) when fixed > 0.
struct Scale {
  double xi = 1.0;
  double fixed = 0.0;
  double at(double m) const { return fixed > 0.0 ? fixed : xi * m; }
};

// x1 f_g(x1, muF) * x2 f_g(x2, muF), the two gluon densities of the collision.
using GluonPair = FunctionRef<double(double x1, double x2, double muf)>;
// alpha_s(muR).
using AlphaS = FunctionRef<double(double mur)>;

// The gluon pair from a density source (both hadrons read at one scale).
struct DensityGluons {
  const DensityAccess& pdf;
  double operator()(double x1, double x2, double muf) const;
};

// Quadrature of the hadronic integral. The M(ZH) range is split at the
// thresholds MZ + MH and 2 mt and at 400, 600, 1000, 2000, 4000 GeV, up to
// min(m_max, sqrt(S)); the interval [MZ + MH, 2 mt] is mapped by
// M = a + (b - a)(3y^2 - 2y^3), which removes the square-root behaviour of
// sigma_hat at both ends, an interval starting at 2 mt by M = a + (b - a) y^2.
struct HadronicRule {
  // The defaults reach about 5e-7 relative at 13 and 13.6 TeV (against 96,
  // 128, 200 nodes); 16, 32, 48 still reach 1.5e-6.
  int mass_nodes = 20;    // Gauss-Legendre nodes per M interval
  int angle_nodes = 40;   // in cos(theta), Bose symmetry used (half of them evaluated)
  int lumi_nodes = 64;    // in ln x over [ln tau / 2, 0] (the x <-> tau/x symmetric half)
  double m_max = 8000.0;  // GeV; above 4 TeV sigma contributes < 1e-8 relative at the LHC
  double frozen_pt = kFrozenPt;  // GeV, |M|^2 frozen below this pT(Z)
};

// L_gg(tau, muF) with the rule's luminosity nodes (on [ln tau/2, 0]).
double gg_luminosity(double tau, double muf, GluonPair gluons, const GaussLegendre& lumi_rule);

// The hadronic cross section at one collider energy. sigma_hat / alpha_s^2
// at the mass nodes depends neither on the densities nor on the scales, so
// it is computed once here; sigma() then costs the luminosities only.
class HadronicCrossSection {
 public:
  // sqrt_s_collider in GeV. Throws ruxa::Error for invalid parameters or rule.
  HadronicCrossSection(const Parameters& p, double sqrt_s_collider, const HadronicRule& rule = {});

  // sigma(pp -> gg -> ZH + X) in pb. Pure; allocates nothing.
  double sigma(GluonPair gluons, AlphaS alphas, Scale mur = {}, Scale muf = {}) const;
  // Contributions of the M intervals to sigma (pb), in increasing M; intervals() gives their bounds.
  std::vector<double> sigma_by_interval(GluonPair gluons, AlphaS alphas, Scale mur = {}, Scale muf = {}) const;
  const std::vector<double>& interval_bounds() const { return bounds_; }

  // dsigma/dM(ZH) in pb/GeV at M (GeV); 0 outside (MZ + MH, sqrt(S)).
  double dsigma_dm(double m, GluonPair gluons, AlphaS alphas, Scale mur = {}, Scale muf = {}) const;

  const Parameters& parameters() const { return p_; }
  double sqrt_s_collider() const { return sqrt_s_; }

 private:
  struct Node {
    double m = 0.0;         // M(ZH), GeV
    double weight = 0.0;    // quadrature weight of dM times the Jacobian of the map
    double sigma_as2 = 0.0; // sigma_hat / alpha_s^2 at M^2, pb
    int interval = 0;
  };
  double term(const Node& n, GluonPair gluons, AlphaS alphas, Scale mur, Scale muf) const;

  Parameters p_;
  double sqrt_s_ = 0.0;
  HadronicRule rule_;
  GaussLegendre angle_, lumi_;
  std::vector<double> bounds_;
  std::vector<Node> nodes_;
};

}  // namespace ruxa::ggzh
