// Settings of LHAPDF 6 sets: the `key: value` files lhapdf.conf and NAME.info,
// and the header of every member file.
//
// These files are YAML mappings, read with yaml-cpp: every entry's value is
// kept as text (a scalar as written, quotes removed; a list as "[a, b, c]")
// and converted where it is used, so numbers keep every digit the file gives.
// Settings of several files form a cascade: `merge` lets the later file win.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ruxa::lhagrid {

class Settings {
 public:
  // Adds or replaces one entry; `origin` ("file line N") is quoted in messages.
  void set(std::string key, std::string value, std::string origin);
  // The entries of `later` replace ours where both have the key.
  void merge(const Settings& later);

  bool has(std::string_view key) const { return entries_.find(key) != entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  // The value text (quotes removed; a list keeps its brackets), or null.
  const std::string* find(std::string_view key) const;
  std::string text_or(std::string_view key, std::string_view fallback) const;
  // A whole integer; throws PdfError naming the file and line when the text is not one.
  long long integer_or(std::string_view key, long long fallback) const;
  // "file line N" of an entry, empty for a key that is not set.
  std::string origin(std::string_view key) const;

 private:
  struct Entry {
    std::string value;
    std::string origin;
  };
  std::map<std::string, Entry, std::less<>> entries_;
};

// The most text the values of one settings file may expand to.
inline constexpr std::size_t kMaxValueText = 1u << 20;

// Parses `text`, the content of `file`; the first line of `text` is line
// `first_line` of the file. Throws PdfError naming file and line on text that
// is not YAML, a document that is not a mapping, or a key that is not plain text.
Settings parse_settings(std::string_view text, std::string_view file, int first_line = 1);

// The items of a bracket list "[a, 'b c', 3]" with quotes removed; throws
// PdfError (naming `where`) when `value` is not a list or has an empty item.
std::vector<std::string> list_items(std::string_view value, std::string_view where);

// Whole-text number conversions (a leading '+' is allowed); false when the text is not a number.
bool parse_integer(std::string_view text, long long& out);
bool parse_real(std::string_view text, double& out);

}  // namespace ruxa::lhagrid
