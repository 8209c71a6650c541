"""tkv.Image, tkv.Subtraction, tkv.Measurement and tkv.Profile as values:
equality, pickling at every protocol, copy.copy and copy.deepcopy, tampered
pickles refused, and a Dask worker process that takes regions and returns
them."""

import copy
import copyreg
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


REGIONS = [
    tkv.Box(320.5, 240.5, 100, 50, name="spot"),
    tkv.Annulus(320, 240, 60, 90, name="sky", background=True),
    tkv.Ellipse(100, 100, 20, 8, angle=30),
    tkv.Point(50, 60),
    tkv.Circle(-50, -50, 3, name="outside"),
]


@pytest.fixture
def records(rng):
    counts = poisson(rng, 2.0)
    return {
        "measurements": tkv.measure(counts, REGIONS, confidence=0.9),
        "profile": tkv.profile(counts, tkv.Line(-5, 10, 600.5, 300.25, width=3)),
    }


def record_fields(value):
    """What a measurement or a profile holds, compared without its __eq__."""
    if isinstance(value, tkv.Profile):
        return [getattr(value, name).tobytes() for name in
                ("distance", "x", "y", "pixels", "photons", "mean")]
    return list(value.as_dict().items())


@pytest.mark.parametrize("protocol", PROTOCOLS)
def test_measurements_and_profiles_pickle_and_copy_as_values(records, protocol):
    values = records["measurements"] + [records["profile"]]
    for value in values:
        for restored in (pickle.loads(pickle.dumps(value, protocol=protocol)), copy.copy(value),
                         copy.deepcopy(value)):
            assert type(restored) is type(value) and restored is not value
            assert record_fields(restored) == record_fields(value)
            assert restored == value and not restored != value
            assert repr(restored) == repr(value)
    assert records["measurements"][0] != records["measurements"][1]
    assert records["measurements"][0] != records["profile"]
    restored = copy.deepcopy(records["profile"])
    assert not np.shares_memory(restored.photons, records["profile"].photons)
    restored.photons[0] += 1
    assert restored != records["profile"]
    for value in values:
        with pytest.raises(TypeError):
            hash(value)


# A state as unpickling hands it to __setstate__, with one field wrong.
GOOD_MEASUREMENT = (1, "spot", "box", False, 10, 20, 20 ** 0.5, 5, 2.0, 7, 3.5, 4.5, 12.0, 5.0,
                    40, 50, 0.6827)
BAD_RECORD_STATES = {
    "region 0": (tkv.Measurement, (0,) + GOOD_MEASUREMENT[1:], "region"),
    "name of bytes": (tkv.Measurement, (1, b"spot") + GOOD_MEASUREMENT[2:], "name"),
    "shape unknown": (tkv.Measurement, (1, "spot", "cube") + GOOD_MEASUREMENT[3:], "shape"),
    "background None": (tkv.Measurement, GOOD_MEASUREMENT[:3] + (None,) + GOOD_MEASUREMENT[4:],
                        "background"),
    "negative pixels": (tkv.Measurement, GOOD_MEASUREMENT[:4] + (-1,) + GOOD_MEASUREMENT[5:],
                        "pixels"),
    "net without its error": (tkv.Measurement,
                              GOOD_MEASUREMENT[:13] + (None,) + GOOD_MEASUREMENT[14:], "net"),
    "confidence 1": (tkv.Measurement, GOOD_MEASUREMENT[:16] + (1.0,), "confidence"),
    "too few fields": (tkv.Measurement, GOOD_MEASUREMENT[:5], "a tkv.Measurement state"),
    "profile of lists": (tkv.Profile, ([0], [0.0], [0.0], [0], [0], [0.0]), "distance"),
    "profile arrays of two lengths": (tkv.Profile, "y short", "y"),
    "profile photons of floats": (tkv.Profile, "photons float", "photons"),
}


@pytest.mark.parametrize("cls, state, field", BAD_RECORD_STATES.values(),
                         ids=BAD_RECORD_STATES.keys())
def test_tampered_record_states_are_refused_naming_the_field(cls, state, field):
    if isinstance(state, str):
        # A real profile's state with one array changed.
        good = tkv.profile(np.ones((480, 640), np.uint16), tkv.Line(10, 10, 20, 10)).__reduce__()[2]
        names = ["distance", "x", "y", "pixels", "photons", "mean"]
        changed = list(good)
        name, change = state.split()
        i = names.index(name)
        changed[i] = changed[i][:-1] if change == "short" else changed[i].astype(np.float64)
        state = tuple(changed)
    value = cls.__new__(cls)
    with pytest.raises((TypeError, ValueError), match=f"^{field}"):
        value.__setstate__(state)
    with pytest.raises(TypeError, match="not initialised"):
        repr(value)


class _Restored:
    """Pickles as an object of `cls` made by __new__ and given `state` (at
    protocol 1, where a pickle of one class may make another)."""

    def __init__(self, cls, state):
        self.cls, self.state = cls, state

    def __reduce__(self):
        return copyreg.__newobj__, (self.cls,), self.state


def test_a_measurement_comes_back_from_its_fields():
    restored = pickle.loads(pickle.dumps(_Restored(tkv.Measurement, GOOD_MEASUREMENT), 1))
    assert (restored.region, restored.name, restored.shape, restored.pixels) == (1, "spot", "box", 10)
    assert (restored.net, restored.net_error, restored.confidence) == (12.0, 5.0, 0.6827)
    assert restored.background_expected == 40 * 10 / 50  # N_bg * A / A_bg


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
        # Regions travel to the worker and measurements come back.
        measured = client.submit(
            lambda path, regions: tkv.measure(tkv.read(path).counts, regions), one, REGIONS
        ).result(timeout=120)
    assert isinstance(image, tkv.Image) and isinstance(subtraction, tkv.Subtraction)
    assert image == tkv.read(one) and image.header == header
    assert subtraction == tkv.subtract(tkv.read(one).counts, tkv.read(two).counts, 5)
    assert measured == tkv.measure(tkv.read(one).counts, REGIONS)
