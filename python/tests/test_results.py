"""The module's numbers against the ruxa-xs program, its result arrays, and the physics of the W charges."""

import math

import numpy as np
import pytest

import ruxa

FAST = dict(precision=1e-3, threads=2)


def drop_time(doc):
    doc = dict(doc)
    del doc["wall_time"]
    return doc


# The same inputs as keyword arguments and as program options.
SAME_INPUTS = [
    pytest.param(dict(process=["W+H", "W-H"], mh=[120, 125], scales=7, **FAST),
                 ["--process", "W+H,W-H", "--mh", "120,125", "--scales", "7", "--precision", "1e-3", "--threads", "2"],
                 id="W-scan-7-scales"),
    pytest.param(dict(process="ZH", collider="ppbar", sqrts=1960.0, mh=[115, 125.5], order="LO", scale="fixed",
                      **FAST),
                 ["--process", "ZH", "--mh", "115,125.5", "--collider", "ppbar", "--sqrts", "1960", "--order", "LO", "--scale", "fixed",
                  "--precision", "1e-3", "--threads", "2"],
                 id="ZH-ppbar-LO"),
    pytest.param(dict(process="W-H", mh="120:130:2", integrator="vegas", calls=2000, iterations=3, seed=7,
                      alphas="running", alphas_mz=0.119, ckm="unit", threads=2),
                 ["--process", "W-H", "--mh", "120:130:2", "--integrator", "vegas", "--calls", "2000",
                  "--iterations", "3", "--seed", "7", "--alphas", "running", "--alphas-mz", "0.119", "--ckm", "unit",
                  "--threads", "2"],
                 id="W-H-vegas-running-unit-ckm"),
    pytest.param(dict(process="ZH", mh=[125, 130], order="NNLO", precision=1e-2, threads=2),
                 ["--process", "ZH", "--mh", "125,130", "--order", "NNLO", "--precision", "1e-2", "--threads", "2"],
                 id="ZH-NNLO"),
]


@pytest.fixture(scope="module", params=[p.values for p in SAME_INPUTS], ids=[p.id for p in SAME_INPUTS])
def same_inputs(request, lhapdf_sets):
    """Keyword arguments, program options and the module's result, computed once for the tests below."""
    kwargs, args = request.param
    return kwargs, args, ruxa.cross_section(**kwargs)


def test_same_document_and_csv_as_the_program(ruxa_xs, same_inputs):
    kwargs, args, r = same_inputs
    program = ruxa_xs.json(*args)
    # Every input, default, set description and number, bit for bit; only the wall time differs.
    assert drop_time(r.to_dict()) == drop_time(program)
    status, csv, err = ruxa_xs("--csv", "-", "--quiet", *args)
    assert status == 0, err
    assert r.csv == csv


def test_arrays_follow_the_rows(same_inputs):
    r = same_inputs[2]
    rows = r.to_dict()["results"]
    assert len(r) == len(rows) > 1
    nlo = r.inputs["order"] != "LO"
    for key in ("process", "collider", "order"):
        assert list(getattr(r, key)) == [row[key] for row in rows]
    for key in ("sqrts", "mh", "xi_r", "xi_f", "sigma_lo", "sigma_nlo", "error", "error_lo", "k_factor"):
        a = getattr(r, key)
        assert isinstance(a, np.ndarray) and a.dtype == float and a.shape == (len(rows),), key
        expected = [np.nan if row[key] is None else row[key] for row in rows]
        np.testing.assert_array_equal(a, expected, err_msg=key)
    for key in ("qqbar", "gq", "error_qqbar", "error_gq"):
        expected = [np.nan if row["channels"][key] is None else row["channels"][key] for row in rows]
        np.testing.assert_array_equal(r.channels[key], expected, err_msg=key)
    if r.inputs["order"] == "NNLO":
        # The channels of the second-order correction, each an array, add up to it.
        np.testing.assert_allclose(sum(r.channels["nnlo"].values()), r.sigma_nnlo - r.sigma_nlo, rtol=1e-10)
        np.testing.assert_array_equal(r.channels["nnlo"]["NS"], [row["channels"]["nnlo"]["NS"] for row in rows])
    if nlo:
        # Both corrections add up to the NLO cross section.
        np.testing.assert_allclose(r.sigma_lo + r.channels["qqbar"] + r.channels["gq"], r.sigma_nlo, rtol=1e-12)
    else:
        assert np.isnan(r.sigma_nlo).all() and np.isnan(r.k_factor).all()
        np.testing.assert_array_equal(r.error, r.error_lo)
    if r.inputs["scales"] == 1:
        assert r.scales is None and r.envelope is None
        return
    pairs = r.inputs["scales"]
    assert r.scales["sigma_nlo"].shape == r.scales["sigma_lo"].shape == (len(rows), pairs)
    assert (r.scales["xi_r"][0], r.scales["xi_f"][0]) == (1.0, 1.0)
    for i, row in enumerate(rows):
        assert [(s["xi_r"], s["xi_f"]) for s in row["scales"]] == list(zip(r.scales["xi_r"], r.scales["xi_f"]))
    np.testing.assert_array_equal(r.scales["sigma_nlo"][:, 0], r.sigma_nlo)
    np.testing.assert_array_equal(r.envelope["up"], r.scales["sigma_nlo"].max(axis=1))
    np.testing.assert_array_equal(r.envelope["down"], r.scales["sigma_nlo"].min(axis=1))
    np.testing.assert_array_equal(r.envelope_lo["up"], r.scales["sigma_lo"].max(axis=1))


