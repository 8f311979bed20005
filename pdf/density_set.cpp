/*
 * Resolves a density spec to an LHAPDF member or a CTEQ6 table, opens it, and records its grid
 * nodes and coupling data. The DensitySet constructor splits the spec and tries it as a numeric
 * id, then as a set folder, then as a table name; the first match goes to open_lhapdf or
 * open_cteq6. Both build the library object first and then an adapter in density_ that refers to
 * it, so the library object must outlive the adapter. The LHAPDF path fills set_alphas_, the CTEQ6
 * path table_lambda_, and the other one stays empty. Whatever cannot be resolved ends in a
 * PdfError.
 */
#include "pdf/density_set.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "pdf/cteq6/cteq6.hpp"
#include "pdf/lhapdf/info.hpp"
#include "pdf/lhapdf/lhapdf.hpp"
#include "pdf/lhapdf/set_files.hpp"
#include "pdf/struc.hpp"

namespace ruxa {

namespace fs = std::filesystem;

namespace {

// The error_code overload turns an unreadable or missing path into false instead of a filesystem
// exception, so a search simply moves on to the next folder.
bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// Reads the whole file without a size limit, unlike read_settings_file. An empty file gives an
// empty string.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw PdfError("cannot open " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return std::move(s).str();
}

// A settings file (.info, pdfsets.index): no further than the settings cap.
std::string read_settings_file(const fs::path& p, std::string_view what) {
  return lhagrid::read_limited(p, lhagrid::kMaxSettingsBytes, what);
}

// Accepts a string only if from_chars consumes all of it and the value is not negative: "12"
// passes, while "", "+3", "12x", "-1" and a number too large for long fail. `out` may already be
// overwritten when the result is false, so use it only after true.
bool whole_number(const std::string& s, long& out) {
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc{} && r.ptr == s.data() + s.size() && out >= 0;
}

class LhapdfDensities final : public DensityAccess {
 public:
  explicit LhapdfDensities(const Lhapdf& l) : l_(l) {}

 private:
  // No domain: Lhapdf::evolvepdf checks the point.
  void xfxq(double x, double q, PartonArray& f) const override { l_.evolvepdf(x, q, f); }

