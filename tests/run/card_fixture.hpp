// A valid 39-line card, line by line, for tests to modify.
#pragma once

#include <string>
#include <vector>

namespace ruxa::test {

// Label in columns 1-10 (1-11 for texts), value from column 11 (12).
inline std::string number_line(const std::string& label, const std::string& value) {
  std::string line = label;
  // resize pads or cuts. "MASS MIN" has 8 characters and gains 2 blanks; a label of more than 10
  // loses its end, so the value starts in column 11 either way.
  line.resize(10, ' ');
  return line + value;
}

inline std::string text_line(const std::string& label, const std::string& value) {
  std::string line = label;
  // Text values start one column further right than numbers: "PDFNAME" gains 4 blanks and the text
  // begins in column 12.
  line.resize(11, ' ');
  return line + value;
}

inline std::vector<std::string> standard_card_lines() {
  return {
      number_line("ISUSY", "0"),
      number_line("TGBETA", "10.0"),
      number_line("IHIGGS", "1"),
      number_line("MASS MIN", "125.0"),
      number_line("MASS MAX", "200.0"),
      number_line("NMASS", "1"),
      number_line("IPROC", "1"),
      number_line("ECM", "13600.0"),
      number_line("IPPBAR", "0"),
      "--------------------------------------------- scale",
      number_line("SCMIN", "1.0"),
      number_line("SCMAX", "1.0"),
      number_line("NSCALE", "1"),
      number_line("EPS", "1.0D-8"),
      "--------------------------------------------- densities",
      number_line("NGROUP", "1"),
      number_line("NSET", "1"),
      text_line("PDFPATH", ""),
      text_line("PDFNAME", "cteq6l1"),
      "--------------------------------------------- vegas",
      number_line("NCALL", "20000"),
      number_line("ITMX", "5"),
      number_line("NPRN", "0"),
      "--------------------------------------------- masses and couplings",
      number_line("MC", "1.3"),
      number_line("MB", "4.5"),
      number_line("MT", "172.5"),
      number_line("ALSMZ", "0.118"),
      number_line("LOOP", "2"),
      number_line("MW", "80.379"),
      number_line("MZ", "91.1876"),
      number_line("SW2", "0.2312"),
      number_line("GF", "1.1663787E-5"),
      "--------------------------------------------- MSSM",
      number_line("MQL", "1000.0"),
      number_line("MUR", "1000.0"),
      number_line("AT", "2000.0"),
      number_line("AB", "2000.0"),
      number_line("MU", "200.0"),
  };
}

inline std::string join_card(const std::vector<std::string>& lines) {
  std::string text;
  // Each line gets a line end, the last one included; a test for a card without the final one has
  // to remove it itself.
  for (const auto& l : lines) text += l + "\n";
  return text;
}

}  // namespace ruxa::test
