// Small LHAPDF 6 sets written by the tests into a scratch folder.
#pragma once

#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.hpp"

namespace ruxa::test {

// Builds the text of a small set in memory and writes it to disk. A test adjusts the fields of a
// SmallMember, turns it into file text, and passes that with the info text to write_set. Numbers
// are printed in the shortest form that reads back to the same double, so knots and densities
// survive the trip through the file exactly.
inline std::string num(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A member file in the lhagrid1 layout; the values come from `f(id, x, Q, block)`.
struct SmallMember {
  std::string header = "PdfType: central\nFormat: lhagrid1\n";
  std::vector<double> xs{1e-3, 1e-2, 0.1, 0.5, 1.0};
  std::vector<std::vector<double>> blocks{{1.0, 2.0, 5.0, 10.0}};
  std::vector<int> ids{-1, 21, 1, 2};
  std::function<double(int, double, double, std::size_t)> f = [](int id, double x, double q, std::size_t) {
    return (1.0 + 0.1 * id) * std::pow(x, -0.2) * std::pow(1.0 - x, 3.0) * std::log(1.0 + q);
  };

  // Each block holds a line of x knots, one of Q knots and one of ids, then one row per (x, Q)
  // pair and a closing ---. The defaults give 5 * 4 = 20 rows of 4 values.
  std::string text() const {
    std::string s = header + "---\n";
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      const auto& qs = blocks[b];
      for (std::size_t i = 0; i < xs.size(); ++i) s += (i ? " " : "") + num(xs[i]);
      s += "\n";
      for (std::size_t i = 0; i < qs.size(); ++i) s += (i ? " " : "") + num(qs[i]);
      s += "\n";
      for (std::size_t i = 0; i < ids.size(); ++i) s += (i ? " " : "") + std::to_string(ids[i]);
      s += "\n";
      for (double x : xs) {
        // Q runs fastest, so the rows of one x knot stand together.
        for (double q : qs) {
          for (std::size_t i = 0; i < ids.size(); ++i) s += (i ? " " : "") + num(f(ids[i], x, q, b));
          s += "\n";
        }
      }
      s += "---\n";
    }
    return s;
  }
};

inline std::string small_info(const std::string& extra = "", int members = 1) {
  return "SetDesc: \"a small test set\"\nFormat: lhagrid1\nNumMembers: " + std::to_string(members) +
         "\nFlavors: [-1, 21, 1, 2]\n" + extra;
}

// Writes NAME/NAME.info and the members NAME/NAME_000k.dat into the scratch folder.
inline void write_set(const ScratchDir& dir, const std::string& name, const std::string& info,
                      const std::vector<std::string>& members) {
  std::filesystem::create_directories(dir.path() / name);
  dir.write(name + "/" + name + ".info", info);
  for (std::size_t m = 0; m < members.size(); ++m) {
    std::string digits = std::to_string(m);
    // Pads to four digits: 12 has two, so two zeros go in front, giving 0012. Needs an index below
    // 10000.
    digits.insert(0, 4 - digits.size(), '0');
    dir.write(name + "/" + name + "_" + digits + ".dat", members[m]);
  }
}

}  // namespace ruxa::test