  // Not owned: DensitySet holds the Lhapdf object in lhapdf_, which is declared before density_
  // and therefore destroyed after it.
  const Lhapdf& l_;
};

// The Q knots of a member file: the second line of every block; the x knots
// (the first line of a block, shared by all blocks) into `x`.
std::vector<double> q_knots_of(const std::string& text, std::vector<double>* x = nullptr) {
  std::vector<double> q;
  std::istringstream in(text);
  std::string line;
  bool header = true;
  // Line number within the block: 1 is the x line, 2 the Q line, 3 is passed over, and 0 means
  // outside the knot lines. A "---" sets it back to 1, so a closing "---" at the end of the file
  // adds nothing.
  int in_block = 0;
  while (std::getline(in, line)) {
    if (line.rfind("---", 0) == 0) {
      header = false;
      in_block = 1;
      continue;
    }
    if (header || in_block == 0) continue;
    // The empty() test takes x from the first block only; later blocks would append the same knots
    // again.
    if (in_block == 1 && x != nullptr && x->empty()) {
      std::istringstream ls(line);
      std::string tok;
      while (ls >> tok) {
        double v = 0.0;
        if (lhagrid::parse_real(tok, v)) x->push_back(v);
      }
    }
    if (in_block == 2) {
      std::istringstream ls(line);
      std::string tok;
      while (ls >> tok) {
        double v = 0.0;
        if (lhagrid::parse_real(tok, v)) q.push_back(v);
      }
    }
    ++in_block;
    if (in_block > 3) in_block = 0;  // the data rows follow until the next "---"
  }
  return q;
}

// Sorted, repeated values (the shared edges of neighbouring subgrids) once.
std::vector<double> distinct_increasing(std::vector<double> v) {
  // unique removes only adjacent equal values, so the sort must come first. Equality is exact:
  // 4.75 and 4.75 merge, values differing in the last bit both stay.
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

}  // namespace

std::vector<fs::path> search_folders(const std::string& first) {
  std::vector<fs::path> folders;
  if (!first.empty()) folders.emplace_back(first);
  if (const char* env = std::getenv("LHAPDF_DATA_PATH")) {
    std::string_view rest(env);
    while (!rest.empty()) {
      // "a::b" yields a and b, since the empty middle part is skipped. After the last part find
      // returns npos, substr takes the rest and the loop ends.
      const auto colon = rest.find(':');
      const std::string_view part = rest.substr(0, colon);
      if (!part.empty()) folders.emplace_back(std::string(part));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return folders;
}

std::string folder_list(const std::vector<fs::path>& folders) {
  if (folders.empty()) {
    // Reached with a variable that is set but empty or made of colons only, which search_folders
    // turns into no folder at all.
    if (const char* env = std::getenv("LHAPDF_DATA_PATH")) {
      return "no data folder (LHAPDF_DATA_PATH is set but names no folder: its value is '" + std::string(env) +
             "'; set it to the folder of the sets, or give --pdf-path)";
    }
    return "no data folder (set LHAPDF_DATA_PATH or --pdf-path)";
  }
  std::string s;
  for (const auto& f : folders) s += (s.empty() ? "" : ", ") + f.string();
  return s;
}

// Defined here, where Lhapdf and Cteq6 are complete types; the header only forward-declares them,
// and unique_ptr needs the full type to delete.
DensitySet::~DensitySet() = default;

DensitySet::DensitySet(const std::string& spec, const std::vector<fs::path>& folders, std::ostream& messages,
                       const Pause& pause, const std::string& option)
    : option_(option) {
  std::string name = spec;
  long member = 0;
  bool member_given = false;
  // Splits at the last slash, so "a/b/3" is member 3 of "a/b". A trailing slash leaves an empty
  // member, which is refused.
  if (const auto slash = spec.rfind('/'); slash != std::string::npos) {
    name = spec.substr(0, slash);
    if (!whole_number(spec.substr(slash + 1), member)) {
      throw PdfError(option_ + " " + spec + ": the member '" + spec.substr(slash + 1) +
                     "' is not a whole number 0, 1, 2, ...");
    }
    member_given = true;
  }
  if (name.empty()) throw PdfError(option_ + " '" + spec + "': no set name");

  long id = 0;
  // A name made of digits only is always taken as an id and never looked up as a set folder.
  if (whole_number(name, id)) {
    if (member_given) throw PdfError(option_ + " " + spec + ": an LHAPDF id already names the member; give no /MEMBER");
    // The set with the largest id at or below the given one.
    for (const auto& folder : folders) {
      const fs::path index = folder / "pdfsets.index";
      if (!is_file(index)) continue;
      std::istringstream in(read_settings_file(index, "set index"));
      long best = -1;
      std::string best_name, line;
      while (std::getline(in, line)) {
        std::istringstream ls(line);
        long sid = 0;
        std::string sname;
        // Lines that do not start with a number and a name are skipped. The strict comparison
        // keeps the first of two entries with the same id.
        if (ls >> sid >> sname && sid <= id && sid > best) {
          best = sid;
          best_name = sname;
        }
      }
      const fs::path info = folder / best_name / (best_name + ".info");
      if (best >= 0 && is_file(info)) {
        const auto settings = lhagrid::parse_settings(read_settings_file(info, "info file"), info.string());
        const long n = settings.integer_or("NumMembers", 1);
        // With index entries 100 and 200 and id 203, best is 200 and the member is 3, accepted if
        // NumMembers is at least 4. Otherwise the next folder is tried.
        if (id - best < n) {
          open_lhapdf(folder, best_name, static_cast<int>(id - best));
          return;
        }
      }
    }
    throw PdfError(option_ + " " + spec + ": no LHAPDF set holds the id " + number_text(id) + " (looked in the " +
                   "pdfsets.index of " + folder_list(folders) + ")");
  }

  // The .tbl ending skips the LHAPDF search, so it selects the table even where a set of the same
  // name exists.
  const bool table = name.size() > 4 && name.substr(name.size() - 4) == ".tbl";
  if (!table) {
    for (const auto& folder : folders) {
      if (is_file(folder / name / (name + ".info"))) {
        // The first folder holding the .info decides: a bad member number there throws and later
        // folders are not tried.
        open_lhapdf(folder, name, static_cast<int>(member));
        return;
      }
    }
  }
  const std::string base = table ? name.substr(0, name.size() - 4) : name;
  if (base == "cteq6m" || base == "cteq6d" || base == "cteq6l" || base == "cteq6l1") {
    if (member_given && member != 0) throw PdfError(option_ + " " + spec + ": a CTEQ6 table has only member 0");
    std::vector<fs::path> where = folders;
    where.emplace_back(".");
    // The working directory comes last, so a table in a given folder wins over a local one.
    for (const auto& folder : where) {
      for (const fs::path& f : {folder / (base + ".tbl"), folder / "cteq6" / (base + ".tbl")}) {
        if (is_file(f)) {
          open_cteq6(f, base, messages, pause);
          return;
        }
      }
    }
    throw PdfError(option_ + " " + spec + ": the CTEQ6 table " + base + ".tbl is in none of " + folder_list(where) +
                   " (nor their cteq6/ folders)");
  }
  throw PdfError(option_ + " " + spec + ": no LHAPDF set '" + name + "' (looked for " + name + "/" + name +
                 ".info in " + folder_list(folders) +
                 ") and not a CTEQ6 table name (cteq6m, cteq6d, cteq6l, cteq6l1)");
}

void DensitySet::open_lhapdf(const fs::path& folder, const std::string& name, int member) {
  const fs::path info_file = folder / name / (name + ".info");
  const auto settings = lhagrid::parse_settings(read_settings_file(info_file, "info file"), info_file.string());
  const long n = settings.integer_or("NumMembers", 1);
  if (member < 0 || member >= n) {
    throw PdfError(option_ + " " + name + "/" + number_text(member) + ": member " + number_text(member) +
                   " is outside 0.." + number_text(n - 1) + " (NumMembers " + number_text(n) + " in " +
                   info_file.string() + ")");
  }
  // Member files carry at least four digits: 7 becomes "0007", 12345 stays as it is.
  std::string digits = std::to_string(member);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  const fs::path member_file = folder / name / (name + "_" + digits + ".dat");
  if (!is_file(member_file)) {
    throw PdfError(option_ + " " + name + "/" + number_text(member) + ": the member file " + member_file.string() +
                   " does not exist");
  }
  lhapdf_ = make_lhapdf();
  // The folder must be set before the set is opened by name, and the set before its member; the
  // adapter comes once the member is loaded.
  lhapdf_->setpdfpath(folder.string());
  lhapdf_->initpdfsetbyname(name);
  lhapdf_->initpdf(member);
  density_ = std::make_unique<LhapdfDensities>(*lhapdf_);

  // The coupling of the set reads the .info with the member's header on top.
  lhagrid::Settings all = settings;
  const std::string text = read_file(member_file);
  // The member's header ends at the first line starting with "---"; without one, the coupling
  // rests on the .info alone.
  const auto end = text.find("\n---");
  if (end != std::string::npos) all.merge(lhagrid::parse_settings(text.substr(0, end), member_file.string()));
  set_alphas_.emplace(all, info_file.string());
  info_.kind = "LHAPDF";
  info_.name = name;
  info_.member = member;
  const long index = settings.integer_or("SetIndex", -1);
  // SetIndex 200 with member 3 gives id 203.
  info_.lhapdf_id = index >= 0 ? index + member : -1;
  info_.data_version = settings.integer_or("DataVersion", -1);
  info_.file = member_file.string();
  // q_knots keeps file order and repeats, so an edge shared by two subgrids appears twice there
  // but once in knots.q.
  info_.q_knots = q_knots_of(text, &info_.knots.x);
  info_.knots.x = distinct_increasing(info_.knots.x);
  info_.knots.q = distinct_increasing(info_.q_knots);
  if (set_alphas_->kind() == SetAlphas::Kind::ipol) {
    if (const std::string* qs = all.find("AlphaS_Qs")) {
      for (const std::string& item : lhagrid::list_items(*qs, info_file.string())) {
        double v = 0.0;
        if (lhagrid::parse_real(item, v)) info_.knots.alphas_q.push_back(v);
      }
      info_.knots.alphas_q = distinct_increasing(info_.knots.alphas_q);
    }
  }
}

void DensitySet::open_cteq6(const fs::path& table, const std::string& name, std::ostream& messages,
                            const Pause& pause) {
  cteq_ = std::make_unique<Cteq6>(messages, pause, table.parent_path());
  // The last branch stands for cteq6l1; it relies on the constructor passing only the four
  // accepted names.
  const std::int32_t iset = name == "cteq6m" ? 1 : name == "cteq6d" ? 2 : name == "cteq6l" ? 3 : 4;
  // Loads the table, so it must precede every read of cteq_'s records below.
  cteq_->setctq6(iset);
  require_active_flavours(*cteq_, table.string());
  DensitySource lib;
  lib.ngroup = 1;
  lib.nset = iset;
  density_ = std::make_unique<PartonDensities>(lib, cteq_.get(), nullptr);
  const auto& q = cteq_->qcdtable();
  const auto& m = cteq_->masstbl().amass;
  table_lambda_ = TableLambda{q.qcdlam, q.nfl, q.iorder, m[3], m[4], m[5]};
  info_.kind = "CTEQ6";
  info_.name = name;
  info_.member = 0;
  info_.file = table.string();
  const auto& p1 = cteq_->ctqpar1();
  // nt is the highest index, not a count, hence <= and nt + 1 nodes.
  for (int i = 0; i <= cteq_->ctqpar2().nt; ++i) {
    // Undoes the ln ln(Q/Lambda) stored by the table reader: with lamtbl 0.2 and tv 0, Q is 0.2 *
    // exp(1), about 0.544 GeV.
    info_.q_knots.push_back(p1.lamtbl * std::exp(std::exp(p1.tv[static_cast<std::size_t>(i)])));
  }
  for (int i = 0; i <= cteq_->ctqpar2().nx; ++i) {
    const double x = p1.xv[static_cast<std::size_t>(i)];
    // The reader admits a node at x = 0; it is left out so that the knots are all positive.
    if (x > 0.0) info_.knots.x.push_back(x);
  }
  info_.knots.x = distinct_increasing(info_.knots.x);
  info_.knots.q = distinct_increasing(info_.q_knots);
  // Marks the Q nodes as belonging to an interpolation in ln ln(Q/lambda), which needs the table's
  // Lambda alongside; open_lhapdf leaves both fields untouched.
  info_.knots.loglog = true;
  info_.knots.lambda = p1.lamtbl;
}

}  // namespace ruxa
