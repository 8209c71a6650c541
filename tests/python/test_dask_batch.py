"""examples/dask_batch.py on a local cluster of two workers: the same files as
tkvtool diff, and a failing pair that stops nothing else; the folder-pairing
rule it shares with tkvtool; the one-line ends of a scheduler that does not
answer and of an output folder that cannot be used."""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest
from distributed import LocalCluster

import tkv
from conftest import poisson, run_tkvtool, scattered, tkvtool_path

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


def run_example(*args, timeout=300, **options):
    return subprocess.run([sys.executable, example(), *map(str, args)],
                          capture_output=True, text=True, timeout=timeout, check=False, **options)


def run_tkvtool_batch(one, two, out):
    return subprocess.run([tkvtool_path(), "diff", one, two, "--output", out, "--jobs", "1"],
                          capture_output=True, text=True, check=False)


def snapshot(folder: Path):
    """Every file under folder with its bytes."""
    return {str(p.relative_to(folder)): p.read_bytes() for p in folder.rglob("*") if p.is_file()}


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
    assert f"dask_batch: {two / 'only-here.tkv'}: no file of that name in {one}" in done.stderr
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


# The output folder of both front ends, named as a user might: the rule in
# core refuses every spelling that reaches an input folder.
REFUSED_OUTPUTS = {
    "an input folder": lambda one, two, tmp: one,
    "an input folder and a dot": lambda one, two, tmp: Path(f"{two}/."),
    "a link to an input folder": lambda one, two, tmp: link(tmp / "link", one),
    "a way round through ..": lambda one, two, tmp: Path(f"{one}/../two"),
}


def link(path: Path, target: Path) -> Path:
    path.symlink_to(target)
    return path


@pytest.mark.parametrize("case", REFUSED_OUTPUTS)
def test_both_front_ends_refuse_an_output_folder_that_is_an_input(tmp_path, folders, case):
    one, two = folders
    out = REFUSED_OUTPUTS[case](one, two, tmp_path)
    before = snapshot(tmp_path)

    with pytest.raises(ValueError, match="the output folder must not be an input folder"):
        tkv.pair_folders(one, two, out)
    tool = run_tkvtool_batch(one, two, out)
    assert tool.returncode == 2
    assert "the output folder must not be an input folder" in tool.stderr
    done = run_example(one, two, out, "--workers", 1)
    assert done.returncode == 2
    assert done.stderr.endswith(": the output folder must not be an input folder\n")
    assert done.stderr.count("\n") == 1 and done.stdout == ""
    assert snapshot(tmp_path) == before


def test_both_front_ends_pair_the_same_files(tmp_path, folders):
    """Names in one folder only fail in both (whichever folder holds them),
    other files are left alone, and the same outputs are written."""
    one, two = folders
    (one / "broken.tkv").unlink()
    (two / "broken.tkv").unlink()
    (two / "only-in-two.tkv").write_bytes(b"")
    (one / "notes.txt").write_text("not an image")
    (two / "notes.txt").write_text("not an image")
    (one / "UPPER.TKV").write_bytes((one / "a.tkv").read_bytes())
    (two / "UPPER.TKV").write_bytes((two / "a.tkv").read_bytes())
    (two / "a.tkv").rename(two / "A.tkv")  # names pair exactly: no partner either way

    pairs, unpaired = tkv.pair_folders(one, two, tmp_path / "out")
    names = ["UPPER.TKV", "b.tkv", "c.tkv"]
    assert pairs == [(str(one / n), str(two / n), str(tmp_path / "out" / n)) for n in names]
    assert unpaired == [(str(two / "A.tkv"), f"no file of that name in {one}"),
                        (str(one / "a.tkv"), f"no file of that name in {two}"),
                        (str(two / "only-in-two.tkv"), f"no file of that name in {one}")]

    tool = run_tkvtool_batch(one, two, tmp_path / "tool")
    done = run_example(one, two, tmp_path / "dask", "--workers", 1)
    assert tool.returncode == done.returncode == 1
    for path, message in unpaired:
        assert f"tkvtool: {path}: {message}\n" in tool.stderr
        assert f"dask_batch: {path}: {message}\n" in done.stderr
    assert snapshot(tmp_path / "tool") == snapshot(tmp_path / "dask")
    assert sorted(snapshot(tmp_path / "dask")) == names


def test_an_unreachable_scheduler_ends_the_run_in_one_line(tmp_path, folders):
    """A port that takes no connection: the run ends at the connect timeout
    (5 s, not distributed's 30 s), says so in one line and makes nothing."""
    with socket.socket() as unused:
        unused.bind(("127.0.0.1", 0))  # bound, never listening: refused
        address = f"tcp://127.0.0.1:{unused.getsockname()[1]}"
        done = run_example(*folders, tmp_path / "out", "--scheduler", address, timeout=25)
    assert done.returncode == 1
    assert done.stderr.startswith(f"dask_batch: cannot reach the scheduler at {address}: ")
    assert done.stderr.count("\n") == 1, done.stderr
    assert done.stdout == ""
    assert not (tmp_path / "out").exists()


def test_an_output_folder_that_is_a_file_is_one_line(tmp_path, folders):
    out = tmp_path / "out"
    out.write_bytes(b"keep me")
    done = run_example(*folders, out / "deeper")
    assert done.returncode == 2
    assert done.stderr == f"dask_batch: {out / 'deeper'}: '{out}' is not a folder\n"
    done = run_example(*folders, out)
    assert done.returncode == 2
    assert done.stderr == f"dask_batch: {out}: exists and is not a folder\n"
    assert out.read_bytes() == b"keep me"


def test_an_output_folder_that_may_not_be_made_is_one_line(folders):
    """Run as the unprivileged user nobody when the tests run as root, which
    ignores permission bits; the cluster is the test's, so the example only
    connects, then fails to make the folder."""
    one, two = folders
    place = Path(tempfile.mkdtemp(prefix="tkv-dask-permissions-"))
    try:
        for folder in (one, two):
            shutil.copytree(folder, place / folder.name)
        place.chmod(0o755)
        (place / "locked").mkdir(mode=0o555)
        out = place / "locked" / "out"
        as_nobody = {"user": 65534, "group": 65534, "extra_groups": []} if os.getuid() == 0 else {}
        with LocalCluster(n_workers=1, threads_per_worker=1, processes=False, protocol="tcp",
                          host="127.0.0.1", dashboard_address=None) as cluster:
            done = run_example(place / "one", place / "two", out, "--scheduler",
                               cluster.scheduler_address, **as_nobody)
        assert done.returncode == 1
        assert done.stderr == f"dask_batch: {out}: cannot make the folder: Permission denied\n"
        assert done.stdout == ""
        assert not out.exists()
    finally:
        for path in sorted(place.rglob("*"), reverse=True):
            path.chmod(0o700)
        shutil.rmtree(place)
