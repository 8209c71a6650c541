"""Region objects and region files from Python: every shape and the exclusion
flag, their checks, reprs, pickling, objects made without __init__, and the
warnings of regions a file holds that are not measured."""

import copy
import os
import pickle
import warnings

import numpy as np
import pytest

import tkv
from conftest import SHAPE

ONE_OF_EACH = [
    tkv.Box(320.5, 240.5, 100, 50, angle=30, name="spot"),
    tkv.Circle(100, 20, 8, background=True),
    tkv.Ellipse(200, 150, 30, 10.5, angle=-45, name="galaxy"),
    tkv.Annulus(100, 20, 12, 20.5, name="sky", background=True),
    tkv.Polygon([(10, 10), (60, 15.25), (35, 50)], exclude=True),
    tkv.Line(1, 2, 3, 4),
    tkv.Line(1, 2, 3, 4, width=2.5, name="cut"),
    tkv.Point(50, 60, name="star"),
    tkv.Circle(101, 21, 2, name="hot pixel", exclude=True),
]

REPRS = [
    "tkv.Box(320.5, 240.5, 100, 50, angle=30, name='spot')",
    "tkv.Circle(100, 20, 8, background=True)",
    "tkv.Ellipse(200, 150, 30, 10.5, angle=-45, name='galaxy')",
    "tkv.Annulus(100, 20, 12, 20.5, name='sky', background=True)",
    "tkv.Polygon([(10, 10), (60, 15.25), (35, 50)], exclude=True)",
    "tkv.Line(1, 2, 3, 4)",
    "tkv.Line(1, 2, 3, 4, width=2.5, name='cut')",
    "tkv.Point(50, 60, name='star')",
    "tkv.Circle(101, 21, 2, name='hot pixel', exclude=True)",
]


@pytest.mark.parametrize("region, text", zip(ONE_OF_EACH, REPRS), ids=REPRS)
def test_reprs_are_the_calls_that_make_them(region, text):
    assert repr(region) == text
    assert eval(text, {"tkv": tkv}) == region


def test_new_shapes_give_their_numbers_and_words():
    ellipse, annulus, point = tkv.Ellipse(1, 2, 3, 4, 5), tkv.Annulus(1, 2, 0, 4), tkv.Point(7, 8)
    assert (ellipse.x, ellipse.y, ellipse.rx, ellipse.ry, ellipse.angle) == (1, 2, 3, 4, 5)
    assert (annulus.x, annulus.y, annulus.inner, annulus.outer) == (1, 2, 0, 4)
    assert (point.x, point.y) == (7, 8)
    assert [r.shape for r in ONE_OF_EACH] == [
        "box", "circle", "ellipse", "annulus", "polygon", "line", "line", "point", "circle"]
    assert tkv.Ellipse(1, 2, 3, 4).angle == 0
    assert not tkv.Point(1, 2).exclude and tkv.Point(1, 2, exclude=True).exclude


@pytest.mark.parametrize("region", ONE_OF_EACH, ids=REPRS)
def test_regions_pickle_and_copy_as_values(region):
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        again = pickle.loads(pickle.dumps(region, protocol))
        assert again == region and type(again) is type(region) and again is not region
    assert copy.copy(region) == region and copy.deepcopy(region) == region
    # A copy is a value of its own.
    other = copy.copy(region)
    other.name = "changed"
    assert region.name != "changed"


def test_equality_is_by_kind_numbers_and_flags():
    assert tkv.Circle(1, 2, 3) == tkv.Circle(1.0, 2.0, 3.0)
    assert tkv.Circle(1, 2, 3) != tkv.Circle(1, 2, 3, exclude=True)
    assert tkv.Circle(1, 2, 3) != tkv.Annulus(1, 2, 0, 3)
    assert tkv.Line(1, 2, 3, 4) == tkv.Line(1, 2, 3, 4, width=1)
    assert tkv.Point(1, 2) != (1, 2)
    with pytest.raises(TypeError):
        hash(tkv.Point(1, 2))


def test_a_pickle_is_checked_as_a_call_is():
    # A pickle rebuilds through the constructor, so one edited to hold a
    # negative radius is refused as the call would be.
    data = pickle.dumps(tkv.Annulus(1, 2, 3, 4), 0)
    assert b"4." in data
    with pytest.raises(ValueError, match="inner radius must be below"):
        pickle.loads(data.replace(b"4.", b"2."))


def test_flags_and_names_can_change_and_are_checked():
    region = tkv.Ellipse(1, 2, 3, 4)
    region.name, region.background, region.exclude = "sky", True, True
    assert region == tkv.Ellipse(1, 2, 3, 4, name="sky", background=True, exclude=True)
    for attribute, value, error in [
        ("name", b"bytes", TypeError),
        ("name", "\ud800", ValueError),
        ("name", "tab\there", ValueError),
        ("background", None, TypeError),
        ("exclude", None, TypeError),
        ("exclude", "yes", TypeError),
    ]:
        with pytest.raises(error, match=attribute):
            setattr(region, attribute, value)
    assert region == tkv.Ellipse(1, 2, 3, 4, name="sky", background=True, exclude=True)


