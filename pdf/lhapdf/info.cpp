/*
 * Turns YAML text into a flat map from key to value text, and turns that text into lists and
 * numbers when a caller asks. parse_settings loads the text, checks each entry against the raw
 * input for slips the YAML library lets through, renders the value back to one string and stores
 * it with its file and line. Rendering and list_items are two halves of one convention: an item
 * that would confuse the splitter is quoted on the way in and unquoted on the way out. The stored
 * origin lets a conversion that fails much later still name the place in the file.
 */
#include "pdf/lhapdf/info.hpp"

#include <algorithm>
#include <charconv>
#include <new>

#include <yaml-cpp/yaml.h>

#include "common/error.hpp"
#include "pdf/lhapdf/number_text.hpp"

namespace ruxa::lhagrid {

namespace {

[[noreturn]] void fail(std::string_view file, long line, const std::string& what) {
  throw PdfError("LHAPDF settings file " + std::string(file) + " line " + number_text(line) + ": " + what);
}

// The 1-based line of a node in the file.
long line_of(const YAML::Mark& m, int first_line) { return first_line + std::max(0, m.line); }

// Whether a list item must be quoted to survive list_items' split.
bool needs_quotes(const std::string& s) {
  // list_items trims each item and rejects empty ones, so an empty text or one with blanks at its
  // edges survives only inside quotes.
  if (s.empty() || is_blank(s.front()) || is_blank(s.back())) return true;
  return s.find_first_of(",[]{}\"'") != std::string::npos;
}

// The value text of a node: a scalar as written (quotes removed), a sequence
// as "[a, b, c]", a mapping as "{k: v, ...}", nothing for an empty value.
// `budget` bounds the text: aliases can make a small file name a huge value.
void render(const YAML::Node& n, std::string& out, std::size_t& budget, std::string_view file, int first_line) {
  auto add = [&](std::string_view t) {
    // Checked before appending, so the output never grows past the budget. The budget is taken by
    // reference and shared by the whole recursion.
    if (t.size() > budget) fail(file, line_of(n.Mark(), first_line), "the value is larger than a settings file may hold");
    budget -= t.size();
    out += t;
  };
  switch (n.Type()) {
    case YAML::NodeType::Null:
    case YAML::NodeType::Undefined:
      return;
    case YAML::NodeType::Scalar:
      add(n.Scalar());
      return;
    case YAML::NodeType::Sequence: {
      add("[");
      bool first = true;
      for (const YAML::Node& item : n) {
        if (!first) add(", ");
        first = false;
        if (item.IsScalar() && needs_quotes(item.Scalar())) {
          const char q = item.Scalar().find('"') == std::string::npos ? '"' : '\'';
          add(std::string_view(&q, 1));
          add(item.Scalar());
          add(std::string_view(&q, 1));
        } else {
          // Nested lists keep their own brackets, which list_items later counts to hold them
          // together as one item. A null item adds no text, so it leaves a gap that list_items
          // reports as an empty item.
          render(item, out, budget, file, first_line);
        }
      }
      add("]");
      return;
    }
    case YAML::NodeType::Map: {
      add("{");
      bool first = true;
      for (const auto& kv : n) {
        if (!first) add(", ");
        first = false;
        render(kv.first, out, budget, file, first_line);
        add(": ");
        render(kv.second, out, budget, file, first_line);
      }
      add("}");
      return;
    }
  }
}

// yaml-cpp takes a line without a colon after a mapping as a key with an
// empty value, and a quoted scalar left open as running to the end of the
// file; both are mistakes in a settings file, so they are looked for in the
// text at the node's position.
bool key_has_colon(std::string_view text, const YAML::Mark& m) {
  // Without a usable position there is nothing to check, so the entry gets the benefit of the
  // doubt.
  if (m.pos < 0 || static_cast<std::size_t>(m.pos) >= text.size()) return true;
  const std::string_view rest = text.substr(static_cast<std::size_t>(m.pos));
  return rest.substr(0, rest.find('\n')).find(':') != std::string_view::npos;
}

// Scans from the opening quote to its match. In single quotes a doubled quote is a literal one, so
// 'it''s' closes at the last character, not after "it"; in double quotes a backslash hides the
// character after it.
bool quote_closed(std::string_view text, const YAML::Mark& m) {
  if (m.pos < 0 || static_cast<std::size_t>(m.pos) >= text.size()) return true;
  std::size_t i = static_cast<std::size_t>(m.pos);
  const char q = text[i];
  if (q != '"' && q != '\'') return true;
  for (++i; i < text.size(); ++i) {
    if (q == '"' && text[i] == '\\') {
      ++i;
    } else if (text[i] == q) {
      if (q == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
        ++i;
      } else {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

void Settings::set(std::string key, std::string value, std::string origin) {
  entries_[std::move(key)] = Entry{std::move(value), std::move(origin)};
}

void Settings::merge(const Settings& later) {
  // The whole Entry is copied, origin included, so a later error message names the file whose
  // value won.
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
  // The fallback covers only a missing key. A key that is present with an empty or malformed value
  // throws.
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
  YAML::Node root;
  try {
    root = YAML::Load(std::string(text));
  } catch (const YAML::Exception& e) {
    fail(file, line_of(e.mark, first_line), e.msg);
  } catch (const std::bad_alloc&) {
    throw PdfError("LHAPDF settings file " + std::string(file) + ": not enough memory to read it");
  }
  Settings out;
  // Empty text loads as a null node and gives settings without entries, not an error.
  if (root.IsNull()) return out;
  if (!root.IsMap()) {
    fail(file, line_of(root.Mark(), first_line), "expected 'key: value' entries, found no key");
  }
  // One budget serves all entries, so many medium values are bounded just as one huge value is.
  std::size_t budget = kMaxValueText;
  for (const auto& kv : root) {
    const long line = line_of(kv.first.Mark(), first_line);
    if (!kv.first.IsScalar()) fail(file, line, "a key must be plain text");
    const std::string& key = kv.first.Scalar();
    if (key.empty()) fail(file, line, "empty key");
    // A null value alone is legal: "key:" is stored with empty text. Only a key whose line has no
    // colon is refused.
    if (kv.second.IsNull() && !key_has_colon(text, kv.first.Mark())) {
      fail(file, line, "expected 'key: value', found '" + key + "'");
    }
    if (kv.second.IsScalar() && !quote_closed(text, kv.second.Mark())) {
      fail(file, line_of(kv.second.Mark(), first_line), "quoted text is not closed");
    }
    std::string value;
    render(kv.second, value, budget, file, first_line);
    out.set(key, std::move(value), std::string(file) + " line " + number_text(line));
  }
  return out;
}

std::vector<std::string> list_items(std::string_view value, std::string_view where) {
  const std::string_view v = trim(value);
  if (v.size() < 2 || v.front() != '[' || v.back() != ']') {
    throw PdfError(std::string(where) + ": '" + std::string(value) + "' is not a list in brackets");
  }
  std::vector<std::string> items;
  const std::string_view inner = v.substr(1, v.size() - 2);
  // "[]" is an empty list, while "[a,]" reaches take with nothing after the comma and throws.
  if (trim(inner).empty()) return items;
  int depth = 0;
  char quote = 0;
  std::size_t from = 0;
  // Cuts the item between from and the separator at `to`, then moves from past that separator. For
  // "[a, 'b, c', [1, 2]]" the items are a, then b, c without its quotes, then [1, 2] with its
  // brackets.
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
    // Inside quotes only the same quote character counts; commas and brackets there are plain
    // text.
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
  // The last item has no comma after it, so the end of the text closes it.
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
    // Without this test "+-5" would lose its plus and be read as -5.
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) return {};
  }
  return t;
}

// Succeeds only if the number uses up the whole text: "12abc" stops after 12 and fails, as does a
// value out of range for T. In the first case out has already been written, so it means nothing
// when the result is false.
template <class T>
bool parse_whole(std::string_view text, T& out) {
  const std::string_view t = number_body(text);
  if (t.empty()) return false;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

}  // namespace

bool parse_integer(std::string_view text, long long& out) { return parse_whole(text, out); }

// from_chars also reads "inf" and "nan", so a true result does not promise a finite value.
bool parse_real(std::string_view text, double& out) { return parse_whole(text, out); }

}  // namespace ruxa::lhagrid
