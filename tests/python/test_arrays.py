"""What every function accepts as an image, and the arguments it refuses."""

import numpy as np
import pytest

import tkv
from conftest import SHAPE, poisson, scattered

ZERO = np.zeros(SHAPE, np.uint16)

# Each function with its image arguments replaced by the one under test.
CALLS = {
    "subtract counts1": lambda a: tkv.subtract(a, ZERO),
    "subtract counts2": lambda a: tkv.subtract(ZERO, a),
    "add counts1": lambda a: tkv.add(a, ZERO),
    "add counts2": lambda a: tkv.add(ZERO, a),
    "stats": tkv.stats,
    "render": tkv.render,
    "write": lambda a: tkv.write("/nonexistent-folder/never-written.tkv", a),
}

BAD_IMAGES = {
    "int32": np.zeros(SHAPE, np.int32),
    "int16": np.zeros(SHAPE, np.int16),
    "float64": np.zeros(SHAPE, np.float64),
    "big-endian uint16": np.zeros(SHAPE, ">u2"),
    "transposed shape": np.zeros((640, 480), np.uint16),
    "3-D": np.zeros((480, 640, 1), np.uint16),
    "flat": np.zeros(480 * 640, np.uint16),
    "list": ZERO.tolist(),
}


@pytest.mark.parametrize("call", CALLS.values(), ids=CALLS.keys())
@pytest.mark.parametrize("image", BAD_IMAGES.values(), ids=BAD_IMAGES.keys())
def test_other_dtypes_and_shapes_are_value_errors(call, image):
    with pytest.raises(ValueError, match=r"uint16 and shape \(480, 640\)"):
        call(image)


def test_error_names_the_argument_and_what_it_got():
    with pytest.raises(ValueError, match=r"counts2: .* got dtype float32 and shape \(2, 3\)"):
        tkv.subtract(ZERO, np.zeros((2, 3), np.float32))


# Views of a larger array, in other memory orders.
def strided(image):
    big = np.zeros((960, 1280), np.uint16)
    big[::2, ::2] = image
    return big[::2, ::2]


LAYOUTS = {
    "fortran order": np.asfortranarray,
    "strided view": strided,
    "negative strides": lambda image: np.ascontiguousarray(image[::-1, ::-1])[::-1, ::-1],
}


@pytest.mark.parametrize("layout", LAYOUTS.values(), ids=LAYOUTS.keys())
def test_non_contiguous_input_gives_the_same_results(rng, layout):
    a, b = poisson(rng, 1.0), scattered(rng, 100_000)
    va, vb = layout(a), layout(b)
    assert not va.flags.c_contiguous and np.array_equal(va, a)

    full, viewed = tkv.subtract(a, b, 3), tkv.subtract(va, vb, 3)
    assert np.array_equal(viewed.counts, full.counts)
    assert (viewed.scans, viewed.unsubtracted) == (full.scans, full.unsubtracted)
    assert np.array_equal(tkv.add(va, vb), tkv.add(a, b))
    assert tkv.stats(va) == tkv.stats(a)
    assert np.array_equal(tkv.render(va, 2), tkv.render(a, 2))


def test_inputs_are_not_changed(rng):
    a, b = poisson(rng, 1.0), poisson(rng, 1.0)
    a0, b0 = a.copy(), b.copy()
    tkv.subtract(a, b, 5)
    tkv.add(a, b)
    assert np.array_equal(a, a0) and np.array_equal(b, b0)


def test_results_are_fresh_arrays(rng):
    a = poisson(rng, 1.0)
    first, second = tkv.subtract(a, ZERO).counts, tkv.subtract(a, ZERO).counts
    first[:] = 0
    assert np.array_equal(second, a) and np.array_equal(tkv.add(a, ZERO), a)


ARGUMENT_ERRORS = {
    "distance -1": lambda: tkv.subtract(ZERO, ZERO, -1),
    "distance 201": lambda: tkv.subtract(ZERO, ZERO, 201),
    "offsets -1": lambda: tkv.offsets(-1),
    "offsets 201": lambda: tkv.offsets(201),
    "shifter 0": lambda: tkv.render(ZERO, 0),
    "shifter 17": lambda: tkv.render(ZERO, 17),
    "background grey": lambda: tkv.render(ZERO, background="grey"),
    "color red": lambda: tkv.render(ZERO, color="red"),
    "header too short": lambda: tkv.write("/nonexistent-folder/x.tkv", ZERO, b"\0" * 10),
}


@pytest.mark.parametrize("call", ARGUMENT_ERRORS.values(), ids=ARGUMENT_ERRORS.keys())
def test_arguments_out_of_range_are_value_errors(call):
    with pytest.raises(ValueError):
        call()


@pytest.mark.parametrize("distance, count", [(0, 1), (200, 125_629)])
def test_distance_limits_are_accepted(distance, count):
    assert tkv.offsets(distance).shape == (count, 2)
    assert tkv.subtract(ZERO, ZERO, distance).scans == 1
