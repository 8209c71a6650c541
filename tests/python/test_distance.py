"""The search distance of tkv.subtract: one default and one largest value for
the module, tkvtool and the window, and clear errors for anything else."""

import numpy as np
import pytest

import tkv
from conftest import SHAPE, run_tkvtool, scattered

ZERO = np.zeros(SHAPE, np.uint16)


def test_default_and_largest_distance_are_the_programs(tmp_path, rng):
    assert (tkv.DEFAULT_SEARCH_DISTANCE, tkv.MAX_SEARCH_DISTANCE) == (10, 200)
    assert tkv.offsets(tkv.MAX_SEARCH_DISTANCE).shape == (125_629, 2)
    counts1, counts2 = scattered(rng, 20_000), scattered(rng, 20_000)
    default = tkv.subtract(counts1, counts2)
    named = tkv.subtract(counts1, counts2, tkv.DEFAULT_SEARCH_DISTANCE)
    assert np.array_equal(default.counts, named.counts)
    assert default.unsubtracted == named.unsubtracted
    # tkvtool diff without --distance subtracts at the same default.
    one, two = tmp_path / "one.tkv", tmp_path / "two.tkv"
    tkv.write(one, counts1)
    tkv.write(two, counts2)
    line = run_tkvtool("diff", one, two, "--output", tmp_path / "out.tkv")
    assert f"unsubtracted={default.unsubtracted} " in line


@pytest.mark.parametrize("distance", [0, 10, 200, np.int64(10), np.uint8(200)])
def test_integers_in_range_are_accepted(distance):
    assert tkv.subtract(ZERO, ZERO, distance).scans == 1


# distance -> (error, words the message holds)
BAD_DISTANCES = {
    "2**63": (2**63, ValueError, ["distance", "0..200", "more than 64 bits"]),
    "-(2**70)": (-(2**70), ValueError, ["distance", "0..200", "negative"]),
    "201": (201, ValueError, ["distance", "0..200", "201"]),
    "-1": (-1, ValueError, ["distance", "0..200", "-1"]),
    "10.0": (10.0, TypeError, ["distance", "integer", "float"]),
    "'10'": ("10", TypeError, ["distance", "integer", "str"]),
    "True": (True, TypeError, ["distance", "integer", "bool"]),
    "False": (False, TypeError, ["distance", "integer", "bool"]),
    "None": (None, TypeError, ["distance", "integer", "NoneType"]),
}


@pytest.mark.parametrize("case", BAD_DISTANCES.values(), ids=BAD_DISTANCES.keys())
def test_bad_distances_are_named_and_never_show_the_arrays(case):
    distance, error, words = case
    counts = np.full(SHAPE, 7, np.uint16)
    with pytest.raises(error) as raised:
        tkv.subtract(counts, counts, distance)
    message = str(raised.value)
    assert all(word in message for word in words), message
    # Neither the arrays nor the rest of the call are shown.
    assert "array" not in message and "7, 7" not in message and len(message) < 120, message
    with pytest.raises(error):
        tkv.subtract(counts, counts, distance=distance)
