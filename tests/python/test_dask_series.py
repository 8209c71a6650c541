"""examples/dask_series.py on a local cluster of two workers: the same CSV and
change points as tkvtool series, byte for byte, for bins, moving sums and
rates split into many small tasks; a bad frame or an unanswered scheduler
ends the run in one line with nothing written."""

import os
import socket
import subprocess
import sys
from pathlib import Path

import pytest

import tkv
from conftest import poisson, run_tkvtool

# Debian's distributed 2022.12 on its tornado: a deprecation inside tornado.
pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")

REGIONS = "\n".join([
    "image",
    "circle(100,380,12.5) # text={spot}",
    "box(320.5,240.5,40,30,25) # text={turned}",
    "box(500,80,80,60,0) # background text={sky}",
    "circle(30,30,4)",
]) + "\n"


def example() -> str:
    folder = os.environ.get("TKV_EXAMPLES")
    if not folder:
        pytest.fail("TKV_EXAMPLES must name the examples folder (CTest sets it)")
    return str(Path(folder) / "dask_series.py")


def run_example(*args, timeout=300):
    return subprocess.run([sys.executable, example(), *map(str, args)],
                          capture_output=True, text=True, timeout=timeout, check=False)


@pytest.fixture
def series(tmp_path, rng):
    """Twenty frames whose spot brightens from frame 12 on, and a region file."""
    folder = tmp_path / "frames"
    folder.mkdir()
    for i in range(20):
        counts = poisson(rng, 0.4)
        if i >= 11:
            counts[95:106, 90:111] += 3
        tkv.write(folder / f"f{i + 1}.tkv", counts)
    (tmp_path / "r.reg").write_text(REGIONS)
    return folder, tmp_path / "r.reg"


@pytest.mark.parametrize("options, chunk", [
    (["--bin", "3"], 4),
    (["--moving", "4", "--interval", "0.5", "--baseline", "3"], 3),
    (["--bin", "2", "--confidence", "0.95", "--first", "3", "--last", "17"], 1),
])
def test_same_csv_as_tkvtool_series(tmp_path, series, options, chunk):
    frames, regions = series
    done = run_example(frames, "--regions", regions, *options, "--chunk", chunk, "--workers", 2,
                       "--output", tmp_path / "d.csv", "--changes", tmp_path / "dc.csv")
    assert done.returncode == 0, done.stderr
    expected = run_tkvtool("series", frames, "--regions", regions, *options,
                           "--changes", tmp_path / "tc.csv")
    assert (tmp_path / "d.csv").read_text() == expected
    assert (tmp_path / "dc.csv").read_text() == (tmp_path / "tc.csv").read_text()
    assert len(expected.splitlines()) > 10


def test_a_bad_frame_ends_the_run_with_nothing_written(tmp_path, series):
    frames, regions = series
    (frames / "f7.tkv").write_bytes(b"\0" * 300)
    done = run_example(frames, "--regions", regions, "--chunk", 5, "--workers", 2,
                       "--output", tmp_path / "d.csv")
    assert done.returncode == 1
    assert done.stderr == (f"dask_series: {frames / 'f7.tkv'}: frame 7: "
                           "ends early: 300 of 614656 bytes\n")
    assert not any(p.name.endswith("d.csv") or p.name.startswith(".d.csv-")
                   for p in tmp_path.iterdir())


def test_an_unanswered_scheduler_is_one_line(tmp_path, series):
    frames, regions = series
    with socket.socket() as unused:
        unused.bind(("127.0.0.1", 0))  # bound, never listening: refused
        address = f"tcp://127.0.0.1:{unused.getsockname()[1]}"
        done = run_example(frames, "--regions", regions, "--scheduler", address,
                           "--connect-timeout", 1, timeout=25)
    assert done.returncode == 1
    assert done.stderr.startswith(f"dask_series: cannot reach the scheduler at {address}: ")
    assert done.stderr.count("\n") == 1, done.stderr
    assert done.stdout == ""
