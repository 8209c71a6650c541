#!/usr/bin/python3
"""tkv.import_image of a FITS file against astropy's fits.getdata(memmap=False),
in one process, side by side: the two are timed in turns, so that a busy
machine slows both alike. The goal: tkv at least as fast as astropy.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/fits_import_bench.py [--runs N]

The file is what `tkvtool export` writes (tkv.export): unsigned 16-bit
(BITPIX 16, BZERO 32768), 640 x 480, with the TKV header kept in TKVHEAD.
Prints the best and the median time of each and their ratio (thread CPU time
and wall time)."""

import argparse
import statistics
import tempfile
import time
from pathlib import Path

import numpy as np
from astropy.io import fits

import tkv


def timed(call):
    wall, cpu = time.perf_counter(), time.thread_time()
    call()
    return time.perf_counter() - wall, time.thread_time() - cpu


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=2000)
    args = parser.parse_args()
    rng = np.random.default_rng(7)
    counts = rng.poisson(2.0, (480, 640)).astype(np.uint16)
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "image.fits"
        tkv.export(path, counts, bytes(range(256)))
        ours = lambda: tkv.import_image(path)
        theirs = lambda: fits.getdata(path, memmap=False)
        assert np.array_equal(ours().counts, np.flipud(theirs()))
        for _ in range(50):  # warm the caches and astropy's lazy imports
            ours(), theirs()
        times = {"tkv.import_image": [], "astropy getdata": []}
        for _ in range(args.runs):
            times["tkv.import_image"].append(timed(ours))
            times["astropy getdata"].append(timed(theirs))
    for kind, index in (("wall", 0), ("thread CPU", 1)):
        best = {name: min(t[index] for t in runs) for name, runs in times.items()}
        median = {name: statistics.median(t[index] for t in runs) for name, runs in times.items()}
        print(f"{kind}: " + ", ".join(
            f"{name} best {best[name] * 1e3:.3f} ms median {median[name] * 1e3:.3f} ms"
            for name in times))
        print(f"{kind}: tkv / astropy = {best['tkv.import_image'] / best['astropy getdata']:.2f} "
              f"(best), {median['tkv.import_image'] / median['astropy getdata']:.2f} (median)")


if __name__ == "__main__":
    main()
