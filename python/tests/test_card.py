"""A classic card run through the module: the program's document, its VEGAS progress, its card errors."""

import json
import os

import numpy as np
import pytest

import ruxa

EXAMPLE = os.path.join(os.path.dirname(os.environ["RUXA_README"]), "examples", "lhc-hz-lo-lhapdf.in")


def card(tmp_path, **values):
    """The LHAPDF example card with some values replaced (label in columns 1-10, value from column 11)."""
    with open(EXAMPLE) as f:
        lines = f.read().split("\n")
    for label, value in values.items():
        i = next(i for i, line in enumerate(lines) if line.startswith(label.replace("_", " ")))
        lines[i] = lines[i][:10] + value
    path = tmp_path / "ruxa.in"
    path.write_text("\n".join(lines))
    return path


def test_card_gives_the_programs_document_and_progress(ruxa_xs, tmp_path, capsys):
    path = card(tmp_path, MASS_MAX="130.0", NMASS="2", NCALL="5000", ITMX="3", LOOP="2", NPRN="10")
    r = ruxa.cross_section(card=path, threads=2)
    shown = capsys.readouterr()
    status, out, err = ruxa_xs("--card", str(path), "--threads", "2", "--json", "-")
    assert status == 0, err
    expected = json.loads(out)
    del expected["wall_time"]
    got = r.to_dict()
    del got["wall_time"]
    assert got == expected
    # VEGAS progress, as the program writes it to standard error.
    assert shown.err == err and "VEGAS  NDIM=" in err
    np.testing.assert_array_equal(r.mh, [125.0, 130.0])
    assert list(r.process) == ["ZH", "ZH"] and r.inputs["card"] == str(path)
    # The card's own fields are arrays too; KTOT = SIG_NLO / SIG_LO up to rounding.
    np.testing.assert_allclose(r.k["total"], r.sigma_nlo / r.sigma_lo, rtol=1e-12)
    assert (r.sigma_lo_error > 0).all()


def test_bad_card_is_a_value_error_with_the_programs_message(ruxa_xs, tmp_path):
    path = tmp_path / "short.in"
    path.write_text("ISUSY     0\nTGBETA    10.0\n")
    with pytest.raises(ruxa.CardError) as caught:
        ruxa.cross_section(card=path)
    assert isinstance(caught.value, ValueError) and isinstance(caught.value, ruxa.Error)
    status, _, err = ruxa_xs("--card", str(path))
    assert status == 2 and err == "ruxa-xs: error: " + str(caught.value) + "\n"


def test_card_holds_every_input(ruxa_xs, tmp_path):
    path = card(tmp_path)
    with pytest.raises(ValueError) as caught:
        ruxa.cross_section(card=path, mh=125)
    assert "the card holds every input of the run" in str(caught.value)
    status, _, err = ruxa_xs("--card", str(path), "--mh", "125")
    assert status == 2 and err == "ruxa-xs: error: " + str(caught.value) + "\n"
