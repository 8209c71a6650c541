"""tkv.subtract in several threads: each run gives what it gives alone, and
other threads keep running Python meanwhile. (How much faster threads are
together is measured in bench/python_bench.py threads.)"""

import sys
import threading

import numpy as np
import pytest

import tkv
from conftest import poisson, scattered


def test_threads_subtracting_at_once_give_what_each_gives_alone(rng):
    # Distances differ between the threads, and each thread subtracts twice,
    # so that engines kept for one distance serve another.
    jobs = [((poisson(rng, 0.3), poisson(rng, 4.0)), distance) for distance in (200, 10, 0, 50)]
    jobs += [((scattered(rng, 5000), scattered(rng, 20000)), distance) for distance in (3, 200)]
    alone = [tkv.subtract(*pair, distance) for pair, distance in jobs]
    results = [[] for _ in jobs]
    start = threading.Barrier(len(jobs))

    def run(i):
        start.wait()
        for n in (i, (i + 1) % len(jobs)):
            pair, distance = jobs[n]
            results[n].append(tkv.subtract(*pair, distance))

    threads = [threading.Thread(target=run, args=(i,)) for i in range(len(jobs))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for expected, got in zip(alone, results):
        assert len(got) == 2
        for result in got:
            assert np.array_equal(result.counts, expected.counts)
            assert (result.scans, result.unsubtracted) == (expected.scans, expected.unsubtracted)


def test_python_runs_while_another_thread_subtracts(rng):
    """The GIL is let go: while one thread subtracts, this one runs Python.
    With the switch interval made endless, the GIL changes hands only where a
    thread lets it go: this thread then steps through its loop only if the
    subtraction let the GIL go, and all 100,000 steps come before the worker
    can report that it finished (it needs the GIL back to do so). With the GIL
    held, the loop could take no step until the worker had finished. Counted
    in steps and events, never on a clock."""
    counts1, counts2 = poisson(rng, 100.0), poisson(rng, 100.0)
    subtracting, finished = threading.Event(), threading.Event()

    def work():
        subtracting.set()
        tkv.subtract(counts1, counts2, 10)
        finished.set()

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e6)
    try:
        worker = threading.Thread(target=work)
        worker.start()
        subtracting.wait()
        steps = 0
        while not finished.is_set() and steps < 100_000:
            steps += 1
        worker.join()
    finally:
        sys.setswitchinterval(interval)
    assert steps == 100_000


@pytest.mark.parametrize("distance", [0, 200])
def test_a_fresh_thread_gets_the_same_result(rng, distance):
    counts1, counts2 = poisson(rng, 0.5), poisson(rng, 2.0)
    expected = tkv.subtract(counts1, counts2, distance)
    got = []
    thread = threading.Thread(target=lambda: got.append(tkv.subtract(counts1, counts2, distance)))
    thread.start()
    thread.join()
    assert np.array_equal(got[0].counts, expected.counts)
    assert got[0].unsubtracted == expected.unsubtracted
