"""Bad inputs: the exception the module raises and the message the program prints for the same input."""

import pytest

import ruxa

# Keyword arguments, the same input as program options, the exception, its
# exit status in the program, and a part of the message.
BAD = [
    (dict(process="HH"), ["--process", "HH"], ValueError, 2, "unknown process 'HH'"),
    (dict(process=["W+H", "W+H"]), ["--process", "W+H,W+H"], ValueError, 2, "listed twice"),
    (dict(collider="ep"), ["--collider", "ep"], ValueError, 2, "unknown collider 'ep'"),
    (dict(sqrts=200), ["--sqrts", "200"], ValueError, 2, "is not above MH + MV"),
    (dict(sqrts="abc"), ["--sqrts", "abc"], ValueError, 2, "'abc' is not a finite number"),
    (dict(mh=-3), ["--mh", "-3"], ValueError, 2, "--mh: '-3' is not positive"),
    (dict(mh=[120, 0]), ["--mh", "120,0"], ValueError, 2, "'0' is not positive"),
    (dict(mh="130:120:3"), ["--mh", "130:120:3"], ValueError, 2, "is reversed"),
    (dict(order="N3LO"), ["--order", "N3LO"], ValueError, 2, "unknown order 'N3LO'"),
    (dict(xi_r=0), ["--xi-r", "0"], ValueError, 2, "--xi-r: '0' is not positive"),
    (dict(scales=5), ["--scales", "5"], ValueError, 2, "--scales: '5' is not one of 1, 7, 9"),
    (dict(scale="classic", xi_r=2), ["--scale", "classic", "--xi-r", "2"], ValueError, 2, "one scale factor"),
    (dict(alphas_mz=0.12), ["--alphas-mz", "0.12"], ValueError, 2, "applies to --alphas running only"),
    (dict(precision=0), ["--precision", "0"], ValueError, 2, "--precision: '0' is not positive"),
    (dict(calls=1000), ["--calls", "1000"], ValueError, 2, "a VEGAS setting"),
    (dict(threads=0), ["--threads", "0"], ValueError, 2, "--threads: 0 is outside the allowed 1 ... 4096"),
    (dict(run_file="no-such-run.toml"), ["no-such-run.toml"], ValueError, 2, "run file no-such-run.toml"),
    (dict(pdf="NoSuchSet"), ["--pdf", "NoSuchSet"], ruxa.PdfError, 3, "no LHAPDF set 'NoSuchSet' (looked for"),
    (dict(pdf="CT14nlo/99"), ["--pdf", "CT14nlo/99"], ruxa.PdfError, 3, "member 99 is outside 0..56"),
]


@pytest.mark.parametrize("kwargs, args, kind, status, part", BAD, ids=[" ".join(case[1]) for case in BAD])
def test_bad_input_raises_with_the_programs_message(ruxa_xs, tmp_path, monkeypatch, kwargs, args, kind, status,
                                                    part):
    monkeypatch.chdir(tmp_path)
    # Every one is refused before anything is computed.
    with pytest.raises(kind) as caught:
        ruxa.cross_section(**kwargs)
    message = str(caught.value)
    assert part in message
    code, out, err = ruxa_xs(*args)
    assert code == status
    assert err == "ruxa-xs: error: " + message + "\n"
    assert out == ""


def test_missing_set_names_the_folders_searched(lhapdf_sets, tmp_path):
    with pytest.raises(ruxa.PdfError) as caught:
        ruxa.cross_section(pdf="NoSuchSet", pdf_path=tmp_path)
    assert str(tmp_path) in str(caught.value) and lhapdf_sets in str(caught.value)
    # One family of the module's own errors, below RuntimeError.
    assert isinstance(caught.value, ruxa.Error) and isinstance(caught.value, RuntimeError)


@pytest.mark.parametrize("kwargs, kind, part", [
    (dict(sqrts=True), TypeError, "--sqrts: expected a number or a text, got the boolean True"),
    (dict(ckm={"vud": 1.0}), TypeError, "--ckm: expected a number or a text, got dict"),
    (dict(mh=[125, None]), TypeError, "--mh: expected a number or a text, got NoneType"),
    (dict(pdf_path=b"/tmp"), TypeError, "--pdf-path: expected a text, got bytes"),
    (dict(mh=[]), ValueError, "--mh: the list is empty"),
    (dict(pdf="CT14nlo\0"), ValueError, "holds a NUL character"),
    (dict(sqrts=float("nan")), ValueError, "--sqrts: 'nan' is not a finite number"),
    (dict(sqrts=float("inf")), ValueError, "--sqrts: 'inf' is not a finite number"),
    (dict(mhh=125), TypeError, "unexpected keyword argument 'mhh'"),
])
def test_arguments_python_cannot_pass_on(kwargs, kind, part):
    # Refused before anything is computed; no data needed.
    with pytest.raises(kind) as caught:
        ruxa.cross_section(**kwargs)
    assert part in str(caught.value)


def test_python_values_reach_the_parser_unchanged(lhapdf_sets):
    # NumPy scalars and arrays, integers and floats: the doubles the program reads.
    import numpy as np

    r = ruxa.cross_section(process=np.array(["ZH"]), sqrts=np.float32(13000.5), mh=np.array([[120.1], [0.1 + 124.9]]),
                           order="LO", xi_r=np.int64(2), precision=1e-3, threads=1)
    assert r.inputs["sqrts"] == float(np.float32(13000.5))
    assert r.inputs["mh"] == [120.1, 0.1 + 124.9]
    assert r.inputs["xi_r"] == 2.0 and r.inputs["process"] == ["ZH"]
