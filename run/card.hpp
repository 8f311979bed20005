// The input card "ruxa.in": 39 fixed-column text lines that steer a run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

#include "run/records.hpp"

namespace ruxa {

// The card values that stay with the scan driver.
struct Settings {
  std::int32_t isusy = 0;   // 0 Standard-Model Higgs, 1 MSSM CP-even Higgs
  double tgbeta = 0.0;      // tan(beta) of the MSSM
  std::int32_t ihiggs = 2;  // 1 light h, otherwise heavy H; 2 in SM runs
  double ammin = 0.0;       // GeV, first mass of the scan
  std::int32_t nmass = 0;   // number of masses
  double ecm = 0.0;         // GeV, hadronic centre-of-mass energy
  std::int32_t ippbar = 0;  // 1 proton-antiproton, otherwise proton-proton
  double scmin = 0.0;       // first scale factor
  double scmax = 0.0;       // last scale factor
  std::int32_t nscale = 0;  // number of scale factors
  std::string pdfpath = std::string(100, ' ');  // LHAPDF data folder, 100 columns
  std::string pdfname = std::string(100, ' ');  // LHAPDF set name, 100 columns
  std::int32_t ncall = 0;   // integrand calls per iteration of the main VEGAS stage
  std::int32_t itmx = 0;    // iterations of the main VEGAS stage
  std::int32_t nprn = 0;    // VEGAS print flag
  double alsmz = 0.0;       // alpha_s(MZ)
  std::int32_t loop = 0;    // 1 LO only, otherwise LO and NLO
};

// Everything the card fills: the shared run records and the driver's settings.
struct Card {
  Param param;
  Masses masses;
  Break brk;
  Collider collider;
  Pdflib pdflib;
  Settings settings;
};

// Field readers of the card, exposed for tests. `where` names the place for
// error messages ("ruxa.in: line 4 (ammin)"). A real written without a decimal
// point takes its last 20 digits as the fraction; `no_point` reports that case.
std::int32_t read_integer_field(std::string_view line, const std::string& where);
double read_real_field(std::string_view line, const std::string& where, bool* no_point = nullptr);
std::string read_text_field(std::string_view line);

// Reads the 39 lines of a card from `in`. `file` names the card in messages;
// warnings (reals without a decimal point) go to `warnings`. Throws CardError
// for a short card, a bad field or a value the program cannot run with.
Card read_card(std::istream& in, const std::string& file, std::ostream& warnings);

// Opens and reads the card file; a missing or unreadable card is a CardError
// ("cannot open ruxa.in: <reason>") and no file is created.
Card read_card_file(const std::filesystem::path& path, std::ostream& warnings);

}  // namespace ruxa
