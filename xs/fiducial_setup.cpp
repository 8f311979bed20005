/*
 * Turns the text given for a fiducial analysis into a setup, and a run seed plus a channel into
 * that channel's own seed. Both functions that take the text test for an existing path first, so a
 * file hides a preset of the same name and the reported source matches the setup that was read.
 */
#include "xs/fiducial_setup.hpp"

#include <sys/stat.h>

#include <string>

#include "common/error.hpp"

namespace ruxa::xs {

namespace {

std::string preset_list() {
  std::string s;
  for (const std::string& n : vhdiff::fiducial_preset_names()) s += (s.empty() ? "" : ", ") + n;
  return s;
}

bool is_preset(const std::string& v) {
  for (const std::string& n : vhdiff::fiducial_preset_names())
    if (n == v) return true;
  return false;
}

}  // namespace

vhdiff::FiducialSetup fiducial_from_argument(const std::string& where, const std::string& value) {
  if (value.empty()) throw UsageError(where + ": give a fiducial FILE or a preset (" + preset_list() + ")");
  struct stat st {};
  if (::stat(value.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw UsageError(where + " '" + value + "': not a regular file (a TOML file with a [fiducial] table)");
    try {
      return vhdiff::read_fiducial_file(value);
    } catch (const UsageError& e) {
      // Puts the option or key in front of the reader's message; exceptions of unrelated types
      // pass through unchanged.
      throw UsageError(where + ": " + e.what());
    }
  }
  if (is_preset(value)) return vhdiff::fiducial_preset(value);
  throw UsageError(where + ": '" + value + "' is neither an existing file nor a fiducial preset (known presets: " +
                   preset_list() + ")");
}

std::string fiducial_source_text(const std::string& value) {
  struct stat st {};
  if (::stat(value.c_str(), &st) == 0) return "file " + value;
  return "preset " + value;
}

std::uint64_t fiducial_seed(int seed, vhdiff::VhChannel channel) {
  const std::uint64_t base = seed == 0 ? kFiducialDefaultSeed : static_cast<std::uint64_t>(seed);
  // SplitMix64 of the base seed and the channel: distinct, well-spread streams.
  std::uint64_t z = base * 4 + static_cast<std::uint64_t>(channel) + 0x9E3779B97F4A7C15ULL;
  // Xor-shifts and odd multipliers are invertible modulo 2^64, so different values of z before
  // these steps give different seeds.
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace ruxa::xs
