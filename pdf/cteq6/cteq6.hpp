// The CTEQ6 parton densities: selection and loading of a grid table by set
// number, and the interpolation of f(x, Q) in x^0.3 and ln ln(Q/Lambda).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "common/simd.hpp"
#include "pdf/cteq6/node_lookup.hpp"
#include "pdf/cteq6/polint.hpp"
#include "pdf/cteq6/records.hpp"

namespace ruxa {

class Cteq6 {
 public:
  // Table files are opened from `dir` (empty: the working directory). The
  // one-time warning for a parton number outside the table goes to
  // `messages`; `pause` serves the edge interpolation's guard against equal
  // abscissae, which the grid checks of the reader keep out of reach.
  // No table is loaded until setctq6 selects a set.
  Cteq6(std::ostream& messages, const Pause& pause, std::filesystem::path dir = {});
  Cteq6(const Cteq6&) = delete;
  Cteq6& operator=(const Cteq6&) = delete;

  // Makes the table of set `iset` the loaded one; a repeated call with the
  // loaded set only compares. Sets 1-4 are "cteq6m.tbl", "cteq6d.tbl",
  // "cteq6l.tbl", "cteq6l1.tbl"; 100-140 "cteq6m100.tbl"... ; 200-240
  // "ctq61.00.tbl"... Throws PdfError (standard output) for any other set
  // number, a file that cannot be opened, a path that is not a regular file
  // (folder, named pipe, device; links are followed), a table that cannot be
  // read (see readtbl) or memory that runs out; the loaded table is kept then.
  void setctq6(std::int32_t iset);

  // f(x, Q) of parton `iparton` (0 gluon, 1 up, 2 down, 3-5 strange, charm,
  // bottom, negative for the antiquarks), never negative. Throws PdfError
  // (standard output) for x outside [0, 1] or q not above Lambda of the table.
  // A parton outside -NfMx..NfMx gives 0, with a warning on the first such call.
  double ctq6pdf(std::int32_t iparton, double x, double q) const;

  // The range check of every ctq6pdf entry: throws PdfError (standard output)
  // for x outside [0, 1] or q not above Lambda of the table.
  void check_point(double x, double q) const;

  // ctq6pdf of the partons -5..5 at one x and q, into f[i + 5]: the same
  // values, messages and order of checks as eleven ctq6pdf calls, with the
  // position of (x, q) in the grid found once.
  void ctq6pdf_partons(double x, double q, std::span<double, 11> f) const;

  // ctq6pdf_partons at (x1, q) into f1, then at (x2, q) into f2, with the
  // position of q in the grid found once: the same values, messages and order
  // of checks as the two calls.
  void ctq6pdf_partons_pair(double x1, double x2, double q, std::span<double, 11> f1,
                            std::span<double, 11> f2) const;

  // The interpolated grid value, which may be negative. Throws PdfError
  // (standard output) for x below the first x node or above the last one
  // (beyond a relative tolerance of 1e-5), and PdfError for a parton outside
  // the table.
  double partonx6(std::int32_t iparton, double x, double q) const;

  // File name of a set number, or nothing for a number outside 1-4, 100-140, 200-240.
  static std::optional<std::string> table_file_name(std::int32_t iset);

  // The loaded table (all zero before the first setctq6).
  const Ctqpar1& ctqpar1() const { return table_->ctqpar1; }
  const Ctqpar2& ctqpar2() const { return table_->ctqpar2; }
  const Qcdtable& qcdtable() const { return table_->qcdtable; }
  const Xqrange& xqrange() const { return table_->xqrange; }
  const Masstbl& masstbl() const { return table_->masstbl; }
  // x^0.3 of the x nodes of the loaded table, xvpow[0] = 0.
  const std::array<double, kCteq6MaxNx + 1>& xvpow() const { return xvpow_; }
  // Set number of the loaded table, -987 before the first load.
  std::int32_t isetold() const { return isetold_; }

 private:
  void require_table() const;
  // The place of (x, q) in the grid: the bracketing nodes and the constants of
  // the closed four-node forms, shared by every parton at that point.
  struct Cell {
    double x, ss, tt;
    double c1, c2, c3, c4, c5, c6, s23, sy2, sy3;
    double t12, t13, t23, t24, t34, ty2, ty3, tmp1, tmp2, tdet;
    std::int32_t jlx, jx, jlq, jq;
  };
  // The partons -5..5 at x, q from the Q part of the cell found for q.
  void partons_at(const Cell& at_q, double x, double q, std::span<double, 11> f) const;
  // Throws PdfError (standard output) for x below the first or above the last x node.
  Cell locate(double x, double q) const;
  // The Q part of the cell (tt, the Q bracket and its constants), then the x
  // part added to a copy of it.
  Cell locate_q(double q) const;
  Cell locate_x(const Cell& at_q, double x) const;
  // The steps of locate: the x bracket (jlx, jx), the constants of the
  // interior x form, the Q bracket (jlq, jq) and the constants of the
  // interior Q form.
  void bracket_x(Cell& cell) const;
  void x_weights(Cell& cell) const;
  void bracket_q(Cell& cell) const;
  void q_weights(Cell& cell) const;
  // The interpolated value of one parton at a located point, which may be negative.
  double evaluate(const Cell& cell, std::int32_t iparton) const;
  // True when an edge interpolation at this point would meet two equal
  // abscissae (and so the pause): the all-partons path then evaluates parton
  // by parton, so that pauses come in the order of the single-parton calls.
  bool edge_degenerate(const Cell& cell) const;
  // evaluate() of the partons first, first+1, ..., first+count-1 (count at
  // most 8) in one pass over the grid: the same operations in the same order
  // for each parton, so every value is bit for bit that of evaluate().
  // It is also compiled for AVX2 (no fused multiply-add: the same roundings),
  // chosen at load time where the processor has it.
  RUXA_AVX2_CLONE void evaluate_blocks(const Cell& cell, std::int32_t first, std::int32_t count,
                                       std::span<double, 8> out) const;

  static constexpr std::int32_t kNoSet = -987;

  std::ostream* messages_;
  Pause pause_;
  std::filesystem::path dir_;
  std::unique_ptr<Cteq6Table> table_;
  std::array<double, kCteq6MaxNx + 1> xvpow_{};
  NodeLookup x_lookup_;  // the x bracket in the loaded table's x grid
  std::int32_t isetold_ = kNoSet;
  mutable std::atomic<bool> warn_{true};
};

}  // namespace ruxa
