#!/usr/bin/env python3
"""Pictures of ruxa-xs results, drawn from its JSON output with matplotlib.

    plot.py RESULTS.json OUTPUT.png|OUTPUT.pdf [--kind auto|sigma|k|distribution|fiducial]
    plot.py --check        (exit 0 when matplotlib can be imported)

Kinds:
  sigma         sigma_LO and sigma_NLO against MH with their scale bands (and
                the PDF band when the run computed it), the K factor below;
                640 x 640 pixels as PNG
  k             the K factor sigma_NLO / sigma_LO against MH with its scale band;
                640 x 480 pixels
  distribution  dsigma/dM(VH) at LO and NLO with the scale bands, one panel;
                640 x 480 pixels
  fiducial      the fiducial pT(V) histogram (ruxa-xs --fiducial: the first
                histogram of variable ptv) as dsigma/dpT(V), the bin cross
                sections over the bin widths, at LO and NLO with the scale
                bands (lowest and highest over the scale pairs); a last bin
                that runs to "infinity" (an edge of 10 TeV or more) is drawn
                as wide as the bin before it (or as wide as its lower edge)
                and the legend says so; 640 x 480 pixels
  auto          fiducial when the results hold a fiducial ptv histogram,
                else distribution when they hold one, sigma otherwise

Each process is drawn in its own colour; the legend names the process, the
collider and sqrt(s) and the PDF set. Exit status: 0 drawn, 2 bad input, 3
matplotlib missing, 1 anything else. The output is written only when drawing
succeeded.
"""

import json
import math
import os
import sys

DPI = 100
SIZES = {"sigma": (6.4, 6.4), "k": (6.4, 4.8), "distribution": (6.4, 4.8), "fiducial": (6.4, 4.8)}
# An upper edge at or above this (GeV) stands for infinity (ruxa's presets use 1e5).
OPEN_EDGE = 1.0e4
COLOURS = {"W+H": "tab:blue", "W-H": "tab:orange", "WH": "tab:green", "ZH": "tab:red"}


class BadInput(Exception):
    pass


def load_matplotlib():
    try:
        import matplotlib
    except ImportError:
        sys.stderr.write("plot.py: matplotlib is not installed for " + sys.executable +
                         " (Debian package python3-matplotlib)\n")
        sys.exit(3)
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    return plt


def number(v):
    return float("nan") if v is None else float(v)


def by_process(results):
    groups = {}
    for r in results:
        groups.setdefault(r["process"], []).append(r)
    for rows in groups.values():
        rows.sort(key=lambda r: r["mh"])
    return groups


def header(data):
    inputs = data.get("inputs", {})
    pdf = data.get("pdf", {})
    collider = inputs.get("collider", "pp")
    sqrts = inputs.get("sqrts")
    energy = "" if sqrts is None else r"$\sqrt{s}$ = %g TeV" % (sqrts / 1000.0)
    name = pdf.get("name", inputs.get("pdf", "?"))
    return collider, energy, name


def label(process, data):
    collider, energy, name = header(data)
    return "%s, %s %s, %s" % (process, collider, energy, name)


def draw_band(ax, x, lo, hi, colour):
    if len(x) == 1:
        ax.errorbar(x, [(a + b) / 2 for a, b in zip(lo, hi)], yerr=[[(b - a) / 2 for a, b in zip(lo, hi)]],
                    fmt="none", ecolor=colour, alpha=0.5, capsize=4)
    else:
        ax.fill_between(x, lo, hi, color=colour, alpha=0.25, linewidth=0)


def envelope(row, key, order):
    e = row.get(key)
    if e is None:
        v = number(row["sigma_nlo" if order == "NLO" else "sigma_lo"])
        return v, v
    return number(e["down"]), number(e["up"])


