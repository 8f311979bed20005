// The TOML run file of ruxa-xs (toml++): its keys are the long option names
// without the dashes, plus a [ckm] table of moduli. The file is checked
// before it is parsed: a regular file of at most 1 MiB, its keys and values
// nested no deeper than a run file needs, so that no input makes the parser
// recurse without bound.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <toml++/toml.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/number_text.hpp"
#include "xs/config_parse.hpp"

namespace ruxa::xs::detail {

namespace {

// The largest run file read: a run file holds a few dozen keys.
constexpr long long kMaxRunFileBytes = 1 << 20;
// The deepest nesting of arrays and inline tables, and the most parts of a dotted key.
constexpr int kMaxNesting = 16;
constexpr int kMaxKeyParts = 16;

std::string file_kind(mode_t m) {
  if (S_ISDIR(m)) return "a folder";
  if (S_ISFIFO(m)) return "a named pipe";
  if (S_ISCHR(m) || S_ISBLK(m)) return "a device";
  if (S_ISSOCK(m)) return "a socket";
  return "not a regular file";
}

// The whole text of the run file, refused when it is not a regular file or is larger than 1 MiB.
std::string run_file_text(const std::string& file) {
  const std::string where = "run file " + file;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    throw UsageError(where + ": cannot be read (" + std::strerror(errno) + ")");
  }
  // Checked before opening: opening a named pipe would wait for a writer.
  if (!S_ISREG(st.st_mode)) throw UsageError(where + ": is " + file_kind(st.st_mode) + ", not a TOML file");
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw UsageError(where + ": cannot be read (" + std::strerror(errno) + ")");
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    throw UsageError(where + ": is " + file_kind(opened.st_mode) + ", not a TOML file");
  }
  if (opened.st_size > kMaxRunFileBytes) {
    ::close(fd);
    throw UsageError(where + ": " + number_text(static_cast<long long>(opened.st_size)) +
                     " bytes are above the allowed " + number_text(kMaxRunFileBytes) + " (1 MiB) of a run file");
  }
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      throw UsageError(where + ": cannot be read (" + std::strerror(e) + ")");
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (static_cast<long long>(text.size()) > kMaxRunFileBytes) {
      ::close(fd);
      throw UsageError(where + ": grew above the allowed " + number_text(kMaxRunFileBytes) + " bytes while read");
    }
  }
  ::close(fd);
  return text;
}

// Refuses arrays and inline tables nested deeper than kMaxNesting and keys
// (dotted, or table headers) of more than kMaxKeyParts parts, naming the
// line. Strings and comments are skipped as TOML reads them; anything else
// wrong is left to the parser's own messages.
void check_nesting(const std::string& text, const std::string& file) {
  std::vector<char> open;  // '[' array or header, '{' inline table
  bool key = true;         // reading a key (line start, after '{' or ',' of an inline table)
  int parts = 1;
  long long line = 1;
  auto fail = [&](const std::string& what) {
    throw UsageError("run file " + file + " line " + number_text(line) + ": " + what);
  };
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char ch = text[i];
    if (ch == '\n') {
      ++line;
      if (open.empty()) {
        key = true;
        parts = 1;
      }
      continue;
    }
    if (ch == '#') {
      while (i + 1 < n && text[i + 1] != '\n') ++i;
      continue;
    }
    if (ch == '"' || ch == '\'') {
      const bool multi = text.compare(i, 3, std::string(3, ch)) == 0;
      i += multi ? 3 : 1;
      for (; i < n; ++i) {
        if (text[i] == '\n') ++line;
        if (ch == '"' && text[i] == '\\') {
          ++i;
          if (i < n && text[i] == '\n') ++line;
          continue;
        }
        if (text[i] == ch && (!multi || text.compare(i, 3, std::string(3, ch)) == 0)) {
          if (multi) {
            i += 2;
            while (i + 1 < n && text[i + 1] == ch) ++i;  // a multi-line string may end in quotes
          }
          break;
        }
        if (!multi && text[i] == '\n') break;  // an open string: the parser says so
      }
      continue;
    }
    if (key) {
      if (ch == '.') {
        if (++parts > kMaxKeyParts) fail("a key of more than " + number_text(kMaxKeyParts) + " dotted parts");
      } else if (ch == '=') {
        key = false;
      } else if (ch == '[' && open.empty()) {
        open.push_back('[');  // a table header: its name is a key
        if (i + 1 < n && text[i + 1] == '[') ++i;
      } else if (ch == ']' && !open.empty() && open.back() == '[') {
        open.pop_back();
        if (i + 1 < n && text[i + 1] == ']') ++i;
      } else if (ch == '}' && !open.empty() && open.back() == '{') {
        open.pop_back();  // an empty inline table
        key = false;
      }
      continue;
    }
    if (ch == '[' || ch == '{') {
      open.push_back(ch);
      if (open.size() > static_cast<std::size_t>(kMaxNesting)) {
        fail("lists and tables nested deeper than " + number_text(kMaxNesting) + " levels");
      }
      if (ch == '{') {
        key = true;
        parts = 1;
      }
    } else if ((ch == ']' || ch == '}') && !open.empty()) {
      open.pop_back();
    } else if (ch == ',' && !open.empty() && open.back() == '{') {
      key = true;
      parts = 1;
    }
  }
}

