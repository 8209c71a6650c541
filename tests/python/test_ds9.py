"""Our exports and region files in SAOImage DS9 itself, driven through XPA in
a virtual X server: DS9 shows the regions of a file written here as we do,
the pixels of a FITS file `tkvtool export` wrote sit where our image
coordinates say, and a file DS9 saves in its default physical system loads
here on the same pixels as astropy-regions masks them."""

import os
import re
import shutil
import subprocess
import warnings

import numpy as np
import pytest
import regions
from astropy.io import fits

import tkv
from conftest import poisson, run_tkvtool


# Only a guard against a DS9 that never comes up: the test waits for DS9 by
# asking XPA whether it answers, and between two questions on DS9 itself.
START_GUARD_WAITS = 720  # of at most a quarter of a second each


class Ds9:
    """One DS9 with an XPA access point of its own (the local method, in a
    private folder), in the X display of the test run or in one of its own."""

    def __init__(self, folder):
        for program in ("ds9", "xpaset", "xpaget", "xpaaccess"):
            if shutil.which(program) is None:
                pytest.fail(f"{program} is not installed (Debian: saods9, xpa-tools)")
        self.name = f"tkvtest{os.getpid()}"
        self.env = dict(os.environ, XPA_METHOD="local", XPA_TMPDIR=str(folder))
        command = ["ds9", "-title", self.name, "-geometry", "900x700"]
        if not os.environ.get("DISPLAY"):
            command = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"] + command
        # A session of its own, so that everything it starts ends with it; what
        # it says goes to a file, which no pipe left unread can stall.
        self.log = folder / "ds9.log"
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(command, env=self.env, stdout=log, stderr=log,
                                             start_new_session=True)
        self._wait_until_it_answers()

    def _answers(self):
        done = subprocess.run(["xpaaccess", "-n", self.name], env=self.env,
                              capture_output=True, text=True, check=False)
        return done.stdout.strip() not in ("", "0")

    def _wait_until_it_answers(self):
        for _ in range(START_GUARD_WAITS):
            if self._answers():
                return
            try:
                # Waits on DS9 itself: if it ends, it will never answer.
                self.process.wait(timeout=0.25)
            except subprocess.TimeoutExpired:
                continue
            pytest.fail("DS9 ended before it answered: " + self.log.read_text(errors="replace"))
        self.close()
        pytest.fail("DS9 did not answer XPA")

    def set(self, *args, data=None):
        command = ["xpaset"] + (["-p"] if data is None else []) + [self.name, *map(str, args)]
        done = subprocess.run(command, env=self.env, input=data, capture_output=True,
                              text=True, check=False)
        assert done.returncode == 0 and "ERROR" not in done.stderr, done.stderr

    def get(self, *args):
        done = subprocess.run(["xpaget", self.name, *map(str, args)], env=self.env,
                              capture_output=True, text=True, check=False)
        assert done.returncode == 0 and "ERROR" not in done.stdout + done.stderr, done.stderr
        return done.stdout

    def close(self):
        if self.process.poll() is None:
            subprocess.run(["xpaset", "-p", self.name, "exit"], env=self.env,
                           capture_output=True, check=False)
            try:
                self.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                pass
        # xvfb-run's server and DS9's XPA name server, if they stayed.
        try:
            os.killpg(self.process.pid, 15)
        except ProcessLookupError:
            pass
        self.process.wait()


@pytest.fixture(scope="module")
def ds9(tmp_path_factory):
    client = Ds9(tmp_path_factory.mktemp("xpa"))
    yield client
    client.close()


@pytest.fixture
def image(rng, tmp_path, ds9):
    """Counts in a TKV file, exported to FITS by tkvtool and shown in DS9."""
    counts = poisson(rng, 4.0)
    counts[0, :] = np.arange(640)  # the top row, y = 480
    tkv.write(tmp_path / "image.tkv", counts)
    run_tkvtool("export", tmp_path / "image.tkv", "--output", tmp_path / "image.fits")
    ds9.set("fits", tmp_path / "image.fits")
    ds9.set("regions", "delete", "all")
    return counts


def off_grid(rng, low, high):
    value = rng.uniform(low, high)
    return float(np.floor(value)) + 0.05 + 0.4 * float(rng.uniform())


def regions_of_every_kind(rng):
    """Every shape and flag, at numbers DS9 writes back with all their digits
    (DS9 prints eight significant ones)."""
    def n(low, high):
        return round(off_grid(rng, low, high), 2)

    return [
        tkv.Box(n(20, 620), n(20, 460), n(5, 90), n(5, 90), angle=n(-180, 180), name="a box"),
        tkv.Circle(n(20, 620), n(20, 460), n(2, 60), background=True),
        tkv.Ellipse(n(20, 620), n(20, 460), n(2, 60), n(2, 60), angle=n(0, 90), name="galaxy"),
        tkv.Annulus(n(20, 620), n(20, 460), 10.5, 20.25, name="sky", background=True),
        tkv.Polygon([(n(20, 620), n(20, 460)) for _ in range(5)]),
        tkv.Line(n(20, 620), n(20, 460), n(20, 620), n(20, 460)),
        tkv.Line(n(20, 620), n(20, 460), n(20, 620), n(20, 460), width=4.5, name="cut"),
        tkv.Point(n(20, 620), n(20, 460), name="star"),
        tkv.Circle(n(20, 620), n(20, 460), n(2, 9), exclude=True),
    ]


