#include "common/fortran_format.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace ruxa::fortran {
namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

// Right-aligns text in w columns, or asterisks when it does not fit.
std::string right_aligned(const std::string& text, int w) {
  if (w < 0 || text.size() > static_cast<std::size_t>(w)) return stars(w);
  return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
}

// Infinity or NaN in a field of w columns.
std::string non_finite(double v, int w) {
  if (std::isnan(v)) return w < 3 ? stars(w) : right_aligned("NaN", w);
  const bool negative = std::signbit(v);
  if (w < 3 || (negative && w == 3)) return stars(w);
  const std::string text = std::string(negative ? "-" : "") + (w > 8 ? "Infinity" : "Inf");
  return right_aligned(text, w);
}

// Correctly rounded decimal digits of a >= 0 (finite) with n >= 1
// significant digits: a ~ d1.d2...dn * 10^exp10. Zero gives n zeros and
// exponent 0.
struct Digits {
  std::string digits;
  int exp10 = 0;
};

Digits significant_digits(double a, int n) {
  std::array<char, 400> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::scientific, n - 1);
  const std::string_view text(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  Digits out;
  const std::size_t e = text.find('e');
  for (std::size_t i = 0; i < e; ++i) {
    if (text[i] != '.') out.digits.push_back(text[i]);
  }
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  out.exp10 = exponent;
  return out;
}

// The exponent part of Ew.d: E+dd for |e| <= 99, +ddd for |e| <= 999.
bool exponent_text(int e, std::string& out) {
  const int a = std::abs(e);
  if (a > 999) return false;
  const char sign = e < 0 ? '-' : '+';
  if (a <= 99) {
    out.push_back('E');
    out.push_back(sign);
    out.push_back(static_cast<char>('0' + a / 10));
    out.push_back(static_cast<char>('0' + a % 10));
  } else {
    out.push_back(sign);
    out.push_back(static_cast<char>('0' + a / 100));
    out.push_back(static_cast<char>('0' + a / 10 % 10));
    out.push_back(static_cast<char>('0' + a % 10));
  }
  return true;
}

}  // namespace

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n > 0 ? n : 0), ' '); }

std::string int_field(std::int64_t v, int w) {
  std::array<char, 32> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return right_aligned(std::string(buf.data(), res.ptr), w);
}

std::string fixed_field(double v, int w, int d) {
  if (!std::isfinite(v)) return non_finite(v, w);
  std::array<char, 400> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v), std::chars_format::fixed, d);
  if (res.ec != std::errc{}) return stars(w);
  std::string body(buf.data(), res.ptr);
  if (d == 0) body.push_back('.');
  const std::string sign = std::signbit(v) ? "-" : "";
  std::string text = sign + body;
  // The zero before the point is optional: it is dropped when the field
  // cannot hold it and something follows the point.
  if (text.size() > static_cast<std::size_t>(w) && d > 0 && body.size() > 1 && body[0] == '0' && body[1] == '.') {
    text = sign + body.substr(1);
  }
  return right_aligned(text, w);
}

std::string exp_field(double v, int w, int d, int scale) {
  if (scale != 0 && scale != 1) throw std::invalid_argument("exp_field: only the scale factors 0 and 1 are supported");
  if (!std::isfinite(v)) return non_finite(v, w);
  const double a = std::fabs(v);
  // Scale 0: d significant digits as 0.d1...dd; scale 1: d+1 significant
  // digits as d1.d2...d(d+1). The exponent refers to that mantissa.
  const int nsig = scale == 0 ? d : d + 1;
  if (nsig < 1) return stars(w);
  const Digits dg = significant_digits(a, nsig);
  const int exponent = a == 0.0 ? 0 : (scale == 0 ? dg.exp10 + 1 : dg.exp10);
  std::string mantissa;
  if (scale == 0) {
    mantissa = "." + dg.digits;
  } else {
    mantissa = dg.digits.substr(0, 1) + "." + dg.digits.substr(1);
  }
  std::string tail;
  if (!exponent_text(exponent, tail)) return stars(w);
  const std::string sign = std::signbit(v) ? "-" : "";
  std::string text = sign + (scale == 0 ? "0" : "") + mantissa + tail;
  if (scale == 0 && text.size() > static_cast<std::size_t>(w)) text = sign + mantissa + tail;
  return right_aligned(text, w);
}

std::string general_field(double v, int w, int d) {
  if (!std::isfinite(v)) return non_finite(v, w);
  if (d < 1) return stars(w);
  const int wf = w - 4;
  int s = 1;  // zero is written as if its magnitude were of order one
  if (v != 0.0) s = significant_digits(std::fabs(v), d).exp10 + 1;
  if (s < 0 || s > d) return exp_field(v, w, d);
  const std::string fixed = fixed_field(v, wf, d - s);
  if (wf < 0 || fixed.find('*') != std::string::npos) return stars(w);
  return fixed + blanks(4);
}

std::string format_e12_4(double v) { return exp_field(v, 12, 4, 1); }

}  // namespace ruxa::fortran