def plot_sigma(plt, data, kind):
    rows = data.get("results") or []
    if not rows:
        raise BadInput("the results hold no cross sections")
    nlo = rows[0].get("order") == "NLO"
    if kind == "sigma" and nlo:
        fig, (ax, axk) = plt.subplots(2, 1, figsize=SIZES["sigma"], dpi=DPI, sharex=True,
                                      gridspec_kw={"height_ratios": [2, 1]})
    elif kind == "sigma":
        fig, ax = plt.subplots(figsize=SIZES["sigma"], dpi=DPI)
        axk = None
    else:
        fig, axk = plt.subplots(figsize=SIZES["k"], dpi=DPI)
        ax = None
    for process, group in by_process(rows).items():
        colour = COLOURS.get(process, None)
        mh = [r["mh"] for r in group]
        lo = [number(r["sigma_lo"]) for r in group]
        marker = "o" if len(mh) == 1 else None
        if ax is not None:
            ax.plot(mh, lo, linestyle="--", marker=marker, color=colour, label=label(process, data) + ", LO")
            band = [envelope(r, "envelope_lo", "LO") for r in group]
            draw_band(ax, mh, [b[0] for b in band], [b[1] for b in band], colour)
            if nlo:
                sig = [number(r["sigma_nlo"]) for r in group]
                ax.plot(mh, sig, linestyle="-", marker=marker, color=colour, label=label(process, data) + ", NLO")
                band = [envelope(r, "envelope", "NLO") for r in group]
                draw_band(ax, mh, [b[0] for b in band], [b[1] for b in band], colour)
                if all("pdf_uncertainty" in r for r in group):
                    up = [s + number(r["pdf_uncertainty"]["nlo"]["plus"]) for s, r in zip(sig, group)]
                    down = [s - number(r["pdf_uncertainty"]["nlo"]["minus"]) for s, r in zip(sig, group)]
                    ax.plot(mh, up, linestyle=":", color=colour, label=process + " NLO PDF uncertainty")
                    ax.plot(mh, down, linestyle=":", color=colour)
        if axk is not None and nlo:
            k = [number(r["sigma_nlo"]) / number(r["sigma_lo"]) for r in group]
            axk.plot(mh, k, marker=marker, color=colour, label=label(process, data))
            band = [envelope(r, "envelope", "NLO") for r in group]
            # the K factor band: the NLO scale band over the central LO
            draw_band(axk, mh, [b[0] / l for b, l in zip(band, lo)], [b[1] / l for b, l in zip(band, lo)], colour)
    if axk is not None and not nlo:
        raise BadInput("a K factor needs an NLO run")
    if ax is not None:
        ax.set_ylabel(r"$\sigma$ [pb]")
        values = [number(r["sigma_lo"]) for r in rows]
        if min(values) > 0 and max(values) > 10 * min(values):
            ax.set_yscale("log")
        ax.legend(fontsize=7)
        ax.grid(alpha=0.3)
    if axk is not None:
        axk.set_ylabel(r"K = $\sigma_{NLO}/\sigma_{LO}$")
        axk.grid(alpha=0.3)
        if ax is None:
            axk.legend(fontsize=7)
    (axk if axk is not None else ax).set_xlabel(r"$M_H$ [GeV]")
    return fig


def plot_distribution(plt, data):
    rows = [r for r in data.get("results") or [] if r.get("distribution")]
    if not rows:
        raise BadInput("the results hold no distribution (run ruxa-xs with --distribution mvh)")
    fig, ax = plt.subplots(figsize=SIZES["distribution"], dpi=DPI)
    for r in rows:
        d = r["distribution"]
        edges = [float(e) for e in d["edges"]]
        if len(edges) < 2:
            raise BadInput("a distribution needs at least one bin")
        colour = COLOURS.get(r["process"], None)
        name = label(r["process"], data) + (", MH = %g GeV" % r["mh"] if len(rows) > 1 else "")
        for order, style in (("lo", "--"), ("nlo", "-")):
            values = d.get(order)
            if values is None:
                continue
            v = [number(x) for x in values]
            ax.stairs(v, edges, linestyle=style, color=colour, label=name + ", " + order.upper())
            up, down = d.get(order + "_up"), d.get(order + "_down")
            if up is not None and down is not None:
                ax.stairs([number(x) for x in up], edges, baseline=[number(x) for x in down], fill=True,
                          color=colour, alpha=0.2)
    ax.set_xlabel(r"$M(VH)$ [GeV]")
    ax.set_ylabel(r"d$\sigma$/d$M(VH)$ [pb/GeV]")
    ax.legend(fontsize=7)
    ax.grid(alpha=0.3)
    return fig


def ptv_histogram(row):
    """The name and fields of the row's first fiducial histogram of pT(V), or None."""
    f = row.get("fiducial") or {}
    for name, h in (f.get("histograms") or {}).items():
        if h.get("variable") == "ptv":
            return name, h
    return None


def drawn_edges(edges):
    """The edges as drawn, the last one closed when it stands for infinity, and
    a note for the legend ("" when nothing was closed)."""
    e = [float(x) for x in edges]
    if len(e) < 2:
        raise BadInput("a fiducial histogram needs at least one bin")
    if e[-1] < OPEN_EDGE:
        return e, ""
    low = e[-2]
    width = e[-2] - e[-3] if len(e) >= 3 else max(low, 1.0)
    e[-1] = low + width
    return e, r"last bin $p_T(V) > %g$ GeV drawn over %g-%g GeV" % (low, low, e[-1])


