// Fixed-column number fields in the Fortran edit-descriptor layouts used by
// the progress printing of the integrator and by the CTEQ6 error messages.
//
// Every field is built from correctly rounded digits (std::to_chars), so the
// text does not depend on the locale or on the C library's printf. A value
// that does not fit its field prints as w asterisks, as Fortran does.
//
// The layouts:
//   In      int_field(v, n)         integer right-aligned in n columns
//   Fw.d    fixed_field(v, w, d)    d fraction digits, always with the decimal
//                                   point ("968." for F8.0); the zero before
//                                   the point of a value below 1 is dropped
//                                   only when the field is too narrow for it
//   Ew.d    exp_field(v, w, d)      0.d...dE+xx (d digits); exponents beyond
//                                   +-99 take three digits without the E
//                                   ("0.1000-100"); with scale 1 (1PEw.d) the
//                                   mantissa is one digit, point, d decimals
//   Gw.d    general_field(v, w, d)  see below
//   nX      blanks(n)
//
// General editing (Gw.d): the value is first rounded to d significant digits.
// If the rounded magnitude r satisfies 10^(s-1) <= r < 10^s with 0 <= s <= d,
// it is written as F(w-4).(d-s) followed by 4 blanks; otherwise as Ew.d. The
// choice is made after rounding, so 9.9996 under G10.4 rounds to 10.00 and is
// written "  10.00    ", and 0.099996 rounds to 0.1000 and is written as
// "0.1000    ". Zero (of either sign) is written in fixed form with d-1
// fraction digits, as gfortran does: G10.4 gives " 0.000    ", G9.3 gives
// " 0.00    ".
//
// Infinities and NaN (any layout except In) print right-aligned as
// "Infinity" when the field has more than 8 columns, otherwise "Inf",
// preceded by "-" when negative; "NaN" right-aligned; fields too narrow for
// these print asterisks.
#pragma once

#include <cstdint>
#include <string>

namespace ruxa::fortran {

// nX: n blanks (no blanks for n <= 0).
std::string blanks(int n);

// In: the integer right-aligned in w columns.
std::string int_field(std::int64_t v, int w);

// Fw.d: fixed notation with d >= 0 fraction digits.
std::string fixed_field(double v, int w, int d);

// Ew.d (scale 0) or 1PEw.d (scale 1): exponent notation. Other scale factors
// are not used by this program and are rejected with std::invalid_argument.
std::string exp_field(double v, int w, int d, int scale = 0);

// Gw.d: general notation with d >= 1 significant digits, as described above.
std::string general_field(double v, int w, int d);

// 1PE12.4: one digit, point, four decimals, E, signed two-digit exponent,
// right-aligned in 12 columns ("  1.2345E+00"), the layout of the CTEQ6
// severe-error messages.
std::string format_e12_4(double v);

}  // namespace ruxa::fortran
