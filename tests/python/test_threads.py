"""tkv.subtract lets other threads run: two subtractions in two threads take
clearly less time than the same two one after the other."""

import threading
import time

import numpy as np

import tkv
from conftest import poisson


def wall_time(work) -> float:
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


def test_two_threads_subtract_at_once(rng):
    # About 0.15 to 0.3 s per subtraction: long searches at distance 200.
    pairs = [(poisson(rng, 0.3), poisson(rng, 8.0)) for _ in range(2)]
    results = [None, None]

    def started(i):
        def subtract():
            results[i] = tkv.subtract(*pairs[i], distance=200)

        thread = threading.Thread(target=subtract)
        thread.start()
        return thread

    # Both ways run in fresh threads, so both pay for setting up a thread's
    # engine; the only difference is whether the two runs overlap.
    def one_after_the_other():
        started(0).join()
        started(1).join()

    def side_by_side():
        for thread in [started(0), started(1)]:
            thread.join()

    # The best of five tries of each, as the machine may be busy with other work.
    sequential = min(wall_time(one_after_the_other) for _ in range(5))
    expected = [r.counts.copy() for r in results]
    parallel = min(wall_time(side_by_side) for _ in range(5))

    assert all(np.array_equal(r.counts, e) for r, e in zip(results, expected))
    # Holding the GIL would make the threads take turns: no faster at all.
    assert parallel < 0.8 * sequential, (parallel, sequential)


def test_python_runs_while_another_thread_subtracts(rng):
    """The same property, untouched by other load on the machine: while one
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
