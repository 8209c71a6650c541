"""Regions, measurements, histograms and profiles: against plain numpy
computations of the pixel rule and the formulas, and against tkvtool."""

import csv
import io
import math
import os
import subprocess

import numpy as np
import pytest

import tkv
from conftest import SHAPE, poisson, run_tkvtool, scattered, tkvtool_path

# The image coordinates of each array element: x from the left, y from the
# bottom row up (array row 0 is y = 480).
X = np.arange(1, 641, dtype=np.float64)[None, :]
Y = np.arange(480, 0, -1, dtype=np.float64)[:, None]


def literal_box(cx, cy, w, h):
    """x0 <= x < x1 and y0 < y <= y1 for the pixel centres."""
    x0, x1, y0, y1 = cx - w / 2, cx + w / 2, cy - h / 2, cy + h / 2
    return (x0 <= X) & (X < x1) & (y0 < Y) & (Y <= y1)


def literal_circle(cx, cy, r):
    """The centres strictly inside: (x - xc)^2 + (y - yc)^2 < r^2."""
    return (X - cx) ** 2 + (Y - cy) ** 2 < r * r


def literal_polygon(points):
    """Even-odd: count the edges with y1 < y <= y2 or y2 < y <= y1 right of x,
    compared by cross-multiplying (exact for points on a half-pixel grid)."""
    inside = np.zeros(SHAPE, bool)
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        crosses = ((ay < Y) & (Y <= by)) | ((by < Y) & (Y <= ay))
        left, right = (X - ax) * (by - ay), (Y - ay) * (bx - ax)
        right_of_x = left < right if by > ay else left > right
        inside ^= crosses & right_of_x
    return inside


MASK_CASES = [
    (tkv.Box(10.5, 10.5, 4, 4), literal_box(10.5, 10.5, 4, 4)),
    (tkv.Box(10, 10, 4, 4), literal_box(10, 10, 4, 4)),
    (tkv.Box(0.5, 0.5, 3, 2), literal_box(0.5, 0.5, 3, 2)),
    (tkv.Box(320, 240, 6, 2, angle=90), literal_box(320, 240, 2, 6)),
    (tkv.Box(320.5, 240.5, 1e6, 1e6), np.ones(SHAPE, bool)),
    (tkv.Box(5, 5, 0, 3), np.zeros(SHAPE, bool)),
    (tkv.Circle(10, 10, 5), literal_circle(10, 10, 5)),
    (tkv.Circle(639.5, 3, 7.25), literal_circle(639.5, 3, 7.25)),
    (tkv.Circle(-100, -100, 50), np.zeros(SHAPE, bool)),
    (tkv.Polygon([(2, 2), (6, 2), (2, 6)]), literal_polygon([(2, 2), (6, 2), (2, 6)])),
    (
        tkv.Polygon([(10, 10), (13, 10), (13, 16), (16, 16), (16, 10), (19, 10), (19, 19), (10, 19)]),
        literal_polygon(
            [(10, 10), (13, 10), (13, 16), (16, 16), (16, 10), (19, 10), (19, 19), (10, 19)]
        ),
    ),
    (tkv.Line(10, 5, 20, 5, width=3), literal_box(15, 5, 11, 3)),
    # No length: one step, its one sample on pixel [5, 5].
    (tkv.Line(5, 5, 5, 5), literal_box(5, 5, 1, 1)),
    (tkv.Line(5, 5, 50, 5, width=0), np.zeros(SHAPE, bool)),
]


@pytest.mark.parametrize("region, expected", MASK_CASES, ids=lambda v: repr(v)[:40])
def test_masks_follow_the_pixel_rule(region, expected):
    mask = tkv.region_mask(region)
    assert mask.dtype == np.bool_ and mask.shape == SHAPE
    assert np.array_equal(mask, expected), np.argwhere(mask != expected)[:5]


def random_polygon(rng, n, size):
    left, top = rng.integers(-100, 700), rng.integers(-100, 540)
    return [(left + rng.integers(0, 2 * size) / 2, top + rng.integers(0, 2 * size) / 2) for _ in range(n)]


