#!/usr/bin/python3
"""Speed of the Python module against the engine's own figures.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_bench.py subtract \
        [--tkvbench build/release/bench/tkvbench] [--repeats N]
    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_bench.py batch \
        [--tkvtool build/release/cli/tkvtool] [--pairs N] [--workers N]

subtract: tkv.subtract on the workloads of the C++ benchmark (bench/
SubtractionBench.cpp; the same kinds of images, made with numpy's generator),
the mean wall and CPU time of each, and with --tkvbench the engine's own mean
times from tkvbench run just before, and their ratio. The CPU times are the
ones to compare on a busy machine.

batch: pairs per second of examples/dask_batch.py on a local cluster against
a loop of `tkvtool diff` calls, one per pair, and one `tkvtool diff` batch
over the two folders, on the same generated pairs.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_bench.py threads [--pairs 8]
    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_bench.py fresh [--repeats N]

threads: a pool of threads working through 8 pairs of each workload with
tkv.subtract, two threads against one: the pairs per second and their ratio
(best of --rounds), which only a quiet machine shows truly.

fresh: a subtraction at distance 200 made in a thread of its own, started for
it, against the same subtraction in a thread that has made it before (best of
--repeats each, by the thread's own CPU time and by wall time).
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import numpy as np

import tkv

SHAPE = (480, 640)
ROOT = Path(__file__).resolve().parent.parent


def scattered(rng, photons):
    counts = np.zeros(SHAPE[0] * SHAPE[1], np.uint16)
    np.add.at(counts, rng.integers(0, counts.size, photons), 1)
    return counts.reshape(SHAPE)


def poisson(rng, mean):
    return np.minimum(rng.poisson(mean, SHAPE), 65535).astype(np.uint16)


def block(x0, y0, x1, y1, per_pixel):
    counts = np.zeros(SHAPE, np.uint16)
    counts[y0 - 1:y1, x0 - 1:x1] = per_pixel
    return counts


def tall_pixel(rng):
    counts2 = poisson(rng, 0.05)
    counts2[239, 319] = 3000
    return poisson(rng, 0.05), counts2


# name as in tkvbench: (distance, maker of (counts1, counts2))
WORKLOADS = {
    "Scattered2000vs50000_d200": (200, lambda r: (scattered(r, 2000), scattered(r, 50000))),
    "SparseBackground_d200": (200, lambda r: (poisson(r, 0.01), poisson(r, 2.0))),
    "CornerBlock_d200": (200, lambda r: (block(1, 1, 100, 100, 1), poisson(r, 1.0))),
    "TallPixel3000_d10": (10, tall_pixel),
    "Dense_d10": (10, lambda r: (poisson(r, 2.0), poisson(r, 2.0))),
    "Dense_d0": (0, lambda r: (poisson(r, 2.0), poisson(r, 2.0))),
    "AllZero_d10": (10, lambda r: (block(1, 1, 0, 0, 0), block(1, 1, 0, 0, 0))),
    "AllZero_d200": (200, lambda r: (block(1, 1, 0, 0, 0), block(1, 1, 0, 0, 0))),
}


def engine_times(tkvbench):
    """Mean real and CPU time in ms of each workload, from tkvbench itself."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([tkvbench, "--benchmark_filter=Subtract/Fast", "--benchmark_min_time=1",
                        f"--benchmark_out={out.name}", "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL)
        runs = json.load(open(out.name))["benchmarks"]
    times = {}
    for run in runs:
        name = run["name"].split("/")[2]
        scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6, "s": 1e3}[run["time_unit"]]
        times[name] = (run["real_time"] * scale, run["cpu_time"] * scale)
    return times


def time_subtract(counts1, counts2, distance, repeats):
    """Mean wall and CPU time in ms; at least `repeats` runs and half a second."""
    tkv.subtract(counts1, counts2, distance)  # warm caches and the allocator
    runs, wall, cpu = 0, 0.0, 0.0
    while runs < repeats or wall < 0.5:
        w, c = time.perf_counter(), time.thread_time()
        tkv.subtract(counts1, counts2, distance)
        cpu += time.thread_time() - c
        wall += time.perf_counter() - w
        runs += 1
    return wall / runs * 1e3, cpu / runs * 1e3


def bench_subtract(args):
    engine = engine_times(args.tkvbench) if args.tkvbench else {}
    print(f"{'workload':28} {'python wall':>12} {'python cpu':>11} {'engine wall':>12} "
          f"{'engine cpu':>11} {'cpu ratio':>9}")
    for name, (distance, make) in WORKLOADS.items():
        counts1, counts2 = make(np.random.default_rng(20261215))
        wall, cpu = time_subtract(counts1, counts2, distance, args.repeats)
        line = f"{name:28} {wall:10.3f}ms {cpu:9.3f}ms"
        if name in engine:
            ewall, ecpu = engine[name]
            line += f" {ewall:10.3f}ms {ecpu:9.3f}ms {cpu / ecpu:8.2f}x"
        print(line, flush=True)


