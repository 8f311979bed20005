"""The README's first commands and the sample output it shows are what the
scripts and the program do today: each `$ build/ruxa-xs ...` block is run with
the ruxa-xs of this build and compared line by line (all lines for the first
block; the lines shown, in order, where a block elides some with "…"), apart
from the git revision, the thread count and the wall time."""

import os
import re
import shlex

import pytest


def readme(source_dir):
    with open(os.path.join(source_dir, "README.md"), encoding="utf-8") as f:
        return f.read()


def console_blocks(text):
    """(arguments, the lines shown) of every console block that runs build/ruxa-xs."""
    blocks = []
    for body in re.findall(r"^```console\n(.*?)^```", text, re.M | re.S):
        lines = body.rstrip("\n").split("\n")
        if lines[0].startswith("$ build/ruxa-xs"):
            blocks.append((shlex.split(lines[0][len("$ build/ruxa-xs"):]), lines[1:]))
    return blocks


def normal(line):
    line = re.sub(r"\(git [0-9a-f]+\)", "(git REV)", line)
    return re.sub(r", \d+ threads?, [0-9.]+ s$", ", N threads, T s", line)


def test_the_first_commands_build_and_test(source_dir):
    first = re.search(r"^```sh\n(.*?)^```", readme(source_dir), re.M | re.S).group(1).split("\n")
    assert first[0].startswith("scripts/run-example.sh ") and first[1].startswith("scripts/test.sh ")
    for script in ("run-example.sh", "test.sh"):
        with open(os.path.join(source_dir, "scripts", script), encoding="utf-8") as f:
            assert '"$(dirname "$0")/setup.sh"' in f.read(), script


def test_the_example_script_runs_what_the_readme_shows(source_dir):
    with open(os.path.join(source_dir, "scripts", "run-example.sh"), encoding="utf-8") as f:
        default = re.search(r"^default_args=\((.*)\)$", f.read(), re.M)
    assert default, "run-example.sh has no default_args=(...)"
    blocks = console_blocks(readme(source_dir))
    assert blocks, "the README shows no output of build/ruxa-xs"
    assert blocks[0][0] == shlex.split(default.group(1))


@pytest.mark.parametrize("index", range(2))
def test_sample_output_is_what_the_program_prints(ruxa_xs, source_dir, tmp_path, index):
    blocks = console_blocks(readme(source_dir))
    assert len(blocks) == 2
    args, shown = blocks[index]
    p = ruxa_xs(*args, cwd=tmp_path)
    assert p.returncode == 0, p.stderr
    printed = [normal(line) for line in p.stdout.rstrip("\n").split("\n")]
    shown = [normal(line) for line in shown]
    if "…" not in shown:
        assert printed == shown
        return
    # The lines shown appear in this order.
    at = 0
    for line in (s for s in shown if s != "…"):
        assert line in printed[at:], line
        at = printed.index(line, at) + 1