def test_inputs_and_defaults_travel_with_the_result(lhapdf_sets):
    r = ruxa.cross_section(process="ZH", **FAST)
    i = r.inputs
    assert (i["collider"], i["sqrts"], i["mh"], i["order"], i["pdf"]) == ("pp", 13600.0, [125.0], "NLO", "CT14nlo")
    assert (i["scale"], i["xi_r"], i["xi_f"], i["scales"]) == ("dynamic", 1.0, 1.0, 1)
    assert (i["alphas"], i["ckm"], i["integrator"], i["threads"]) == ("pdf", "pdg", "adaptive", 2)
    assert i["sw2_from_masses"] and i["sw2"] == pytest.approx(1 - i["mw"] ** 2 / i["mz"] ** 2, rel=1e-15)
    assert (r.pdf["name"], r.pdf["member"], r.pdf["lhapdf_id"]) == ("CT14nlo", 0, 13100)
    assert r.integrator["precision"] == 1e-3 and r.integrator["converged"]
    assert r.integrator["achieved_precision"] <= 1e-3
    assert r.schema == "ruxa-xs/2" and r.program["name"] == "ruxa-xs"
    assert r.program["version"] == ruxa.version()
    assert r.wall_time > 0
    assert "ZH" in str(r) and "sigma_NLO[pb]" in str(r)


def test_w_plus_and_w_minus_add_up_to_wh(lhapdf_sets):
    # One call: the three processes share their integration points.
    together = ruxa.cross_section(process=["W+H", "W-H", "WH"], mh=[115, 135], **FAST)
    for i in (0, 3):
        assert list(together.process[i:i + 3]) == ["W+H", "W-H", "WH"]
        for a in (together.sigma_lo, together.sigma_nlo, together.channels["qqbar"], together.channels["gq"]):
            assert a[i] + a[i + 1] == pytest.approx(a[i + 2], rel=1e-12)
    # Apart, each integrated on its own, they agree within their errors.
    apart = {p: ruxa.cross_section(process=p, mh=[115, 135], **FAST) for p in ("W+H", "W-H", "WH")}
    for name in ("sigma_lo", "sigma_nlo"):
        err = "error_lo" if name == "sigma_lo" else "error"
        total = getattr(apart["W+H"], name) + getattr(apart["W-H"], name)
        bound = 3 * np.sqrt(sum(getattr(apart[p], err) ** 2 for p in apart))
        assert (np.abs(total - getattr(apart["WH"], name)) <= bound).all(), name
    # At the LHC the u-quark excess of the protons makes W+H the larger one.
    assert (together.sigma_nlo[0::3] > 1.4 * together.sigma_nlo[1::3]).all()


def test_proton_antiproton_collisions_give_both_w_charges_alike(lhapdf_sets):
    # p pbar goes into itself under charge conjugation, which swaps W+ and W-.
    r = ruxa.cross_section(process=["W+H", "W-H"], collider="ppbar", sqrts=1960, **FAST)
    for name, err in (("sigma_lo", "error_lo"), ("sigma_nlo", "error")):
        a = getattr(r, name)
        assert abs(a[0] - a[1]) <= 3 * math.hypot(*getattr(r, err)), name


def test_k_factor_and_scale_envelope_behave(lhapdf_sets):
    r = ruxa.cross_section(process="ZH", mh=[125, 300], scales=9, **FAST)
    # A positive NLO correction of order alpha_s/pi * a few.
    assert ((r.k_factor > 1.05) & (r.k_factor < 1.4)).all()
    # The LO cross section has no strong coupling: it depends on xi_F alone.
    xi_r, xi_f = r.scales["xi_r"], r.scales["xi_f"]
    for f in np.unique(xi_f):
        same = r.scales["sigma_lo"][:, xi_f == f]
        assert len(np.unique(xi_r[xi_f == f])) == 3
        np.testing.assert_allclose(same, same[:, :1].repeat(same.shape[1], axis=1), rtol=1e-12)
    # The NLO cross section does depend on xi_R, through alpha_s of the corrections.
    nlo = r.scales["sigma_nlo"][:, xi_f == 1.0]
    assert (np.ptp(nlo, axis=1) > 1e-3 * r.sigma_nlo).all()
    assert (r.envelope["down"] < r.sigma_nlo).all() and (r.sigma_nlo < r.envelope["up"]).all()
    # A heavier Higgs boson: a smaller cross section.
    assert r.sigma_nlo[1] < r.sigma_nlo[0] / 5


def test_ggzh_is_a_field_of_the_zh_rows_and_a_switch(lhapdf_sets):
    # g g -> Z H: on at NNLO, its value in sigma_ggzh (NaN in the W rows); True and "on" alike; the masses travel.
    kwargs = dict(process=["W+H", "ZH"], order="NNLO", pdf="NNPDF31_nnlo_as_0118_mc", **FAST)
    on = ruxa.cross_section(**kwargs)
    off = ruxa.cross_section(ggzh=False, **kwargs)
    assert on.inputs["ggzh"] is True and off.inputs["ggzh"] is False
    assert on.inputs["mt"] == 172.5 and on.inputs["mb"] == 4.75
    assert np.isnan(on.sigma_ggzh[0]) and on.sigma_ggzh[1] > 0.0
    assert np.all(np.isnan(off.sigma_ggzh))
    np.testing.assert_allclose(on.sigma_nnlo - off.sigma_nnlo, [0.0, on.sigma_ggzh[1]], atol=1e-15)
    heavy = ruxa.cross_section(process="ZH", order="LO", ggzh="on", mt=200, **FAST)
    assert heavy.inputs["mt"] == 200 and heavy.sigma_ggzh[0] > 0.0
    with pytest.raises(ValueError, match="--ggzh"):
        ruxa.cross_section(process="ZH", ggzh="maybe", **FAST)
