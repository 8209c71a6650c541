"""Which pixels regions hold and what profiles sample, against the tools users
check them with: astropy-regions' masks in mode 'center' on the FITS layout
(rows from the bottom) and scikit-image's profile_line. Also Ctrl-C during
long pixel work."""

import os
import signal
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import tkv
from conftest import SHAPE

regions = pytest.importorskip("regions")
from regions import (  # noqa: E402
    CircleAnnulusPixelRegion,
    CirclePixelRegion,
    EllipsePixelRegion,
    PixCoord,
)
import astropy.units as u  # noqa: E402
from skimage.measure import profile_line  # noqa: E402


def astropy_mask(region):
    """The region's mode='center' mask on the FITS array (row 0 = y 1),
    turned to file order (row 0 = y 480) as tkv.region_mask gives it."""
    mask = region.to_mask(mode="center").to_image(SHAPE)
    if mask is None:
        return np.zeros(SHAPE, bool)
    return np.flipud(mask.astype(bool))


def pixel(x, y):
    """DS9's image (x, y) as astropy's zero-based pixel coordinates."""
    return PixCoord(x - 1, y - 1)


def random_circles(rng, n):
    """Anywhere, on the pixel grid (whole and half pixels, as the window
    snaps them) with whole and half radii, and tiny ones."""
    circles = []
    for i in range(n):
        kind = i % 4
        if kind == 0:
            circles.append((rng.uniform(-20, 660), rng.uniform(-20, 500), rng.uniform(0.05, 80)))
        elif kind == 1:
            circles.append((rng.integers(-40, 1320) / 2, rng.integers(-40, 1000) / 2,
                            rng.integers(1, 160) / 2))
        elif kind == 2:
            circles.append((float(rng.integers(1, 641)), float(rng.integers(1, 481)),
                            float(rng.integers(1, 40))))
        else:
            circles.append((rng.integers(0, 2560) / 4, rng.integers(0, 1920) / 4,
                            rng.integers(1, 12) / 4))
    return circles


def test_circles_hold_what_astropy_regions_holds(rng):
    for x, y, r in random_circles(rng, 800):
        got = tkv.region_mask(tkv.Circle(x, y, r))
        want = astropy_mask(CirclePixelRegion(pixel(x, y), r))
        assert np.array_equal(got, want), (x, y, r, np.argwhere(got != want)[:4])


def test_a_drawn_circle_is_symmetric_about_its_centre():
    # circle(320,240,5): 69 pixels (the 3-4-5 centres on its edge are out),
    # and their centroid is the centre itself.
    mask = tkv.region_mask(tkv.Circle(320, 240, 5))
    assert mask.sum() == 69
    rows, columns = np.nonzero(mask)
    assert (columns + 1).mean() == 320 and (480 - rows).mean() == 240
    around = mask[235:246, 314:325]  # y 245..235, x 315..325
    assert around.sum() == 69
    assert np.array_equal(around, around[::-1, :]) and np.array_equal(around, around[:, ::-1])


def test_ellipses_and_annuli_hold_what_astropy_regions_holds(rng):
    for i in range(400):
        if i % 2:
            x, y = rng.uniform(-20, 660), rng.uniform(-20, 500)
            a, b, angle = rng.uniform(0.3, 60), rng.uniform(0.3, 60), rng.uniform(-400, 400)
        else:
            x, y = rng.integers(0, 1280) / 2, rng.integers(0, 960) / 2
            a, b = rng.integers(1, 100) / 2, rng.integers(1, 100) / 2
            angle = float(rng.choice([0, 90, 180, 270, -90, 45, 30, -360]))
        got = tkv.region_mask(tkv.Ellipse(x, y, a, b, angle=angle))
        want = astropy_mask(EllipsePixelRegion(pixel(x, y), 2 * a, 2 * b, angle=angle * u.deg))
        assert np.array_equal(got, want), ("ellipse", x, y, a, b, angle)

        inner = rng.integers(1, 60) / 2
        outer = inner + rng.integers(1, 60) / 2
        got = tkv.region_mask(tkv.Annulus(x, y, inner, outer))
        want = astropy_mask(CircleAnnulusPixelRegion(pixel(x, y), inner, outer))
        assert np.array_equal(got, want), ("annulus", x, y, inner, outer)


