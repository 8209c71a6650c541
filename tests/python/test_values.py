"""tkv.Image and tkv.Subtraction as values: equality, pickling at every
protocol, copy.copy and copy.deepcopy, and a Dask worker process that returns
them."""

import copy
import os
import pickle

import numpy as np
import pytest
from distributed import Client, LocalCluster

import tkv
from conftest import poisson, scattered

# Debian's distributed 2022.12 on its tornado: a deprecation inside tornado.
pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")

PROTOCOLS = range(pickle.HIGHEST_PROTOCOL + 1)


@pytest.fixture
def images(tmp_path, rng, header):
    """One of each result: an image read in full, one that ended early, and a
    subtraction stopped part of the way."""
    full = tmp_path / "full.tkv"
    tkv.write(full, scattered(rng, 40_000), header)
    short = tmp_path / "short.tkv"
    short.write_bytes(full.read_bytes()[:256 + 2 * 1000])
    counts1, counts2 = poisson(rng, 2.0), poisson(rng, 3.0)
    stopped = tkv.subtract(counts1, counts2, 4, progress=lambda done, total: False)
    return {
        "full image": tkv.read(full),
        "short image": tkv.read(short),
        "subtraction": tkv.subtract(counts1, counts2, 4),
        "stopped subtraction": stopped,
    }


def fields(value):
    """Every field, the counts as bytes, so that two values compare without
    relying on their __eq__."""
    names = ["header", "ended_early", "first_missing"] if isinstance(value, tkv.Image) \
        else ["scans", "unsubtracted"]
    return [type(value), value.counts.dtype, value.counts.shape, value.counts.tobytes()] + [
        getattr(value, name) for name in names]


KINDS = ["full image", "short image", "subtraction", "stopped subtraction"]


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("protocol", PROTOCOLS)
def test_pickle_keeps_every_field(images, kind, protocol):
    value = images[kind]
    restored = pickle.loads(pickle.dumps(value, protocol=protocol))
    assert type(restored) is type(value)
    assert fields(restored) == fields(value)
    assert restored == value and not restored != value
    assert repr(restored) == repr(value)
    assert not np.shares_memory(restored.counts, value.counts)


@pytest.mark.parametrize("kind", KINDS)
def test_deep_copy_has_counts_of_its_own(images, kind):
    value = images[kind]
    before = value.counts.copy()
    deep = copy.deepcopy(value)
    assert fields(deep) == fields(value) and deep == value
    deep.counts[0, 0] += 1
    assert np.array_equal(value.counts, before)
    assert deep != value


@pytest.mark.parametrize("kind", KINDS)
def test_shallow_copy_shares_the_counts(images, kind):
    value = images[kind]
    shallow = copy.copy(value)
    assert shallow is not value and fields(shallow) == fields(value)
    assert np.shares_memory(shallow.counts, value.counts)


def test_equality_is_by_value_and_needs_the_same_type(images):
    image, subtraction = images["full image"], images["subtraction"]
    assert image == copy.deepcopy(image) and image != images["short image"]
    assert subtraction != images["stopped subtraction"]
    assert image != subtraction and subtraction != image
    assert image.__eq__(image.counts) is NotImplemented
    assert image != "image" and image != None  # noqa: E711
    with pytest.raises(TypeError):
        hash(image)  # the counts can change, so no hash can stay true
    with pytest.raises(TypeError):
        hash(subtraction)


class _Reduced:
    """Pickles as a call of `restore` with `state`, as a tampered pickle would."""

    def __init__(self, restore, state):
        self.restore, self.state = restore, state

    def __reduce__(self):
        return self.restore, self.state


# Pickles are data from outside: a tampered one is refused with the field
# named, never turned into an object that breaks later.
BAD_STATES = {
    "counts of int32": (tkv.Image,
                        (np.zeros((480, 640), np.int32), bytes(256), False, None), "counts"),
    "counts transposed": (tkv.Subtraction,
                          (np.zeros((640, 480), np.uint16), 1, 0), "counts"),
    "header too short": (tkv.Image,
                         (np.zeros((480, 640), np.uint16), bytes(10), False, None), "header"),
    "ended_early a str": (tkv.Image,
                          (np.zeros((480, 640), np.uint16), bytes(256), "no", None),
                          "ended_early"),
    "first_missing without an early end": (
        tkv.Image, (np.zeros((480, 640), np.uint16), bytes(256), False, (1, 1)),
        "first_missing"),
    "first_missing outside the plane": (
        tkv.Image, (np.zeros((480, 640), np.uint16), bytes(256), True, (481, 1)),
        "first_missing"),
    "negative scans": (tkv.Subtraction,
                       (np.zeros((480, 640), np.uint16), -1, 0), "scans"),
    "scans beyond a full run": (tkv.Subtraction,
                                (np.zeros((480, 640), np.uint16), 65537, 0), "scans"),
    "unsubtracted a float": (tkv.Subtraction,
                             (np.zeros((480, 640), np.uint16), 1, 1.5), "unsubtracted"),
}


@pytest.mark.parametrize("restore, state, field", BAD_STATES.values(), ids=BAD_STATES.keys())
def test_tampered_pickle_is_refused_naming_the_field(restore, state, field):
    data = pickle.dumps(_Reduced(restore, state))
    with pytest.raises((TypeError, ValueError), match=f"^{field}"):
        pickle.loads(data)


def test_dask_worker_process_returns_results(tmp_path, rng, header):
    paths = tmp_path / "one.tkv", tmp_path / "two.tkv"
    tkv.write(paths[0], scattered(rng, 30_000), header)
    tkv.write(paths[1], poisson(rng, 0.2))
    one, two = map(str, paths)
    with LocalCluster(processes=True, n_workers=1, threads_per_worker=1,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        assert client.submit(os.getpid).result(timeout=120) != os.getpid()
        # Lambdas, since the module's own functions do not pickle by reference;
        # the worker reads the files, so only the results travel as pickles.
        image = client.submit(lambda path: tkv.read(path), one).result(timeout=120)
        subtraction = client.submit(
            lambda a, b: tkv.subtract(tkv.read(a).counts, tkv.read(b).counts, 5), one, two
        ).result(timeout=120)
    assert isinstance(image, tkv.Image) and isinstance(subtraction, tkv.Subtraction)
    assert image == tkv.read(one) and image.header == header
    assert subtraction == tkv.subtract(tkv.read(one).counts, tkv.read(two).counts, 5)
