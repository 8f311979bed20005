#include "run/card.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>
#include <system_error>
#include <variant>

#include "common/error.hpp"
#include "common/number_text.hpp"

namespace ruxa {
namespace {

constexpr std::size_t kNumberFieldStart = 10;  // columns 11..40
constexpr std::size_t kNumberFieldWidth = 30;
constexpr std::size_t kTextFieldStart = 11;  // columns 12..111
constexpr std::size_t kTextFieldWidth = 100;
constexpr int kImpliedDecimals = 20;  // a real without a point has 20 fraction digits
constexpr int kCardLines = 39;
constexpr std::size_t kMaxCardLine = 4096;   // characters of one line, without its line end
constexpr std::size_t kMaxCardFile = 1 << 20;  // bytes of a card file read at most

// The `width` columns of a line from column `start` + 1 on; a line shorter
// than its field is taken as filled with blanks.
std::string fixed_field(std::string_view line, std::size_t start, std::size_t width) {
  std::string field(width, ' ');
  if (line.size() > start) {
    const auto part = line.substr(start, width);
    field.replace(0, part.size(), part);
  }
  return field;
}

// The value field of a number line, columns 11-40.
std::string number_field(std::string_view line) { return fixed_field(line, kNumberFieldStart, kNumberFieldWidth); }

// Blanks anywhere inside a number field are ignored.
std::string without_blanks(std::string_view field) {
  std::string s;
  for (char ch : field)
    if (ch != ' ') s.push_back(ch);
  return s;
}

[[noreturn]] void bad_field(const std::string& where, std::string_view kind, std::string_view field) {
  throw CardError(where + ": the " + std::string(kind) + " field (columns 11-40) '" + std::string(field) +
                  "' is not " + (kind == "integer" ? "an integer" : "a real number"));
}

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

std::int32_t read_integer_field(std::string_view line, const std::string& where) {
  const std::string field = number_field(line);
  const std::string s = without_blanks(field);
  if (s.empty()) return 0;
  std::size_t pos = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    pos = 1;
  }
  if (pos == s.size()) bad_field(where, "integer", field);
  std::int64_t value = 0;
  for (; pos < s.size(); ++pos) {
    if (!is_digit(s[pos])) bad_field(where, "integer", field);
    value = value * 10 + (s[pos] - '0');
    if (value > std::int64_t{2147483648}) {
      throw CardError(where + ": the integer field '" + field + "' is outside the 32-bit range");
    }
  }
  if (negative) value = -value;
  if (value > std::int64_t{2147483647}) {
    throw CardError(where + ": the integer field '" + field + "' is outside the 32-bit range");
  }
  return static_cast<std::int32_t>(value);
}

double read_real_field(std::string_view line, const std::string& where, bool* no_point) {
  if (no_point != nullptr) *no_point = false;
  const std::string field = number_field(line);
  const std::string s = without_blanks(field);
  if (s.empty()) return 0.0;

  std::size_t pos = 0;
  bool negative = false;
  if (s[pos] == '+' || s[pos] == '-') {
    negative = s[pos] == '-';
    ++pos;
  }
  std::string digits;  // mantissa digits without the point
  int fraction_digits = 0;
  bool point = false;
  bool any_digit = false;
  for (; pos < s.size(); ++pos) {
    const char ch = s[pos];
    if (is_digit(ch)) {
      digits.push_back(ch);
      any_digit = true;
      if (point) ++fraction_digits;
    } else if (ch == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit) bad_field(where, "real", field);

  long exponent = 0;
  if (pos < s.size()) {
    const char letter = s[pos];
    if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') bad_field(where, "real", field);
    ++pos;
    bool exp_negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
      exp_negative = s[pos] == '-';
      ++pos;
    }
    if (pos == s.size()) bad_field(where, "real", field);
    for (; pos < s.size(); ++pos) {
      if (!is_digit(s[pos])) bad_field(where, "real", field);
      if (exponent < 100000) exponent = exponent * 10 + (s[pos] - '0');
    }
    if (exp_negative) exponent = -exponent;
  }

  if (!point) {
    // Fixed-column rule: without a written point the last 20 digits are the fraction.
    fraction_digits = kImpliedDecimals;
    if (no_point != nullptr) *no_point = true;
  }

  // Exact decimal text "digits e(exponent - fraction_digits)", converted with
  // correct rounding.
  const std::string text = digits + "e" + std::to_string(exponent - fraction_digits);
  double value = 0.0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    // A value below the smallest subnormal is a number all the same and reads
    // as zero; only a value beyond the largest double is refused.
    const auto lead = digits.find_first_not_of('0');
    const long magnitude = exponent - fraction_digits + static_cast<long>(digits.size() - lead);
    if (magnitude <= 0) return negative ? -0.0 : 0.0;
    throw CardError(where + ": the real field '" + field + "' is outside the range of a double");
  }
  if (res.ec != std::errc{} || res.ptr != text.data() + text.size()) bad_field(where, "real", field);
  return negative ? -value : value;
}

