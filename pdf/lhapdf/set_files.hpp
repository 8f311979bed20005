// Finding and reading the files of an LHAPDF 6 set, shared by both density
// sources (the library and the own reader), so that a user's mistake gives the
// same message whichever source the build uses.
//
// Search path: a non-blank PDFPATH is the only folder a set is looked up in
// (a set missing there is an error naming the folder, never a silent fall-back
// to another copy); a blank PDFPATH searches the folders of LHAPDF_DATA_PATH or,
// when that is not set, of the legacy LHAPATH (colon separated), then the
// source's own data folders (the library's install folder). lhapdf.conf is
// taken from the first folder of the whole list that holds one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/lhapdf/info.hpp"

namespace ruxa::lhagrid {

namespace fs = std::filesystem;

// A settings file (NAME.info, lhapdf.conf) larger than this is refused.
inline constexpr std::uintmax_t kMaxSettingsBytes = 1u << 20;

// The LHAPDF 6 name of a set as old (LHAPDF 5) cards write it: any extension
// (".LHgrid", ".LHpdf", ...) removed, and the sets renamed in LHAPDF 6
// (cteq6ll -> cteq6l1) mapped to their new name, matched without regard to case.
std::string canonical_set_name(std::string_view name);

// The folders of LHAPDF_DATA_PATH, or of LHAPATH when the former is not set.
std::vector<fs::path> environment_folders();

// Why environment_folders() is empty: "neither LHAPDF_DATA_PATH nor LHAPATH
// is set", or which of them is set and names no folder (an empty value, ":").
std::string no_environment_folder();

// What `p` is when it is not a regular file: "missing", "a loop of symbolic
// links", "a folder", "a FIFO", "a character device", "a block device", "a
// socket", "of an unknown kind"; empty for a regular file (symbolic links are
// followed).
std::string file_kind(const fs::path& p);

// The whole content of a regular file of at most `limit` bytes. Throws
// PdfError naming the file (`what` says which kind of file) when it is not a
// regular file, is larger than `limit`, cannot be read, or memory runs out.
std::string read_limited(const fs::path& file, std::uintmax_t limit, std::string_view what);

struct DataPath {
  std::string given;              // PDFPATH, trailing blanks removed; empty when blank
  std::vector<fs::path> folders;  // the given folder, or the search path, in order
  std::vector<fs::path> conf_folders;  // where lhapdf.conf is looked up, in order
};

// The folders of a set search: `given` alone when not blank, otherwise the
// environment folders followed by `own_folders`.
DataPath data_path(std::string_view given, const std::vector<fs::path>& own_folders = {});

struct SetFiles {
  std::string name;  // the canonical name
  fs::path folder;   // FOLDER/NAME
  fs::path info;     // FOLDER/NAME/NAME.info
  Settings settings;  // built-in defaults, lhapdf.conf, NAME.info
};

// Finds the set and reads its settings. Throws PdfError for a blank name, a
// set found in no folder (naming the folders searched and the first sets found
// there), a set folder without a readable .info, a malformed settings file and
// a ForcePositive other than 0, 1, 2.
SetFiles open_set(std::string_view name, const DataPath& path);

// The member file NAME_MMMM.dat of `member`, checked against NumMembers and
// for being a regular file; throws PdfError otherwise.
fs::path member_file(const SetFiles& set, int member);

// The settings header of a member file (the lines before its first "---"),
// read no further than kMaxSettingsBytes; throws PdfError naming file and line.
Settings member_header(const fs::path& file);

// The ForcePositive of `s` (0, 1 or 2); throws PdfError naming the file that
// set it and the value otherwise.
int force_positive(const Settings& s);

}  // namespace ruxa::lhagrid
