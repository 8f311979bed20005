/*
 * Writes small grid tables as text and reads table files back into numbers. Both sides use one
 * order of values: partons outermost, then Q nodes, with x nodes running fastest. The writer
 * builds the header and the grid from a SmallTable, whose settings can make the two disagree or
 * cut the grid short. The reader finds its sections by counting text lines, so it depends on the
 * layout having exactly six of them.
 */
#include "tests/pdf/cteq6/cteq6_test_support.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ruxa::test {

std::string text_of(double v) {
  std::array<char, 64> buf{};
  // to_chars writes no closing null, so the end of the text comes from r.ptr.
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return std::string(buf.data(), r.ptr);
}

std::string small_table_text(const SmallTable& t) {
  const int nx = static_cast<int>(t.xv.size()) - 1;
  const int nt = static_cast<int>(t.q.size()) - 1;
  std::string s;
  s += t.heading + "\n";
  s += "  Ordr, Nfl, lambda        Qmass 1,  2,  3,         4,  5,  6\n";
  s += "    " + text_of(t.iorder) + ".    " + text_of(t.nfl) + ". " + text_of(t.lambda) +
       "    0.000    0.000    0.200    1.300    4.500  180.000\n";
  s += "   NX,  NT,  NfMx\n";
  // A set sizes_line replaces these three numbers alone; the nodes and grid below still follow xv
  // and q.
  s += t.sizes_line.empty() ? "   " + std::to_string(nx) + "   " + std::to_string(nt) + "    " +
                                  std::to_string(t.nfmx) + "\n"
                            : t.sizes_line + "\n";
  s += "QINI, QMAX, (QV(I), I =0, NT)\n";
  s += " " + text_of(t.q.front()) + " " + text_of(t.q.back()) + "\n";
  for (std::size_t i = 0; i < t.q.size(); ++i) s += " " + text_of(t.q[i]) + ((i % 6 == 5) ? "\n" : "");
  if (s.back() != '\n') s += "\n";
  s += "XMIN, (XV(I), I =0, NX)\n";
  s += " " + text_of(t.xv.size() > 1 ? t.xv[1] : 0.0) + "\n";
  for (std::size_t i = 0; i < t.xv.size(); ++i) s += " " + text_of(t.xv[i]) + ((i % 6 == 5) ? "\n" : "");
  if (s.back() != '\n') s += "\n";
  s += "Parton Distribution Table:\n";
  long long written = 0;
  // The default table gives 5 * 6 * 7 = 210 values; parton 0, Q node 1, x node 3 is value ((0 + 2)
  // * 6 + 1) * 7 + 3 = 94, counted from 0.
  for (int p = -t.nfmx; p <= 2; ++p) {
    for (int iq = 0; iq <= nt; ++iq) {
      for (int ix = 0; ix <= nx; ++ix) {
        // This leaves the x loop alone; the outer loops run on but add nothing, since written no
        // longer changes.
        if (t.values_written >= 0 && written >= t.values_written) break;
        s += "  " + text_of(t.f(p, t.xv[static_cast<std::size_t>(ix)], t.q[static_cast<std::size_t>(iq)]));
        if (++written % 5 == 0) s += "\n";
      }
    }
  }
  if (s.back() != '\n') s += "\n";
  return s;
}

double lagrange4(const double* xs, const double* ys, double x) {
  double sum = 0.0;
  for (int i = 0; i < 4; ++i) {
    double term = ys[i];
    for (int j = 0; j < 4; ++j) {
      // The four xs must differ. At x = xs[k] the other terms vanish and ys[k] remains.
      if (j != i) term *= (x - xs[j]) / (xs[i] - xs[j]);
    }
    sum += term;
  }
  return sum;
}

RealTable read_real_table(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot open " + file.string());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  auto numbers = [&](std::size_t from, std::size_t to) {
    std::vector<double> v;
    for (std::size_t i = from; i < to; ++i) {
      std::istringstream ls(lines[i]);
      for (std::string tok; ls >> tok;) v.push_back(std::stod(tok));
    }
    return v;
  };
  // Text lines are those that start with a letter after blanks.
  std::vector<std::size_t> text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto pos = lines[i].find_first_not_of(' ');
    if (pos != std::string::npos && std::isalpha(static_cast<unsigned char>(lines[i][pos]))) text.push_back(i);
  }
  if (text.size() != 6) throw std::runtime_error("unexpected layout of " + file.string());
  RealTable t;
  // The third number of the third line, after the order and the flavour count.
  t.lambda = numbers(2, 3).at(2);
  const auto sizes = numbers(text[2] + 1, text[3]);
  t.nx = static_cast<int>(sizes.at(0));
  t.nt = static_cast<int>(sizes.at(1));
  t.nfmx = static_cast<int>(sizes.at(2));
  const auto qs = numbers(text[3] + 1, text[4]);
  // The first two numbers are QINI and QMAX, not nodes; XMIN is skipped likewise below.
  t.q.assign(qs.begin() + 2, qs.end());
  const auto xs = numbers(text[4] + 1, text[5]);
  t.xv.assign(xs.begin() + 1, xs.end());
  t.fgrid = numbers(text[5] + 1, lines.size());
  return t;
}

}  // namespace ruxa::test
