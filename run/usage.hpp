// The command line of the classic program: it takes no arguments for a run;
// --help and --version print what a user needs to start.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ruxa {

enum class CommandLine { run, help, version, bad };

// What the arguments (without the program name) ask for: none is a run,
// exactly "--help" (or "-h") or "--version" print and stop, anything else is bad.
CommandLine parse_command_line(std::span<const std::string_view> args);

// The short usage: card, report, environment variables, exit statuses.
std::string usage_text();

// "ruxa <version>" and one line on what it computes.
std::string version_text();

}  // namespace ruxa
