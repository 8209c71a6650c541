"""The Dask client both examples start: the cluster at --scheduler, or a
local one of --workers threads in this process."""

import logging

from distributed import Client, LocalCluster


def start_client(args, report):
    """The client, or None after report(message) when the scheduler at
    --scheduler cannot be reached."""
    if args.scheduler:
        try:
            return Client(args.scheduler, timeout=args.connect_timeout)
        except (OSError, ValueError) as error:
            report(f"cannot reach the scheduler at {args.scheduler}: {error}")
            return None
    # Each failure is reported by the example; the worker's own log of it is
    # noise.
    logging.getLogger("distributed.worker").setLevel(logging.CRITICAL)
    # tkv's long calls release the GIL, so worker threads of this one process
    # run side by side, with no process start-up and no network.
    cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=False,
                           dashboard_address=None)
    return Client(cluster)