def plot_fiducial(plt, data):
    rows = [r for r in data.get("results") or [] if ptv_histogram(r)]
    if not rows:
        raise BadInput("the results hold no fiducial pT(V) histogram (run ruxa-xs with --fiducial and a "
                       "[[histogram]] of variable = \"ptv\")")
    fig, ax = plt.subplots(figsize=SIZES["fiducial"], dpi=DPI)
    notes = set()
    for r in rows:
        name, h = ptv_histogram(r)
        edges, note = drawn_edges(h["edges"])
        if note:
            notes.add(note)
        widths = [b - a for a, b in zip(edges[:-1], edges[1:])]
        colour = COLOURS.get(r["process"], None)
        label_text = label(r["process"], data) + (", MH = %g GeV" % r["mh"] if len({x["mh"] for x in rows}) > 1 else "")
        pairs = [s["fiducial"]["histograms"][name] for s in r.get("scales") or []
                 if s.get("fiducial") and name in (s["fiducial"].get("histograms") or {})]
        for order, style in (("lo", "--"), ("nlo", "-")):
            values = h.get(order)
            if values is None:
                continue
            v = [number(x) / w for x, w in zip(values, widths)]
            ax.stairs(v, edges, linestyle=style, color=colour, label=label_text + ", " + order.upper())
            band = [[number(x) / w for x, w in zip(p[order], widths)] for p in pairs if p.get(order) is not None]
            if len(band) > 1:
                up = [max(b[i] for b in band) for i in range(len(widths))]
                down = [min(b[i] for b in band) for i in range(len(widths))]
                ax.stairs(up, edges, baseline=down, fill=True, color=colour, alpha=0.2)
    for note in sorted(notes):
        ax.plot([], [], linestyle="none", label=note)
    ax.set_xlabel(r"$p_T(V)$ [GeV]")
    ax.set_ylabel(r"d$\sigma$/d$p_T(V)$ [pb/GeV] (fiducial)")
    values = [number(x) for r in rows for x in (ptv_histogram(r)[1].get("lo") or [])]
    if values and min(values) > 0 and max(values) > 30 * min(values):
        ax.set_yscale("log")
    ax.legend(fontsize=7)
    ax.grid(alpha=0.3)
    return fig


def main(argv):
    if argv[1:] == ["--check"]:
        load_matplotlib()
        return 0
    args = argv[1:]
    kind = "auto"
    if "--kind" in args:
        i = args.index("--kind")
        if i + 1 >= len(args):
            raise BadInput("--kind needs a value: auto, sigma, k, distribution or fiducial")
        kind = args[i + 1]
        del args[i:i + 2]
    if kind not in ("auto", "sigma", "k", "distribution", "fiducial"):
        raise BadInput("--kind %s: not one of auto, sigma, k, distribution, fiducial" % kind)
    if len(args) != 2:
        raise BadInput("usage: plot.py RESULTS.json OUTPUT.png|OUTPUT.pdf [--kind auto|sigma|k|distribution|fiducial]")
    source, target = args
    ext = os.path.splitext(target)[1].lower()
    if ext not in (".png", ".pdf"):
        raise BadInput("%s: the picture must be a .png or .pdf file" % target)
    folder = os.path.dirname(target) or "."
    if not os.path.isdir(folder):
        raise BadInput("%s: the folder %s does not exist" % (target, folder))
    try:
        with open(source, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError) as e:
        raise BadInput("%s: cannot read the results (%s)" % (source, e))
    plt = load_matplotlib()
    if kind == "auto":
        results = data.get("results") or []
        if any(ptv_histogram(r) for r in results):
            kind = "fiducial"
        else:
            kind = "distribution" if any(r.get("distribution") for r in results) else "sigma"
    if kind == "fiducial":
        fig = plot_fiducial(plt, data)
    else:
        fig = plot_distribution(plt, data) if kind == "distribution" else plot_sigma(plt, data, kind)
    fig.tight_layout()
    # Drawn into a temporary file beside the target and renamed: never a partial picture.
    tmp = os.path.join(folder, "." + os.path.basename(target) + ".plot-tmp" + ext)
    try:
        fig.savefig(tmp, dpi=DPI, format=ext[1:])
        os.replace(tmp, target)
    finally:
        if os.path.exists(tmp):
            os.remove(tmp)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except BadInput as e:
        sys.stderr.write("plot.py: %s\n" % e)
        sys.exit(2)
    except (KeyError, TypeError, ValueError) as e:
        sys.stderr.write("plot.py: the results are not ruxa-xs JSON (%s: %s)\n" % (type(e).__name__, e))
        sys.exit(2)
