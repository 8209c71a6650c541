#!/usr/bin/python3
"""The Python goals of the series work, on frames made by make_series_frames.py:

- tkv.accumulate against a numpy loop of np.fromfile + byteswap + add;
- tkv.light_curve against a numpy loop of masked sums, region by region;
- examples/dask_series.py on a local cluster of one worker and of two.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/series_bench.py FOLDER
        [--frames N] [--repeats N]

Best of --repeats wall times (3), the frames in the page cache. The numpy
loops give the same numbers, which are checked.
"""

import argparse
import os
import subprocess
import sys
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


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", type=Path)
    parser.add_argument("--frames", type=int, default=2000, help="frames of the Python goals")
    parser.add_argument("--repeats", type=int, default=3)
    args = parser.parse_args()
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
