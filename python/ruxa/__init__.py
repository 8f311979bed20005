"""ruxa: hadronic cross sections of Higgs-strahlung, p p(bar) -> W+H, W-H, ZH + X,
at LO and NLO QCD, from Python.

    >>> import ruxa
    >>> r = ruxa.cross_section(process=["W+H", "W-H"], sqrts=13000, mh=[120, 125, 130])
    >>> r.sigma_nlo          # one entry per row: by mass, then in the order of `process`
    >>> r.to_dict()          # the document `ruxa-xs --json` writes for the same inputs

The calculation is ruxa-xs's own: the same option checks, parton densities,
integration and output. Cross sections in pb, masses and energies in GeV.
"""

import json as _json
import numbers as _numbers
import os as _os
import sys as _sys
import warnings as _warnings

import numpy as _np

from ._ruxa import CardError, ConvergenceError, Error, IntegrationError, PdfError, SettingError
from ._ruxa import compute as _compute
from ._ruxa import version as _version

__all__ = ["__version__", "cross_section", "Result", "Error", "PdfError", "CardError", "SettingError", "IntegrationError",
           "ConvergenceError", "version"]

__version__ = _version().split()[1]

for _kind in (Error, PdfError, CardError, SettingError, IntegrationError, ConvergenceError):
    _kind.__module__ = __name__


def version():
    """The version text of the calculation, as `ruxa-xs --version` prints it."""
    return _version()


# The keyword arguments of cross_section and the ruxa-xs option each one sets.
_OPTIONS = {
    "process": "process",
    "collider": "collider",
    "sqrts": "sqrts",
    "mh": "mh",
    "order": "order",
    "pdf": "pdf",
    "pdf_path": "pdf-path",
    "scale": "scale",
    "xi_r": "xi-r",
    "xi_f": "xi-f",
    "scales": "scales",
    "alphas": "alphas",
    "alphas_mz": "alphas-mz",
    "alphas_loops": "alphas-loops",
    "ckm": "ckm",
    "mw": "mw",
    "mz": "mz",
    "gf": "gf",
    "sw2": "sw2",
    "ggzh": "ggzh",
    "mt": "mt",
    "mb": "mb",
    "integrator": "integrator",
    "precision": "precision",
    "calls": "calls",
    "iterations": "iterations",
    "seed": "seed",
    "threads": "threads",
    "card": "card",
}

# Options whose value may be a list (a comma list on the command line).
_LISTS = {"process", "mh"}


def _number_text(option, value):
    """A number in a form the option parser reads back to the same double."""
    if isinstance(value, (bool, _np.bool_)):
        raise TypeError("--%s: expected a number or a text, got the boolean %r" % (option, value))
    if isinstance(value, _numbers.Integral):
        return str(int(value))
    if isinstance(value, _numbers.Real):
        # The shortest text that reads back to the same double ("inf" and
        # "nan" too, which the parser then refuses as the program does).
        return repr(float(value))
    raise TypeError("--%s: expected a number or a text, got %s" % (option, type(value).__name__))


def _text(option, value):
    if isinstance(value, str):
        if "\0" in value:
            raise ValueError("--%s: the text %r holds a NUL character" % (option, value))
        return value
    if isinstance(value, _os.PathLike):
        return _text(option, _os.fspath(value))
    if isinstance(value, bytes):
        raise TypeError("--%s: expected a text, got bytes" % option)
    return _number_text(option, value)


def _option_text(option, value):
    if option in _LISTS and not isinstance(value, (str, bytes)) and _np.ndim(value) > 0:
        items = list(_np.ravel(value)) if isinstance(value, _np.ndarray) else list(value)
        if not items:
            raise ValueError("--%s: the list is empty" % option)
        return ",".join(_text(option, v) for v in items)
    return _text(option, value)


def _field(values):
    """One field over the rows: a dictionary field (channels, envelope, ...) as a
    dictionary of such fields, text as an array of objects, numbers as an array
    of floats with NaN for null."""
    if any(isinstance(v, dict) for v in values):
        names = []
        for v in values:
            names += [k for k in (v if isinstance(v, dict) else {}) if k not in names]
        return {k: _field([v.get(k) if isinstance(v, dict) else None for v in values]) for k in names}
    if any(isinstance(v, (str, list)) for v in values):
        return _np.array(values + [None], dtype=object)[:-1]
    return _np.array([_np.nan if v is None else v for v in values], dtype=float)