NAN, INF = float("nan"), float("inf")
BAD_REGIONS = [
    # (id, call, error, message)
    ("ellipse zero radius", lambda: tkv.Ellipse(1, 2, 0, 3), ValueError, "above 0"),
    ("ellipse negative radius", lambda: tkv.Ellipse(1, 2, 3, -1), ValueError, "above 0"),
    ("ellipse nan", lambda: tkv.Ellipse(1, 2, NAN, 3), ValueError, "finite"),
    ("ellipse infinite angle", lambda: tkv.Ellipse(1, 2, 3, 4, INF), ValueError, "finite"),
    ("ellipse far", lambda: tkv.Ellipse(2e6, 2, 3, 4), ValueError, "beyond"),
    ("annulus inner above outer", lambda: tkv.Annulus(1, 2, 5, 3), ValueError, "inner radius"),
    ("annulus inner is outer", lambda: tkv.Annulus(1, 2, 5, 5), ValueError, "inner radius"),
    ("annulus negative inner", lambda: tkv.Annulus(1, 2, -1, 5), ValueError, "negative"),
    ("annulus zero outer", lambda: tkv.Annulus(1, 2, 0, 0), ValueError, "above 0"),
    ("annulus nan", lambda: tkv.Annulus(1, NAN, 0, 5), ValueError, "finite"),
    ("point infinite", lambda: tkv.Point(INF, 2), ValueError, "finite"),
    ("point far", lambda: tkv.Point(1, -1e7), ValueError, "beyond"),
    ("point huge int", lambda: tkv.Point(10**400, 2), ValueError, "x: too large"),
    ("circle negative", lambda: tkv.Circle(1, 2, -1), ValueError, "negative"),
    ("True as a coordinate", lambda: tkv.Circle(True, 2, 3), TypeError, "x: expected a number"),
    ("numpy True as a size", lambda: tkv.Box(1, 2, np.True_, 3), TypeError, "width"),
    ("str as a coordinate", lambda: tkv.Point("1", 2), TypeError, "x: expected a number"),
    ("None as a coordinate", lambda: tkv.Annulus(1, 2, None, 3), TypeError, "inner"),
    ("True in a polygon", lambda: tkv.Polygon([(1, 2), (3, True), (5, 6)]), TypeError, "points"),
    ("polygon of numbers", lambda: tkv.Polygon([1, 2, 3, 4, 5, 6]), TypeError, "points"),
    ("polygon of a str", lambda: tkv.Polygon("abc"), TypeError, "points"),
    ("None as a flag", lambda: tkv.Circle(1, 2, 3, background=None), TypeError, "background"),
    ("None as exclude", lambda: tkv.Point(1, 2, exclude=None), TypeError, "exclude"),
    ("bytes as a name", lambda: tkv.Box(1, 2, 3, 4, name=b"\xff\xfe"), TypeError, "name"),
    ("surrogate in a name", lambda: tkv.Box(1, 2, 3, 4, name="\udcff"), ValueError, "name"),
    ("name no delimiter holds", lambda: tkv.Circle(1, 2, 3, name="} \" '"), ValueError,
     "not all of"),
    ("control character", lambda: tkv.Point(1, 2, name="a\nb"), ValueError, "control"),
    ("name too long", lambda: tkv.Point(1, 2, name="x" * 1001), ValueError, "1000 bytes"),
]


@pytest.mark.parametrize("make, error, message", [row[1:] for row in BAD_REGIONS],
                         ids=[row[0] for row in BAD_REGIONS])
def test_bad_regions_are_refused_where_they_are_given(make, error, message):
    with pytest.raises(error, match=message):
        make()


def test_numbers_of_every_kind_are_taken():
    assert tkv.Circle(np.float32(1.5), np.int64(2), 3) == tkv.Circle(1.5, 2.0, 3.0)
    assert tkv.Polygon(np.array([[1, 2], [3, 4], [5, 7]])).points == [(1, 2), (3, 4), (5, 7)]


def uninitialised(cls):
    return cls.__new__(cls)


CLASSES = [tkv.Box, tkv.Circle, tkv.Ellipse, tkv.Annulus, tkv.Polygon, tkv.Line, tkv.Point]
USES = {
    "==": lambda o: o == o,
    "!=": lambda o: o != tkv.Point(1, 2),
    "repr": repr,
    "shape": lambda o: o.shape,
    "name": lambda o: o.name,
    "set name": lambda o: setattr(o, "name", "x"),
    "set exclude": lambda o: setattr(o, "exclude", True),
    "pickle": pickle.dumps,
    "copy": copy.copy,
    "measure": lambda o: tkv.measure(np.zeros(SHAPE, np.uint16), [o]),
    "region_mask": tkv.region_mask,
}


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
@pytest.mark.parametrize("use", USES.values(), ids=USES.keys())
def test_a_region_made_without_init_is_refused(cls, use):
    with pytest.raises(TypeError, match=f"tkv.{cls.__name__} object is not initialised"):
        use(uninitialised(cls))