def test_random_polygons_follow_the_even_odd_rule(rng):
    for _ in range(40):
        points = random_polygon(rng, int(rng.integers(3, 12)), 80)
        assert np.array_equal(tkv.region_mask(tkv.Polygon(points)), literal_polygon(points)), points


def plain_measurement(counts, mask):
    """Every value of a measurement, computed plainly with numpy and Python."""
    values = counts[mask].astype(np.int64)
    pixels, photons = int(mask.sum()), int(values.sum())
    ys, xs = np.nonzero(mask)
    sum_x = int(((xs + 1) * values).sum())
    sum_y = int(((480 - ys) * values).sum())
    return {
        "pixels": pixels,
        "photons": photons,
        "photons_error": math.sqrt(photons),
        "nonzero": int((values != 0).sum()),
        "mean": photons / pixels if pixels else None,
        "max": int(values.max()) if pixels else None,
        "centroid_x": sum_x / photons if photons else None,
        "centroid_y": sum_y / photons if photons else None,
    }


def net_by_the_formula(source, background):
    """N_src - N_bg * A, sqrt(N_src + N_bg * A**2), A = A_src / A_bg; the net
    as Python divides whole numbers, to the nearest float."""
    if background["pixels"] == 0:
        return None, None
    scale = source["pixels"] / background["pixels"]
    return (
        (source["photons"] * background["pixels"] - background["photons"] * source["pixels"])
        / background["pixels"],
        math.sqrt(source["photons"] + background["photons"] * scale * scale),
    )


@pytest.fixture
def image(rng):
    counts = scattered(rng, 60000)
    counts[200:260, 300:380] += poisson(rng, 40.0)[200:260, 300:380]
    counts[230, 319] = 65535
    return counts


def test_measure_gives_every_value_of_a_plain_computation(image, rng):
    regions = [
        tkv.Box(320.5, 240.5, 100, 50, name="spot"),
        tkv.Circle(100, 100, 20.5, background=True),
        tkv.Polygon(random_polygon(rng, 7, 120)),
        tkv.Box(-5, 400, 30, 30),
        tkv.Circle(600, 10, 0),
        tkv.Box(500, 300, 40, 40, background=True),
    ]
    literal = [
        literal_box(320.5, 240.5, 100, 50),
        literal_circle(100, 100, 20.5),
        literal_polygon(regions[2].points),
        literal_box(-5, 400, 30, 30),
        np.zeros(SHAPE, bool),
        literal_box(500, 300, 40, 40),
    ]
    background = plain_measurement(image, literal[1] | literal[5])
    results = tkv.measure(image, regions)
    assert [m.region for m in results] == [1, 2, 3, 4, 5, 6]
    for region, mask, m in zip(regions, literal, results):
        expected = plain_measurement(image, mask)
        got = m.as_dict()
        assert {k: got[k] for k in expected} == expected
        assert (m.name, m.shape, m.background) == (region.name, region.shape, region.background)
        net, error = (None, None) if region.background else net_by_the_formula(expected, background)
        assert (m.net, m.net_error) == (net, error)


def test_net_on_worked_numbers():
    counts = np.zeros(SHAPE, np.uint16)
    counts[40:50, 40:50] = 5  # 100 pixels, 500 photons: x 41..50, y 431..440
    counts[100:120, 100:120] = 2  # 400 pixels, 800 photons: x 101..120, y 361..380
    source, sky = tkv.measure(
        counts, [tkv.Box(45.5, 435.5, 10, 10), tkv.Box(110.5, 370.5, 20, 20, background=True)]
    )
    assert (source.photons, sky.photons) == (500, 800)
    assert source.net == 300.0 and source.net_error == math.sqrt(550)
    assert sky.net is None and sky.net_error is None


def test_measure_takes_one_region_and_refuses_other_things(image):
    (m,) = tkv.measure(image, tkv.Circle(320, 240, 10))
    assert m.net is None and m.pixels > 0
    with pytest.raises(TypeError, match="expected a tkv.Box"):
        tkv.measure(image, [tkv.Circle(1, 1, 1), (1, 2, 3)])
    with pytest.raises(TypeError):
        tkv.measure(image, "circle(1,2,3)")
    with pytest.raises(ValueError, match="shape"):
        tkv.measure(image.astype(np.int32), [tkv.Circle(1, 1, 1)])


