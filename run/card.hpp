// The input card "ruxa.in": 39 fixed-column text lines that steer a run.
//
// Reading a card only reads: every line into its field, with the warnings of
// the fixed-column rule. What follows from the values, and which values a run
// cannot take, is decided when the run is built (run/classic_run.hpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

namespace ruxa {

// The values of a card, one member per line, named as in the messages.
struct Card {
  std::string file = "ruxa.in";  // the card's name in messages
  std::int32_t isusy = 0;   // line 1: 0 Standard-Model Higgs, 1 MSSM CP-even Higgs
  double tgbeta = 0.0;      // tan(beta) of the MSSM
  std::int32_t ihiggs = 0;  // 1 light h, otherwise heavy H
  double ammin = 0.0;       // GeV, first mass of the scan
  double ammax = 0.0;       // GeV, last mass of the scan
  std::int32_t nmass = 0;   // number of masses
  std::int32_t iproc = 0;   // 1 H Z, otherwise H W
  double ecm = 0.0;         // GeV, hadronic centre-of-mass energy
  std::int32_t ippbar = 0;  // 1 proton-antiproton, otherwise proton-proton
  double scmin = 0.0;       // line 11: first scale factor
  double scmax = 0.0;       // last scale factor
  std::int32_t nscale = 0;  // number of scale factors
  double eps = 0.0;         // end-point cut
  std::int32_t ngroup = 0;  // line 16: 0 LHAPDF, 1 CTEQ6 tables
  std::int32_t nset = 0;
  std::string pdfpath = std::string(100, ' ');  // LHAPDF data folder, 100 columns
  std::string pdfname = std::string(100, ' ');  // LHAPDF set name, 100 columns
  std::int32_t ncall = 0;   // line 21: integrand calls per iteration of the main VEGAS stage
  std::int32_t itmx = 0;    // iterations of the main VEGAS stage
  std::int32_t nprn = 0;    // VEGAS print flag
  double amc = 0.0;         // line 25: GeV, charm, bottom and top masses
  double amb = 0.0;
  double amt = 0.0;
  double alsmz = 0.0;       // alpha_s(MZ)
  std::int32_t loop = 0;    // 1 LO only, otherwise LO and NLO; order of the Lambda fit
  double amw = 0.0;         // GeV
  double amz = 0.0;         // GeV
  double sw2 = 0.0;
  double gf = 0.0;          // GeV^-2
  double mql = 0.0;         // line 35: GeV, MSSM soft-breaking parameters
  double mur = 0.0;
  double atop = 0.0;
  double abot = 0.0;
  double amu = 0.0;
};

// Field readers of the card, exposed for tests. `where` names the place for
// error messages ("ruxa.in: line 4 (ammin)"). A real written without a decimal
// point takes its last 20 digits as the fraction; `no_point` reports that case.
std::int32_t read_integer_field(std::string_view line, const std::string& where);
double read_real_field(std::string_view line, const std::string& where, bool* no_point = nullptr);
std::string read_text_field(std::string_view line);

// Reads the 39 lines of a card from `in`. `file` names the card in messages;
// warnings (reals without a decimal point) go to `warnings`. Throws CardError
// for a short card or a field that cannot be read.
Card read_card(std::istream& in, const std::string& file, std::ostream& warnings);

// Opens and reads the card file; a missing or unreadable card is a CardError
// ("cannot open ruxa.in: <reason>") and no file is created.
Card read_card_file(const std::filesystem::path& path, std::ostream& warnings);

}  // namespace ruxa