def test_every_class_refuses_use_before_init(tmp_path):
    counts = np.zeros(SHAPE, np.uint16)
    uses = [
        (tkv.Box, lambda o: o.width),
        (tkv.Ellipse, lambda o: o.rx),
        (tkv.Annulus, lambda o: o.outer),
        (tkv.Polygon, lambda o: o.points),
        (tkv.Line, lambda o: tkv.profile(counts, o)),
        (tkv.Point, lambda o: tkv.write_regions(tmp_path / "p.reg", [tkv.Point(1, 2), o])),
        (tkv.Image, lambda o: o.counts),
        (tkv.Image, lambda o: o == tkv.Image(counts)),
        (tkv.Image, lambda o: tkv.Image(counts) == o),
        (tkv.Image, pickle.dumps),
        (tkv.Image, repr),
        (tkv.Subtraction, lambda o: o.scans),
        (tkv.Subtraction, lambda o: o == o),
        (tkv.Subtraction, copy.deepcopy),
        (tkv.Measurement, lambda o: o.photons),
        (tkv.Measurement, lambda o: o.li_ma),
        (tkv.Measurement, lambda o: o.as_dict()),
        (tkv.Measurement, lambda o: o == o),
        (tkv.Measurement, pickle.dumps),
        (tkv.Profile, len),
        (tkv.Profile, lambda o: o.mean),
        (tkv.Profile, copy.copy),
    ]
    for cls, use in uses:
        with pytest.raises(TypeError, match="not initialised"):
            use(uninitialised(cls))
    assert not (tmp_path / "p.reg").exists()
    # A method of one class given another's object says what it expected.
    with pytest.raises(TypeError, match="expected a tkv.Box, got Circle"):
        tkv.Box.width.fget(tkv.Circle(1, 2, 3))


def test_exclusions_and_new_shapes_round_trip_through_files(tmp_path):
    path = tmp_path / "all.reg"
    tkv.write_regions(path, ONE_OF_EACH)
    text = path.read_text()
    assert "\n-polygon(10,10,60,15.25,35,50)\n" in text
    assert "\n-circle(101,21,2) # text={hot pixel}\n" in text
    assert "\nannulus(100,20,12,20.5) # text={sky} background\n" in text
    assert "\nellipse(200,150,30,10.5,-45) # text={galaxy}\n" in text
    assert "\npoint(50,60) # text={star}\n" in text
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert tkv.read_regions(path) == ONE_OF_EACH
        assert tkv.read_regions(os.fsencode(path)) == ONE_OF_EACH


def test_exclusions_alone_are_refused_both_ways(tmp_path):
    path = tmp_path / "x.reg"
    path.write_text("kept")
    with pytest.raises(tkv.RegionFileError, match="only exclusion regions"):
        tkv.write_regions(path, [tkv.Circle(1, 2, 3, exclude=True)])
    assert path.read_text() == "kept"
    path.write_text("image\n# nothing to take them from\n-circle(1,2,3)\n-point(4,5)\n")
    with pytest.raises(tkv.RegionFileError, match="only exclusion regions") as caught:
        tkv.read_regions(path)
    assert caught.value.line == 3


DS9_FILE = """# Region file format: DS9 version 4.1
global color=green dashlist=8 3 width=1 font="helvetica 10 normal roman" select=1 highlite=1 dash=0 fixed=0 edit=1 move=1 delete=1 include=1 source=1
physical
circle(100,100,20) # text={c1}
# text(100,200) text={hello}
annulus(300,300,10,20,30)
# vector(100,100,50,30) vector=1
panda(100,300,0,360,4,0,30,1)
# text(100,210) text={hi}
point(60,60) # point=circle
"""


def test_regions_not_measured_are_skipped_with_a_warning_naming_their_lines(tmp_path):
    path = tmp_path / "ds9.reg"
    path.write_text(DS9_FILE)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        regions = tkv.read_regions(path)
    assert regions == [tkv.Circle(100, 100, 20, name="c1"), tkv.Annulus(300, 300, 10, 20),
                       tkv.Annulus(300, 300, 20, 30), tkv.Point(60, 60)]
    assert [w.category for w in caught] == [tkv.RegionFileWarning] * 3
    assert issubclass(tkv.RegionFileWarning, UserWarning)
    assert [str(w.message) for w in caught] == [
        f"{path}: lines 5, 9: skipped 2 text regions, which this program does not measure",
        f"{path}: line 7: skipped a vector region, which this program does not measure",
        f"{path}: line 8: skipped a panda region, which this program does not measure",
    ]
    assert all(w.filename == __file__ for w in caught), "the warning points at the caller"
    # Warnings turned into errors stop the call.
    with warnings.catch_warnings():
        warnings.simplefilter("error", tkv.RegionFileWarning)
        with pytest.raises(tkv.RegionFileWarning, match="text regions"):
            tkv.read_regions(path)
