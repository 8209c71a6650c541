#!/usr/bin/python3
"""Photon subtraction of many image pairs on a Dask cluster.

    examples/dask_batch.py FOLDER1 FOLDER2 OUTFOLDER [--scheduler ADDRESS]
                           [--connect-timeout SECONDS] [--distance N] [--workers N]

Pairs the TKV files of FOLDER1 and FOLDER2 by name, by the same rule as
`tkvtool diff FOLDER1 FOLDER2 --output OUTFOLDER` (tkv.pair_folders), and
writes, for each pair, OUTFOLDER/NAME: the photon subtraction of FOLDER2/NAME
from FOLDER1/NAME with the header of FOLDER1/NAME, exactly as `tkvtool diff`
writes it. Standard output gets one line per pair done, "NAME scans=S
unsubtracted=U nonzero=NZ total=T"; standard error a line per failing pair or
file without a partner (and the progress, on a terminal). The other pairs go
on; the exit code is 1 if any failed.

Without --scheduler the pairs run on a local cluster of --workers workers (one
per core by default). With --scheduler they run on that cluster, whose workers
must import tkv and see the folders at the same paths (a shared filesystem):
the workers read and write the files, only names and numbers travel. A
scheduler that does not answer within --connect-timeout seconds (5) ends the
run before anything is made.
"""

import argparse
import os
import sys
from pathlib import Path

from distributed import as_completed

import tkv
from dask_cluster import start_client


def subtract_pair(path1: str, path2: str, output: str, distance: int) -> str:
    """Runs on a worker: the difference of one pair, written as tkvtool would."""
    image1 = tkv.read(path1)
    image2 = tkv.read(path2, keep_header=False)
    result = tkv.subtract(image1.counts, image2.counts, distance)
    tkv.write(output, result.counts, image1.header)
    nonzero, total = tkv.stats(result.counts)
    return f"scans={result.scans} unsubtracted={result.unsubtracted} nonzero={nonzero} total={total}"


def report(message: str) -> None:
    print(f"dask_batch: {message}", file=sys.stderr)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[1])
    parser.add_argument("folder1", type=Path, help="images 1 (their headers are kept)")
    parser.add_argument("folder2", type=Path, help="images 2, paired with images 1 by name")
    parser.add_argument("outfolder", type=Path, help="where the differences go")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler")
    parser.add_argument("--connect-timeout", type=float, default=5.0, metavar="SECONDS",
                        help="how long to wait for the scheduler (default: 5)")
    parser.add_argument("--distance", type=int, default=tkv.DEFAULT_SEARCH_DISTANCE,
                        help=f"search distance, 0..{tkv.MAX_SEARCH_DISTANCE}")
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 1,
                        help="workers of the local cluster (default: one per core)")
    args = parser.parse_args(argv)
    try:
        tkv.offsets(args.distance)  # the engine's own check of the distance
    except ValueError as error:
        parser.error(str(error))
    if args.workers < 1:
        parser.error("--workers: expected 1 or more")
    if not args.connect_timeout > 0:
        parser.error("--connect-timeout: expected a number of seconds above 0")
    for folder in (args.folder1, args.folder2):
        if not folder.is_dir():
            parser.error(f"{folder}: not a folder")
    return args


def main(argv=None) -> int:
    args = parse_arguments(argv)
    # The pairs, and every refusal (an output folder that is an input folder
    # or a file), are known before anything is made.
    try:
        pairs, unpaired = tkv.pair_folders(args.folder1, args.folder2, args.outfolder)
    except ValueError as error:
        report(str(error))
        return 2
    except OSError as error:
        report(str(error))
        return 1

    client = start_client(args, report)
    if client is None:
        return 1
    try:
        try:
            args.outfolder.mkdir(parents=True, exist_ok=True)
        except OSError as error:
            report(f"{args.outfolder}: cannot make the folder: {error.strerror}")
            return 1
        return run_pairs(client, pairs, unpaired, args.distance)
    finally:
        cluster = client.cluster
        client.close()
        if cluster is not None and not args.scheduler:
            cluster.close()


def run_pairs(client, pairs, unpaired, distance: int) -> int:
    """Runs the pairs on the cluster; 1 if any pair failed or had no partner."""
    failed = len(unpaired)
    for path, message in unpaired:
        report(f"{path}: {message}")
    futures = {
        client.submit(subtract_pair, image1, image2, output, distance,
                      key=f"tkv-diff-{Path(output).name}", pure=False): Path(output).name
        for image1, image2, output in pairs
    }
    show_progress = sys.stderr.isatty()
    for done, future in enumerate(as_completed(futures), start=1):
        name = futures[future]
        try:
            print(f"{name} {future.result()}", flush=True)
        except Exception as error:  # each pair fails alone; the rest go on
            failed += 1
            report(f"{name}: {error}")
        if show_progress:
            print(f"\r{done}/{len(futures)} pairs", end="", file=sys.stderr, flush=True)
    if show_progress:
        print(file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
