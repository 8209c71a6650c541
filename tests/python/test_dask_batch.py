"""examples/dask_batch.py on a local cluster of two workers: the same files as
tkvtool diff, and a failing pair that stops nothing else."""

import os
import subprocess
import sys
from pathlib import Path

import pytest
from distributed import LocalCluster

import tkv
from conftest import poisson, run_tkvtool, scattered

NAMES = ["a.tkv", "b.tkv", "c.tkv"]

# Debian's distributed 2022.12 on its tornado: a deprecation inside tornado.
pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")


def example() -> str:
    folder = os.environ.get("TKV_EXAMPLES")
    if not folder:
        pytest.fail("TKV_EXAMPLES must name the examples folder (CTest sets it)")
    return str(Path(folder) / "dask_batch.py")


@pytest.fixture
def folders(tmp_path, rng):
    """Three good pairs and one whose Image 1 is shorter than its header."""
    one, two = tmp_path / "one", tmp_path / "two"
    one.mkdir()
    two.mkdir()
    for i, name in enumerate(NAMES):
        tkv.write(one / name, scattered(rng, 20_000), bytes([i + 1]) * 256)
        tkv.write(two / name, poisson(rng, 0.1))
    (one / "broken.tkv").write_bytes(b"\0" * 100)
    tkv.write(two / "broken.tkv", poisson(rng, 0.1))
    return one, two


def run_example(*args):
    return subprocess.run([sys.executable, example(), *map(str, args)],
                          capture_output=True, text=True, timeout=300, check=False)


def check_against_tkvtool(one, two, out, distance, stdout):
    lines = {}
    for line in stdout.splitlines():
        name, rest = line.split(" ", 1)
        lines[name] = rest
    assert sorted(lines) == NAMES
    for name in NAMES:
        expected = out.parent / f"tool-{name}"
        tool_line = run_tkvtool("diff", one / name, two / name, "--distance", distance,
                                "--output", expected)
        assert (out / name).read_bytes() == expected.read_bytes()
        assert lines[name] == tool_line.strip()


def test_local_cluster_of_two_workers(tmp_path, folders):
    one, two = folders
    out = tmp_path / "out"
    done = run_example(one, two, out, "--workers", 2, "--distance", 4)

    assert done.returncode == 1
    assert "broken.tkv: [Errno 100] Read beyond end of file" in done.stderr
    assert not (out / "broken.tkv").exists()
    check_against_tkvtool(one, two, out, 4, done.stdout)


def test_existing_cluster_by_address(tmp_path, folders):
    one, two = folders
    (one / "broken.tkv").unlink()
    (two / "only-here.tkv").write_bytes(b"")
    out = tmp_path / "out"
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=False, protocol="tcp",
                      host="127.0.0.1", dashboard_address=None) as cluster:
        done = run_example(one, two, out, "--scheduler", cluster.scheduler_address)
    assert done.returncode == 1
    assert "only-here.tkv: in only one of the two folders" in done.stderr
    check_against_tkvtool(one, two, out, 10, done.stdout)


def test_all_pairs_good_exits_zero(tmp_path, folders):
    one, two = folders
    (one / "broken.tkv").unlink()
    (two / "broken.tkv").unlink()
    done = run_example(one, two, tmp_path / "out", "--workers", 2, "--distance", 0)
    assert done.returncode == 0, done.stderr
    assert len(done.stdout.splitlines()) == len(NAMES)


@pytest.mark.parametrize("arguments", [["--distance", "201"], ["--workers", "0"]])
def test_bad_arguments_are_usage_errors(tmp_path, folders, arguments):
    done = run_example(*folders, tmp_path / "out", *arguments)
    assert done.returncode == 2 and "usage" in done.stderr
    assert not (tmp_path / "out").exists()
