// One member of an LHAPDF 6 set in the "lhagrid1" format, and its evaluation:
// log-cubic interpolation inside the grid, the set's extrapolation rule
// outside, then the set's positivity rule.
//
// File layout: a header of `key: value` settings up to the first "---", then
// blocks each closed by "---". A block is a line of x knots, a line of Q knots,
// a line of parton ids, then one row per (x, Q) pair (x slowest, Q fastest)
// with one column per id. All blocks share the x knots; each block is a Q
// subgrid, and neighbouring blocks repeat their boundary Q.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/lhapdf/info.hpp"
#include "pdf/parton_array.hpp"

namespace ruxa::lhagrid {

// The largest |x f| a member file may hold: far above any physical density,
// far below what would make a cross section meaningless.
inline constexpr double kMaxDensity = 1e10;

// What happens to a point outside the grid.
enum class Extrapolation { continuation, nearest, error };

class MemberSet;

// Index of the knot below v: the first knot greater than v, minus one, at
// most n - 2. On a subgrid boundary this picks the upper block's first knot.
inline std::size_t knot_below(const std::vector<double>& knots, double v) {
  const auto it = std::upper_bound(knots.begin(), knots.end(), v);
  const std::size_t i = static_cast<std::size_t>(it - knots.begin());
  return std::min(i == 0 ? 0 : i - 1, knots.size() - 2);
}

class Grid {
 public:
  // Reads the member file content `text`; `file` names it in messages.
  // Throws PdfError on a malformed or truncated file, knots that do not
  // increase strictly, and values that are not finite or exceed kMaxDensity.
  static Grid parse(std::string_view text, std::string file);
  // Reads and parses the member file `path`: only a regular file, read no
  // further than its declared knots need (so a corrupt or hostile file cannot
  // exhaust memory); running out of memory is a PdfError too.
  static Grid read(const std::filesystem::path& path);

  // The settings of the member's header.
  const Settings& header() const { return header_; }
  const std::string& file() const { return file_; }

  // The rules from the settings cascade (conf, .info, header). force_positive:
  // 0 keeps values, 1 sets negative values to 0, 2 raises values below 1e-10 to 1e-10.
  void set_rules(Extrapolation extrapolation, int force_positive);

  // x*f(x, Q) of every parton into f in the PartonArray layout (the grid is
  // searched at Q^2 = Q*Q); partons the set lacks give 0. Throws PdfError for
  // x outside (0, 1], a non-finite Q, x above the last knot, and any point
  // outside the grid of an `error` set. No allocation unless it throws.
  void xfxq(double x, double q, PartonArray& f) const;

  // True when the set holds the parton of array slot `slot` (0..12).
  bool has_slot(int slot) const;
  double x_min() const { return xs_.front(); }
  double x_max() const { return xs_.back(); }
  double q2_min() const { return q2s_.front(); }
  double q2_max() const { return q2s_.back(); }

 private:
  // Reads the knots and coefficients of its members directly.
  friend class MemberSet;

  // Values per stored parton k (0..nfl-1).
  using Values = std::array<double, 13>;

  class Parser;
  Grid() = default;
  void build_coefficients();

  std::size_t ix_below(double x) const;
  std::size_t iq_below(double q2) const;
  bool inside(double x, double q2) const;
  // The cubic in ln x on interval ix at Q knot iq, parameter t.
  double cubic(std::size_t k, std::size_t ix, std::size_t iq, double t, double t2, double t3) const;
  void interpolate(double x, double q2, Values& v) const;
  void extrapolate_x(double x, double q2, Values& v) const;
  void continuation(double x, double q, double q2, Values& v) const;
  [[noreturn]] void outside(double x, double q, const char* why) const;

  std::string file_;
  Settings header_;
  Extrapolation extrapolation_ = Extrapolation::continuation;
  int force_positive_ = 0;

  std::vector<double> xs_, lnxs_;    // x knots
  std::vector<double> q2s_, lnq2s_;  // Q^2 knots of all blocks, boundary duplicates included
  double q_first_ = 0.0, q_last_ = 0.0;  // the Q knots at the ends, as written in the file
  std::vector<int> slots_;           // array slot of each stored parton
  std::size_t nfl_ = 0;
  // f at (ix, iq) for parton k: values_[(iq * nx + ix) * nfl + k]
  std::vector<double> values_;
  // cubic coefficients a, b, c, d of interval ix at Q knot iq for parton k:
  // coef_[((iq * (nx - 1) + ix) * nfl + k) * 4 + 0..3]
  std::vector<double> coef_;
};

}  // namespace ruxa::lhagrid