def test_histogram_is_the_count_of_every_count(image):
    histogram = tkv.histogram(image)
    assert histogram.dtype == np.int64
    assert np.array_equal(histogram, np.bincount(image.ravel()))
    assert np.array_equal(tkv.histogram(np.zeros(SHAPE, np.uint16)), [307200])


def test_profile_of_a_row_is_the_mean_of_the_rows_across(image):
    line = tkv.Line(10, 100, 600, 100)
    p = tkv.profile(image, line, width=3)
    assert len(p) == 591
    assert np.array_equal(p.distance, np.arange(591))
    assert np.array_equal(p.x, np.arange(10, 601)) and np.all(p.y == 100)
    rows = image[379:382, 9:600].astype(np.int64)  # y 101, 100, 99
    assert np.array_equal(p.photons, rows.sum(axis=0))
    assert np.all(p.pixels == 3)
    assert np.array_equal(p.mean, rows.sum(axis=0) / 3)
    # The line's own width when none is given; no pixels give NaN.
    assert np.array_equal(tkv.profile(image, line).photons, image[380, 9:600])
    empty = tkv.profile(image, tkv.Line(1, 1, 5, 1, width=0))
    assert np.all(empty.pixels == 0) and np.all(np.isnan(empty.mean))
    with pytest.raises(TypeError, match="tkv.Line"):
        tkv.profile(image, tkv.Box(1, 1, 2, 2))
    with pytest.raises(ValueError, match="width"):
        tkv.profile(image, line, width=-1)
    with pytest.raises(TypeError):
        tkv.profile(image, line, width="wide")


def tkvtool_text(value):
    """How tkvtool writes a value: repr's digits, no '.0' on whole numbers,
    empty for None."""
    if value is None:
        return ""
    if isinstance(value, str):
        return value
    text = repr(value)
    return text[:-2] if text.endswith(".0") else text


REGION_FILE = """# Region file format: DS9 version 4.1
image
box(320.5,240.5,100,50,0) # text={spot, "bright"}
circle(100,100,20) # background
polygon(10,10,60,15,35,50,20,30)
image;box(600,400,31.5,20,33) # text={turned}
line(20,400,600,420)
# projection(5,5,300,200,4.5)
circle(-50,-50,3) # text={outside}
"""


def test_same_numbers_as_tkvtool_to_the_last_digit(tmp_path, image, rng):
    paths = [tmp_path / "one.tkv", tmp_path / "two.tkv"]
    images = [image, poisson(rng, 0.3)]
    for path, counts in zip(paths, images):
        tkv.write(path, counts)
    (tmp_path / "r.reg").write_text(REGION_FILE)
    regions = tkv.read_regions(tmp_path / "r.reg")
    assert len(regions) == 7 and regions[5] == tkv.Line(5, 5, 300, 200, width=4.5)

    out = run_tkvtool("measure", *paths, "--regions", tmp_path / "r.reg")
    rows = list(csv.reader(io.StringIO(out)))
    header = rows[0]
    assert header[12:14] == ["net", "net_error"]
    lines = iter(rows[1:])
    for path, counts in zip(paths, images):
        for m in tkv.measure(counts, regions):
            line = dict(zip(header, next(lines)))
            assert line.pop("file") == str(path)
            values = m.as_dict()
            del values["background"]
            expected = {k: tkvtool_text(v) for k, v in values.items()}
            if m.background_expected is not None and m.li_ma is None:
                expected["li_ma"] = "n/a"  # too few counts for Li & Ma
            assert line == expected, m.region
    assert next(lines, None) is None


def test_histogram_and_profile_as_tkvtool_prints_them(tmp_path, image):
    path = tmp_path / "one.tkv"
    tkv.write(path, image)
    lines = run_tkvtool("histogram", path).splitlines()
    assert lines[0] == "count,pixels"
    assert lines[1:] == [f"{c},{n}" for c, n in enumerate(tkv.histogram(image))]

    line = tkv.Line(600.25, 470, 3, 0.5, width=2.5)
    out = run_tkvtool("profile", path, "--line", "600.25,470,3,.5", "--width", "2.5")
    rows = list(csv.reader(io.StringIO(out)))
    assert rows[0] == ["distance", "x", "y", "pixels", "photons", "mean"]
    p = tkv.profile(image, line)
    assert len(rows) == len(p) + 1
    for row, k in zip(rows[1:], range(len(p))):
        mean = None if math.isnan(p.mean[k]) else float(p.mean[k])
        expected = [float(p.distance[k]), float(p.x[k]), float(p.y[k]), p.pixels[k], p.photons[k],
                    mean]
        assert row == [tkvtool_text(v if isinstance(v, float) or v is None else int(v)) for v in expected]


