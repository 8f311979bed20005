// `ruxa-xs --plot FILE.png|FILE.pdf`: the picture is drawn by the project's
// plot.py with matplotlib from the JSON results; the program itself links no
// plotting library. plot.py is looked up from the program's own location
// (installed: <prefix>/share/ruxa/plot.py beside <prefix>/bin; in the build
// tree: the copy beside the program), never in the source tree. The
// interpreter is the one chosen at configure time (a Python 3 that imports
// matplotlib), or the environment's RUXA_PLOT_PYTHON.
#pragma once

#include <string>

namespace ruxa::xs {

// The plot.py this program runs: the first that exists of the installed place
// relative to the program and the copy beside it. Throws IoError naming the
// places looked at when there is none.
std::string plot_script();

// Throws IoError naming the interpreter when it cannot run the script or
// matplotlib is missing (Debian package python3-matplotlib). Run before the
// computation, so that a run never ends without its picture.
void check_plotting();

// Draws `picture` from the JSON text `json` (written to a temporary file
// beside the picture unless `json_file` names the results already written).
// The script draws into a temporary file of its own beside the picture, which
// takes the picture's name only when the interpreter succeeded and left a PNG
// or PDF there. Throws IoError otherwise; an earlier picture is then untouched.
void draw_plot(const std::string& picture, const std::string& json, const std::string& json_file);

}  // namespace ruxa::xs
