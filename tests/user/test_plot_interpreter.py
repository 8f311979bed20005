"""--plot with an interpreter that misbehaves (RUXA_PLOT_PYTHON): a run ends
with a picture only when one was drawn; an earlier picture stays untouched and
no temporary file is left behind."""

import os

import pytest

PNG = b"\x89PNG\r\n\x1a\n" + b"\0" * 16

# What the fake interpreter does when asked to draw ($3 is the file to draw
# into), the exit status of ruxa-xs and a part of its message.
CASES = [
    ("exit 0", 3, "ended with status 0 but wrote no picture"),
    ("printf 'not a picture' > \"$3\"; exit 0", 3, "ended with status 0 but wrote no picture"),
    ("rm -f \"$3\"; exit 0", 3, "ended with status 0 but wrote no picture"),
    ("printf 'half' > \"$3\"; exit 1", 3, "failed (exit status 1); no picture written"),
    ("kill -9 $$", 3, "failed (exit status -1); no picture written"),
]


def fake_interpreter(folder, draw):
    path = folder / "fake-python"
    path.write_text("#!/bin/sh\n# $1 plot.py, then --check or RESULTS.json PICTURE\n"
                    "[ \"$2\" = --check ] && exit 0\n" + draw + "\n")
    path.chmod(0o755)
    return str(path)


@pytest.mark.parametrize("draw, status, part", CASES, ids=[case[0] for case in CASES])
def test_no_picture_is_an_error(ruxa_xs, tmp_path, draw, status, part):
    run = tmp_path / "run"
    run.mkdir()
    (run / "a.png").write_bytes(b"earlier picture")
    p = ruxa_xs("--process", "ZH", "--order", "LO", "--precision", "1e-2", "--plot", "a.png", cwd=run,
                env={"RUXA_PLOT_PYTHON": fake_interpreter(tmp_path, draw)})
    assert p.returncode == status, p.stderr
    assert part in p.stderr
    assert (run / "a.png").read_bytes() == b"earlier picture"
    assert sorted(os.listdir(run)) == ["a.png"]


@pytest.mark.parametrize("picture, head", [("b.png", PNG), ("b.pdf", b"%PDF-1.4\n")])
def test_a_drawn_picture_takes_its_name(ruxa_xs, tmp_path, picture, head):
    run = tmp_path / "run"
    run.mkdir()
    draw = "printf '%s' > \"$3\"" % "".join("\\%03o" % b for b in head)
    p = ruxa_xs("--process", "ZH", "--order", "LO", "--precision", "1e-2", "--plot", picture, cwd=run,
                env={"RUXA_PLOT_PYTHON": fake_interpreter(tmp_path, draw)})
    assert p.returncode == 0, p.stderr
    assert (run / picture).read_bytes() == head
    assert sorted(os.listdir(run)) == [picture]
