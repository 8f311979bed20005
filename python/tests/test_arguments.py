"""Every keyword reaches the option it names, whatever its value looks like:
an empty text or one that starts with dashes is a value, never the next
option or an option of its own."""

import pytest

import ruxa

FAST = dict(process="ZH", order="LO", precision=1e-2, threads=1)

# Keyword arguments and what the run's inputs must then say.
READ_AS_GIVEN = [
    (dict(pdf_path="", scale="fixed"), {"pdf_path": "", "scale": "fixed"}),
    (dict(pdf_path="", scales=7), {"pdf_path": "", "scales": 7}),
    (dict(scale="fixed", pdf_path=""), {"pdf_path": "", "scale": "fixed"}),
    (dict(pdf_path="", xi_r=2, xi_f=0.5), {"pdf_path": "", "xi_r": 2.0, "xi_f": 0.5}),
]


@pytest.mark.parametrize("kwargs, inputs", READ_AS_GIVEN, ids=[repr(c[0]) for c in READ_AS_GIVEN])
def test_an_empty_value_does_not_take_the_next_option(lhapdf_sets, kwargs, inputs):
    r = ruxa.cross_section(**{**FAST, **kwargs})
    for key, value in inputs.items():
        assert r.inputs[key] == value, key


# Values that look like options: each is the value of its own keyword.
LOOK_LIKE_OPTIONS = [
    (dict(pdf="--help"), ruxa.PdfError, "no LHAPDF set '--help'"),
    (dict(pdf="--scale=fixed", pdf_path=""), ruxa.PdfError, "no LHAPDF set '--scale=fixed'"),
    (dict(pdf="-h"), ruxa.PdfError, "no LHAPDF set '-h'"),
    (dict(xi_r=-1), ValueError, "--xi-r: '-1' is not positive"),
    (dict(mh="--version"), ValueError, "--mh: '--version'"),
]


@pytest.mark.parametrize("kwargs, kind, part", LOOK_LIKE_OPTIONS, ids=[repr(c[0]) for c in LOOK_LIKE_OPTIONS])
def test_a_value_that_looks_like_an_option_is_a_value(lhapdf_sets, kwargs, kind, part):
    with pytest.raises(kind) as caught:
        ruxa.cross_section(**{**FAST, **kwargs})
    assert part in str(caught.value)
