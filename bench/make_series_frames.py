#!/usr/bin/python3
"""Writes a series of TKV frames for the series benchmarks: FOLDER/frame1.tkv
.. frameN.tkv, photon-counting images (a sparse Poisson background with a few
spots that brighten from the middle of the series on), and FOLDER/regions.reg
with 20 regions (circles and boxes, two of them background). Frames already
there are kept, so the 6.1 GB of 10,000 frames is written once.

    bench/make_series_frames.py FOLDER [--frames 10000] [--seed 1]
"""

import argparse
from pathlib import Path

import numpy as np

SHAPE = (480, 640)
HEADER = bytes(256)
DISTINCT = 32  # frames made from this many random backgrounds, cycled


def regions_text(rng: np.random.Generator) -> str:
    lines = ["# Region file format: DS9 version 4.1", "image"]
    for i in range(18):
        x, y = rng.uniform(40, 600), rng.uniform(40, 440)
        if i % 2:
            lines.append(f"circle({x:.1f},{y:.1f},{rng.uniform(5, 25):.1f}) # text={{spot {i + 1}}}")
        else:
            lines.append(f"box({x:.1f},{y:.1f},{rng.uniform(10, 60):.1f},"
                         f"{rng.uniform(10, 60):.1f},{rng.uniform(0, 90):.1f}) # text={{box {i + 1}}}")
    lines.append("box(60,60,80,80,0) # background text={sky 1}")
    lines.append("circle(580,420,40) # background text={sky 2}")
    return "\n".join(lines) + "\n"


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", type=Path)
    parser.add_argument("--frames", type=int, default=10000)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    args.folder.mkdir(parents=True, exist_ok=True)
    rng = np.random.default_rng(args.seed)
    backgrounds = [rng.poisson(0.05, SHAPE).astype(">u2") for _ in range(DISTINCT)]
    spots = np.zeros(SHAPE, ">u2")
    for _ in range(12):
        y, x = rng.integers(20, 460), rng.integers(20, 620)
        spots[y - 3:y + 4, x - 3:x + 4] = rng.integers(1, 5)
    for n in range(1, args.frames + 1):
        path = args.folder / f"frame{n}.tkv"
        if path.exists() and path.stat().st_size == 256 + 2 * SHAPE[0] * SHAPE[1]:
            continue
        counts = backgrounds[n % DISTINCT]
        if n > args.frames // 2:
            counts = counts + spots
        path.write_bytes(HEADER + counts.tobytes())
    (args.folder / "regions.reg").write_text(regions_text(rng))


if __name__ == "__main__":
    main()