std::string toml_text(const toml::node& n, const std::string& where) {
  if (const auto* s = n.as_string()) return s->get();
  if (const auto* i = n.as_integer()) return number_text(static_cast<long long>(i->get()));
  if (const auto* f = n.as_floating_point()) return number_text(f->get());
  if (const auto* b = n.as_boolean()) return b->get() ? "true" : "false";
  if (const auto* a = n.as_array()) {
    std::string out;
    for (const auto& e : *a) {
      if (e.is_array() || e.is_table()) throw UsageError(where + ": a list may hold only plain values");
      out += (out.empty() ? "" : ",") + toml_text(e, where);
    }
    if (out.empty()) throw UsageError(where + ": the list is empty");
    return out;
  }
  throw UsageError(where + ": the value is not a string, number, boolean or list");
}

}  // namespace

void read_run_file(RunConfig& c, Given& given, const std::string& file) {
  const std::string text = run_file_text(file);
  check_nesting(text, file);
  toml::table t;
  try {
    t = toml::parse(text, file);
  } catch (const toml::parse_error& e) {
    const auto& b = e.source().begin;
    throw UsageError("run file " + file + (b.line ? " line " + number_text(static_cast<long long>(b.line)) : "") +
                     ": " + std::string(e.description()));
  }
  for (const auto& [k, node] : t) {
    const std::string key(k.str());
    const std::string where =
        "run file " + file + " line " + number_text(static_cast<long long>(node.source().begin.line)) + ", " + key;
    if (key == "ckm" && node.is_table()) {
      given["ckm-table"] = where;
      Ckm v = Ckm::pdg();
      for (const auto& [ek, en] : *node.as_table()) {
        const std::string e(ek.str());
        const std::string w = "run file " + file + " line " +
                              number_text(static_cast<long long>(en.source().begin.line)) + ", ckm." + e;
        double* target = nullptr;
        if (e == "vud") target = &v.vud;
        else if (e == "vus") target = &v.vus;
        else if (e == "vub") target = &v.vub;
        else if (e == "vcd") target = &v.vcd;
        else if (e == "vcs") target = &v.vcs;
        else if (e == "vcb") target = &v.vcb;
        else throw UsageError(w + ": unknown CKM modulus; allowed are vud, vus, vub, vcd, vcs, vcb");
        const double d = real(w, toml_text(en, w));
        if (!(d >= 0.0 && d <= 1.0)) throw UsageError(w + ": modulus " + number_text(d) + " is outside 0 ... 1");
        *target = d;
      }
      c.ckm = v;
      c.ckm_name = "run file";
      continue;
    }
    // The fiducial analysis: its own reader takes the tables from the whole text below.
    if ((key == "fiducial" && node.is_table()) || (key == "histogram" && node.is_array())) {
      if (given.count("fiducial-table") == 0) given["fiducial-table"] = where;
      continue;
    }
    if (key == "run-file" || key == "help" || key == "version") throw UsageError(where + ": not allowed in a run file");
    apply(c, given, key, toml_text(node, where), where);
  }
  if (given.count("fiducial-table") != 0) {
    c.fiducial = vhdiff::parse_fiducial(text, "run file " + file);
    c.fiducial_source = "run file " + file;
  }
}

}  // namespace ruxa::xs::detail
