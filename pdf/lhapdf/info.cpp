#include "pdf/lhapdf/info.hpp"

#include <charconv>

#include "common/error.hpp"
#include "pdf/lhapdf/number_text.hpp"

namespace ruxa::lhagrid {

namespace {

// The position of a comment ('#' at the start or after a blank), outside quotes
// of a value that starts unquoted; npos if none.
std::size_t comment_start(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '#' && (i == 0 || is_blank(s[i - 1]))) return i;
  }
  return std::string_view::npos;
}

std::string_view strip_comment(std::string_view s) {
  const std::size_t c = comment_start(s);
  return trim(c == std::string_view::npos ? s : s.substr(0, c));
}

std::string where_text(std::string_view file, int line) {
  return std::string(file) + " line " + number_text(line);
}

[[noreturn]] void fail(std::string_view file, int line, const std::string& what) {
  throw PdfError("LHAPDF settings file " + where_text(file, line) + ": " + what);
}

// Reads the lines of one file and turns them into entries.
class SettingsParser {
 public:
  SettingsParser(std::string_view text, std::string_view file, int first_line)
      : file_(file), first_line_(first_line) {
    std::size_t pos = 0;
    while (pos <= text.size()) {
      const std::size_t nl = text.find('\n', pos);
      const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
      std::string_view line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.push_back(line);
      if (nl == std::string_view::npos) break;
      pos = nl + 1;
    }
  }

  Settings run() {
    Settings out;
    std::string key;
    std::string value;
    std::string origin;
    bool plain = false;  // the open entry is a plain value that indented lines may continue
    auto flush = [&] {
      if (!key.empty()) out.set(std::move(key), std::move(value), std::move(origin));
      key.clear();
      value.clear();
      plain = false;
    };
    for (line_ = 0; line_ < lines_.size(); ++line_) {
      const std::string_view raw = lines_[line_];
      const std::string_view body = trim(raw);
      if (body.empty() || body.front() == '#') continue;
      if (body == "---" || body == "...") continue;  // YAML document markers
      if (is_blank(raw.front()) && plain) {
        const std::string_view more = strip_comment(body);
        if (!more.empty()) {
          if (!value.empty()) value += ' ';
          value += more;
        }
        continue;
      }
      flush();
      const std::size_t colon = key_colon(raw);
      if (colon == std::string_view::npos) {
        fail(file_, lineno(), "expected 'key: value', found '" + std::string(body) + "'");
      }
      const std::string_view k = trim(raw.substr(0, colon));
      if (k.empty()) fail(file_, lineno(), "empty key in '" + std::string(body) + "'");
      key = std::string(k);
      origin = where_text(file_, lineno());
      const std::string_view rest = trim(raw.substr(colon + 1));
      if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
        value = read_quoted(rest);
      } else if (!rest.empty() && rest.front() == '[') {
        value = read_list(rest);
      } else {
        value = std::string(strip_comment(rest));
        plain = true;
      }
    }
    flush();
    return out;
  }

 private:
  int lineno() const { return first_line_ + static_cast<int>(line_); }

  // The colon that ends the key: the first one followed by a blank or the line end.
  static std::size_t key_colon(std::string_view raw) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == ':' && (i + 1 == raw.size() || is_blank(raw[i + 1]))) return i;
    }
    return std::string_view::npos;
  }

  // After a closing quote or bracket only a comment may follow.
  void expect_end(std::string_view tail, const char* after) {
    const std::string_view t = trim(tail);
    if (!t.empty() && t.front() != '#') {
      fail(file_, lineno(), std::string("unexpected text '") + std::string(t) + "' after " + after);
    }
  }

  // A quoted string starting at s[0], continued over following lines (each
  // line break folds to one blank). Double quotes know the escapes \" \\ \n \t.
  std::string read_quoted(std::string_view s) {
    const char q = s.front();
    const int start = lineno();
    std::string out;
    std::size_t i = 1;
    for (;;) {
      while (i < s.size()) {
        const char c = s[i];
        if (q == '"' && c == '\\' && i + 1 < s.size()) {
          const char e = s[i + 1];
          out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
          i += 2;
          continue;
        }
        if (c == q) {
          if (q == '\'' && i + 1 < s.size() && s[i + 1] == '\'') {  // '' is one quote
            out += '\'';
            i += 2;
            continue;
          }
          expect_end(s.substr(i + 1), "a closing quote");
          return out;
        }
        out += c;
        ++i;
      }
      if (line_ + 1 >= lines_.size()) fail(file_, start, "quoted text is not closed");
      ++line_;
      s = trim(lines_[line_]);
      out += ' ';
      i = 0;
    }
  }

  // A bracket list starting at s[0], possibly over several lines; returns the
  // list text from '[' to the matching ']', comments removed, lines joined by a blank.
  std::string read_list(std::string_view s) {
    const int start = lineno();
    std::string out;
    int depth = 0;
    char quote = 0;
    std::size_t i = 0;
    for (;;) {
      while (i < s.size()) {
        const char c = s[i];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '#' && (i == 0 || is_blank(s[i - 1]))) {
          break;  // comment to the line end
        } else if (c == '[') {
          ++depth;
        } else if (c == ']') {
          --depth;
          if (depth == 0) {
            out += c;
            expect_end(s.substr(i + 1), "the closing ']'");
            return out;
          }
        }
        out += c;
        ++i;
      }
      if (line_ + 1 >= lines_.size()) fail(file_, start, "list '[' is not closed");
      ++line_;
      s = trim(lines_[line_]);
      out += ' ';
      i = 0;
    }
  }

  std::vector<std::string_view> lines_;
  std::string_view file_;
  int first_line_;
  std::size_t line_ = 0;
};

}  // namespace