def random_lines(rng, n):
    """Anywhere (also reaching off the image), from pixel centres and edges,
    along the axes and the diagonals, with whole widths."""
    lines = []
    for i in range(n):
        kind = i % 4
        if kind == 0:
            ends = rng.uniform(-30, 670, 2), rng.uniform(-30, 510, 2)
            x1, x2, y1, y2 = ends[0][0], ends[0][1], ends[1][0], ends[1][1]
        elif kind == 1:
            x1, x2 = rng.integers(-20, 1300, 2) / 2
            y1, y2 = rng.integers(-20, 980, 2) / 2
        elif kind == 2:
            x1, y1 = float(rng.integers(1, 641)), float(rng.integers(1, 481))
            length = float(rng.integers(0, 300))
            dx, dy = [(1, 0), (0, 1), (-1, 0), (0, -1), (1, 1), (-1, 1), (1, -1), (-1, -1)][i % 8]
            x2, y2 = x1 + dx * length, y1 + dy * length
        else:
            x1, y1 = rng.uniform(1, 640), rng.uniform(1, 480)
            x2, y2 = x1 + rng.uniform(-3, 3), y1 + rng.uniform(-3, 3)
        lines.append((float(x1), float(y1), float(x2), float(y2), int(rng.integers(1, 10))))
    return lines


def skimage_profile(counts, x1, y1, x2, y2, width, reduce):
    return profile_line(counts, (480 - y1, x1 - 1), (480 - y2, x2 - 1), linewidth=width, order=0,
                        mode="constant", reduce_func=reduce)


def test_profiles_equal_scikit_images_profile_line(rng):
    counts = rng.poisson(3.0, SHAPE).astype(np.uint16)
    for x1, y1, x2, y2, width in random_lines(rng, 600):
        p = tkv.profile(counts, tkv.Line(x1, y1, x2, y2, width=width))
        photons = skimage_profile(counts, x1, y1, x2, y2, width, np.sum)
        mean = skimage_profile(counts, x1, y1, x2, y2, width, np.mean)
        where = (x1, y1, x2, y2, width)
        assert len(p) == len(photons), where
        assert np.array_equal(p.photons, photons), (where, np.argwhere(p.photons != photons)[:4])
        assert np.array_equal(p.mean, mean), where


# scikit-image's profile_line run in a child whose numpy leaves its AVX-512
# code alone: numpy's AVX-512 sine and cosine (Intel's SVML) differ from the C
# library's in the last bit, and where a sample falls exactly on a pixel's
# edge that bit decides the pixel. Without AVX-512 numpy uses the C library's,
# as tkv does.
REFERENCE_CHILD = textwrap.dedent(
    """
    import sys
    import numpy as np
    from skimage.measure import profile_line
    counts = np.load(sys.argv[1])
    lines = np.load(sys.argv[2])
    profiles = [profile_line(counts, (480 - y1, x1 - 1), (480 - y2, x2 - 1), linewidth=int(w),
                             order=0, mode="constant", reduce_func=np.sum)
                for x1, y1, x2, y2, w in lines]
    np.save(sys.argv[3], np.array(profiles, dtype=object), allow_pickle=True)
    """
)
WITHOUT_AVX512 = "AVX512F AVX512CD AVX512_SKX AVX512_CLX AVX512_CNL AVX512_ICL"


