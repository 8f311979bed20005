// Where a ruxa-xs run's fiducial analysis comes from: --fiducial FILE (a TOML
// file with a [fiducial] table and [[histogram]] entries, read by
// kernel/vhdiff/fiducial_config.hpp), --fiducial PRESET (an argument that is
// no existing file but a preset's name), or the run file's own [fiducial]
// table and [[histogram]] entries; and the random stream of each channel.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/vhdiff/fiducial_config.hpp"
#include "kernel/vhdiff/fiducial_run.hpp"

namespace ruxa::xs {

// The setup named by the value of --fiducial (or of the run file's key
// `fiducial`): an existing file is read, a preset name gives the preset.
// Throws UsageError naming `where` and the value for anything else, and for
// an error in the file (its line, key and value); IoError when the file
// exists but cannot be read.
vhdiff::FiducialSetup fiducial_from_argument(const std::string& where, const std::string& value);
// "preset NAME" or "file NAME", as the outputs say where the setup came from.
std::string fiducial_source_text(const std::string& value);

// The stream of --seed 0: a fixed seed outside the range 1 ... 1e9 of --seed,
// so that no given seed repeats it.
inline constexpr std::uint64_t kFiducialDefaultSeed = 2654435769ULL;
// The seed of the event Monte Carlo of one channel for --seed `seed`: the
// base seed (kFiducialDefaultSeed for 0) mixed with the channel (SplitMix64),
// so that W+ and W- of a WH row run on independent streams, and a W+H row
// has the numbers of the W+ part of a WH row.
std::uint64_t fiducial_seed(int seed, vhdiff::VhChannel channel);

}  // namespace ruxa::xs
