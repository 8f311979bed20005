"""The calculation and the interpreter's threads: the GIL is free meanwhile, calls may overlap, the threads
asked for are used, an interrupt stops it."""

import _thread
import os
import threading
import time

import numpy as np
import pytest

import ruxa

INPUTS = dict(process=["W+H", "W-H", "ZH"], mh=[125], precision=1e-3)


def test_other_python_threads_run_during_the_calculation(lhapdf_sets):
    stamps = []
    stop = threading.Event()

    def tick():
        while not stop.is_set():
            stamps.append(time.monotonic())
            time.sleep(0.001)

    ticker = threading.Thread(target=tick)
    ticker.start()
    try:
        start = time.monotonic()
        # Long enough on one thread to see the ticker run: a mass scan with
        # the 7-point variation at a tight precision.
        ruxa.cross_section(threads=1, process=["W+H", "W-H", "ZH"], mh=[120, 125, 130], scales=7, precision=1e-6)
        end = time.monotonic()
    finally:
        stop.set()
        ticker.join()
    # Holding the GIL, the call would leave the ticker no stamp between its
    # start and end; released, the ticker keeps stamping throughout.
    inside = [t for t in stamps if start + 0.02 < t < end - 0.02]
    assert end - start > 0.1
    assert len(inside) >= 10, (len(inside), end - start)
    gaps = np.diff([start] + inside + [end])
    assert gaps.max() < 0.5 * (end - start)


def test_overlapping_calls_give_the_numbers_of_calls_one_after_another(lhapdf_sets):
    cases = [dict(process="W+H"), dict(process="ZH", collider="ppbar", sqrts=1960), dict(process="W-H", scales=7)]
    alone = [ruxa.cross_section(mh=[125, 135], precision=1e-3, threads=1, **c).to_dict()["results"] for c in cases]
    together = [None] * len(cases)
    errors = []

    def work(i):
        try:
            together[i] = ruxa.cross_section(mh=[125, 135], precision=1e-3, threads=2, **cases[i]).to_dict()["results"]
        except Exception as e:  # reported below, in the test's own thread
            errors.append(e)

    workers = [threading.Thread(target=work, args=(i,)) for i in range(len(cases))]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    assert not errors
    assert together == alone


def test_the_threads_given_are_used_and_recorded(lhapdf_sets):
    r = ruxa.cross_section(process="ZH", precision=1e-3, threads=3)
    assert r.inputs["threads"] == 3 and "3 threads" in r.table
    # By default: every core this process may run on.
    r = ruxa.cross_section(process="ZH", precision=1e-3)
    assert r.inputs["threads"] == len(os.sched_getaffinity(0))


def test_an_interrupt_stops_a_scan_after_the_points_under_way(lhapdf_sets):
    one = dict(process="ZH", precision=1e-3, threads=1)
    start = time.monotonic()
    ruxa.cross_section(mh=125, **one)
    per_point = time.monotonic() - start
    masses = np.linspace(115, 185, 30)
    # Ctrl-C arrives as SIGINT for the main thread, where pytest runs this test.
    timer = threading.Timer(2 * per_point, _thread.interrupt_main)
    start = time.monotonic()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            ruxa.cross_section(mh=masses, **one)
    finally:
        timer.cancel()
    stopped = time.monotonic() - start
    # The whole scan would take about 30 points' time; it stops after a few.
    assert stopped < 10 * per_point, (stopped, per_point)
    # Nothing is left behind: the next calculation runs as usual.
    assert len(ruxa.cross_section(mh=[120, 130], **one)) == 2
