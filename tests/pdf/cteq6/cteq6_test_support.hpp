// Helpers of the CTEQ6 tests: small tables written in the layout of the
// CTEQ6 grid files, an independent four-point Lagrange interpolation, and an
// independent read of the numbers of a real table file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ruxa::test {

struct SmallTable {
  double lambda = 0.2;
  std::int32_t iorder = 2;
  std::int32_t nfl = 5;
  std::vector<double> xv = {0.0, 0.01, 0.05, 0.1, 0.3, 0.6, 1.0};
  std::vector<double> q = {1.3, 2.0, 5.0, 10.0, 50.0, 100.0};
  std::int32_t nfmx = 2;
  // f(parton, x, Q) for the partons -nfmx..2 of the blocks.
  std::function<double(int, double, double)> f = [](int, double, double) { return 1.0; };
  // Grid values written; -1 writes all of them.
  long long values_written = -1;
  // Overrides of the NX, NT, NfMx line, when set.
  std::string sizes_line;
  std::string heading = " Parton Distribution Table : small test table";
};

// The table as text. NX, NT are those of xv and q unless sizes_line is set.
std::string small_table_text(const SmallTable& t);

// The polynomial of degree 3 through (xs[i], ys[i]) at x, in Lagrange form.
double lagrange4(const double* xs, const double* ys, double x);

// All numbers of a real table file after its last text line, plus its Q and x grids.
struct RealTable {
  double lambda = 0.0;
  int nx = 0, nt = 0, nfmx = 0;
  std::vector<double> q;       // Q nodes
  std::vector<double> xv;      // x nodes
  std::vector<double> fgrid;   // grid values in file order
  // f at x node ix, Q node iq, parton p (-nfmx..2) as it stands in the file.
  double node(int p, int iq, int ix) const {
    return fgrid[static_cast<std::size_t>(((p + nfmx) * (nt + 1) + iq) * (nx + 1) + ix)];
  }
};
RealTable read_real_table(const std::filesystem::path& file);

// Shortest round-trip text of a double.
std::string text_of(double v);

}  // namespace ruxa::test
