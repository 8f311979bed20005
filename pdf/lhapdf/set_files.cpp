/*
 * Turns a set name and a search path into checked file paths and merged settings. data_path builds
 * the folder lists, open_set walks them and fills a SetFiles, member_file picks one member's file
 * from that result, and member_header reads the settings at the top of such a file. The
 * environment and the file system are consulted anew on each call, with nothing cached. Failures
 * that stop a set from being used are thrown as PdfError, with the path or setting concerned in
 * the text.
 */
#include "pdf/lhapdf/set_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <new>

#include "common/error.hpp"
#include "pdf/lhapdf/number_text.hpp"

namespace ruxa::lhagrid {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF, which a plain char can hold for non-ASCII bytes.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Empty parts are dropped: "/a::/b:" gives /a and /b, while "" and ":" give an empty list, which
// open_set reports as no folder being named.
std::vector<fs::path> split_folders(std::string_view list) {
  std::vector<fs::path> out;
  while (!list.empty()) {
    const auto colon = list.find(':');
    const std::string_view part = list.substr(0, colon);
    if (!part.empty()) out.emplace_back(std::string(part));
    // The last part has no colon after it. Without this exit npos + 1 would wrap to 0,
    // remove_prefix would take nothing off and the loop would never end.
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return out;
}

bool is_regular(const fs::path& p) { return file_kind(p).empty(); }

bool is_folder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// The sets of a folder (sub-folders D holding D/D.info), sorted.
std::vector<std::string> sets_in(const fs::path& folder) {
  // An unreadable folder gives an empty or shortened list instead of an exception. The list feeds
  // the "not found" message of open_set, which a throw from here would replace.
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (is_regular(it->path() / (n + ".info"))) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string join(const std::vector<fs::path>& folders) {
  std::string s;
  for (const auto& f : folders) s += (s.empty() ? "" : ", ") + f.string();
  return s;
}

// "(sets found there: A, B, ... and N more)" over the folders, the first few sets.
std::string sets_found(const std::vector<fs::path>& folders) {
  constexpr std::size_t kShown = 8;
  std::vector<std::string> all;
  for (const auto& f : folders) {
    for (auto& n : sets_in(f)) {
      // A set present in several folders is named once, at its first position. Names are sorted
      // within a folder but not across folders, so the search order stays visible; with 10 sets
      // the text shows eight and "... and 2 more".
      if (std::find(all.begin(), all.end(), n) == all.end()) all.push_back(std::move(n));
    }
  }
  if (all.empty()) return "(no sets found there)";
  std::string s = "(sets found there: ";
  for (std::size_t i = 0; i < all.size() && i < kShown; ++i) s += (i ? ", " : "") + all[i];
  if (all.size() > kShown) s += ", ... and " + number_text(all.size() - kShown) + " more";
  return s + ")";
}

lhagrid::Settings defaults() {
  lhagrid::Settings s;
  s.set("Interpolator", "logcubic", "built-in default");
  s.set("Extrapolator", "continuation", "built-in default");
  s.set("ForcePositive", "0", "built-in default");
  return s;
}

}  // namespace

std::string canonical_set_name(std::string_view name_in) {
  std::string name(trim(name_in));
  const auto dot = name.rfind('.');
  // Cuts at the last dot, so "cteq6ll.LHpdf" becomes "cteq6ll" and then "cteq6l1" through the
  // table below. A dot in first place is left alone, since cutting there would leave an empty
  // name.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  // Sets renamed between LHAPDF 5 and 6.
  static constexpr std::pair<std::string_view, std::string_view> kRenamed[] = {{"cteq6ll", "cteq6l1"}};
  // Lower case serves the table lookup alone. A name without an entry keeps its own case, because
  // open_set builds folder and file names from it.
  const std::string key = lower(name);
  for (const auto& [old_name, new_name] : kRenamed) {
    if (key == old_name) return std::string(new_name);
  }
  return name;
}

std::vector<fs::path> environment_folders() {
  // Being set is what counts, not being non-empty: an empty LHAPDF_DATA_PATH ends the search here
  // with no folders. no_environment_folder tests the variables in the same order, and the two must
  // stay in step for its message to be true.
  if (const char* v = std::getenv("LHAPDF_DATA_PATH")) return split_folders(v);
  if (const char* v = std::getenv("LHAPATH")) return split_folders(v);
  return {};
}

std::string no_environment_folder() {
  if (const char* v = std::getenv("LHAPDF_DATA_PATH")) {
    return "LHAPDF_DATA_PATH is set but names no folder (its value is '" + std::string(v) +
           "'), and while it is set LHAPATH is not read";
  }
  if (const char* v = std::getenv("LHAPATH")) {
    return "LHAPDF_DATA_PATH is not set and LHAPATH names no folder (its value is '" + std::string(v) + "')";
  }
  return "neither LHAPDF_DATA_PATH nor LHAPATH is set";
}

std::string file_kind(const fs::path& p) {
  struct stat st {};
  // A stat failure other than ELOOP, such as a parent folder without search permission, also
  // counts as "missing". Callers compare against the words "missing" and "a folder", so changing
  // either text changes their control flow.
  if (::stat(p.c_str(), &st) != 0) return errno == ELOOP ? "a loop of symbolic links" : "missing";
  if (S_ISREG(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "of an unknown kind";
}

std::string read_limited(const fs::path& file, std::uintmax_t limit, std::string_view what) {
  // The kind is settled before the file is opened, because opening a FIFO for reading can block
  // until a writer appears.
  const std::string kind = file_kind(file);
  const std::string name = "LHAPDF " + std::string(what) + " " + file.string();
  if (kind == "missing") throw PdfError(name + " is missing");
  if (!kind.empty()) throw PdfError(name + " is " + kind + ", not a regular file");
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) throw PdfError("cannot read the " + name + ": " + ec.message());
  // Tested before the buffer is allocated, so an oversized file costs no memory. A file of exactly
  // `limit` bytes is accepted.
  if (size > limit) {
    throw PdfError(name + " holds " + number_text(size) + " bytes, more than the " + number_text(limit) +
                   " a file of its kind may hold");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PdfError("cannot open the " + name);
  try {
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    // If the file shrank after its size was taken, the read comes up short and the unused zero
    // bytes are cut off here. Bytes appended in the meantime are not read.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) throw PdfError("cannot read the " + name);
    return text;
  } catch (const std::bad_alloc&) {
    throw PdfError("not enough memory to read the " + name + " (" + number_text(size) + " bytes)");
  }
}

// With given "/x", LHAPDF_DATA_PATH "/e" and own folder "/lib", sets are looked up in /x alone but
// lhapdf.conf in /x, /e, /lib. With a blank given, both lists are /e, /lib.
DataPath data_path(std::string_view given, const std::vector<fs::path>& own_folders) {
  DataPath d;
  d.given = std::string(trim(given));
  std::vector<fs::path> search = environment_folders();
  search.insert(search.end(), own_folders.begin(), own_folders.end());
  if (d.given.empty()) {
    d.folders = search;
  } else {
    d.folders = {fs::path(d.given)};
  }
  d.conf_folders = d.folders;
  if (!d.given.empty()) d.conf_folders.insert(d.conf_folders.end(), search.begin(), search.end());
  return d;
}

SetFiles open_set(std::string_view name_in, const DataPath& path) {
  const std::string written(trim(name_in));
  if (written.empty()) throw PdfError("LHAPDF set name is blank");
  SetFiles set;
  set.name = canonical_set_name(written);
  const std::string quoted =
      "'" + written + "'" + (set.name == written ? std::string() : " (read as '" + set.name + "')");
  // Catches a PDFPATH that is missing or is a file before the search, where it would otherwise
  // look like a folder that merely lacks the set.
  if (!path.given.empty()) {
    const std::string kind = file_kind(path.given);
    if (!kind.empty() && kind != "a folder") {
      throw PdfError("LHAPDF set " + quoted + " not found: the PDFPATH folder " + path.given + " is " + kind);
    }
  }
  if (path.folders.empty()) {
    throw PdfError("LHAPDF set " + quoted +
                   " not found: PDFPATH is blank and " + no_environment_folder());
  }
  for (const auto& f : path.folders) {
    const fs::path dir = f / set.name;
    // The first folder with a subdirectory of the set's name ends the search, even when that
    // subdirectory has no .info; the check after the loop then throws instead of trying later
    // folders.
    if (!is_folder(dir)) continue;
    set.folder = dir;
    set.info = dir / (set.name + ".info");
    break;
  }
  if (set.folder.empty()) {
    const std::string where =
        path.given.empty() ? "the data folders " + join(path.folders) : "the PDFPATH folder " + path.given;
    // With the library, its own data folder is searched even when the environment names none: say so too.
    const bool environment_empty = path.given.empty() && environment_folders().empty() &&
                                   (std::getenv("LHAPDF_DATA_PATH") != nullptr || std::getenv("LHAPATH") != nullptr);
    throw PdfError("LHAPDF set " + quoted + " not found in " + where + " " + sets_found(path.folders) +
                   (environment_empty ? "; " + no_environment_folder() : std::string()));
  }
  // Handles absence alone, to give a message about the set folder. An .info that is a folder, a
  // FIFO or too large is refused later by read_limited.
  if (file_kind(set.info) == "missing") {
    throw PdfError("LHAPDF set folder " + set.folder.string() + " has no info file " + set.info.string());
  }
  Settings s = defaults();
  for (const auto& f : path.conf_folders) {
    const fs::path conf = f / "lhapdf.conf";
    // A folder without lhapdf.conf is passed over, but one whose lhapdf.conf exists and cannot be
    // used stops open_set with an error. The first file found is the only one merged.
    if (file_kind(conf) == "missing") continue;
    s.merge(parse_settings(read_limited(conf, kMaxSettingsBytes, "configuration file"), conf.string()));
    break;
  }
  // Merged last, after the defaults and lhapdf.conf. The force_positive call that follows is made
  // for its range check alone, so a bad value is reported when the set is opened.
  s.merge(parse_settings(read_limited(set.info, kMaxSettingsBytes, "info file"), set.info.string()));
  (void)force_positive(s);
  set.settings = std::move(s);
  return set;
}

fs::path member_file(const SetFiles& set, int member) {
  // The -1 stands for an absent NumMembers, in which case there is no upper bound to test and a
  // member that does not exist shows up as a missing file below.
  const long long n = set.settings.integer_or("NumMembers", -1);
  if (member < 0 || (n >= 0 && member >= n)) {
    const std::string limit = n >= 0 ? "0 ... " + number_text(n - 1) + " (NumMembers " + number_text(n) +
                                           " in " + set.settings.origin("NumMembers") + ")"
                                     : "0 or more";
    throw PdfError("LHAPDF set '" + set.name + "': member " + number_text(member) + " out of range " + limit);
  }
  std::string digits = number_text(member);
  // Pads to at least four digits: member 7 gives "_0007.dat", while 12345 is written in full.
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  const fs::path file = set.folder / (set.name + "_" + digits + ".dat");
  const std::string kind = file_kind(file);
  if (kind == "missing") throw PdfError("LHAPDF member file " + file.string() + " is missing");
  if (!kind.empty()) throw PdfError("LHAPDF member file " + file.string() + " is " + kind + ", not a regular file");
  return file;
}

Settings member_header(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PdfError("cannot open the LHAPDF member file " + file.string());
  std::string head;
  for (std::string line; std::getline(in, line);) {
    // Tested before the line is added, so the separator stays out of the parsed text and the data
    // after it are not read by this loop. getline strips the newline, hence it is put back below
    // to keep the entries on separate lines.
    if (trim(line) == "---") return parse_settings(head, file.string());
    head += line;
    head += '\n';
    if (head.size() > kMaxSettingsBytes) {
      throw PdfError("LHAPDF member file " + file.string() + ": no '---' line ends the header within its first " +
                     number_text(kMaxSettingsBytes) + " bytes");
    }
  }
  throw PdfError("LHAPDF member file " + file.string() + ": no '---' line ends the header");
}

// The range is tested on the long long, before the narrowing to int, so a huge value cannot wrap
// into 0 to 2. An absent entry counts as 0.
int force_positive(const Settings& s) {
  const long long fp = s.integer_or("ForcePositive", 0);
  if (fp < 0 || fp > 2) {
    throw PdfError("LHAPDF settings file " + s.origin("ForcePositive") + ": ForcePositive " + number_text(fp) +
                   " is not 0, 1 or 2");
  }
  return static_cast<int>(fp);
}

}  // namespace ruxa::lhagrid
