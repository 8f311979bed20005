// `ruxa-xs --plot FILE.png|FILE.pdf`: the picture is drawn by the project's
// xs/plot.py with matplotlib from the JSON results; the program itself links
// no plotting library. The interpreter is the one chosen at configure time
// (a Python 3 that imports matplotlib), or the environment's RUXA_PYTHON.
#pragma once

#include <string>

namespace ruxa::xs {

// Throws IoError naming the interpreter when it cannot run the script or
// matplotlib is missing (Debian package python3-matplotlib). Run before the
// computation, so that a run never ends without its picture.
void check_plotting();

// Draws `picture` from the JSON text `json` (written to a temporary file
// beside the picture unless `json_file` names the results already written).
// Throws IoError when drawing fails; the picture is then not written.
void draw_plot(const std::string& picture, const std::string& json, const std::string& json_file);

}  // namespace ruxa::xs
