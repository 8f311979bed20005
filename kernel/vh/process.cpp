/*
 * Turns a process into its display label; a value outside the enumerators yields "?".
 */
#include "kernel/vh/process.hpp"

namespace ruxa::vh {

std::string_view process_name(Process p) {
  switch (p) {
    case Process::wplus: return "W+H";
    case Process::wminus: return "W-H";
    case Process::wsum: return "WH";
    case Process::z: return "ZH";
  }
  return "?";
}

}  // namespace ruxa::vh
