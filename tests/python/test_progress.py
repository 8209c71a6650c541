"""The progress callback of tkv.subtract: what it is told, and how it stops a run."""

import os
import signal
import subprocess
import sys
import textwrap
import time

import numpy as np
import pytest

import tkv
from conftest import poisson, scattered


@pytest.fixture
def many_scans():
    """A run of 3,001 scans of about 0.1 ms each (some 0.3 s in all): a block of
    tall pixels over an empty image, at distance 0."""
    counts1, counts2 = np.zeros((480, 640), np.uint16), np.zeros((480, 640), np.uint16)
    counts2[:200, :200] = 3000
    return counts1, counts2


def test_progress_reports_scans_done_of_total_from_first_to_last(rng):
    counts1, counts2 = poisson(rng, 1.0), poisson(rng, 1.0)
    calls = []
    result = tkv.subtract(counts1, counts2, 10, progress=lambda done, total: calls.append((done, total)))
    total = counts2.max() + 1
    assert result.scans == total
    assert calls[0] == (1, total)
    assert calls[-1] == (total, total)  # a progress bar reaches its end
    assert all(t == total for _, t in calls)
    assert [done for done, _ in calls] == sorted({done for done, _ in calls})
    assert np.array_equal(result.counts, tkv.subtract(counts1, counts2, 10).counts)


def test_progress_comes_at_most_every_50_ms_between_first_and_last(many_scans):
    calls = []
    # The rule is one of wall time: the run is measured, not waited on.
    start = time.monotonic()  # clock-ok: measures the rule under test
    result = tkv.subtract(*many_scans, 0, progress=lambda done, total: calls.append(done))
    duration = time.monotonic() - start  # clock-ok: measures the rule under test
    assert result.scans == 3001
    assert calls[0] == 1 and calls[-1] == 3001
    assert calls == sorted(set(calls))
    # Beside the first and the last call, calls 50 ms apart fit duration /
    # 50 ms times into the run, however fast or slow it went; a call after
    # every scan would be 3,001.
    assert len(calls) <= duration / 0.05 + 2, (len(calls), duration)


@pytest.mark.parametrize("answer", [None, True, 0, "", np.True_, np.bool_(1), 0.0, [], np.int64(0)])
def test_answers_that_are_no_false_boolean_go_on(rng, answer):
    counts1, counts2 = poisson(rng, 1.0), poisson(rng, 1.0)
    result = tkv.subtract(counts1, counts2, 3, progress=lambda done, total: answer)
    assert result.scans == counts2.max() + 1


@pytest.mark.parametrize("answer", [False, np.False_, np.bool_(0)], ids=["False", "np.False_", "np.bool_(0)"])
def test_a_false_boolean_stops_after_the_current_scan_with_the_partial_result(rng, answer):
    counts1, counts2 = scattered(rng, 50_000), poisson(rng, 2.0)
    result = tkv.subtract(counts1, counts2, 5, progress=lambda done, total: answer)
    assert result.scans == 1
    # The first scan takes one photon at every pixel of counts2 that has one,
    # which is a whole run against those single photons.
    one_scan = tkv.subtract(counts1, (counts2 > 0).astype(np.uint16), 5)
    assert np.array_equal(result.counts, one_scan.counts)
    assert result.unsubtracted == one_scan.unsubtracted


def test_stopping_later_leaves_more_scans_done(many_scans):
    def stop_at_second_call(done, total, seen=[]):
        seen.append(done)
        return len(seen) < 2

    result = tkv.subtract(*many_scans, 0, progress=stop_at_second_call)
    assert 1 < result.scans < many_scans[1].max() + 1


def test_exception_in_progress_propagates_and_leaks_nothing(rng):
    counts1, counts2 = poisson(rng, 1.0), poisson(rng, 1.0)

    class Stop(Exception):
        pass

    def progress(done, total):
        raise Stop(done)

    before = (sys.getrefcount(counts1), sys.getrefcount(progress))
    for _ in range(3):
        with pytest.raises(Stop) as error:
            tkv.subtract(counts1, counts2, 3, progress=progress)
        assert error.value.args == (1,)
    del error
    assert (sys.getrefcount(counts1), sys.getrefcount(progress)) == before
    assert tkv.subtract(counts1, counts2, 3).scans == counts2.max() + 1


def test_progress_must_be_callable():
    zero = np.zeros((480, 640), np.uint16)
    with pytest.raises(TypeError):
        tkv.subtract(zero, zero, progress=42)


@pytest.mark.parametrize("inner_distance", [3, 10])
def test_subtracting_inside_progress_leaves_the_outer_run_intact(rng, inner_distance):
    counts1, counts2 = scattered(rng, 50_000), poisson(rng, 2.0)
    other1, other2 = poisson(rng, 1.0), poisson(rng, 1.0)
    inner = []

    def progress(done, total):
        if not inner:
            inner.append(tkv.subtract(other1, other2, inner_distance))

    outer = tkv.subtract(counts1, counts2, 3, progress=progress)
    assert np.array_equal(outer.counts, tkv.subtract(counts1, counts2, 3).counts)
    assert np.array_equal(inner[0].counts, tkv.subtract(other1, other2, inner_distance).counts)


def test_ctrl_c_stops_a_run_without_progress_after_the_current_scan():
    """SIGINT reaches tkv.subtract between two scans even when no callback
    runs Python: a run of some twenty seconds of CPU (65,536 scans) ends with
    KeyboardInterrupt soon after the signal, not when the run is over.

    The signal is sent once the child says the subtraction runs: a helper
    thread says so, and with the switch interval made endless it can only
    run once the subtraction has let the GIL go. How soon the run stopped is
    the child's CPU time, which a busy machine does not stretch."""
    child = textwrap.dedent(
        """
        import signal, sys, threading, time
        import numpy as np
        import tkv
        # Python's own Ctrl-C handling, even when started with SIGINT ignored.
        signal.signal(signal.SIGINT, signal.default_int_handler)
        full = np.full((480, 640), 65535, np.uint16)
        zeros = np.zeros_like(full)
        sys.setswitchinterval(1e6)  # the GIL changes hands only where it is let go
        go = threading.Event()
        def say_it_runs():
            go.wait()
            print("running", flush=True)
        threading.Thread(target=say_it_runs, daemon=True).start()
        start = time.process_time()
        try:
            go.set()
            tkv.subtract(zeros, full, 0)
            print("finished", flush=True)
        except KeyboardInterrupt:
            print(f"interrupted {time.process_time() - start:.3f}", flush=True)
        """
    )
    process = subprocess.Popen([sys.executable, "-c", child], stdout=subprocess.PIPE, text=True,
                               env=os.environ.copy())
    try:
        assert process.stdout.readline().strip() == "running"
        process.send_signal(signal.SIGINT)
        line = process.stdout.readline().split()
        process.wait(timeout=600)
    finally:
        process.kill()
    assert line[0] == "interrupted", line
    # The run stops within a scan or two of the signal (each a few
    # milliseconds of CPU); the whole run takes some twenty seconds of CPU.
    assert float(line[1]) < 5, line
