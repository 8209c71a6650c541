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


def misaligned(image):
    """A strided view whose counts start at an odd address."""
    raw = np.zeros(1 + image.size * 4, np.uint8)
    view = np.ndarray(image.shape, np.uint16, raw.data, offset=1, strides=(640 * 4, 4))
    view[...] = image
    return view


LAYOUTS = {
    "fortran order": np.asfortranarray,
    "strided view": strided,
    "misaligned strided view": misaligned,
    "negative strides": lambda image: np.ascontiguousarray(image[::-1, ::-1])[::-1, ::-1],
}


@pytest.mark.parametrize("layout", LAYOUTS.values(), ids=LAYOUTS.keys())
def test_non_contiguous_input_gives_the_same_results(rng, layout):
    a, b = poisson(rng, 1.0), scattered(rng, 100_000)
    va, vb = layout(a), layout(b)
    assert not va.flags.c_contiguous and np.array_equal(va, a) and np.array_equal(vb, b)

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


def endless_zeros():
    while True:
        yield 0


class Index:
    """An integer only through __index__, as numpy's and other libraries' are."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


# Every argument of every function with values of the wrong kind (TypeError)
# and of the right kind but out of range (ValueError): each refusal names the
# argument. The distance of subtract and offsets has rows of its own above.
BAD_ARGUMENTS = [
    # (id, call, error, argument)
    ("read path int", lambda: tkv.read(5), TypeError, "path"),
    ("read path None", lambda: tkv.read(None), TypeError, "path"),
    ("read path with NUL", lambda: tkv.read("a\0b"), ValueError, "path"),
    ("read path not encodable", lambda: tkv.read("\ud800"), ValueError, "path"),
    ("read keep_header str", lambda: tkv.read("a.tkv", keep_header="no"), TypeError, "keep_header"),
    ("read keep_header list", lambda: tkv.read("a.tkv", keep_header=[1]), TypeError, "keep_header"),
    ("read keep_header array", lambda: tkv.read("a.tkv", keep_header=np.ones(2)), TypeError,
     "keep_header"),
    ("read keep_header None", lambda: tkv.read("a.tkv", keep_header=None), TypeError,
     "keep_header"),
    ("write path float", lambda: tkv.write(1.5, ZERO), TypeError, "path"),
    ("write counts None", lambda: tkv.write("/nonexistent-folder/a.tkv", None), ValueError,
     "counts"),
    ("write header str", lambda: tkv.write("/nonexistent-folder/a.tkv", ZERO, "x" * 256),
     TypeError, "header"),
    ("write header int", lambda: tkv.write("/nonexistent-folder/a.tkv", ZERO, 256), TypeError,
     "header"),
    ("write header None", lambda: tkv.write("/nonexistent-folder/a.tkv", ZERO, None), TypeError,
     "header"),
    ("write header 255 bytes", lambda: tkv.write("/nonexistent-folder/a.tkv", ZERO, bytes(255)),
     ValueError, "header"),
    ("write header 2 MB array", lambda: tkv.write("/nonexistent-folder/a.tkv", ZERO, ZERO),
     ValueError, "header"),
    ("write header endless", lambda: tkv.write("/nonexistent-folder/a.tkv", ZERO,
                                               endless_zeros()), ValueError, "header"),
    ("write header item 256", lambda: tkv.write("/nonexistent-folder/a.tkv", ZERO, [256] * 256),
     ValueError, "header"),
    ("write header item str", lambda: tkv.write("/nonexistent-folder/a.tkv", ZERO, ["0"] * 256),
     TypeError, "header"),
    ("add counts2 None", lambda: tkv.add(ZERO, None), ValueError, "counts2"),
    ("stats counts dict", lambda: tkv.stats({}), ValueError, "counts"),
    ("render shifter 2**64", lambda: tkv.render(ZERO, 2**64), ValueError, "shifter"),
    ("render shifter -2**70", lambda: tkv.render(ZERO, -2**70), ValueError, "shifter"),
    ("render shifter float", lambda: tkv.render(ZERO, 8.0), TypeError, "shifter"),
    ("render shifter str", lambda: tkv.render(ZERO, "8"), TypeError, "shifter"),
    ("render shifter None", lambda: tkv.render(ZERO, None), TypeError, "shifter"),
    ("render shifter True", lambda: tkv.render(ZERO, True), TypeError, "shifter"),
    ("render shifter numpy True", lambda: tkv.render(ZERO, np.True_), TypeError, "shifter"),
    ("render shifter numpy float", lambda: tkv.render(ZERO, np.float64(8)), TypeError, "shifter"),
    ("render background upper case", lambda: tkv.render(ZERO, background="WHITE"), ValueError,
     "background"),
    ("render background int", lambda: tkv.render(ZERO, background=0), TypeError, "background"),
    ("render background None", lambda: tkv.render(ZERO, background=None), TypeError,
     "background"),
    ("render color long", lambda: tkv.render(ZERO, color="blue" * 10_000), ValueError, "color"),
    ("render color list", lambda: tkv.render(ZERO, color=["bw"]), TypeError, "color"),
    ("subtract counts1 list", lambda: tkv.subtract([0], ZERO), ValueError, "counts1"),
    ("subtract progress int", lambda: tkv.subtract(ZERO, ZERO, progress=5), TypeError,
     "progress"),
    ("Image counts", lambda: tkv.Image(ZERO.astype(np.int16)), ValueError, "counts"),
    ("Image header", lambda: tkv.Image(ZERO, bytes(3)), ValueError, "header"),
    ("Image ended_early", lambda: tkv.Image(ZERO, ended_early="yes"), TypeError, "ended_early"),
    ("Image ended_early None", lambda: tkv.Image(ZERO, ended_early=None), TypeError,
     "ended_early"),
    ("Subtraction scans", lambda: tkv.Subtraction(ZERO, "1", 0), TypeError, "scans"),
    ("Subtraction unsubtracted", lambda: tkv.Subtraction(ZERO, 1, -1), ValueError,
     "unsubtracted"),
]


@pytest.mark.parametrize("call, error, argument", [row[1:] for row in BAD_ARGUMENTS],
                         ids=[row[0] for row in BAD_ARGUMENTS])
def test_bad_arguments_are_refused_naming_the_argument(call, error, argument):
    with pytest.raises(error) as raised:
        call()
    message = str(raised.value)
    assert message.startswith(f"{argument}: ") and len(message) > len(argument) + 10, message
    # Never an array or a page of text in the message.
    assert "array(" not in message and "[[" not in message and len(message) < 200, message


# Values of other kinds that mean the same as the plain ones, and stay
# accepted: render's on an image, read's on a file.
EQUIVALENT_SETTINGS = {
    "shifter numpy int64": ({"shifter": np.int64(3)}, {"shifter": 3}),
    "shifter __index__": ({"shifter": Index(3)}, {"shifter": 3}),
    "shifter 0-d array": ({"shifter": np.array(16)}, {"shifter": 16}),
    "background bytes": ({"background": b"black"}, {"background": "black"}),
}


@pytest.mark.parametrize("given, plain", EQUIVALENT_SETTINGS.values(),
                         ids=EQUIVALENT_SETTINGS.keys())
def test_equivalent_settings_give_the_same_picture(rng, given, plain):
    counts = scattered(rng, 50_000)
    counts[0, :20] = np.arange(0, 60_000, 3000)
    assert np.array_equal(tkv.render(counts, **given), tkv.render(counts, **plain))


@pytest.mark.parametrize("given, plain", [(0, False), (1, True), (np.False_, False),
                                          (np.True_, True)])
def test_keep_header_takes_what_has_a_truth_value(tmp_path, rng, header, given, plain):
    path = tmp_path / "a.tkv"
    tkv.write(path, scattered(rng, 100), header)
    assert tkv.read(path, keep_header=given).header == (header if plain else bytes(256))


HEADERS = {
    "bytes": lambda h: h,
    "bytearray": bytearray,
    "memoryview": memoryview,
    "list of ints": list,
    "generator": lambda h: (byte for byte in h),
    "numpy uint8 array": lambda h: np.frombuffer(h, np.uint8),
    "non-contiguous numpy array": lambda h: np.repeat(np.frombuffer(h, np.uint8), 2)[::2],
    "big-endian words": lambda h: np.frombuffer(h, ">u2"),
}


@pytest.mark.parametrize("make", HEADERS.values(), ids=HEADERS.keys())
def test_header_in_any_bytes_like_form_is_written_as_its_bytes(tmp_path, rng, header, make):
    path = tmp_path / "a.tkv"
    tkv.write(path, scattered(rng, 100), make(header))
    assert path.read_bytes()[:256] == header
