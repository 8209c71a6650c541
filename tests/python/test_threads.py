"""tkv.subtract in several threads: each run gives what it gives alone, and
other threads keep running Python meanwhile. (How much faster threads are
together is measured in bench/python_bench.py threads.)"""

import threading
import time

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
    """The GIL is let go, whatever other load the machine carries: while one
    thread subtracts, this one keeps running Python without long stalls."""
    counts1, counts2 = poisson(rng, 100.0), poisson(rng, 100.0)
    worker = threading.Thread(target=tkv.subtract, args=(counts1, counts2, 10))
    start = time.perf_counter()
    worker.start()
    longest_stall, last = 0.0, time.perf_counter()
    while worker.is_alive():
        now = time.perf_counter()
        longest_stall, last = max(longest_stall, now - last), now
    duration = time.perf_counter() - start
    # With the GIL held, this loop would stand still for nearly the whole run.
    assert longest_stall < duration / 3, (longest_stall, duration)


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
