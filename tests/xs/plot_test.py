"""xs/plot.py on stored small results: every kind of picture as PNG and PDF
of the documented size, and the bad inputs (missing folder, wrong extension,
results without what the kind needs, matplotlib missing) refused with a
message, a non-zero status and no file written.

    plot_test.py PLOT_SCRIPT DATA_FOLDER   (run with the interpreter that has matplotlib)
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

SCRIPT, DATA = sys.argv[1], sys.argv[2]


def run(*args, env=None):
    return subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True, env=env)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    return struct.unpack(">II", head[16:24])


def pdf_size(path):
    with open(path, "rb") as f:
        text = f.read()
    assert text.startswith(b"%PDF-"), "not a PDF"
    m = re.search(rb"/MediaBox \[\s*0 0 ([\d.]+) ([\d.]+)\s*\]", text)
    return float(m.group(1)), float(m.group(2))


class Pictures(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.out = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def test_every_kind_in_both_formats(self):
        cases = [  # kind, data file, pixels at 100 dpi
            ("sigma", "plot_scan.json", (640, 640)),
            ("k", "plot_scan.json", (640, 480)),
            ("distribution", "plot_distribution.json", (640, 480)),
            ("auto", "plot_distribution.json", (640, 480)),
            ("auto", "plot_scan.json", (640, 640)),
            ("fiducial", "plot_fiducial.json", (640, 480)),
            ("auto", "plot_fiducial.json", (640, 480)),
        ]
        for kind, data, pixels in cases:
            with self.subTest(kind=kind, data=data):
                png = os.path.join(self.out, kind + ".png")
                pdf = os.path.join(self.out, kind + ".pdf")
                for target in (png, pdf):
                    r = run(os.path.join(DATA, data), target, "--kind", kind)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertGreater(os.path.getsize(target), 5000)
                self.assertEqual(png_size(png), pixels)
                w, h = pdf_size(pdf)
                self.assertAlmostEqual(w, pixels[0] * 0.72, places=1)
                self.assertAlmostEqual(h, pixels[1] * 0.72, places=1)
                self.assertEqual(sorted(f for f in os.listdir(self.out) if f.startswith(".")), [])

    def test_bad_inputs_leave_no_file(self):
        scan = os.path.join(DATA, "plot_scan.json")
        lo_only = os.path.join(self.out, "lo.json")
        with open(scan) as f, open(lo_only, "w") as g:
            g.write(f.read().replace('"NLO"', '"LO"'))
        cases = [  # arguments, status, words of the message
            ((scan, os.path.join(self.out, "nowhere", "a.png")), 2, ["nowhere", "does not exist"]),
            ((scan, os.path.join(self.out, "a.svg")), 2, ["a.svg", ".png or .pdf"]),
            ((scan, os.path.join(self.out, "a.png"), "--kind", "distribution"), 2, ["no distribution"]),
            ((lo_only, os.path.join(self.out, "a.png"), "--kind", "k"), 2, ["needs an NLO run"]),
            ((scan, os.path.join(self.out, "a.png"), "--kind", "pie"), 2, ["--kind pie"]),
            ((os.path.join(self.out, "missing.json"), os.path.join(self.out, "a.png")), 2, ["missing.json"]),
            ((scan, os.path.join(self.out, "a.png"), "--kind", "fiducial"), 2, ["no fiducial pT(V) histogram"]),
        ]
        for args, status, words in cases:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, status, r.stderr)
                for w in words:
                    self.assertIn(w, r.stderr)
                self.assertEqual(sorted(f for f in os.listdir(self.out) if f != "lo.json"), [])

    def test_fiducial_open_bin_is_closed_and_said(self):
        sys.path.insert(0, os.path.dirname(SCRIPT))
        import plot
        self.assertEqual(plot.drawn_edges([150, 250, 400, 1e5]),
                         ([150.0, 250.0, 400.0, 550.0], r"last bin $p_T(V) > 400$ GeV drawn over 400-550 GeV"))
        self.assertEqual(plot.drawn_edges([0, 75, 150]), ([0.0, 75.0, 150.0], ""))
        self.assertEqual(plot.drawn_edges([150, 1e5])[0], [150.0, 300.0])
        # the first ptv histogram, whatever comes before it
        row = {"fiducial": {"histograms": {"n": {"variable": "nextra"}, "a": {"variable": "ptv"}, "b": {"variable": "ptv"}}}}
        self.assertEqual(plot.ptv_histogram(row)[0], "a")

    def test_matplotlib_missing(self):
        fake = os.path.join(self.out, "fake")
        os.makedirs(os.path.join(fake, "matplotlib"))
        with open(os.path.join(fake, "matplotlib", "__init__.py"), "w") as f:
            f.write("raise ImportError('no matplotlib here')\n")
        env = dict(os.environ, PYTHONPATH=fake)
        target = os.path.join(self.out, "a.png")
        for args in ((os.path.join(DATA, "plot_scan.json"), target), ("--check",)):
            with self.subTest(args=args):
                r = run(*args, env=env)
                self.assertEqual(r.returncode, 3)
                self.assertIn("python3-matplotlib", r.stderr)
                self.assertFalse(os.path.exists(target))
        self.assertEqual(run("--check").returncode, 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
