#!/usr/bin/env python3
"""Reference values of Li2, Li3 and S12 for the polylogarithm tests.

Run once: python3 make_polylog_values.py > polylog_values.txt

Each line is `name argument value`. The argument is read as the double
nearest to its decimal text, and the value is computed at 40 digits for that
exact double, so the test compares with the function at the very argument it
passes. `li2`, `li3`, `s12` take x; the `_one_minus` forms take y and give
the function at 1 - y (computed exactly in multiple precision), and the
`_less_zeta3` forms Li3(1 - y) - zeta3 and S12(1 - y) - zeta3.
"""
import mpmath

mpmath.mp.dps = 40


def s12(x):
    # S12(x) = 1/2 int_0^x ln^2(1-t)/t dt
    if x == 0:
        return mpmath.mpf(0)
    return mpmath.quad(lambda t: mpmath.log(1 - t) ** 2 / t, [0, x]) / 2


FUNCTIONS = {
    "li2": lambda x: mpmath.polylog(2, x),
    "li3": lambda x: mpmath.polylog(3, x),
    "s12": s12,
}

# Both sides of the switch between series and reflection at 3/4, the ends
# of the interval, small arguments of either sign and points near 1.
X_POINTS = ["-1", "-0.999", "-0.9", "-0.75", "-0.5", "-0.3", "-0.1", "-0.01", "-1e-5", "-1e-12",
            "1e-12", "1e-5", "0.01", "0.1", "0.25", "0.5", "0.7", "0.7499999999", "0.75",
            "0.7500000001", "0.8", "0.9", "0.99", "0.999999", "1"]

# Distances from 1 for the _one_minus forms: down to 1e-15, and up to 2 (x = -1).
Y_POINTS = ["1e-15", "1e-10", "1e-6", "1e-3", "0.01", "0.1", "0.2499999999", "0.25",
            "0.2500000001", "0.5", "0.9", "1", "1.5", "1.999", "2"]


def main():
    print("# name argument value (see make_polylog_values.py)")
    for name, f in FUNCTIONS.items():
        for s in X_POINTS:
            x = mpmath.mpf(float(s))
            print(f"{name} {s} {mpmath.nstr(f(x), 20, min_fixed=1, max_fixed=0)}")
        for s in Y_POINTS:
            x = 1 - mpmath.mpf(float(s))
            print(f"{name}_one_minus {s} {mpmath.nstr(f(x), 20, min_fixed=1, max_fixed=0)}")
    for name in ("li3", "s12"):
        for s in Y_POINTS[:-1]:
            x = 1 - mpmath.mpf(float(s))
            v = FUNCTIONS[name](x) - mpmath.zeta(3)
            print(f"{name}_one_minus_less_zeta3 {s} {mpmath.nstr(v, 20, min_fixed=1, max_fixed=0)}")


if __name__ == "__main__":
    main()
