/*
 * Evaluates at x the polynomial through the given points by Neville's scheme, starting from the
 * nearest point's value and adding one correction per column. The last correction stays in dy as
 * an error estimate. Equal abscissae halt the run at an operator prompt, where end of input
 * becomes a PdfError.
 */
#include "pdf/cteq6/polint.hpp"

#include <array>
#include <cmath>
#include <string>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "pdf/cteq6/message_format.hpp"

namespace ruxa {

void Pause::wait(std::string_view what) const {
  *err_ << what << "\nPress Enter to continue.\n";
  // Flushed before the read, so the prompt is out while the run blocks.
  err_->flush();
  std::string line;
  if (!std::getline(*in_, line)) {
    throw PdfError(std::string(what) + "; standard input ended while the run waited for the operator, so the run stops");
  }
}

double polint(std::span<const double> xa, std::span<const double> ya, double x, double& dy, const Pause& pause) {
  const auto size = xa.size();
  if (size < 1 || size > static_cast<std::size_t>(kPolintMaxPoints) || ya.size() != size) {
    throw PdfError("polint: " + number_text(size) + " abscissae and " +
                   number_text(ya.size()) + " values; it needs 1 to " +
                   number_text(kPolintMaxPoints) + " points with one value each");
  }
  const int n = static_cast<int>(size);

  // Indices 1..n as in the tableau of Neville's algorithm.
  std::array<double, kPolintMaxPoints + 1> c{};
  std::array<double, kPolintMaxPoints + 1> d{};
  auto xa1 = [&](int i) { return xa[static_cast<std::size_t>(i - 1)]; };
  auto ya1 = [&](int i) { return ya[static_cast<std::size_t>(i - 1)]; };

  int ns = 1;
  double dif = std::fabs(x - xa1(1));
  for (int i = 1; i <= n; ++i) {
    const double dift = std::fabs(x - xa1(i));
    // Strict comparison, so of two equally near points the lower index wins.
    if (dift < dif) {
      ns = i;
      dif = dift;
    }
    c[static_cast<std::size_t>(i)] = ya1(i);
    d[static_cast<std::size_t>(i)] = ya1(i);
  }
  double y = ya1(ns);
  ns = ns - 1;
  dy = 0.0;
  for (int m = 1; m <= n - 1; ++m) {
    for (int i = 1; i <= n - m; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      const double ho = xa1(i) - x;
      const double hp = xa1(i + m) - x;
      // c[i + 1] still holds the previous column because i ascends, which lets both arrays be
      // updated in place.
      const double w = c[ui + 1] - d[ui];
      double den = ho - hp;
      if (den == 0.0) {
        pause.wait("polint: two equal abscissae, xa(" + number_text(i) + ") = xa(" +
                   number_text(i + m) + ") = " + number_text(xa1(i)) +
                   ", the interpolation divides by zero (the grid is not strictly increasing)");
      }
      den = w / den;
      d[ui] = hp * den;
      c[ui] = ho * den;
    }
    // With n = 4 and point 2 nearest, ns enters as 1 and the corrections are c[2], d[1], c[1]. At
    // ns = 0 the test always holds, so d[0] is never read.
    if (2 * ns < n - m) {
      dy = c[static_cast<std::size_t>(ns + 1)];
    } else {
      dy = d[static_cast<std::size_t>(ns)];
      ns = ns - 1;
    }
    y = y + dy;
  }
  return y;
}

}  // namespace ruxa
