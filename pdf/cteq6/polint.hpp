// Polynomial interpolation by Neville's algorithm, and the operator pause it
// makes when two abscissae coincide.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <span>
#include <string_view>

namespace ruxa {

// The interactive pause of a degenerate interpolation: tells the operator what
// happened on `err` and waits for one line on `in`. When `in` has ended (batch
// runs), waiting would never end: wait() throws PdfError instead.
class Pause {
 public:
  Pause(std::istream& in, std::ostream& err) : in_(&in), err_(&err) {}
  void wait(std::string_view what) const;

 private:
  std::istream* in_;
  std::ostream* err_;
};

// Value at x of the polynomial of degree n-1 through the n points (xa, ya),
// n = 1..10 (PdfError otherwise, or when the spans differ in length). dy
// receives the last correction added, an error estimate (0 for n = 1).
// Two equal abscissae make a division by zero: `pause` is waited for first,
// then the interpolation goes on with the non-finite quotient.
double polint(std::span<const double> xa, std::span<const double> ya, double x, double& dy, const Pause& pause);

inline constexpr std::int32_t kPolintMaxPoints = 10;

}  // namespace ruxa
