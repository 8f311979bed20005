// Four-momenta of the differential Higgs-strahlung calculation: a small
// value type with the Minkowski product (metric +,-,-,-), the kinematic
// variables an analysis asks for, and the boosts that carry a momentum
// between the rest frame of a system and the frame that system is given in.
#pragma once

#include <cmath>

namespace ruxa::vhdiff {

struct FourVector {
  double e = 0.0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

constexpr FourVector operator+(FourVector a, FourVector b) {
  return {a.e + b.e, a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr FourVector operator-(FourVector a, FourVector b) {
  return {a.e - b.e, a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr FourVector operator-(FourVector a) { return {-a.e, -a.x, -a.y, -a.z}; }
constexpr FourVector operator*(double c, FourVector a) { return {c * a.e, c * a.x, c * a.y, c * a.z}; }

// Minkowski product a.b.
constexpr double dot(FourVector a, FourVector b) { return a.e * b.e - a.x * b.x - a.y * b.y - a.z * b.z; }
// 2 a.b, the invariant s_ab of massless momenta.
constexpr double sij(FourVector a, FourVector b) { return 2.0 * dot(a, b); }
// Invariant mass squared p.p.
constexpr double m2(FourVector p) { return dot(p, p); }

inline double pt(FourVector p) { return std::hypot(p.x, p.y); }
// Rapidity 1/2 ln((E+pz)/(E-pz)).
inline double rapidity(FourVector p) { return 0.5 * std::log((p.e + p.z) / (p.e - p.z)); }
// Pseudorapidity -ln tan(theta/2), from |p| and pz.
inline double pseudorapidity(FourVector p) {
  const double pp = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  return 0.5 * std::log((pp + p.z) / (pp - p.z));
}

// The momentum q, given in the rest frame of the system with momentum P
// (P.P > 0), in the frame where that system has momentum P (a pure boost
// without rotation).
inline FourVector boost_from_rest(FourVector q, FourVector P) {
  const double m = std::sqrt(m2(P));
  const double pq = P.x * q.x + P.y * q.y + P.z * q.z;
  const double c = (pq / (P.e + m) + q.e) / m;
  return {(P.e * q.e + pq) / m, q.x + c * P.x, q.y + c * P.y, q.z + c * P.z};
}

// The inverse: the momentum q of the present frame in the rest frame of P.
inline FourVector boost_to_rest(FourVector q, FourVector P) {
  return boost_from_rest(q, FourVector{P.e, -P.x, -P.y, -P.z});
}

}  // namespace ruxa::vhdiff
