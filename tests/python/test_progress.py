"""The progress callback of tkv.subtract: what it is told, and how it stops a run."""

import sys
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


def test_progress_reports_scans_done_of_total(rng):
    counts1, counts2 = poisson(rng, 1.0), poisson(rng, 1.0)
    calls = []
    result = tkv.subtract(counts1, counts2, 10, progress=lambda done, total: calls.append((done, total)))
    assert calls[0] == (1, counts2.max() + 1)
    assert all(total == result.scans for _, total in calls)
    assert [done for done, _ in calls] == sorted({done for done, _ in calls})
    assert np.array_equal(result.counts, tkv.subtract(counts1, counts2, 10).counts)


def test_progress_comes_at_most_every_50_ms(many_scans):
    calls = []
    start = time.monotonic()
    result = tkv.subtract(*many_scans, 0, progress=lambda done, total: calls.append(done))
    duration = time.monotonic() - start
    # Calls 50 ms apart fit duration / 50 ms + 1 times into the run; a call
    # after every scan would be 3,000.
    assert 2 <= len(calls) <= duration / 0.05 + 1, (len(calls), duration)
    assert result.scans == 3001


@pytest.mark.parametrize("answer", [None, True, 0, ""])
def test_only_false_stops_the_run(rng, answer):
    counts1, counts2 = poisson(rng, 1.0), poisson(rng, 1.0)
    result = tkv.subtract(counts1, counts2, 3, progress=lambda done, total: answer)
    assert result.scans == counts2.max() + 1


def test_false_stops_after_the_current_scan_with_the_partial_result(rng):
    counts1, counts2 = scattered(rng, 50_000), poisson(rng, 2.0)
    result = tkv.subtract(counts1, counts2, 5, progress=lambda done, total: False)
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
