// The one access routine of the kernel to the parton densities.
#pragma once

#include <limits>
#include <string>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "pdf/parton_array.hpp"

namespace ruxa {

// x*f(x, Q) of all partons of the proton at one momentum fraction x and scale Q (GeV).
// Implementations are read-only once set up, so that struc may be called concurrently.
//
// In the shape of LHAPDF's PDF::xfxQ: the public entries are not virtual;
// they check the point against the source's domain (the one place where the
// range checks of a source are made) and only then ask the source's private
// kernels, xfxq and xfxq_pair. A point outside the domain is refused by the
// source in its own words (refuse). A source without a domain is asked at
// every point (its own entry checks, as Lhapdf::evolvepdf does).
class DensityAccess {
 public:
  virtual ~DensityAccess() = default;

  void struc(double x, double q, PartonArray& f) const {
    check(x, q);
    xfxq(x, q, f);
  }

  // struc at (x1, q) into f1, then at (x2, q) into f2: the two hadrons of a
  // collision at one factorisation scale. Both points are checked before
  // either is evaluated. Sources may share the work that depends on q alone;
  // the values are those of the two calls.
  void struc_pair(double x1, double x2, double q, PartonArray& f1, PartonArray& f2) const {
    check(x1, q);
    check(x2, q);
    xfxq_pair(x1, x2, q, f1, f2);
  }

 protected:
  // The points a source takes. x: 0 <= x <= 1 with a closed lower end (a NaN
  // passes, as in the CTEQ6 routines), 0 < x <= 1 with an open one (a NaN is
  // refused, as in LHAPDF). Q: above q_floor (q_floor itself refused; a NaN
  // passes), and Q*Q finite when q_finite.
  struct Domain {
    bool x_open = false;
    double q_floor = -std::numeric_limits<double>::infinity();
    bool q_finite = false;
  };
  enum class Fault { x, q };

 private:
  void check(double x, double q) const {
    const Domain* d = domain();
    if (d == nullptr) return;
    if (d->x_open ? !(x > 0.0 && x <= 1.0) : (x < 0.0 || x > 1.0)) refuse(Fault::x, x, q);
    if (q <= d->q_floor || (d->q_finite && !(q * q < std::numeric_limits<double>::infinity()))) refuse(Fault::q, x, q);
  }

  // The domain; null: every point is passed on.
  virtual const Domain* domain() const { return nullptr; }
  // Throws the source's error for a point outside its domain.
  [[noreturn]] virtual void refuse(Fault fault, double x, double q) const {
    throw PdfError(std::string("parton densities asked at ") + (fault == Fault::x ? "x = " : "Q = ") +
                   number_text(fault == Fault::x ? x : q) + ", outside the source's domain");
  }
  // x*f(x, Q) at a checked point.
  virtual void xfxq(double x, double q, PartonArray& f) const = 0;
  virtual void xfxq_pair(double x1, double x2, double q, PartonArray& f1, PartonArray& f2) const {
    xfxq(x1, q, f1);
    xfxq(x2, q, f2);
  }
};

}  // namespace ruxa
