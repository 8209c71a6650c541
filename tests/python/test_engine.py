"""Subtraction, sum, statistics, rendering and offsets: the same results as
tkvtool on the same files, and the cases whose answer is known by hand."""

import numpy as np
import pytest

import tkv
from conftest import SHAPE, poisson, run_tkvtool, scattered


def plane_with(*photons):
    """An image holding the given photons, each (x, y, count), 1-based."""
    counts = np.zeros(SHAPE, np.uint16)
    for x, y, count in photons:
        counts[y - 1, x - 1] = count
    return counts


@pytest.mark.parametrize("distance", [0, 1, 10, 200])
def test_subtract_equals_tkvtool_diff(tmp_path, pair, distance):
    path1, path2 = pair
    expected = tmp_path / "tool.tkv"
    line = run_tkvtool("diff", path1, path2, "--distance", distance, "--output", expected)

    image1, image2 = tkv.read(path1), tkv.read(path2, keep_header=False)
    result = tkv.subtract(image1.counts, image2.counts, distance=distance)
    ours = tmp_path / "ours.tkv"
    tkv.write(ours, result.counts, image1.header)

    assert ours.read_bytes() == expected.read_bytes()
    nonzero, total = tkv.stats(result.counts)
    assert line.split() == [
        f"scans={result.scans}",
        f"unsubtracted={result.unsubtracted}",
        f"nonzero={nonzero}",
        f"total={total}",
    ]


def test_add_and_stats_equal_tkvtool(tmp_path, pair):
    path1, path2 = pair
    expected = tmp_path / "tool.tkv"
    line = run_tkvtool("sum", path1, path2, "--output", expected)
    image1 = tkv.read(path1)
    total = tkv.add(image1.counts, tkv.read(path2).counts)
    ours = tmp_path / "ours.tkv"
    tkv.write(ours, total, image1.header)
    assert ours.read_bytes() == expected.read_bytes()
    nonzero, photons = tkv.stats(total)
    assert line.split() == [f"nonzero={nonzero}", f"total={photons}"]
    assert run_tkvtool("stats", path1).split() == [
        "nonzero={}".format(*tkv.stats(image1.counts)),
        "total={1}".format(*tkv.stats(image1.counts)),
    ]


def test_offsets_equal_tkvtool_table():
    lines = run_tkvtool("table", 20).splitlines()
    table = np.array([line.split() for line in lines[1:]], np.int32)
    assert lines[0] == "count=1257"
    assert np.array_equal(tkv.offsets(20), table)


def test_offsets_nearest_first_in_the_fixed_tie_order():
    assert tkv.offsets(2).tolist() == [
        [0, 0], [1, 0], [-1, 0], [0, 1], [0, -1],
        [1, 1], [-1, 1], [1, -1], [-1, -1],
        [2, 0], [-2, 0], [0, 2], [0, -2],
    ]
    # (4, 3) and (5, 0) are both 5 away; the pair with the smaller c comes first.
    assert tkv.offsets(5)[69:81].tolist()[::4] == [[4, 3], [3, 4], [5, 0]]


# (image 1, image 2, distance) -> (what is left, scans, unsubtracted)
SUBTRACTION_CASES = {
    "image 2 empty": (plane_with((5, 5, 3)), plane_with(), 10, plane_with((5, 5, 3)), 1, 0),
    "image 1 empty": (plane_with(), plane_with((7, 2, 4), (1, 1, 1)), 10, plane_with(), 5, 5),
    "two scans take both neighbours": (
        plane_with((10, 10, 1), (11, 10, 1)), plane_with((10, 10, 2)), 1, plane_with(), 3, 0),
    "the earlier row wins": (
        plane_with((10, 10, 1)), plane_with((10, 9, 1), (10, 11, 1)), 1, plane_with(), 2, 1),
    "out of reach at 1": (plane_with((1, 1, 1)), plane_with((3, 1, 1)), 1, plane_with((1, 1, 1)), 2, 1),
    "within reach at 2": (plane_with((1, 1, 1)), plane_with((3, 1, 1)), 2, plane_with(), 2, 0),
}


@pytest.mark.parametrize("case", SUBTRACTION_CASES.values(), ids=SUBTRACTION_CASES.keys())
def test_subtraction_cases(case):
    counts1, counts2, distance, left, scans, unsubtracted = case
    result = tkv.subtract(counts1, counts2, distance)
    assert (result.scans, result.unsubtracted) == (scans, unsubtracted)
    assert np.array_equal(result.counts, left)


def test_distance_zero_is_the_pixelwise_difference_cut_at_zero(rng):
    a, b = poisson(rng, 2.0), poisson(rng, 2.0)
    result = tkv.subtract(a, b, 0)
    a32, b32 = a.astype(np.int64), b.astype(np.int64)
    assert np.array_equal(result.counts, np.maximum(a32 - b32, 0))
    assert result.unsubtracted == np.maximum(b32 - a32, 0).sum()


def test_photons_balance_after_a_full_run(rng):
    a, b = scattered(rng, 30_000), poisson(rng, 0.5)
    result = tkv.subtract(a, b, 10)
    assert result.scans == b.max() + 1
    assert tkv.stats(result.counts)[1] == (
        tkv.stats(a)[1] - tkv.stats(b)[1] + result.unsubtracted)


def test_add_saturates():
    summed = tkv.add(plane_with((1, 1, 40000), (2, 1, 65535), (3, 1, 7)),
                     plane_with((1, 1, 30000), (2, 1, 1), (3, 1, 5)))
    assert summed.dtype == np.uint16
    assert summed[0, :4].tolist() == [65535, 65535, 12, 0]


def test_stats_counts_pixels_and_photons():
    assert tkv.stats(plane_with((1, 1, 65535), (640, 480, 2))) == (2, 65537)
    assert tkv.stats(np.full(SHAPE, 65535, np.uint16)) == (307_200, 307_200 * 65535)


@pytest.mark.parametrize(
    "count, shifter, intensity",
    [(1, 1, 128), (2, 1, 255), (15, 4, 240), (16, 4, 255), (127, 7, 254), (255, 8, 255),
     (2, 9, 1), (511, 9, 255), (16, 12, 1), (256, 16, 1), (65535, 16, 255)],
)
def test_render_scales_counts_by_the_shifter(count, shifter, intensity):
    picture = tkv.render(plane_with((1, 1, count)), shifter, "black", "bw")
    assert picture[0, 0].tolist() == [intensity] * 3


@pytest.mark.parametrize(
    "background, color, rgb_of_zero, rgb_of_128",
    [("white", "bw", [255, 255, 255], [128, 128, 128]),
     ("white", "blue", [255, 255, 255], [0, 0, 128]),
     ("black", "bw", [0, 0, 0], [128, 128, 128]),
     ("black", "blue", [0, 0, 0], [0, 0, 128])],
)
def test_render_colours_in_rgb_order(background, color, rgb_of_zero, rgb_of_128):
    picture = tkv.render(plane_with((640, 1, 128), (5, 5, 1)), 8, background, color)
    assert picture.dtype == np.uint8 and picture.shape == (480, 640, 3)
    assert picture[0, 639].tolist() == rgb_of_128  # [640, 1] is the top-right pixel
    assert picture[4, 4].tolist() == ([1, 1, 1] if color == "bw" else [0, 0, 1])
    assert picture[479, 0].tolist() == rgb_of_zero
