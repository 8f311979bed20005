// The loaded CTEQ6 grid table: five records filled by the table reader and
// read by the interpolation, plus the x powers prepared from the x grid.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ruxa {

// Fixed sizes of the grid records.
inline constexpr std::int32_t kCteq6MaxNx = 96;        // highest x-grid index
inline constexpr std::int32_t kCteq6MaxNt = 20;        // highest Q-grid index
inline constexpr std::size_t kCteq6MaxValues = 15360;   // grid values

// The interpolation runs in x^cteq6_x_power and ln ln(Q/Lambda).
inline constexpr double kCteq6XPower = 0.3;
// Smallest accepted difference of neighbouring nodes in either variable.
inline constexpr double kCteq6MinNodeGap = 1e-9;
// Largest accepted magnitude of a grid value.
inline constexpr double kCteq6MaxGridMagnitude = 1e10;

// The grid (`ctqpar1`). fgrid is indexed from 1 in the formulas of the
// interpolation: position j lives at fgrid[j - 1].
struct Ctqpar1 {
  double lamtbl = 0.0;                                // GeV, Lambda of the table
  std::array<double, kCteq6MaxNx + 1> xv{};         // x grid, xv[0..nx]
  std::array<double, kCteq6MaxNt + 1> tv{};         // ln ln(Q/lamtbl) of the Q grid, tv[0..nt]
  std::array<double, kCteq6MaxValues> fgrid{};       // f(x, Q): x fastest, then Q, then parton blocks
};

// Grid sizes (`ctqpar2`).
struct Ctqpar2 {
  std::int32_t nx = 0;    // highest x-grid index
  std::int32_t nt = 0;    // highest Q-grid index
  std::int32_t nfmx = 0;  // highest flavour number of the table
};

// QCD parameters of the table (`qcdtable`).
struct Qcdtable {
  double qcdlam = 0.0;      // GeV, Lambda (equal to lamtbl), the lowest admissible scale
  std::int32_t nfl = 0;     // flavour number
  std::int32_t iorder = 0;  // QCD order
};

// Range of the table (`xqrange`).
struct Xqrange {
  double qini = 0.0;  // GeV, lowest Q
  double qmax = 0.0;  // GeV, highest Q
  double xmin = 0.0;  // lowest x
};

// Quark masses of the table in GeV, in the order of the file (`masstbl`).
struct Masstbl {
  std::array<double, 6> amass{};
};

// Everything one table file provides.
struct Cteq6Table {
  Ctqpar1 ctqpar1;
  Ctqpar2 ctqpar2;
  Qcdtable qcdtable;
  Xqrange xqrange;
  Masstbl masstbl;
};

}  // namespace ruxa