def test_region_files_round_trip(tmp_path, rng):
    regions = [
        tkv.Box(float(rng.uniform(-900, 900)), 1 / 3, 0.1, 1e-7, angle=-33.3, name="星 #1"),
        tkv.Circle(1, 2, 3, name='say "}"', background=True),
        tkv.Polygon(rng.uniform(-1000, 1000, (9, 2))),
        tkv.Line(1, 2, 3, 4),
        tkv.Line(1, 2, 3, 4, width=0.3, name="cut"),
    ]
    path = tmp_path / "out.reg"
    tkv.write_regions(path, regions)
    assert tkv.read_regions(path) == regions
    assert tkv.read_regions(os.fsencode(path)) == regions


@pytest.mark.parametrize(
    "text, line, message",
    [
        ("image\nfk5;circle(1,2,3)\n", 2, "coordinate system 'fk5' is not supported"),
        ("circle(1,2,3)\nellipse(1,2,3,0,0)\n", 2, "a radius must be above 0"),
        ("circle(1,2,3)\nannulus(1,2,3)\n", 2, "annulus takes 4 or more numbers"),
        ("circle(1,2)\n", 1, "circle takes 3 numbers"),
        ("circle(1,2,-3)\n", 1, "negative"),
        ("import os\n", 1, "is not a region"),
        ("circle(1,2,3)\n\x00\x01\x02", 2, "binary data"),
    ],
)
def test_bad_region_files_name_their_line(tmp_path, text, line, message):
    path = tmp_path / "bad.reg"
    path.write_bytes(text.encode())
    with pytest.raises(tkv.RegionFileError, match=message) as caught:
        tkv.read_regions(path)
    assert caught.value.line == line and caught.value.filename == str(path)
    assert isinstance(caught.value, ValueError)


def test_region_file_errors_of_the_file_itself(tmp_path):
    with pytest.raises(tkv.IoError) as caught:
        tkv.read_regions(tmp_path / "none.reg")
    assert caught.value.errno == 2
    with pytest.raises(tkv.IoError):
        tkv.read_regions(tmp_path)
    with pytest.raises(tkv.RegionFileError, match="larger than 8388608 bytes") as too_large:
        tkv.read_regions("/dev/zero")
    assert too_large.value.line == 0
    with pytest.raises(tkv.IoError) as folder:
        tkv.write_regions(tmp_path, [tkv.Circle(1, 2, 3)])
    assert folder.value.errno == 5


@pytest.mark.parametrize(
    "make, message",
    [
        (lambda: tkv.Circle(1, 2, -1), "negative"),
        (lambda: tkv.Box(1, 2, float("nan"), 1), "finite"),
        (lambda: tkv.Box(1, 2, 3, 4, angle=float("inf")), "finite"),
        (lambda: tkv.Line(1, 2, 3, 2e6), "beyond"),
        (lambda: tkv.Polygon([(1, 2), (3, 4)]), "3 vertices"),
        (lambda: tkv.Circle(1, 2, 3, name="a\nb"), "control"),
        (lambda: tkv.Circle(1, 2, 3, name="} \" '"), "not all of"),
    ],
)
def test_bad_regions_raise_value_error(make, message):
    with pytest.raises(ValueError, match=message):
        make()


def test_names_and_background_can_change():
    region = tkv.Circle(1, 2, 3)
    region.name, region.background = "sky", True
    assert region == tkv.Circle(1, 2, 3, name="sky", background=True)
    with pytest.raises(ValueError):
        region.name = "tab\there"
    assert region.name == "sky"
    assert repr(region) == "tkv.Circle(1, 2, 3, name='sky', background=True)"