def bench_threads(args):
    print(f"{'workload':28} {'1 thread':>12} {'2 threads':>12} {'ratio':>7}   (pairs per second)"
          f"   {'cpu/pair 1':>10} {'cpu/pair 2':>10}")
    for name, (distance, make) in WORKLOADS.items():
        if name.startswith("AllZero"):
            continue
        rng = np.random.default_rng(20261215)
        pairs = [make(rng) for _ in range(args.pairs)]

        def rate(workers):
            # Pairs per second by wall time, and the process's CPU time per
            # pair, which grows with two threads only if they hinder each other.
            with ThreadPoolExecutor(workers) as pool:
                list(pool.map(lambda p: tkv.subtract(*p, distance), pairs[:workers]))  # warm
                best, cpu = float("inf"), float("inf")
                for _ in range(args.rounds):
                    start, start_cpu = time.perf_counter(), time.process_time()
                    list(pool.map(lambda p: tkv.subtract(*p, distance), pairs))
                    best = min(best, time.perf_counter() - start)
                    cpu = min(cpu, time.process_time() - start_cpu)
            return len(pairs) / best, cpu / len(pairs)

        (one, cpu1), (two, cpu2) = rate(1), rate(2)
        print(f"{name:28} {one:12.1f} {two:12.1f} {two / one:6.2f}x {'':20} "
              f"{cpu1 * 1e3:8.2f}ms {cpu2 * 1e3:8.2f}ms", flush=True)


def bench_fresh(args):
    print(f"{'workload':28} {'fresh cpu':>10} {'warm cpu':>10} {'ratio':>7} "
          f"{'fresh wall':>11} {'warm wall':>10} {'ratio':>7}")
    for name, (distance, make) in WORKLOADS.items():
        if distance != 200:
            continue
        counts1, counts2 = make(np.random.default_rng(20261215))

        def timed():
            w, c = time.perf_counter(), time.thread_time()
            tkv.subtract(counts1, counts2, distance)
            return time.thread_time() - c, time.perf_counter() - w

        def in_fresh_thread():
            got = []
            thread = threading.Thread(target=lambda: got.append(timed()))
            thread.start()
            thread.join()
            return got[0]

        tkv.subtract(counts1, counts2, distance)  # the process's first call
        fresh = [in_fresh_thread() for _ in range(args.repeats)]
        warm = [timed() for _ in range(args.repeats)]
        fc, fw = min(c for c, _ in fresh), min(w for _, w in fresh)
        wc, ww = min(c for c, _ in warm), min(w for _, w in warm)
        print(f"{name:28} {fc * 1e3:8.3f}ms {wc * 1e3:8.3f}ms {fc / wc:6.2f}x "
              f"{fw * 1e3:9.3f}ms {ww * 1e3:8.3f}ms {fw / ww:6.2f}x", flush=True)


def bench_batch(args):
    rng = np.random.default_rng(7)
    with tempfile.TemporaryDirectory() as folder:
        one, two, out_dask, out_tool, out_batch = (
            Path(folder) / n for n in ("one", "two", "dask", "tool", "batch"))
        for f in (one, two, out_tool, out_batch):
            f.mkdir()
        for i in range(args.pairs):
            tkv.write(one / f"{i:04}.tkv", poisson(rng, 0.01), bytes(256))
            tkv.write(two / f"{i:04}.tkv", poisson(rng, 2.0))

        start = time.perf_counter()
        for i in range(args.pairs):
            name = f"{i:04}.tkv"
            subprocess.run([args.tkvtool, "diff", one / name, two / name, "--distance",
                            str(args.distance), "--output", out_tool / name],
                           check=True, stdout=subprocess.DEVNULL)
        tool = time.perf_counter() - start

        start = time.perf_counter()
        subprocess.run([args.tkvtool, "diff", one, two, "--distance", str(args.distance),
                        "--output", out_batch, "--jobs", str(args.workers)],
                       check=True, stdout=subprocess.DEVNULL)
        batch = time.perf_counter() - start

        start = time.perf_counter()
        subprocess.run([sys.executable, ROOT / "examples" / "dask_batch.py", one, two, out_dask,
                        "--distance", str(args.distance), "--workers", str(args.workers)],
                       check=True, stdout=subprocess.DEVNULL)
        dask = time.perf_counter() - start

        same = all((out_dask / p.name).read_bytes() == p.read_bytes() ==
                   (out_batch / p.name).read_bytes() for p in out_tool.iterdir())
    print(f"{args.pairs} pairs (sparse background - Poisson mean 2), distance {args.distance}")
    print(f"tkvtool diff, one call per pair: {tool:7.2f} s  {args.pairs / tool:7.1f} pairs/s")
    print(f"tkvtool diff, one batch of {args.workers} jobs: {batch:7.2f} s  "
          f"{args.pairs / batch:7.1f} pairs/s")
    print(f"dask_batch.py, {args.workers} local workers: {dask:7.2f} s  "
          f"{args.pairs / dask:7.1f} pairs/s (cluster start-up included)")
    print("outputs identical" if same else "OUTPUTS DIFFER")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    subtract = commands.add_parser("subtract")
    subtract.add_argument("--tkvbench", help="the built tkvbench, to compare with")
    subtract.add_argument("--repeats", type=int, default=10)
    batch = commands.add_parser("batch")
    batch.add_argument("--tkvtool", default=str(ROOT / "build/release/cli/tkvtool"))
    batch.add_argument("--pairs", type=int, default=100)
    batch.add_argument("--distance", type=int, default=10)
    batch.add_argument("--workers", type=int, default=os.cpu_count() or 1)
    threads = commands.add_parser("threads")
    threads.add_argument("--pairs", type=int, default=8)
    threads.add_argument("--rounds", type=int, default=5)
    fresh = commands.add_parser("fresh")
    fresh.add_argument("--repeats", type=int, default=20)
    args = parser.parse_args()
    {"subtract": bench_subtract, "batch": bench_batch, "threads": bench_threads,
     "fresh": bench_fresh}[args.command](args)


if __name__ == "__main__":
    main()
