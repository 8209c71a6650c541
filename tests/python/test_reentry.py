"""Python code that runs inside a call (a header's iterator, __index__,
__fspath__, a progress callback) may call the module again: the outer call
still works on its own arguments."""

import numpy as np
import pytest

import tkv
from conftest import poisson, scattered

# Every function the inner code may call, each on images of its own, so that
# a shared buffer would be overwritten with counts unlike the outer ones.
INNER_CALLS = {
    "stats": lambda other: tkv.stats(other),
    "add": lambda other: tkv.add(other, other),
    "render": lambda other: tkv.render(other),
    "subtract": lambda other: tkv.subtract(other, other, 2),
    "subtract at distance 3": lambda other: tkv.subtract(other, other, 3),
}


class Reenters:
    """An integer (via __index__) and a path (via __fspath__) whose conversion
    calls the module."""

    def __init__(self, inner, value):
        self.inner, self.value, self.calls = inner, value, 0

    def _call(self):
        self.calls += 1
        self.inner()
        return self.value

    def __index__(self):
        return self._call()

    def __fspath__(self):
        return self._call()


def header_generator(inner, header):
    inner()
    yield from header


# Each route turns (inner call, header, path) into the header and path
# arguments of a write that runs the inner call while they are converted.
WRITE_ROUTES = {
    "header from a generator": lambda inner, header, path: (header_generator(inner, header), path),
    "header of __index__ objects": lambda inner, header, path: (
        [Reenters(inner, byte) for byte in header], path),
    "path from __fspath__": lambda inner, header, path: (header, Reenters(inner, str(path))),
}


@pytest.mark.parametrize("inner", INNER_CALLS.values(), ids=INNER_CALLS.keys())
@pytest.mark.parametrize("route", WRITE_ROUTES.values(), ids=WRITE_ROUTES.keys())
def test_write_keeps_its_counts_when_its_arguments_call_the_module(tmp_path, rng, header, route,
                                                                   inner):
    counts, other = scattered(rng, 50_000), poisson(rng, 4.0)
    before = other.copy()
    header_argument, path_argument = route(lambda: inner(other), header, tmp_path / "out.tkv")
    tkv.write(path_argument, counts, header_argument)

    image = tkv.read(tmp_path / "out.tkv")
    assert np.array_equal(image.counts, counts)
    assert image.header == header
    assert np.array_equal(other, before)


def test_render_keeps_its_counts_when_shifter_calls_the_module(rng):
    counts, other = scattered(rng, 50_000), poisson(rng, 4.0)
    expected = tkv.render(counts, 3)
    shifter = Reenters(lambda: tkv.stats(other), 3)
    assert np.array_equal(tkv.render(counts, shifter), expected)
    assert shifter.calls == 1


@pytest.mark.parametrize("inner", INNER_CALLS.values(), ids=INNER_CALLS.keys())
def test_subtract_keeps_its_images_when_progress_calls_the_module(rng, inner):
    # Distance 3 is also the inner subtraction's in one case: the engine kept
    # for that distance is busy with the outer run.
    counts1, counts2, other = poisson(rng, 3.0), poisson(rng, 3.0), scattered(rng, 80_000)
    expected = tkv.subtract(counts1, counts2, 3)
    calls = []

    def progress(done, total):
        calls.append(done)
        inner(other)

    result = tkv.subtract(counts1, counts2, 3, progress=progress)
    assert calls
    assert np.array_equal(result.counts, expected.counts)
    assert (result.scans, result.unsubtracted) == (expected.scans, expected.unsubtracted)


def test_calls_nested_inside_each_other_all_keep_their_counts(tmp_path, rng, header):
    """A header generator whose inner write has a header generator of its own."""
    outer, middle, inner = scattered(rng, 10_000), scattered(rng, 20_000), scattered(rng, 30_000)

    def innermost():
        tkv.write(tmp_path / "inner.tkv", inner, header)

    def middle_write():
        tkv.write(tmp_path / "middle.tkv", middle, header_generator(innermost, header))

    tkv.write(tmp_path / "outer.tkv", outer, header_generator(middle_write, header))
    for name, counts in [("outer", outer), ("middle", middle), ("inner", inner)]:
        assert np.array_equal(tkv.read(tmp_path / f"{name}.tkv").counts, counts), name
