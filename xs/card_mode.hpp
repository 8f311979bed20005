// ruxa-xs --card: a classic ruxa card run exactly as ruxa runs it (the same
// card reader, run building, VEGAS scan and random stream, so the same
// numbers to the last digit of ruxa's report), with its results as a table,
// JSON or CSV.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "run/card.hpp"
#include "run/classic_scan.hpp"
#include "run/report.hpp"
#include "run/seeds.hpp"

namespace ruxa::xs {

struct CardPoint {
  BlockValues block;      // the numbers of ruxa's report block
  PointEstimates raw;     // the estimates before they were combined (pb, before gv2)
};

struct CardResults {
  Card card;
  std::string card_path;
  double lambda5 = 0.0;
  std::vector<CardPoint> points;
  int threads = 1;
  Seeds seeds;                 // the random stream's start
  bool seeds_given = false;    // from RUXA_SEED rather than the classic default
  double wall_time = 0.0;  // s
};

// Runs the card at `path`: CTEQ6 tables and a relative PDFPATH are taken from
// the card's folder, as ruxa takes them from its run folder; VEGAS progress
// (NPRN), card warnings and MSSM warnings go to `log`. The random stream
// starts from RUXA_SEED as ruxa's does (the classic seeds when it is unset).
// Throws the classic program's errors (CardError, PdfError, SettingError for
// a bad RUXA_SEED, ...).
CardResults run_card(const std::string& path, int threads, std::ostream& log);
// The same from the given seeds; `given` says they are not the default.
CardResults run_card(const std::string& path, int threads, const Seeds& seeds, bool given, std::ostream& log);

std::string card_table_text(const CardResults& r);
std::string card_json_text(const CardResults& r);
std::string card_csv_text(const CardResults& r);
std::string card_csv_header();

}  // namespace ruxa::xs
