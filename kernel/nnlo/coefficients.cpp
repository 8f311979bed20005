/*
 * Assembles the Drell-Yan coefficients at the requested scales from the analytic pieces, and gives
 * an integrator the two factors it needs for the plus distributions. ns_soft yields the singular
 * quark-antiquark part and regular_parts the remainder by channel. plus_kernel and endpoint_weight
 * then turn the soft part into numbers and must be used as a pair, with the same coefficients.
 */
#include "kernel/nnlo/coefficients.hpp"

#include <cmath>

namespace ruxa::nnlo {

const char* channel_name(Channel c) {
  switch (c) {
    case Channel::ns:
      return "NS";
    case Channel::qg:
      return "qg";
    case Channel::gg:
      return "gg";
    case Channel::nff:
      return "NFf";
    case Channel::bc:
      return "BC";
    case Channel::ax1:
      return "AX1";
    case Channel::cc:
      return "CC";
    case Channel::cdv:
      return "CDV";
    case Channel::cda:
      return "CDA";
    case Channel::ce:
      return "CE";
    case Channel::cf:
      return "CF";
  }
  return "?";
}

bool z_only(Channel c) { return c == Channel::ax1 || c == Channel::cdv || c == Channel::cda; }

SoftParts ns_soft(ScaleLogs s, int nf) {
  // The pieces are written in ln(Q^2/mu^2), the opposite sign of ScaleLogs: mu_F = 2Q gives LF =
  // 1.386 and lF = -1.386.
  const double lF = -s.LF;
  const double lR = -s.LR;
  SoftParts out;
  out.first.delta = c1_delta(lF);
  out.first.plus = {c1_d0(lF), c1_d1(), 0.0, 0.0};
  out.second.delta = c2_delta(lF, lR, nf);
  out.second.plus = {c2_d0(lF, lR, nf), c2_d1(lF, lR, nf), c2_d2(lF, nf), c2_d3()};
  return out;
}

RegularParts regular_parts(double z, ScaleLogs s, int nf) { return regular_parts(z_functions(z), s, nf); }

RegularParts regular_parts(const ZFunctions& p, ScaleLogs s, int nf) {
  const double lF = -s.LF;
  const double lR = -s.LR;
  RegularParts r;
  r.first[index(Channel::ns)] = dns1_reg(p, lF);
  r.first[index(Channel::qg)] = dqg1(p, lF);

  auto& t = r.second;
  t[index(Channel::ns)] = nf * rns_nf(p, lF, lR) + rns_ca(p, lF, lR) + rns_cf(p, lF) + 2.0 * rns_ac(p, lF);
  // The dqg pieces hold the mu = Q part with the opposite sign, so they are subtracted; the hqg
  // pieces vanish at lF = lR = 0.
  t[index(Channel::qg)] = kCA * (hqg_a(p, lF, lR) - dqg_a(p)) + kCF * (hqg_f(p, lF) - dqg_f(p)) + nf * nqg(p, lF, lR);
  t[index(Channel::gg)] = kCA * kCA / (kCA * kCA - 1.0) * rgg_a(p) + rgg_f(p, lF);
  t[index(Channel::nff)] = rnff(p);
  t[index(Channel::bc)] = rbc(p);
  t[index(Channel::ax1)] = rax1(p);
  t[index(Channel::cc)] = (kCA * kCA - 1.0) / kCA * rcc(p, lF);
  t[index(Channel::cdv)] = rcdv(p);
  t[index(Channel::cda)] = rcda(p);
  t[index(Channel::ce)] = rce(p, lF);
  t[index(Channel::cf)] = rcf(p);
  return r;
}

double plus_kernel(const SoftCoefficients& c, double z) {
  const double l = std::log1p(-z);
  return (c.plus[0] + l * (c.plus[1] + l * (c.plus[2] + l * c.plus[3]))) / (1.0 - z);
}

double endpoint_weight(const SoftCoefficients& c, double z_min) {
  const double l = std::log1p(-z_min);
  // With z_min = 0.5 and only plus[1] = 1, l = -0.693 and the weight is l^2/2 = 0.240.
  return c.delta + l * (c.plus[0] + l * (c.plus[1] / 2.0 + l * (c.plus[2] / 3.0 + l * (c.plus[3] / 4.0))));
}

}  // namespace ruxa::nnlo
