#!/usr/bin/python3
"""Light curves of a series of frames on a Dask cluster.

    examples/dask_series.py FRAMES... --regions REGIONS.reg [--bin K | --moving K]
                            [--interval SECONDS] [--confidence LEVEL] [--baseline K]
                            [--first A] [--last B] [--output OUT.csv] [--changes CHANGES.csv]
                            [--chunk FRAMES] [--scheduler ADDRESS]
                            [--connect-timeout SECONDS] [--workers N]

Writes the same CSV as `tkvtool series` with the same options, byte for byte:
the frames first..last of the series that FRAMES make (folders, list files,
TKV files, as tkvtool takes them) are split into ranges of about --chunk
frames that end on a whole bin (for a moving sum, ranges of windows, each
reading the k - 1 frames its last window needs), each range's light curve is
worked out on a worker with tkv.light_curve, and the pieces are joined in
order with their bins numbered on. A row's numbers depend on its own frames
only, so the joined table is the one tkvtool makes in one pass; the change
points (--changes) are then found on the whole table, as tkvtool finds them.

The table goes to standard output, or to --output, written once it is
complete. A bad frame, a bad region file or bad options end the run with a
message on standard error and exit code 1 (2 for options), before any file
is written.

Without --scheduler the ranges run on a local cluster of --workers workers
(one per core by default), each reading with one thread. With --scheduler
they run on that cluster, whose workers must import tkv and see the frames
and the region file at the same paths (a shared filesystem): only names and
numbers travel to the workers, and light curves back. A scheduler that does
not answer within --connect-timeout seconds (5) ends the run.
"""

import argparse
import os
import sys
import tempfile
from pathlib import Path

import tkv
from dask_cluster import start_client


def range_curve(frames, regions_path, first, last, options):
    """Runs on a worker: the light curve of frames first..last, bins from 1."""
    regions = tkv.read_regions(regions_path)
    return tkv.light_curve(tkv.Series(frames), regions, first=first, last=last, threads=1,
                           **options)


def report(message: str) -> None:
    print(f"dask_series: {message}", file=sys.stderr)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[1])
    parser.add_argument("frames", nargs="+", help="folders, list files or TKV files, in order")
    parser.add_argument("--regions", required=True, help="DS9 region file in image coordinates")
    rows = parser.add_mutually_exclusive_group()
    rows.add_argument("--bin", type=int, default=1, help="frames summed in each row (1)")
    rows.add_argument("--moving", type=int, help="rows of a moving sum of this many frames")
    parser.add_argument("--interval", type=float, help="seconds from one frame to the next")
    parser.add_argument("--confidence", type=float, default=0.6827,
                        help="confidence level of the intervals (0.6827)")
    parser.add_argument("--baseline", type=int, default=5,
                        help="rows the change points are measured against (5)")
    parser.add_argument("--first", type=int, default=1, help="first frame, from 1")
    parser.add_argument("--last", type=int, help="last frame (default: the last)")
    parser.add_argument("--output", type=Path, help="CSV file (default: standard output)")
    parser.add_argument("--changes", type=Path, help="CSV file for the change points")
    parser.add_argument("--chunk", type=int, default=500, help="frames per task (500)")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler")
    parser.add_argument("--connect-timeout", type=float, default=5.0, metavar="SECONDS",
                        help="how long to wait for the scheduler (default: 5)")
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 1,
                        help="workers of the local cluster (default: one per core)")
    args = parser.parse_args(argv)
    for name in ("bin", "moving", "baseline", "first", "last", "chunk", "workers"):
        value = getattr(args, name)
        if value is not None and value < 1:
            parser.error(f"--{name}: expected 1 or more")
    if not 0 < args.confidence < 1:
        parser.error("--confidence: expected a level above 0 and below 1")
    if args.interval is not None and not args.interval > 0:
        parser.error("--interval: expected a number of seconds above 0")
    if not args.connect_timeout > 0:
        parser.error("--connect-timeout: expected a number of seconds above 0")
    return args


def ranges(first: int, last: int, width: int, moving: bool, chunk: int):
    """The frame ranges of the tasks and the bins before each."""
    if not moving:
        step = max(width, chunk // width * width)  # whole bins
        return [(start, min(start + step - 1, last), (start - first) // width)
                for start in range(first, last + 1, step)]
    windows = last - first - width + 2  # windows start at first .. last - width + 1
    if windows < 1:
        raise ValueError(f"frames {first}..{last} are fewer than the {width} of a moving sum")
    step = max(1, chunk)
    return [(first + start, min(first + start + step - 1, first + windows - 1) + width - 1, start)
            for start in range(0, windows, step)]


def write_whole(path: Path, text: str) -> None:
    """Writes `text` as the file `path`, which appears only once complete."""
    folder = path.parent if str(path.parent) else Path(".")
    with tempfile.NamedTemporaryFile("w", dir=folder, prefix=f".{path.name}-", delete=False,
                                     encoding="utf-8", newline="") as file:
        file.write(text)
        temporary = file.name
    try:
        os.replace(temporary, path)
    except OSError:
        os.unlink(temporary)
        raise


def main(argv=None) -> int:
    args = parse_arguments(argv)
    options = {"confidence": args.confidence, "interval": args.interval}
    width = args.moving or args.bin
    options.update({"moving": args.moving} if args.moving else {"bin": args.bin})
    # Everything that can be refused is refused here, before the cluster.
    try:
        tkv.read_regions(args.regions)
        series = tkv.Series(args.frames)
        last = args.last or len(series)
        if args.first > last or last > len(series):
            raise ValueError(f"frames {args.first}..{last} are not within 1..{len(series)}")
        tasks = ranges(args.first, last, width, bool(args.moving), args.chunk)
    except (ValueError, OSError) as error:
        report(str(error))
        return 1

    client = start_client(args, report)
    if client is None:
        return 1
    try:
        futures = [client.submit(range_curve, args.frames, args.regions, a, b, options,
                                 key=f"tkv-series-{a}-{b}", pure=False) for a, b, _ in tasks]
        pieces = []
        for (_, _, bins_before), future in zip(tasks, futures):
            try:
                piece = future.result()
            except Exception as error:  # a bad frame: the whole table would be wrong
                report(str(error))
                return 1
            piece["bin"] += bins_before
            pieces.append(piece)
    finally:
        cluster = client.cluster
        client.close()
        if cluster is not None and not args.scheduler:
            cluster.close()

    import numpy as np  # after the cluster: the pieces are numpy arrays

    curve = np.concatenate(pieces)  # every piece has the same regions, so the same columns
    table = tkv.to_csv(curve)
    try:
        if args.output:
            write_whole(args.output, table)
        else:
            sys.stdout.write(table)
        if args.changes:
            changes = tkv.change_points(curve, baseline=args.baseline, confidence=args.confidence)
            write_whole(args.changes, tkv.to_csv(changes))
    except OSError as error:
        report(f"{error.filename}: {error.strerror}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
