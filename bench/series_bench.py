#!/usr/bin/python3
"""The goals of the series work, on frames made by make_series_frames.py.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/series_bench.py tools FOLDER
        [--tkvtool build/release/cli/tkvtool] [--rounds N]
    PYTHONPATH=build/release/python /usr/bin/python3 bench/series_bench.py python FOLDER
        [--frames N] [--repeats N]

tools: `cat` of every frame to /dev/null, `tkvtool accumulate` and `tkvtool
series` with the folder's 20 regions, whole processes, run in turn round
after round (so that a machine whose load drifts slows all three alike); the
medians of wall and CPU time and of each round's ratios.

python: tkv.accumulate against a numpy loop of np.fromfile + byteswap + add,
tkv.light_curve against a numpy loop of masked sums region by region (the
same numbers, checked), and examples/dask_series.py on a local cluster of one
worker and of two (the same CSV as tkvtool series, checked). Best of
--repeats wall times. The frames are in the page cache for every run.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

import tkv

SHAPE = (480, 640)
ROOT = Path(__file__).resolve().parent.parent


def best(repeats, work):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        result = work()
        times.append(time.perf_counter() - start)
    return min(times), result


def numpy_accumulate(files):
    total = np.zeros(SHAPE, np.uint32)
    for name in files:
        total += np.fromfile(name, dtype=">u2", offset=256).byteswap().view("<u2").reshape(SHAPE)
    return total


def numpy_light_curve(files, masks):
    photons = np.empty((len(files), len(masks)), np.int64)
    for f, name in enumerate(files):
        counts = np.fromfile(name, dtype=">u2", offset=256).reshape(SHAPE)
        for r, mask in enumerate(masks):
            photons[f, r] = counts[mask].sum()
    return photons


def timed_process(argv):
    """Wall and CPU seconds of a whole process, its output thrown away."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    assert os.waitstatus_to_exitcode(status) == 0, argv
    return wall, usage.ru_utime + usage.ru_stime


def bench_tools(args) -> None:
    frames = sorted(str(p) for p in args.folder.glob("*.tkv"))
    work = Path(tempfile.mkdtemp())
    commands = {
        "cat": ["sh", "-c", 'exec cat "$@" > /dev/null', "cat", *frames],
        "accumulate": [args.tkvtool, "accumulate", str(args.folder), "--output",
                       str(work / "sum.tkv")],
        "series": [args.tkvtool, "series", str(args.folder), "--regions",
                   str(args.folder / "regions.reg"), "--output", str(work / "curve.csv")],
    }
    timed_process(commands["cat"])  # the frames into the page cache
    runs = {name: [] for name in commands}
    for _ in range(args.rounds):
        for name, argv in commands.items():
            runs[name].append(timed_process(argv))
    median = statistics.median
    for name, times in runs.items():
        print(f"{name}: wall {median(w for w, _ in times):.2f} s, "
              f"cpu {median(c for _, c in times):.2f} s (median of {args.rounds})")
    rate = [c[0] / a[0] for c, a in zip(runs["cat"], runs["accumulate"])]
    ratio = [s[0] / a[0] for s, a in zip(runs["series"], runs["accumulate"])]
    cpu = [s[1] / a[1] for s, a in zip(runs["series"], runs["accumulate"])]
    gigabytes = len(frames) * 614656 / 1e9
    print(f"accumulate reads {gigabytes / median(w for w, _ in runs['accumulate']):.2f} GB/s: "
          f"{median(rate) * 100:.0f} % of cat's rate (median of the rounds)")
    print(f"series / accumulate: wall {median(ratio):.2f}x, cpu {median(cpu):.2f}x")
    shutil.rmtree(work)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    tools = commands.add_parser("tools")
    tools.add_argument("folder", type=Path)
    tools.add_argument("--tkvtool", default=str(ROOT / "build/release/cli/tkvtool"))
    tools.add_argument("--rounds", type=int, default=5)
    python = commands.add_parser("python")
    python.add_argument("folder", type=Path)
    python.add_argument("--frames", type=int, default=2000, help="frames of the Python goals")
    python.add_argument("--repeats", type=int, default=3)
    args = parser.parse_args()
    if args.command == "tools":
        bench_tools(args)
    else:
        bench_python(args)


def bench_python(args) -> None:
    series = tkv.Series(args.folder)[: args.frames]
    files = series.names
    for name in files:  # into the page cache
        Path(name).read_bytes()

    ours, total = best(args.repeats, lambda: tkv.accumulate(series))
    theirs, check = best(args.repeats, lambda: numpy_accumulate(files))
    assert (total == check).all()
    print(f"accumulate {len(files)} frames: tkv {ours:.3f} s, numpy loop {theirs:.3f} s, "
          f"{theirs / ours:.1f}x")

    regions = tkv.read_regions(args.folder / "regions.reg")
    masks = [tkv.region_mask(r) for r in regions]
    ours, curve = best(args.repeats, lambda: tkv.light_curve(series, regions))
    theirs, photons = best(args.repeats, lambda: numpy_light_curve(files, masks))
    assert (curve["photons"].reshape(len(files), len(regions)) == photons).all()
    print(f"light curve of {len(regions)} regions over {len(files)} frames: "
          f"tkv {ours:.3f} s, numpy loop {theirs:.3f} s, {theirs / ours:.1f}x")

    example = ROOT / "examples" / "dask_series.py"
    env = dict(os.environ)
    times = {}
    outputs = {}
    for workers in (1, 2):
        def run():
            return subprocess.run(
                [sys.executable, str(example), str(args.folder), "--regions",
                 str(args.folder / "regions.reg"), "--workers", str(workers), "--chunk", "500"],
                capture_output=True, text=True, check=True, env=env).stdout
        times[workers], outputs[workers] = best(args.repeats, run)
    tool = subprocess.run([str(Path(env.get("TKVTOOL", ROOT / "build/release/cli/tkvtool"))),
                           "series", str(args.folder), "--regions",
                           str(args.folder / "regions.reg")],
                          capture_output=True, text=True, check=True).stdout
    assert outputs[1] == outputs[2] == tool
    print(f"dask_series.py over {len(tkv.Series(args.folder))} frames: 1 worker "
          f"{times[1]:.2f} s, 2 workers {times[2]:.2f} s, speed-up {times[1] / times[2]:.2f}x "
          f"(the same CSV as tkvtool series)")


if __name__ == "__main__":
    main()