class Result:
    """The results of one calculation, with every input and default it used.

    The fields are those of the JSON document (`to_dict()`):

    * `schema`, `program`, `inputs`, `pdf`, `alphas`, `ckm`, `integrator`,
      `wall_time`: as in the JSON, dictionaries and plain numbers;
    * per row (by Higgs mass, then in the order of `inputs["process"]`) a NumPy
      array each: `process`, `collider`, `order` (text), `sqrts`, `mh`, `xi_r`,
      `xi_f`, `sigma_lo`, `sigma_nlo`, `error` (of the cross section of the
      order asked for), `error_lo`, `k_factor`; `channels` is a dictionary of
      arrays (`qqbar`, `gq`: the two NLO corrections, and their errors). Values
      that a run does not have (sigma_NLO of an LO run) are NaN. An NNLO run adds
      `sigma_nnlo`, `error_nlo` and the NNLO channels (`channels["nnlo"]`, ...,
      dictionaries of arrays).
    * with a scale variation (`scales` 7 or 9): `scales`, a dictionary with
      `xi_r`, `xi_f` (one entry per scale pair, central first) and `sigma_lo`,
      `sigma_nlo`, ... (rows x scale pairs); `envelope` and `envelope_lo`,
      dictionaries of `up` and `down` arrays (highest and lowest over the pairs).
      Without one these are None.

    Any further field of the rows (those of a card run: `k`, `sigma_lo_error`,
    and for the MSSM `ma`, `gv2`, `tgbeta`) is an array or a dictionary of
    arrays of its name too. `results` holds the rows as the JSON has them;
    `table`, `csv` and `json` are the texts ruxa-xs prints or writes;
    str(result) is the table.
    """

    _ROW_FIELDS = ("process", "collider", "sqrts", "mh", "order", "xi_r", "xi_f", "sigma_lo", "sigma_nlo",
                   "error", "error_lo", "k_factor")
    _CHANNELS = ("qqbar", "gq", "error_qqbar", "error_gq")
    json = table = csv = results = None

    def __init__(self, json_text, table, csv):
        self.json = json_text
        self.table = table
        self.csv = csv
        doc = _json.loads(json_text)
        self._doc = doc
        for key, value in doc.items():
            if key != "results":
                setattr(self, key, value)
        rows = doc["results"]
        self.results = rows
        # Every field of the rows becomes an array (a dictionary of arrays for
        # a dictionary field); the fields of every ruxa-xs document are always
        # there, NaN where a document has no value.
        fields = list(self._ROW_FIELDS)
        for row in rows:
            fields += [k for k in row if k not in fields]
        for key in fields:
            if key == "scales" or hasattr(Result, key):
                continue
            value = _field([row.get(key) for row in rows])
            if key == "channels":
                value = {**{k: _field([None] * len(rows)) for k in self._CHANNELS}, **value}
            setattr(self, key, value)
        if not any("envelope" in row for row in rows):
            self.envelope = self.envelope_lo = None
        self.scales = None
        if rows and all("scales" in row for row in rows):
            # Per scale pair (central first): the factors once, the cross sections rows x pairs.
            pairs = rows[0]["scales"]
            self.scales = {k: _np.array([p[k] for p in pairs], dtype=float) for k in ("xi_r", "xi_f")}
            for k in pairs[0]:
                if k not in self.scales:
                    self.scales[k] = _np.array([[_nan(p.get(k)) for p in row["scales"]] for row in rows], dtype=float)

    def to_dict(self):
        """The JSON document of these results (schema "ruxa-xs/2"), as a new dictionary."""
        return _json.loads(self.json)

    def __len__(self):
        return len(self.results)

    def __str__(self):
        return self.table

    def __repr__(self):
        i = self.inputs
        n = len(self.results)
        return "<ruxa.Result: %d row%s of %s, %s at sqrt(s) = %s GeV, %s, %s>" % (
            n, "" if n == 1 else "s", ",".join(i.get("process", [])), i.get("collider"),
            _number_repr(i.get("sqrts", 0)), i.get("order"), i.get("pdf"))


