// All members of an LHAPDF 6 set at once, for quantities computed member by
// member (PDF uncertainties).
//
// The members of a set share their x and Q knots, and the log-cubic
// interpolation of a grid is linear in the knot values (the cubic
// coefficients are linear in them too). So the bracket search, the logarithms,
// the positions in the cells and the Hermite weights are computed once per
// (x, Q) and applied to the knot data of every member; the positivity rule of
// each member follows. The knot data are stored with the member index fastest,
// so that one (x, Q) reads contiguous memory and the member loop vectorises.
//
// Every member's value is bit-identical to that member read alone by the own
// reader (Grid::xfxq): the same operations in the same order, member by member.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/lhapdf/grid.hpp"
#include "pdf/lhapdf/info.hpp"
#include "pdf/parton_array.hpp"

namespace ruxa::lhagrid {

class MemberSet {
 public:
  // Reads every member 0 ... NumMembers-1 of the set `name` through the own
  // reader (a non-blank `pdfpath` is the one folder searched, as in
  // LhapdfReader::setpdfpath). Throws PdfError for a set with no members
  // (NumMembers below 1), naming the first missing member file before any is
  // read, and for members whose knots, partons or extrapolation rule differ
  // from member 0's.
  static MemberSet open(std::string_view name, std::string_view pdfpath);
  // The members in order (member 0 first), already read with their rules;
  // `settings` are the set's (ErrorType, ErrorConfLevel, ...).
  static MemberSet from_grids(const std::vector<Grid>& members, std::string name, Settings settings);

  std::size_t size() const { return nm_; }
  const std::string& name() const { return name_; }
  // Defaults, lhapdf.conf and the set's .info.
  const Settings& settings() const { return settings_; }
  const std::string& file(std::size_t member) const { return files_[member]; }
  bool has_slot(int slot) const;

  // x*f(x, Q) of every member: f[m] equals Grid::xfxq of member m bit for
  // bit; throws PdfError where a member alone would. f.size() must equal size(). Allocates nothing
  // after the first call on a thread (a per-thread work area grows once).
  void xfxq(double x, double q, std::span<PartonArray> f) const;
  // The same values parton by parton, the member index fastest: slot k of
  // member m at f[k * size() + m] (13 slots, the PartonArray order), so that
  // sums over partons per member run over contiguous members.
  // f.size() must equal 13 * size().
  void xfxq_by_parton(double x, double q, std::span<double> f) const;
  // Member 0 alone, through its own grid (the values xfxq gives member 0):
  // the set's central member, for the integrations that steer on it.
  void xfxq_central(double x, double q, PartonArray& f) const { central_.front().xfxq(x, q, f); }

 private:
  MemberSet() = default;
  void add(const Grid& g, std::size_t m);

  std::size_t ix_below(double x) const;
  std::size_t iq_below(double q2) const;
  bool inside(double x, double q2) const;
  // Values of stored parton k of member m at v[k * nm + m].
  void interpolate(double x, double q2, double* v) const;
  void extrapolate_x(double x, double q2, double* v, double* work) const;
  void continuation(double x, double q, double q2, double* v, double* work) const;
  [[noreturn]] void outside(double x, double q, const char* why) const;
  // The stored partons of every member at (x, Q), v[k * nm + m], before the positivity rule.
  const double* values_at(double x, double q) const;

  std::string name_;
  Settings settings_;
  std::vector<std::string> files_;
  std::vector<int> force_positive_;  // per member
  std::vector<Grid> central_;        // member 0's own grid (one element)
  Extrapolation extrapolation_ = Extrapolation::continuation;

  std::size_t nm_ = 0, nfl_ = 0;
  std::vector<double> xs_, lnxs_, q2s_, lnq2s_;
  double q_first_ = 0.0, q_last_ = 0.0;
  std::vector<int> slots_;
  // f at (ix, iq) for parton k of member m: values_[((iq * nx + ix) * nfl + k) * nm + m]
  std::vector<double> values_;
  // coefficient j of the cubic of interval ix at Q knot iq for parton k of
  // member m: coef_[(((iq * (nx - 1) + ix) * nfl + k) * 4 + j) * nm + m]
  std::vector<double> coef_;
};

}  // namespace ruxa::lhagrid
