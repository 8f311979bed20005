/*
 * Evaluates all members of a set at one (x, Q) in a single pass. Both factories feed the members
 * in order through add, which takes the shared knots from member 0 and interleaves the knot data
 * of each member. A query goes through values_at, which checks the point, then interpolates inside
 * the grid or applies the set's extrapolation rule outside it. The raw values land in a work area
 * owned by the calling thread, and the two public forms copy them out in their own layout with
 * each member's positivity rule applied.
 */
#include "pdf/lhapdf/member_set.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "common/error.hpp"
#include "common/simd.hpp"
#include "pdf/lhapdf/lhapdf_reader.hpp"
#include "pdf/lhapdf/number_text.hpp"
#include "pdf/lhapdf/set_files.hpp"

namespace ruxa::lhagrid {

namespace {

// The same formulas as the single-member grid, written out here so that each
// member sees exactly the same operations in the same order.
double line(double x, double xl, double xh, double yl, double yh) {
  return yl + (x - xl) / (xh - xl) * (yh - yl);
}

double edge_line(double t, double tl, double th, double yl, double yh) {
  // Both values must exceed 1e-3 for the line in ln y, which keeps the logarithms away from zero
  // and negative values. Halfway between 1 and 4 it gives exp(0.5 ln 4) = 2, where the plain line
  // below gives 2.5. The callers also pass t outside [tl, th], and the same formulas then
  // extrapolate.
  if (yl > 1e-3 && yh > 1e-3) {
    return std::exp(std::log(yl) + (t - tl) / (th - tl) * (std::log(yh) - std::log(yl)));
  }
  return yl + (t - tl) / (th - tl) * (yh - yl);
}

// The member-independent numbers of a log-cubic interpolation.
struct Weights {
  // tx is the position in the x cell as a fraction in ln x, with its powers. d0, d1 and d2 are the
  // widths in ln Q^2 of the interval below, the bracketing one and the one above. The h values are
  // the Hermite weights of the two end values and the two end slopes.
  double tx, tx2, tx3, d0, d1, d2, h00, h10, h01, h11;
};

enum class Edge { lower, upper, none };

// One parton of every member: the cubics in ln x at up to four Q knots (cll,
// cl, ch, chh, coefficients c[j * nm + m]; cll or chh unused at a subgrid
// edge), then the Hermite form in ln Q^2. Compiled also for AVX2, without
// fused operations (-ffp-contract=off), so that the vector lanes round as the
// scalar code does.
RUXA_AVX2_CLONE void hermite(Edge edge, const double* __restrict cll,
                                                               const double* __restrict cl,
                                                               const double* __restrict ch,
                                                               const double* __restrict chh, std::size_t nm,
                                                               const Weights& wt, double* __restrict out) {
  const double tx = wt.tx, tx2 = wt.tx2, tx3 = wt.tx3;
  const double d0 = wt.d0, d1 = wt.d1, d2 = wt.d2;
  const double h00 = wt.h00, h10 = wt.h10, h01 = wt.h01, h11 = wt.h11;
  auto cubic = [&](const double* __restrict c, std::size_t m) {
    return c[m] * tx3 + c[nm + m] * tx2 + c[2 * nm + m] * tx + c[3 * nm + m];
  };
  switch (edge) {
    case Edge::lower:
      for (std::size_t m = 0; m < nm; ++m) {
        const double vl = cubic(cl, m);
        const double vh = cubic(ch, m);
        const double vhh = cubic(chh, m);
        const double vdl = vh - vl;
        // Slopes are per unit of t, hence the factor d1. With no knot below, the lower slope is
        // the plain difference across the interval. The product with 1 / d2 is not the same as a
        // division once rounded, so rewriting it could change the last bit.
        const double vdh = (vdl + (vhh - vh) * d1 * (1 / d2)) / 2;
        out[m] = h00 * vl + h10 * vdl + h01 * vh + h11 * vdh;
      }
      break;
    case Edge::upper:
      for (std::size_t m = 0; m < nm; ++m) {
        const double vl = cubic(cl, m);
        const double vh = cubic(ch, m);
        const double vll = cubic(cll, m);
        const double vdh = vh - vl;
        const double vdl = (vdh + (vl - vll) * d1 * (1 / d0)) / 2;
        out[m] = h00 * vl + h10 * vdl + h01 * vh + h11 * vdh;
      }
      break;
    case Edge::none:
      for (std::size_t m = 0; m < nm; ++m) {
        const double vl = cubic(cl, m);
        const double vh = cubic(ch, m);
        const double vll = cubic(cll, m);
        const double vhh = cubic(chh, m);
        // Each end slope is the mean of the differences on its two sides, the outer one rescaled
        // to this interval's width. With vll = 1, vl = 2, vh = 4, d0 = 0.5 and d1 = 1, vdl is (2 +
        // 1 * 1 * 2) / 2 = 2.
        const double vdl = ((vh - vl) + (vl - vll) * d1 * (1 / d0)) / 2;
        const double vdh = ((vh - vl) + (vhh - vh) * d1 * (1 / d2)) / 2;
        out[m] = h00 * vl + h10 * vdl + h01 * vh + h11 * vdh;
      }
      break;
  }
}

// The same at a Q knot (t = 0): the Hermite weights are h00 = 1 and +0, so the
// form is the cubic in ln x of that knot's row, the same value (a zero keeps
// the sign of the row's cubic). A quarter of the arithmetic and of the
// coefficients read.
RUXA_AVX2_CLONE void knot_row(const double* __restrict cl, std::size_t nm, const Weights& wt,
                              double* __restrict out) {
  const double tx = wt.tx, tx2 = wt.tx2, tx3 = wt.tx3;
  for (std::size_t m = 0; m < nm; ++m) out[m] = cl[m] * tx3 + cl[nm + m] * tx2 + cl[2 * nm + m] * tx + cl[3 * nm + m];
}

// The per-thread work area of the extrapolation: grows to the largest set used.
double* work_area(std::size_t n) {
  thread_local std::vector<double> area;
  // The area never shrinks and is not cleared, so it may hold values of an earlier point or set. A
  // later call on the thread returns the same memory, or moves it when it has to grow.
  if (area.size() < n) area.resize(n);
  return area.data();
}

}  // namespace

MemberSet MemberSet::open(std::string_view name, std::string_view pdfpath) {
  const SetFiles set = open_set(name, data_path(pdfpath));
  const long long n = set.settings.integer_or("NumMembers", 1);
  if (n < 1) {
    throw PdfError("LHAPDF set '" + set.name + "' has no members (NumMembers " + number_text(n) + " in " +
                   set.settings.origin("NumMembers") + ")");
  }
  // Every file present before the first is read: the first missing one is named.
  for (long long m = 0; m < n; ++m) member_file(set, static_cast<int>(m));

  MemberSet s;
  s.name_ = set.name;
  // These are the set-level settings. The header entries of single members reach this object only
  // through the rules stored in their grids.
  s.settings_ = set.settings;
  s.nm_ = static_cast<std::size_t>(n);
  LhapdfReader reader;
  reader.setpdfpath(pdfpath);
  reader.initpdfsetbyname(name);
  for (std::size_t m = 0; m < s.nm_; ++m) {
    // One reader serves all members. The next initpdf replaces its grid, so add has to copy what
    // it needs before the loop goes on.
    reader.initpdf(static_cast<int>(m));
    s.add(*reader.grid(), m);
  }
  return s;
}

MemberSet MemberSet::from_grids(const std::vector<Grid>& members, std::string name, Settings settings) {
  if (members.empty()) throw PdfError("LHAPDF set '" + name + "' has no members");
  MemberSet s;
  s.name_ = std::move(name);
  s.settings_ = std::move(settings);
  s.nm_ = members.size();
  for (std::size_t m = 0; m < members.size(); ++m) s.add(members[m], m);
  return s;
}

// Takes the knots from member 0 and the knot data of member m into the
// member-fastest layout.
void MemberSet::add(const Grid& g, std::size_t m) {
  const std::size_t nm = nm_;
  // Member 0 has to come first: it fixes the reference knots and sizes every array, and later
  // members only fill their own places.
  if (m == 0) {
    xs_ = g.xs_;
    lnxs_ = g.lnxs_;
    q2s_ = g.q2s_;
    lnq2s_ = g.lnq2s_;
    q_first_ = g.q_first_;
    q_last_ = g.q_last_;
    slots_ = g.slots_;
    nfl_ = g.nfl_;
    extrapolation_ = g.extrapolation_;
    central_.assign(1, g);
    files_.assign(nm, std::string());
    force_positive_.assign(nm, 0);
    values_.assign(g.values_.size() * nm, 0.0);
    coef_.assign(g.coef_.size() * nm, 0.0);
  } else {
    const char* what = nullptr;
    // The knots are compared exactly, without a tolerance, because one bracket search and one set
    // of weights serve every member.
    if (g.xs_ != xs_) {
      what = "x knots";
    } else if (g.q2s_ != q2s_ || g.q_first_ != q_first_ || g.q_last_ != q_last_) {
      what = "Q knots";
    } else if (g.slots_ != slots_) {
      what = "partons";
    } else if (g.extrapolation_ != extrapolation_) {
      what = "extrapolation rule";
    }
    if (what) {
      throw PdfError("LHAPDF member file " + g.file_ + ": its " + what + " differ from those of member 0 (" +
                     files_[0] + "); the members of a set must share them");
    }
  }
  files_[m] = g.file_;
  force_positive_[m] = g.force_positive_;
  // Value i of member m goes to i * nm + m: with 100 members, value 2 of member 3 sits at 203.
  for (std::size_t i = 0; i < g.values_.size(); ++i) values_[i * nm + m] = g.values_[i];
  for (std::size_t i = 0; i < g.coef_.size(); ++i) coef_[i * nm + m] = g.coef_[i];
}

bool MemberSet::has_slot(int slot) const { return std::find(slots_.begin(), slots_.end(), slot) != slots_.end(); }

std::size_t MemberSet::ix_below(double x) const { return knot_below(xs_, x); }

std::size_t MemberSet::iq_below(double q2) const { return knot_below(q2s_, q2); }

bool MemberSet::inside(double x, double q2) const {
  // Both ends count as inside, so a point exactly on the first or last knot is interpolated and
  // not sent to the extrapolation rule.
  return xs_.front() <= x && x <= xs_.back() && q2s_.front() <= q2 && q2 <= q2s_.back();
}

void MemberSet::interpolate(double x, double q2, double* v) const {
  const std::size_t nm = nm_;
  const std::size_t nx = xs_.size();
  const std::size_t nq = q2s_.size();
  const std::size_t ix = ix_below(x);
  const std::size_t iq = iq_below(q2);
  const double lnx = std::log(x);
  const double lnq2 = std::log(q2);
  // A repeated Q knot marks the border of two subgrids, and slopes must not reach across it. With
  // q2s = 1, 4, 4, 9 and iq = 0, both flags are true. The index tests come first in each
  // condition, so knot iq - 1 or iq + 2 is read only where it exists.
  const bool lower_edge = iq == 0 || q2s_[iq] == q2s_[iq - 1];
  const bool upper_edge = iq + 1 == nq - 1 || q2s_[iq + 1] == q2s_[iq + 2];

  // A subgrid with just two Q knots offers no neighbour for a slope, so the values are
  // interpolated linearly in ln x and then in ln Q^2.
  if (lower_edge && upper_edge) {
    for (std::size_t k = 0; k < nfl_; ++k) {
      const double* ll = &values_[((iq * nx + ix) * nfl_ + k) * nm];
      const double* lh = &values_[((iq * nx + ix + 1) * nfl_ + k) * nm];
      const double* hl = &values_[(((iq + 1) * nx + ix) * nfl_ + k) * nm];
      const double* hh = &values_[(((iq + 1) * nx + ix + 1) * nfl_ + k) * nm];
      for (std::size_t m = 0; m < nm; ++m) {
        const double fl = line(lnx, lnxs_[ix], lnxs_[ix + 1], ll[m], lh[m]);
        const double fh = line(lnx, lnxs_[ix], lnxs_[ix + 1], hl[m], hh[m]);
        v[k * nm + m] = line(lnq2, lnq2s_[iq], lnq2s_[iq + 1], fl, fh);
      }
    }
    return;
  }

  Weights w{};
  w.tx = (lnx - lnxs_[ix]) / (lnxs_[ix + 1] - lnxs_[ix]);
  w.tx2 = w.tx * w.tx;
  w.tx3 = w.tx2 * w.tx;
  w.d1 = lnq2s_[iq + 1] - lnq2s_[iq];
  // A missing neighbour leaves its width at 0. That is harmless only because hermite does not
  // divide by d0 at a lower edge or by d2 at an upper edge.
  w.d0 = lower_edge ? 0.0 : lnq2s_[iq] - lnq2s_[iq - 1];
  w.d2 = upper_edge ? 0.0 : lnq2s_[iq + 2] - lnq2s_[iq + 1];
  const double t = (lnq2 - lnq2s_[iq]) / w.d1;
  const double t2 = t * t;
  const double t3 = t2 * t;
  // At t = 0.5 the weights are 0.5, 0.125, 0.5 and -0.125 in this order. h00 and h01 add up to 1,
  // so equal end values with zero slopes give back that value.
  w.h00 = 2 * t3 - 3 * t2 + 1;
  w.h10 = t3 - 2 * t2 + t;
  w.h01 = -2 * t3 + 3 * t2;
  w.h11 = t3 - t2;
  const Edge edge = lower_edge ? Edge::lower : upper_edge ? Edge::upper : Edge::none;

  // Each Q knot has nx - 1 cells in x, one fewer than its knots, and every cell holds four
  // coefficients per parton and member.
  auto cell = [&](std::size_t jq, std::size_t k) { return &coef_[((jq * (nx - 1) + ix) * nfl_ + k) * 4 * nm]; };
  if (t == 0.0) {
    for (std::size_t k = 0; k < nfl_; ++k) knot_row(cell(iq, k), nm, w, v + k * nm);
    return;
  }
  for (std::size_t k = 0; k < nfl_; ++k) {
    const double* cll = lower_edge ? nullptr : cell(iq - 1, k);
    const double* chh = upper_edge ? nullptr : cell(iq + 2, k);
    hermite(edge, cll, cell(iq, k), cell(iq + 1, k), chh, nm, w, v + k * nm);
  }
}

// Continues each value below the first x knot along the line through the first two knots. It
// overwrites the first 2 * n values of work, so v must lie outside them.
void MemberSet::extrapolate_x(double x, double q2, double* v, double* work) const {
  const std::size_t n = nfl_ * nm_;
  double* f0 = work;
  double* f1 = work + n;
  interpolate(xs_[0], q2, f0);
  interpolate(xs_[1], q2, f1);
  const double lnx = std::log(x);
  for (std::size_t i = 0; i < n; ++i) v[i] = edge_line(lnx, lnxs_[0], lnxs_[1], f0[i], f1[i]);
}

// Outside the grid with the continuation rule (see Grid::continuation): work
// holds six arrays of nfl * nm values.
void MemberSet::continuation(double x, double q, double q2, double* v, double* work) const {
  if (x > xs_.back()) outside(x, q, "x lies above the last x knot");
  const std::size_t n = nfl_ * nm_;
  const bool x_low = x < xs_.front();
  const std::size_t nq = q2s_.size();
  if (q2 > q2s_.back()) {
    const double lnq2 = std::log(q2);
    const double q2top = q2s_[nq - 1];
    const double q2next = q2s_[nq - 2];
    double* a = work;
    double* b = work + n;
    auto at_x = [&](double xa, double* out) {
      interpolate(xa, q2top, a);
      interpolate(xa, q2next, b);
      // The top knot is the starting point and the one below it the second, so the fraction is
      // negative above the grid. One spacing above the top, values 4 and 2 continue to 8 on the
      // logarithmic branch.
      for (std::size_t i = 0; i < n; ++i) out[i] = edge_line(lnq2, lnq2s_[nq - 1], lnq2s_[nq - 2], a[i], b[i]);
    };
    if (!x_low) {
      at_x(x, v);
      return;
    }
    // at_x overwrites a and b on each call, so its two results are kept in the third and fourth
    // arrays.
    double* e0 = work + 2 * n;
    double* e1 = work + 3 * n;
    at_x(xs_[0], e0);
    at_x(xs_[1], e1);
    const double lnx = std::log(x);
    for (std::size_t i = 0; i < n; ++i) v[i] = edge_line(lnx, lnxs_[0], lnxs_[1], e0[i], e1[i]);
    return;
  }
  if (q2 < q2s_.front()) {
    const double q2min = q2s_.front();
    double* f0 = work + 2 * n;
    double* f1 = work + 3 * n;
    if (x_low) {
      extrapolate_x(x, q2min, f0, work);
      extrapolate_x(x, 1.01 * q2min, f1, work);
    } else {
      interpolate(x, q2min, f0);
      interpolate(x, 1.01 * q2min, f1);
    }
    for (std::size_t i = 0; i < n; ++i) {
      // a estimates the logarithmic slope in Q^2 from a 1 % step, bounded below by -2.5. Where f0
      // is nearly zero the ratio would be meaningless and a is 1. With f0 = 1 and f1 = 1.02, a is
      // 2; at half of q2min the exponent is 2 * 0.5 + 1 - 0.5 = 1.5 and v is about 0.354. The
      // exponent tends to 1 as Q^2 goes to 0, so v vanishes there.
      const double a = std::abs(f0[i]) >= 1e-5 ? std::max(-2.5, (f1[i] - f0[i]) / f0[i] / 0.01) : 1.0;
      v[i] = f0[i] * std::pow(q2 / q2min, a * q2 / q2min + 1 - q2 / q2min);
    }
    return;
  }
  // Only x below the grid with Q^2 inside its range is left here.
  extrapolate_x(x, q2, v, work);
}

void MemberSet::outside(double x, double q, const char* why) const {
  throw PdfError("LHAPDF set " + name_ + " (" + number_text(nm_) + " members): the point x = " + number_text(x) +
                 ", Q = " + number_text(q) + " lies outside the grid x = " + number_text(xs_.front()) + " ... " +
                 number_text(xs_.back()) + ", Q = " + number_text(q_first_) + " ... " + number_text(q_last_) +
                 " (" + why + ")");
}

const double* MemberSet::values_at(double x, double q) const {
  // Written as a negated condition so that a NaN is refused too; the test of q2 below works the
  // same way.
  if (!(x > 0.0 && x <= 1.0)) {
    throw PdfError("LHAPDF set " + name_ + ": momentum fraction x = " + number_text(x) + " lies outside (0, 1]");
  }
  const double q2 = q * q;
  if (!(q2 < std::numeric_limits<double>::infinity())) {
    throw PdfError("LHAPDF set " + name_ + ": scale Q = " + number_text(q) + " is not a finite number");
  }
  const std::size_t n = nfl_ * nm_;
  // The first n values are the result and the rest is scratch. The returned pointer therefore
  // holds good only until the next evaluation on this thread.
  double* v = work_area(7 * n);
  double* work = v + n;
  if (inside(x, q2)) {
    interpolate(x, q2, v);
  } else {
    switch (extrapolation_) {
      case Extrapolation::error:
        // outside does not return, so control cannot fall into the next case.
        outside(x, q, "the set's extrapolator is 'error'");
      case Extrapolation::nearest:
        interpolate(std::clamp(x, xs_.front(), xs_.back()), std::clamp(q2, q2s_.front(), q2s_.back()), v);
        break;
      case Extrapolation::continuation:
        continuation(x, q, q2, v, work);
        break;
    }
  }
  return v;
}

namespace {

// Rule 1 raises negative values to 0 and rule 2 raises anything below 1e-10 to 1e-10, zero
// included. Other rules leave y as it is.
double positive(double y, int rule) {
  if (rule == 1) {
    if (y < 0.0) y = 0.0;
  } else if (rule == 2) {
    if (y < 1e-10) y = 1e-10;
  }
  return y;
}

}  // namespace

void MemberSet::xfxq(double x, double q, std::span<PartonArray> f) const {
  if (f.size() != nm_) {
    throw PdfError("LHAPDF set " + name_ + ": " + number_text(f.size()) + " density arrays for " +
                   number_text(nm_) + " members");
  }
  const double* v = values_at(x, q);
  for (std::size_t m = 0; m < nm_; ++m) {
    PartonArray& out = f[m];
    // Partons the set does not store stay exactly 0, even under rule 2, since the floor is applied
    // to stored ones alone.
    out.fill(0.0);
    const int rule = force_positive_[m];
    for (std::size_t k = 0; k < nfl_; ++k) out[static_cast<std::size_t>(slots_[k])] = positive(v[k * nm_ + m], rule);
  }
}

void MemberSet::xfxq_by_parton(double x, double q, std::span<double> f) const {
  constexpr std::size_t kSlots = std::tuple_size_v<PartonArray>;
  if (f.size() != kSlots * nm_) {
    throw PdfError("LHAPDF set " + name_ + ": " + number_text(f.size()) + " density values for " +
                   number_text(nm_) + " members");
  }
  const double* v = values_at(x, q);
  // The slots the set does not store are 0.
  std::array<bool, kSlots> stored{};
  for (std::size_t k = 0; k < nfl_; ++k) stored[static_cast<std::size_t>(slots_[k])] = true;
  for (std::size_t j = 0; j < kSlots; ++j)
    if (!stored[j]) std::fill(f.begin() + static_cast<std::ptrdiff_t>(j * nm_), f.begin() + static_cast<std::ptrdiff_t>((j + 1) * nm_), 0.0);
  // One positivity rule for all members (the usual case): a select per value, in a loop that vectorises.
  const int rule = force_positive_[0];
  // Reading the first rule is valid because both factories refuse a set without members.
  const bool uniform = std::all_of(force_positive_.begin(), force_positive_.end(), [&](int r) { return r == rule; });
  for (std::size_t k = 0; k < nfl_; ++k) {
    double* __restrict out = f.data() + static_cast<std::size_t>(slots_[k]) * nm_;
    const double* __restrict in = v + k * nm_;
    if (uniform && rule == 0) {
      std::copy(in, in + nm_, out);
    } else if (uniform && rule == 1) {
      for (std::size_t m = 0; m < nm_; ++m) out[m] = in[m] < 0.0 ? 0.0 : in[m];
    } else {
      // Takes a uniform rule 2 as well as members with differing rules.
      for (std::size_t m = 0; m < nm_; ++m) out[m] = positive(in[m], force_positive_[m]);
    }
  }
}

}  // namespace ruxa::lhagrid