def _nan(v):
    return _np.nan if v is None else v


def _number_repr(v):
    return str(int(v)) if float(v).is_integer() else repr(v)


def cross_section(*, process=None, collider=None, sqrts=None, mh=None, order=None, pdf=None, pdf_path=None,
                  scale=None, xi_r=None, xi_f=None, scales=None, alphas=None, alphas_mz=None, alphas_loops=None,
                  ckm=None, mw=None, mz=None, gf=None, sw2=None, integrator=None, precision=None, calls=None,
                  iterations=None, seed=None, threads=None, card=None, run_file=None, ggzh=None, mt=None, mb=None):
    """Computes Higgs-strahlung cross sections as `ruxa-xs` does; returns a `Result`.

    Every argument is the ruxa-xs option of that name (dashes as underscores);
    one left out (None) takes the run file's value or the program's default,
    and the defaults used are in `result.inputs`:

    process      "W+H", "W-H", "WH" (= W+H + W-H), "ZH", or a list of them (W+H, W-H, ZH)
    collider     "pp" or "ppbar" (pp)
    sqrts        hadronic centre-of-mass energy, GeV (13600)
    mh           Higgs mass in GeV: a number, a list or array, or "FROM:TO:COUNT" (125)
    order        "LO", "NLO" or "NNLO" (NLO)
    pdf          "SET[/MEMBER]": LHAPDF name or id, or a CTEQ6 table (CT14nlo)
    pdf_path     folder searched before LHAPDF_DATA_PATH
    scale        "dynamic" (M(HV)), "fixed" (MH + MV) or "classic" (dynamic)
    xi_r, xi_f   renormalisation and factorisation scale factors (1, 1)
    scales       1, 7 or 9 scale pairs around (xi_r, xi_f) (1)
    alphas       "pdf" (the set's own) or "running"; alphas_mz, alphas_loops for running
    ckm          "pdg" or "unit" (pdg); a run file's [ckm] table sets the moduli
    mw, mz, gf, sw2    electroweak inputs (80.377, 91.1876, 1.1663788e-5, 1 - MW^2/MZ^2)
    ggzh         "on"/"off" (or True/False): the loop-induced g g -> Z H in ZH (on at NNLO);
                 its part is `sigma_ggzh` (NaN in rows without it)
    mt, mb       top and bottom pole masses of g g -> Z H, GeV (172.5, 4.75)
    integrator   "adaptive" or "vegas"; precision (1e-4) for adaptive,
                 calls, iterations, seed for vegas
    threads      worker threads (all usable cores); the numbers do not depend on it
    card         a classic ruxa card, run as ruxa runs it (only threads goes with it);
                 its warnings and VEGAS progress go to sys.stderr
    run_file     a TOML run file as ruxa-xs reads it; the arguments given override it

    Raises ValueError for a bad input (the message ruxa-xs prints; CardError for
    a bad card, a ValueError too), PdfError
    for a set or member that cannot be found or read (naming the folders
    searched), OSError for a file that cannot be read, IntegrationError for a
    result that is not finite; TypeError for an argument of the wrong type. A
    precision not reached everywhere is a RuntimeWarning. The interpreter's
    other threads run while the calculation does; Ctrl-C raises
    KeyboardInterrupt once the points under way are done.
    """
    given = dict(locals())
    if isinstance(ggzh, (bool, _np.bool_)):
        given["ggzh"] = "on" if ggzh else "off"
    # Each option and its value as two words, as a shell passes them: in the
    # "--option=value" form an empty value would leave the parser to take the
    # next option as the value ("--pdf-path=", "--scale=fixed").
    options = []
    for name, option in _OPTIONS.items():
        value = given[name]
        if value is not None:
            options += ["--" + option, _option_text(option, value)]
    if run_file is not None:
        options += ["--", _text("run-file", run_file)]
    out = _compute(options)
    if out["log"]:
        _sys.stderr.write(out["log"])
    if out["warning"] is not None:
        _warnings.warn(out["warning"], RuntimeWarning, stacklevel=2)
    return Result(out["json"], out["table"], out["csv"])
