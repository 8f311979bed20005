// The pieces shared by the three readers of a ruxa-xs run's inputs: the
// command-line options (config_options.cpp), the TOML run file
// (config_run_file.cpp) and the checks of the whole (config_checks.cpp).
// Every value arrives as text and is read by apply(), so an option and its
// run-file key take the same values and give the same messages.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "xs/config.hpp"

namespace ruxa::xs::detail {

// Which options were given, and where ("--mh", "run file run.toml line 3, mh"),
// for the checks of contradictions.
using Given = std::map<std::string, std::string>;

// Sets the input `key` (a long option name without its dashes) from its text; `where` names it in errors.
void apply(RunConfig& c, Given& given, const std::string& key, const std::string& value, const std::string& where);

// Reads the run file's keys into `c` (before the options, which override it).
void read_run_file(RunConfig& c, Given& given, const std::string& file);

// The checks of the inputs together (contradictions, defaults that depend on others).
void check(RunConfig& c, const Given& given);

// Whether two output names (--json, --csv, --plot) are one destination: the
// same file name in the same folder (by device and inode), or the same
// existing pipe. "-" is standard output; character devices (/dev/null) take
// any number of writers.
bool same_destination(const std::string& a, const std::string& b);

// Value readers; each throws UsageError naming `where` and the text.
std::string shown(const std::string& v);
double real(const std::string& where, const std::string& v);
std::vector<double> bins(const std::string& where, const std::string& v);

// The most entries of a list or range (--mh, --sqrts), and of a distribution's bins.
inline constexpr int kMaxListEntries = 10000;
inline constexpr int kMaxBins = 1000;

}  // namespace ruxa::xs::detail
