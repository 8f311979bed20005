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
// Throws Cteq6Error (a PdfError, on standard output) naming `file` and, where
// there is one, the line when the file ends early, holds something that is
// not a number where one is expected, declares a grid larger than the fixed
// records or too small for the four-point interpolation, holds fewer grid
// values than its sizes call for, has a line longer than 512 characters or
// more than 40,000 lines, has Lambda not positive or a Q node not above it,
// an x node outside [0, 1], an x or Q grid that does not increase strictly
// (or whose nodes lie closer than 1e-9 in x^0.3 or ln ln(Q/Lambda)), or a grid
// value that is not finite or larger than 1e10 in magnitude; also when memory
// runs out. `table` is written only when the whole file has been read.
void readtbl(std::istream& in, std::string_view file, Cteq6Table& table);

}  // namespace ruxa