def test_profiles_along_pythagorean_directions_equal_scikit_images(rng, tmp_path):
    # Directions like (3, 4) with even widths put many samples exactly on
    # pixel edges: whole-pixel ends, cosines of 0.6 and 0.8.
    counts = rng.poisson(3.0, SHAPE).astype(np.uint16)
    lines = []
    for dx, dy in [(3, 4), (4, 3), (5, 12), (12, 5), (8, 15), (1, 1), (1, 2), (1, 3)]:
        for sx, sy in [(1, 1), (1, -1), (-1, 1), (-1, -1)]:
            for m in range(1, 8):
                x1 = rng.integers(200, 1080) / 2
                y1 = float(rng.integers(150, 330))
                width = int(rng.integers(1, 10))
                lines.append((x1, y1, x1 + sx * dx * m, y1 + sy * dy * m, width))
    np.save(tmp_path / "counts.npy", counts)
    np.save(tmp_path / "lines.npy", np.array(lines))
    environment = dict(os.environ, NPY_DISABLE_CPU_FEATURES=WITHOUT_AVX512)
    subprocess.run([sys.executable, "-W", "ignore", "-c", REFERENCE_CHILD, tmp_path / "counts.npy",
                    tmp_path / "lines.npy", tmp_path / "profiles.npy"], env=environment,
                   check=True, timeout=600)
    references = np.load(tmp_path / "profiles.npy", allow_pickle=True)
    for (x1, y1, x2, y2, width), photons in zip(lines, references):
        p = tkv.profile(counts, tkv.Line(x1, y1, x2, y2, width=width))
        assert np.array_equal(p.photons, photons), (x1, y1, x2, y2, width)


def test_a_lines_region_is_the_pixels_scikit_image_samples(rng):
    # Each pixel's own index as its value, -1 off the image: the values
    # profile_line samples name the pixels.
    index = np.arange(SHAPE[0] * SHAPE[1], dtype=np.int64).reshape(SHAPE)
    for x1, y1, x2, y2, width in random_lines(rng, 200):
        sampled = profile_line(index, (480 - y1, x1 - 1), (480 - y2, x2 - 1), linewidth=width,
                               order=0, mode="constant", cval=-1, reduce_func=None)
        want = np.zeros(SHAPE[0] * SHAPE[1], bool)
        want[sampled[sampled >= 0]] = True
        got = tkv.region_mask(tkv.Line(x1, y1, x2, y2, width=width))
        assert np.array_equal(got.ravel(), want), (x1, y1, x2, y2, width)


# A child that runs one long piece of pixel work in its main thread while a
# second thread sends it SIGINT. The second thread can run only once the main
# thread lets the GIL go (the switch interval is made endless), which it does
# only inside tkv's native work; a profile function tells whether the
# KeyboardInterrupt came while that call still ran, or only after it had
# returned.
INTERRUPTED_CHILD = textwrap.dedent(
    """
    import os, signal, sys, threading
    import numpy as np
    import tkv

    kind = sys.argv[1]
    counts = np.ones((480, 640), np.uint16)
    if kind == "measure":
        circles = [tkv.Circle(320, 240, 2000)] * 100000
        work = lambda: tkv.measure(counts, circles)
    elif kind == "region_mask":
        points = np.random.default_rng(1).uniform(1, 480, (2000000, 2))
        polygon = tkv.Polygon(points)
        work = lambda: tkv.region_mask(polygon)
    else:
        line = tkv.Line(-999000, -999000, 999000, 999000, width=999000)
        work = lambda: tkv.profile(counts, line)

    inside = False
    def watch(frame, event, arg):
        global inside
        if event == "c_call" and arg is work_function:
            inside = True
        elif event in ("c_return", "c_exception") and arg is work_function:
            inside = False
    work_function = getattr(tkv, kind)

    def interrupt(signum, frame):
        print("inside" if inside else "after", flush=True)
        raise KeyboardInterrupt

    signal.signal(signal.SIGINT, interrupt)
    go = threading.Event()
    def send():
        go.wait()
        os.kill(os.getpid(), signal.SIGINT)
    threading.Thread(target=send, daemon=True).start()
    sys.setswitchinterval(1e6)
    sys.setprofile(watch)
    go.set()
    try:
        work()
        sys.setprofile(None)
        print("finished", flush=True)
    except KeyboardInterrupt:
        sys.setprofile(None)
        print("interrupted", flush=True)
    """
)


@pytest.mark.parametrize("kind", ["measure", "region_mask", "profile"])
def test_ctrl_c_stops_long_pixel_work_while_it_runs(kind):
    done = subprocess.run([sys.executable, "-c", INTERRUPTED_CHILD, kind], capture_output=True,
                          text=True, env=os.environ.copy(), timeout=600, check=False)
    assert done.stdout.split() == ["inside", "interrupted"], done.stderr
