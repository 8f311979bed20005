// Reader of one CTEQ6 grid table file (" Parton Distribution Table" layout).
#pragma once

#include <istream>
#include <string_view>

#include "pdf/cteq6/records.hpp"

namespace ruxa {

// Reads the table from `in`, positioned at its start, into `table`:
// two heading lines; order, flavour number, Lambda and six quark masses;
// a text line and NX, NT, NfMx; a text line, QINI, QMAX and the NT+1 Q values;
// a text line, XMIN and the NX+1 x values; a text line and the
// (NX+1)(NT+1)(NfMx+3) grid values. Each number group starts on a new line,
// spreads over as many lines as it needs (numbers separated by blanks, commas
// or line ends) and the rest of its last line is skipped. The Q grid is
// stored as ln ln(Q/Lambda).
//
// Throws PdfError (on standard output) naming `file` when the file ends early,
// holds something that is not a number where one is expected, declares a grid
// larger than the fixed records or too small for the four-point interpolation,
// or holds fewer grid values than its sizes call for. `table` is written only
// when the whole file has been read.
void readtbl(std::istream& in, std::string_view file, Cteq6Table& table);

}  // namespace ruxa
