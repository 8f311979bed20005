#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into FOLDER/<target>/.

The seeds are small, well-formed inputs (plus a few typical faults) built
here from formulas, so that the fuzzers start from the shapes the readers
accept. scripts/fuzz.sh writes them into its build folder before each run:
python3 fuzz/make_corpus.py FOLDER
"""
import math
import os
import sys

if len(sys.argv) != 2:
    sys.exit("usage: make_corpus.py FOLDER")
OUT = sys.argv[1]


def put(target, name, text):
    folder = os.path.join(OUT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "w", newline="") as f:
        f.write(text)


def num(v):
    return repr(float(v))


# ---- input cards: 39 lines, label in columns 1-10, value from column 11 (texts from 12)
CARD = [
    ("ISUSY", "0"), ("TGBETA", "10.0"), ("IHIGGS", "1"), ("MASS MIN", "115.0"), ("MASS MAX", "135.0"),
    ("NMASS", "3"), ("IPROC", "1"), ("ECM", "14000.0"), ("IPPBAR", "0"),
    (None, "---- scale factors and cut"),
    ("SCALE MIN", "0.5"), ("SCALE MAX", "2.0"), ("NSCALE", "3"), ("EPS", "1.0D-8"),
    (None, "---- densities"),
    ("NGROUP", "1"), ("NSET", "1"), ("PDFPATH", " /usr/share/LHAPDF"), ("PDFNAME", " cteq6l1"),
    (None, "---- VEGAS"),
    ("NCALL", "2000"), ("ITMX", "3"), ("NPRN", "0"),
    (None, "---- masses and couplings"),
    ("MC", "1.3"), ("MB", "4.5"), ("MT", "172.5"), ("ALPHAS_MZ", "0.118"), ("LOOP", "2"),
    ("MW", "80.379"), ("MZ", "91.1876"), ("SW2", "0.2312"), ("GF", "1.1663787D-5"),
    (None, "---- MSSM"),
    ("MQL", "1000.0"), ("MUR", "1000.0"), ("AT", "2000.0"), ("AB", "2000.0"), ("MU", "200.0"),
]


def card(changes=None, eol="\n", lines=None):
    changes = changes or {}
    out = []
    for i, (label, value) in enumerate(CARD, start=1):
        value = changes.get(i, value)
        out.append(value if label is None else label.ljust(10) + value)
    if lines is not None:
        out = out[:lines]
    return eol.join(out) + eol


put("card", "sm_cteq6.in", card())
put("card", "lhapdf_lo.in", card({16: "0", 17: "0", 29: "1", 7: "2", 9: "1", 8: "1960.0"}))
put("card", "mssm.in", card({1: "1", 2: "   3.0", 3: "2", 4: "  90.0", 5: "500.0"}))
put("card", "no_point.in", card({4: "125", 8: "14000", 33: "+1.1663787E-05"}))
put("card", "crlf.in", card(eol="\r\n"))
put("card", "short.in", card(lines=20))
put("card", "bad_integer.in", card({21: "20x0"}))
put("card", "trailing.in", card() + "lines after 39 are not read\n")
# Lines the fixed-column rule reads otherwise than they look: a tab in the
# label, a number from column 10, a number past column 40; and a line over the
# length limit.
put("card", "columns.in", "\n".join(
    l.replace("MASS MIN  ", "MASS MIN\t", 1).replace("NCALL     ", "NCALL    ", 1)
    for l in card({13: " " * 26 + "10000"}).split("\n")))
put("card", "long_line.in", card({1: "0" + " " * 5000}))


# ---- CTEQ6 tables: heading, order/flavours/Lambda/masses, sizes, Q grid, x grid, values
def cteq6_table(nx=6, nt=4, nfmx=5, lam=0.226, qini=1.3, qmax=1000.0, sep=" ", exp="e", per_line=5,
                drop=0):
    xs = [0.0] + [1e-5 * (1e5 ** (i / nx)) for i in range(1, nx + 1)]
    xs[-1] = 1.0
    qs = [qini * (qmax / qini) ** (i / nt) for i in range(nt + 1)]

    def f(p, x, q):
        return (1.0 + 0.1 * p) * (x ** -0.3 if x > 0 else 0.0) * (1 - x) ** 3 * math.log(q / lam)

    def fmt(v):
        return ("%.6E" % v).replace("E", exp.upper() if exp in "dD" else "E")

    s = " Parton Distribution Table : seed table\n"
    s += "  Ordr, Nfl, lambda        Qmass 1,  2,  3,         4,  5,  6\n"
    s += "    2.    5.  %s    0.000    0.000    0.200    1.300    4.500  175.000\n" % num(lam)
    s += "   NX,  NT,  NfMx\n"
    s += "   %d   %d    %d\n" % (nx, nt, nfmx)
    s += "QINI, QMAX, (QV(I), I =0, NT)\n"
    s += " %s %s\n" % (num(qini), num(qmax))
    s += sep.join(" " + num(q) for q in qs) + "\n"
    s += "XMIN, (XV(I), I =0, NX)\n"
    s += " %s\n" % num(xs[1])
    s += sep.join(" " + num(x) for x in xs) + "\n"
    s += "Parton Distribution Table:\n"
    values = [f(p, x, q) for p in range(-nfmx, 3) for q in qs for x in xs]
    if drop:
        values = values[:-drop]
    for i in range(0, len(values), per_line):
        s += sep.join("  " + fmt(v) for v in values[i:i + per_line]) + "\n"
    return s


put("cteq6", "small.tbl", cteq6_table())
put("cteq6", "fortran_d_commas.tbl", cteq6_table(nx=4, nt=3, nfmx=3, sep=",", exp="D", per_line=7))
put("cteq6", "no_heavy_flavours.tbl", cteq6_table(nx=3, nt=3, nfmx=0))
put("cteq6", "truncated.tbl", cteq6_table(drop=7))
put("cteq6", "grid_too_large.tbl", cteq6_table().replace("   6   4    5\n", "   97   4    5\n", 1))


def with_line(text, number, line):
    lines = text.split("\n")
    lines[number - 1] = line
    return "\n".join(lines)


def equal_first_nodes(text, number):
    """The table with the first two numbers of line `number` made equal."""
    values = text.split("\n")[number - 1].split()
    return with_line(text, number, " " + " ".join([values[0]] + values[:1] + values[2:]))


put("cteq6", "equal_q_nodes.tbl", equal_first_nodes(cteq6_table(), 8))
put("cteq6", "equal_x_nodes.tbl", equal_first_nodes(cteq6_table(), 11))
put("cteq6", "nan_value.tbl", with_line(cteq6_table(), 16, "  1.0E+00 nan 2.0E+00 inf 1e11"))
put("cteq6", "long_line.tbl", with_line(cteq6_table(), 1, " Parton Distribution Table" + "=" * 600))


# ---- LHAPDF settings files
put("lhapdf_info", "plain.info",
    "SetDesc: \"a small seed set\"\nFormat: lhagrid1\nNumMembers: 1\nFlavors: [-1, 21, 1, 2]\n"
    "Extrapolator: continuation\nForcePositive: 0\n")
put("lhapdf_info", "yaml_forms.info",
    "# comment line\nSetDesc: 'it''s quoted\n  over two lines'\nAuthors: \"A. \\\"B\\\" C\\n\"\n"
    "Flavors: [-5, -4, -3,\n  -2, -1, 21, 1, 2, 3, 4, 5]  # trailing comment\n"
    "Reference: a plain value\n  continued on an indented line\nNumMembers: +3\n"
    "Extrapolator: Nearest\nForcePositive: 2\nQMin: 1.3\nXMin: 1e-9\n---\n...\n")
put("lhapdf_info", "error_extrapolator.info",
    "Format: lhagrid1\nNumMembers: 1\nExtrapolator: error\nInterpolator: logcubic\n")
put("lhapdf_info", "nested_list.info", "Flavors: [[1, 2], 'a, b', \"c\"]\nNumMembers: 1\n")
put("lhapdf_info", "unclosed_quote.info", "SetDesc: \"never closed\nNumMembers: 1\n")


# ---- LHAPDF member files (lhagrid1)
def member(header, xs, blocks, ids):
    s = header + "---\n"
    for qs in blocks:
        s += " ".join(num(x) for x in xs) + "\n"
        s += " ".join(num(q) for q in qs) + "\n"
        s += " ".join(str(i) for i in ids) + "\n"
        for x in xs:
            for q in qs:
                s += " ".join("%.6e" % ((1 + 0.1 * (i % 7)) * x ** -0.2 * (1 - x) ** 3 * math.log(1 + q))
                              for i in ids) + "\n"
        s += "---\n"
    return s


XS = [1e-3, 1e-2, 0.1, 0.5, 1.0]
put("lhapdf_dat", "one_block.dat", member("PdfType: central\nFormat: lhagrid1\n", XS, [[1.0, 2.0, 5.0, 10.0]],
                                          [-1, 21, 1, 2]))
put("lhapdf_dat", "two_blocks.dat",
    member("PdfType: central\nFormat: lhagrid1\nExtrapolator: nearest\nForcePositive: 1\n", XS,
           [[1.3, 2.0, 4.5], [4.5, 10.0, 100.0, 1000.0]], [-5, -4, -3, -2, -1, 21, 1, 2, 3, 4, 5]))
put("lhapdf_dat", "two_knot_blocks.dat",
    member("Format: lhagrid1\nExtrapolator: error\nForcePositive: 2\n", [1e-4, 1.0], [[1.0, 2.0], [2.0, 3.0]],
           [21, 22, 1]))
put("lhapdf_dat", "photon_and_gluon_zero.dat",
    member("Format: lhagrid1\n", XS, [[1.0, 10.0, 100.0]], [0, 22, -6, 6]))
put("lhapdf_dat", "truncated.dat",
    member("Format: lhagrid1\n", XS, [[1.0, 2.0, 5.0, 10.0]], [21, 1])[:-40])