std::string read_text_field(std::string_view line) { return fixed_field(line, kTextFieldStart, kTextFieldWidth); }

namespace {

// One line of the card: its name in messages and the member it fills (none
// for the comment lines 10, 15, 20, 24 and 34).
struct Line {
  const char* name;
  std::variant<std::monostate, std::int32_t Card::*, double Card::*, std::string Card::*> field;
};

constexpr std::monostate kComment{};

const std::array<Line, kCardLines> kLines = {{
    {"isusy", &Card::isusy},   {"tgbeta", &Card::tgbeta}, {"ihiggs", &Card::ihiggs}, {"ammin", &Card::ammin},
    {"ammax", &Card::ammax},   {"nmass", &Card::nmass},   {"iproc", &Card::iproc},   {"ecm", &Card::ecm},
    {"ippbar", &Card::ippbar}, {"comment", kComment},     {"scmin", &Card::scmin},   {"scmax", &Card::scmax},
    {"nscale", &Card::nscale}, {"eps", &Card::eps},       {"comment", kComment},     {"ngroup", &Card::ngroup},
    {"nset", &Card::nset},     {"pdfpath", &Card::pdfpath}, {"pdfname", &Card::pdfname}, {"comment", kComment},
    {"ncall", &Card::ncall},   {"itmx", &Card::itmx},     {"nprn", &Card::nprn},     {"comment", kComment},
    {"amc", &Card::amc},       {"amb", &Card::amb},       {"amt", &Card::amt},       {"alsmz", &Card::alsmz},
    {"loop", &Card::loop},     {"amw", &Card::amw},       {"amz", &Card::amz},       {"sw2", &Card::sw2},
    {"gf", &Card::gf},         {"comment", kComment},     {"mql", &Card::mql},       {"mur", &Card::mur},
    {"atop", &Card::atop},     {"abot", &Card::abot},     {"amu", &Card::amu},
}};

// Line `number` of the card (from 1), without a Windows carriage return. A
// line longer than kMaxCardLine is refused: a card line holds at most 111
// columns of meaning, and a file that never ends a line (a link to a device,
// say) must not be read into memory without bound.
std::string next_line(std::istream& in, const std::string& file, int number, const char* name) {
  std::string line;
  bool ended = false;
  for (std::istream::int_type ch = in.get(); ch != std::istream::traits_type::eof(); ch = in.get()) {
    if (ch == '\n') {
      ended = true;
      break;
    }
    if (line.size() == kMaxCardLine) {
      throw CardError(file + ": line " + std::to_string(number) + " (" + name + ") is longer than " +
                      std::to_string(kMaxCardLine) + " characters; a card line holds a label and one value");
    }
    line.push_back(static_cast<char>(ch));
  }
  if (!ended && line.empty()) {
    throw CardError(file + ": the card ends after " + std::to_string(number - 1) + " lines; line " +
                    std::to_string(number) + " (" + name + ") is missing, and a card needs " +
                    std::to_string(kCardLines) + " lines");
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool is_number_character(char ch) {
  return is_digit(ch) || ch == '.' || ch == '+' || ch == '-' || ch == 'E' || ch == 'e' || ch == 'D' || ch == 'd';
}

// The fixed-column rule reads only columns 11-40 (12-111 for a text) and reads
// what stands there, however the line was meant. Warns where a value that was
// probably shifted is read differently from how it looks: a number that begins
// in the label's last column, one that runs on past column 40, and a tab in the
// columns that count (an editor shows it as several blanks, the reader as one
// character).
void warn_about_columns(std::string_view line, const std::string& where, bool text, std::ostream& warnings) {
  const std::size_t checked = text ? kTextFieldStart : kNumberFieldStart + kNumberFieldWidth;
  const auto tab = line.substr(0, std::min(line.size(), checked)).find('\t');
  if (tab != std::string_view::npos) {
    warnings << "ruxa: warning: " << where << ": a tab in column " << tab + 1
             << " is one column to the fixed-column rule; the " << (text ? "text from column 12" : "value in columns 11-40")
             << " may not be what the line shows: write blanks\n";
  }
  if (text) return;
  const auto at = [&](std::size_t column) { return column <= line.size() ? line[column - 1] : ' '; };
  const auto starts_number = [](char ch) { return is_digit(ch) || ch == '.' || ch == '+' || ch == '-'; };
  if (starts_number(at(10)) && (is_digit(at(11)) || at(11) == '.')) {
    warnings << "ruxa: warning: " << where << ": the number starts in column 10, inside the label columns 1-10; only "
             << "columns 11-40 are read, as '" << without_blanks(number_field(line)) << "'\n";
  }
  if (at(40) != ' ' && at(40) != '\t' && is_number_character(at(41))) {
    warnings << "ruxa: warning: " << where << ": the number runs past column 40; only columns 11-40 are read, as '"
             << without_blanks(number_field(line)) << "'\n";
  }
}

// A real field, with a warning when it is written without a decimal point.
double read_real_line(std::string_view line, const std::string& where, std::ostream& warnings) {
  bool no_point = false;
  const double v = read_real_field(line, where, &no_point);
  if (no_point) {
    warnings << "ruxa: warning: " << where << ": '" << without_blanks(number_field(line))
             << "' has no decimal point and is read with 20 implied decimals as " << number_text(v) << '\n';
  }
  return v;
}

// A NUL byte in the columns a field is read from: no value holds one, and
// the text after it would be cut off wherever the value is passed on (a set
// name, a folder) or printed.
void refuse_nul(std::string_view line, const std::string& where, bool text) {
  const std::size_t start = text ? kTextFieldStart : kNumberFieldStart;
  const std::size_t width = text ? kTextFieldWidth : kNumberFieldWidth;
  if (line.size() <= start) return;
  const auto nul = line.substr(start, width).find('\0');
  if (nul == std::string_view::npos) return;
  throw CardError(where + ": column " + std::to_string(start + nul + 1) + " of the " +
                  (text ? "text field (columns 12-111)" : "value field (columns 11-40)") +
                  " holds a NUL byte (character code 0); a card is plain text: remove it");
}

}  // namespace

Card read_card(std::istream& in, const std::string& file, std::ostream& warnings) {
  Card card;
  card.file = file;
  for (int number = 1; number <= kCardLines; ++number) {
    const Line& l = kLines[static_cast<std::size_t>(number - 1)];
    const std::string line = next_line(in, file, number, l.name);
    const std::string where = file + ": line " + std::to_string(number) + " (" + l.name + ")";
    if (!std::holds_alternative<std::monostate>(l.field)) {
      refuse_nul(line, where, std::holds_alternative<std::string Card::*>(l.field));
      warn_about_columns(line, where, std::holds_alternative<std::string Card::*>(l.field), warnings);
    }
    if (const auto* i = std::get_if<std::int32_t Card::*>(&l.field)) {
      card.*(*i) = read_integer_field(line, where);
    } else if (const auto* r = std::get_if<double Card::*>(&l.field)) {
      card.*(*r) = read_real_line(line, where, warnings);
    } else if (const auto* t = std::get_if<std::string Card::*>(&l.field)) {
      card.*(*t) = read_text_field(line);
    }
  }
  // Lines after line 39 are never read.
  return card;
}

Card read_card_file(const std::filesystem::path& path, std::ostream& warnings) {
  const std::string name = path.filename().string();
  // Opened without waiting (a FIFO would block until a writer comes) and
  // refused unless it is a regular file: a device or FIFO may never end.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ELOOP) {
    throw CardError("cannot open " + name + ": it is a loop of symbolic links (following them never reaches a file)");
  }
  if (fd < 0) throw CardError("cannot open " + name + ": " + std::strerror(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    throw CardError("cannot open " + name + ": " + std::strerror(err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    const char* kind = S_ISDIR(st.st_mode) ? "a folder" : S_ISFIFO(st.st_mode) ? "a FIFO (named pipe)"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device" : S_ISSOCK(st.st_mode) ? "a socket"
                                                                                                        : "not a file";
    if (S_ISDIR(st.st_mode)) throw CardError("cannot open " + name + ": " + std::strerror(EISDIR));
    throw CardError("cannot open " + name + ": it is " + std::string(kind) + ", not a regular file; the card must be one");
  }
  // 39 lines of at most kMaxCardLine characters fit well within kMaxCardFile;
  // what lies beyond is never read (and a longer line is refused by the reader).
  std::string text;
  std::array<char, 65536> buf{};
  while (text.size() < kMaxCardFile) {
    const ssize_t n = ::read(fd, buf.data(), std::min(buf.size(), kMaxCardFile - text.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      throw CardError("cannot read " + name + ": " + std::strerror(err));
    }
    if (n == 0) break;
    text.append(buf.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  std::istringstream in(std::move(text));
  return read_card(in, name, warnings);
}

}  // namespace ruxa
