"""Our region files and exported FITS against astropy-regions: the regions a
file written here holds, read by regions' own DS9 parser and masked with
mode='center' on the FITS data tkv.export wrote, give the photons that
tkv.measure and tkvtool measure give, region by region."""

import csv
import io
import warnings

import numpy as np
import pytest
import regions
from astropy.io import fits

import tkv
from conftest import SHAPE, poisson, run_tkvtool

# astropy-regions (python3-regions) is an independent reading of the same
# file: its masks are what the file means to a user who never ran this program.


def off_grid(rng, low, high):
    """A coordinate that is neither a pixel centre nor a pixel edge, so that
    no pixel centre lies on the edge of a box or a polygon through it."""
    value = rng.uniform(low, high)
    return float(np.floor(value)) + 0.05 + 0.4 * float(rng.uniform())


def random_regions(rng, count):
    """Regions of every measured kind: boxes (turned or not) and polygons off
    the grid, round shapes anywhere, grid-aligned ones included (round shapes
    hold the centres strictly inside, as regions' 'center' mode does)."""
    made = []
    for i in range(count):
        kind = i % 8
        x, y = off_grid(rng, -20, 660), off_grid(rng, -20, 500)
        if kind == 0:
            made.append(tkv.Box(x, y, rng.uniform(1, 90), rng.uniform(1, 90)))
        elif kind == 1:
            made.append(tkv.Box(x, y, rng.uniform(1, 90), rng.uniform(1, 90),
                                angle=rng.uniform(-360, 360)))
        elif kind == 2:
            vertices = [(x + rng.uniform(-60, 60), y + rng.uniform(-60, 60))
                        for _ in range(int(rng.integers(3, 9)))]
            made.append(tkv.Polygon(vertices))
        elif kind == 3:
            made.append(tkv.Circle(x, y, rng.uniform(0.3, 60)))
        elif kind == 4:
            # On the grid: centres whole or half, radii whole or half.
            made.append(tkv.Circle(round(x * 2) / 2, round(y * 2) / 2,
                                   int(rng.integers(1, 80)) / 2))
        elif kind == 5:
            made.append(tkv.Ellipse(x, y, rng.uniform(0.5, 60), rng.uniform(0.5, 60),
                                    angle=rng.uniform(-180, 180)))
        elif kind == 6:
            inner = rng.uniform(0, 40)
            made.append(tkv.Annulus(x, y, inner, inner + rng.uniform(0.5, 40)))
        else:
            outer = int(rng.integers(2, 60)) / 2
            made.append(tkv.Annulus(round(x), round(y), int(rng.integers(1, 2 * outer)) / 4,
                                    outer))
    return made


@pytest.fixture
def image(rng):
    return poisson(rng, 3.0)


def astropy_sums(region_file, data):
    """Photons in each region of a DS9 file as astropy-regions masks them on
    FITS data (rows bottom first, as DS9's image y counts)."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # regions' notes on the properties it drops
        shapes = regions.Regions.read(str(region_file), format="ds9")
    sums = []
    for shape in shapes:
        mask = shape.to_mask(mode="center").to_image(data.shape)
        sums.append(0 if mask is None else int((mask * data).sum()))
    return sums


def test_astropy_regions_measure_what_we_measure(tmp_path, rng, image):
    made = random_regions(rng, 400)
    region_file, fits_file, tkv_file = tmp_path / "r.reg", tmp_path / "i.fits", tmp_path / "i.tkv"
    tkv.write_regions(region_file, made)
    tkv.export(fits_file, image)
    tkv.write(tkv_file, image)
    data = fits.getdata(fits_file).astype(np.int64)
    assert np.array_equal(data[::-1], image), "the FITS rows run bottom first"

    expected = astropy_sums(region_file, data)
    ours = [m.photons for m in tkv.measure(image, made)]
    differ = [(i, repr(made[i]), ours[i], expected[i])
              for i in range(len(made)) if ours[i] != expected[i]]
    assert differ == []

    rows = list(csv.DictReader(io.StringIO(run_tkvtool("measure", tkv_file, "--regions",
                                                       region_file))))
    assert [int(row["photons"]) for row in rows] == expected


def test_a_point_holds_the_pixel_under_it(tmp_path, rng, image):
    points = [tkv.Point(off_grid(rng, 1, 640), off_grid(rng, 1, 480)) for _ in range(50)]
    # regions has no mask for a point: the pixel under (x, y) is the one whose
    # square holds it, column round(x), image row round(y).
    expected = [int(image[480 - round(p.y), round(p.x) - 1]) for p in points]
    assert [m.photons for m in tkv.measure(image, points)] == expected
    assert [m.pixels for m in tkv.measure(image, points)] == [1] * len(points)


def test_masks_are_astropys_pixel_for_pixel(tmp_path, rng):
    made = random_regions(rng, 80)
    region_file = tmp_path / "r.reg"
    tkv.write_regions(region_file, made)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        shapes = regions.Regions.read(str(region_file), format="ds9")
    assert len(shapes) == len(made)
    for region, shape in zip(made, shapes):
        theirs = shape.to_mask(mode="center").to_image(SHAPE)
        theirs = np.zeros(SHAPE, bool) if theirs is None else theirs[::-1].astype(bool)
        ours = tkv.region_mask(region)
        assert np.array_equal(ours, theirs), (repr(region), np.argwhere(ours != theirs)[:5])
