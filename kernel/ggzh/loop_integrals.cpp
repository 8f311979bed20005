// The only source that includes QCDLoop: its headers pull in GCC's
// <quadmath.h>, which the rest of the project does not need to see.
#include "kernel/ggzh/loop_integrals.hpp"

#include <qcdloop/box.h>
#include <qcdloop/bubble.h>
#include <qcdloop/triangle.h>

#include <cmath>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <vector>

#include "common/error.hpp"
#include "common/number_text.hpp"

namespace ruxa::ggzh {
namespace {

// A stream buffer that drops everything written to it.
class Discard final : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// QCDLoop prints its banner from the first integral object it constructs
// (a process-wide singleton set up without a lock). That object is made
// here once, under call_once, with standard output diverted; every other
// construction, on any thread, happens after it and only reads the singleton.
void quiet_start() {
  static std::once_flag once;
  std::call_once(once, [] {
    Discard discard;
    std::streambuf* const old = std::cout.rdbuf(&discard);
    try {
      const ql::Bubble<ql::complex, double, double> first;
    } catch (...) {
      std::cout.rdbuf(old);
      throw;
    }
    std::cout.rdbuf(old);
  });
}

// One thread's integral objects and argument vectors, sized once.
struct Workspace {
  Workspace() : res(3), m2(2), m3(3), m4(4), p1(1), p3(3), p6(6) {}
  ql::Bubble<ql::complex, double, double> bubble;
  ql::Triangle<ql::complex, double, double> triangle;
  ql::Box<ql::complex, double, double> box;
  std::vector<ql::complex> res;
  std::vector<double> m2, m3, m4, p1, p3, p6;
};

Workspace& workspace() {
  quiet_start();
  thread_local Workspace w;
  return w;
}

void require_mass(double m2, const char* what) {
  if (!(m2 > 0.0) || !std::isfinite(m2)) {
    throw Error(std::string(what) + ": the internal mass squared must be positive and finite, got " +
                number_text(m2) + " GeV^2");
  }
}

}  // namespace

Complex b0(double p2, double m2, double mu2) {
  require_mass(m2, "B0");
  if (!(mu2 > 0.0)) throw Error("B0: the scale mu^2 must be positive, got " + number_text(mu2) + " GeV^2");
  Workspace& w = workspace();
  w.m2[0] = w.m2[1] = m2;
  w.p1[0] = p2;
  w.bubble.integral(w.res, mu2, w.m2, w.p1);
  return w.res[0];
}

Complex c0(double p1s, double p2s, double p3s, double m2) {
  require_mass(m2, "C0");
  Workspace& w = workspace();
  w.m3[0] = w.m3[1] = w.m3[2] = m2;
  w.p3[0] = p1s;
  w.p3[1] = p2s;
  w.p3[2] = p3s;
  w.triangle.integral(w.res, 1.0, w.m3, w.p3);
  return w.res[0];
}

Complex d0(double p1s, double p2s, double p3s, double p4s, double s12, double s23, double m2) {
  require_mass(m2, "D0");
  Workspace& w = workspace();
  w.m4[0] = w.m4[1] = w.m4[2] = w.m4[3] = m2;
  w.p6[0] = p1s;
  w.p6[1] = p2s;
  w.p6[2] = p3s;
  w.p6[3] = p4s;
  w.p6[4] = s12;
  w.p6[5] = s23;
  w.box.integral(w.res, 1.0, w.m4, w.p6);
  return w.res[0];
}

}  // namespace ruxa::ggzh