void Settings::set(std::string key, std::string value, std::string origin) {
  entries_[std::move(key)] = Entry{std::move(value), std::move(origin)};
}

void Settings::merge(const Settings& later) {
  for (const auto& [k, e] : later.entries_) entries_[k] = e;
}

const std::string* Settings::find(std::string_view key) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second.value;
}

std::string Settings::text_or(std::string_view key, std::string_view fallback) const {
  const std::string* v = find(key);
  return v != nullptr ? *v : std::string(fallback);
}

long long Settings::integer_or(std::string_view key, long long fallback) const {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return fallback;
  long long v = 0;
  if (!parse_integer(it->second.value, v)) {
    throw PdfError("LHAPDF settings file " + it->second.origin + ": " + std::string(key) + " '" +
                   it->second.value + "' is not a whole number");
  }
  return v;
}

std::string Settings::origin(std::string_view key) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? std::string() : it->second.origin;
}

Settings parse_settings(std::string_view text, std::string_view file, int first_line) {
  return SettingsParser(text, file, first_line).run();
}

std::vector<std::string> list_items(std::string_view value, std::string_view where) {
  const std::string_view v = trim(value);
  if (v.size() < 2 || v.front() != '[' || v.back() != ']') {
    throw PdfError(std::string(where) + ": '" + std::string(value) + "' is not a list in brackets");
  }
  std::vector<std::string> items;
  const std::string_view inner = v.substr(1, v.size() - 2);
  if (trim(inner).empty()) return items;
  int depth = 0;
  char quote = 0;
  std::size_t from = 0;
  auto take = [&](std::size_t to) {
    std::string_view item = trim(inner.substr(from, to - from));
    if (item.empty()) {
      throw PdfError(std::string(where) + ": empty item in the list '" + std::string(value) + "'");
    }
    if (item.size() >= 2 && (item.front() == '"' || item.front() == '\'') && item.back() == item.front()) {
      item = item.substr(1, item.size() - 2);
    }
    items.emplace_back(item);
    from = to + 1;
  };
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      --depth;
    } else if (c == ',' && depth == 0) {
      take(i);
    }
  }
  take(inner.size());
  return items;
}

namespace {

// The number text without blanks and without a leading '+' (which from_chars
// does not take); empty when a sign follows the '+'.
std::string_view number_body(std::string_view text) {
  std::string_view t = trim(text);
  if (!t.empty() && t.front() == '+') {
    t.remove_prefix(1);
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) return {};
  }
  return t;
}

template <class T>
bool parse_whole(std::string_view text, T& out) {
  const std::string_view t = number_body(text);
  if (t.empty()) return false;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

}  // namespace

bool parse_integer(std::string_view text, long long& out) { return parse_whole(text, out); }

bool parse_real(std::string_view text, double& out) { return parse_whole(text, out); }

}  // namespace ruxa::lhagrid