# A shape, commented out or not, its properties after it (with a "#" of
# their own on an ordinary line, without one on a commented line).
SHAPE_LINE = re.compile(r"^(# )?(-?)(\w+)\(([^)]*)\)\s*#?\s*(.*)$")


def shown_regions(text):
    """The regions of a DS9 region text: (word, exclusion, numbers, name,
    background) per shape line, anything else skipped."""
    shown = []
    for line in text.splitlines():
        match = SHAPE_LINE.match(line.strip())
        if not match or match.group(3) in ("text", "global"):
            continue
        properties = match.group(5) or ""
        name = re.search(r"text=\{([^}]*)\}", properties)
        shown.append((match.group(3), match.group(2) == "-",
                      [float(v) for v in match.group(4).split(",")],
                      name.group(1) if name else "", "background" in properties.split()))
    return shown


def test_ds9_shows_our_regions_where_we_do(ds9, image, tmp_path, rng):
    made = regions_of_every_kind(rng)
    ours = tmp_path / "ours.reg"
    tkv.write_regions(ours, made)
    ds9.set("regions", "load", ours)
    shown = shown_regions(ds9.get("regions", "-format", "ds9", "-system", "image"))
    expected = shown_regions(ours.read_text())
    assert [s[0] for s in expected] == ["box", "circle", "ellipse", "annulus", "polygon",
                                        "line", "projection", "point", "circle"]
    assert [(s[0], s[1], s[3], s[4]) for s in shown] == [(s[0], s[1], s[3], s[4])
                                                         for s in expected]
    for got, want in zip(shown, expected):
        numbers = list(want[2])
        if want[0] in ("box", "ellipse"):
            numbers[4] %= 360  # DS9 shows angles from 0 to 360
        assert got[2] == pytest.approx(numbers, rel=1e-7, abs=1e-9), got[0]


def test_the_pixels_of_an_export_sit_at_our_image_coordinates(ds9, image, rng):
    # Pixel [x, y] of every readout and region is DS9's image pixel (x, y):
    # y = 1 the bottom row, the last row of the TKV file.
    pixels = [(1, 1), (640, 480), (1, 480), (640, 1), (100, 20)]
    pixels += [(int(rng.integers(1, 641)), int(rng.integers(1, 481))) for _ in range(20)]
    for x, y in pixels:
        value = ds9.get("data", "image", x, y, 1, 1, "yes").strip()
        assert int(float(value)) == image[480 - y, x - 1], (x, y)


def test_a_file_ds9_saves_loads_here_on_the_same_pixels(ds9, image, tmp_path, rng):
    # Regions made in DS9 (typed in image coordinates, saved in its default
    # physical system, a text label among them).
    made = [
        f"circle({off_grid(rng, 30, 600):.3f},{off_grid(rng, 30, 450):.3f},{rng.uniform(3, 40):.3f})",
        f"box({off_grid(rng, 30, 600):.3f},{off_grid(rng, 30, 450):.3f},{rng.uniform(3, 60):.3f},"
        f"{rng.uniform(3, 60):.3f},{rng.uniform(0, 180):.3f}) # background",
        f"ellipse({off_grid(rng, 30, 600):.3f},{off_grid(rng, 30, 450):.3f},"
        f"{rng.uniform(3, 40):.3f},{rng.uniform(3, 40):.3f},{rng.uniform(0, 180):.3f})",
        f"annulus({off_grid(rng, 30, 600):.3f},{off_grid(rng, 30, 450):.3f},5,12.5,20)",
        "polygon(" + ",".join(f"{off_grid(rng, 30, 600):.3f},{off_grid(rng, 30, 450):.3f}"
                              for _ in range(6)) + ")",
        "# text(100,100) text={a label}",
    ]
    ds9.set("regions", data="image\n" + "\n".join(made) + "\n")
    saved = tmp_path / "saved.reg"
    ds9.set("regions", "save", saved)
    text = saved.read_text()
    assert "\nphysical\n" in text

    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        loaded = tkv.read_regions(saved)
    assert [str(w.message).split(": ", 1)[1] for w in caught] == [
        "line 9: skipped a text region, which this program does not measure"]
    assert [r.shape for r in loaded] == ["circle", "box", "ellipse", "annulus", "annulus",
                                         "polygon"]
    assert [r.background for r in loaded] == [False, True, False, False, False, False]

    # The same file as DS9 gives it in image coordinates, masked by
    # astropy-regions on the exported FITS data.
    image_text = ds9.get("regions", "-format", "ds9", "-system", "image")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        shapes = [shape for shape in regions.Regions.parse(image_text, format="ds9")
                  if not isinstance(shape, regions.TextPixelRegion)]
    data = fits.getdata(tmp_path / "image.fits").astype(np.int64)
    assert len(shapes) == len(loaded)
    for region, shape in zip(loaded, shapes):
        theirs = shape.to_mask(mode="center").to_image(data.shape).astype(bool)
        assert np.array_equal(tkv.region_mask(region), theirs[::-1]), repr(region)
        assert tkv.measure(image, region)[0].photons == int(data[theirs].sum()), repr(region)
