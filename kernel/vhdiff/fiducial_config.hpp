// The fiducial analysis of a run file: a [fiducial] table of cuts and
// branching ratios and [[histogram]] entries, read with toml++, and the
// named presets (STXS stage 1.2 with stable V and H, and the LHC Higgs
// working group's fiducial regions of Z(-> l l)H, Z(-> nu nu)H and
// W(-> l nu)H with H -> b bbar).
//
//   [fiducial]
//   preset = "zllh"        # optional: start from a preset, then the keys below
//   lepton_pt_min = 15.0   # GeV
//   mll_min = 75.0
//   z_decay = "ll"         # ZH: Z -> l+ l- ("ll", the default) or nu nubar ("nunu")
//   ...
//   [[histogram]]
//   name = "ptv"
//   variable = "ptv"       # ptv pth mvh yvh ptl njets nextra met
//   edges = [150, 250, 400, 1e5]
//   select_variable = "ptv"  # optional: enter only events with
//   select_min = 150         #   select_min <= ptv < select_max
//   select_max = 250
//
// Other tables of the file are left to their readers. Numbers may be
// written as integers or floats. A histogram of the file is added after
// those of the preset; a histogram whose name the preset has replaces it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/vhdiff/fiducial.hpp"
#include "kernel/vhdiff/histogram.hpp"

namespace ruxa::vhdiff {

// The decay of the Z in ZH: one flavour of charged leptons or of neutrinos.
enum class ZDecayChoice { ll, nunu };

struct FiducialSetup {
  std::string preset;  // empty: none
  ZDecayChoice z_decay = ZDecayChoice::ll;  // the preset znnh: nunu
  FiducialCuts cuts;
  std::vector<HistogramSpec> histograms;
  bool operator==(const FiducialSetup&) const = default;
};

// The names of the presets: "stxs", "zllh", "znnh", "wlnh".
std::vector<std::string> fiducial_preset_names();
// The preset of that name; throws UsageError for an unknown name.
FiducialSetup fiducial_preset(std::string_view name);

// Reads the [fiducial] table and the [[histogram]] entries of TOML text;
// `source` names the file in messages. A file without a [fiducial] table
// gives the default cuts. Throws UsageError naming source, line, key and
// value for a syntax error, an unknown key, a value of the wrong type or
// out of range, reversed or too few edges, an unknown variable or preset.
FiducialSetup parse_fiducial(std::string_view text, const std::string& source);
// The same for a file; throws IoError when it cannot be read.
FiducialSetup read_fiducial_file(const std::filesystem::path& path);

}  // namespace ruxa::vhdiff
