"""tkv.Series and the work on series against numpy: the order of a folder,
list files, frames read on demand, slices, accumulation past 65,535, and bad
input refused with its message."""

import os
import subprocess
import warnings
from pathlib import Path

import numpy as np
import pytest

import tkv
from conftest import SHAPE, poisson, run_tkvtool


def write_frames(folder: Path, frames, names=None):
    """Writes each array as a TKV file; gives the paths in the order given."""
    folder.mkdir(exist_ok=True)
    names = names or [f"frame{i + 1}.tkv" for i in range(len(frames))]
    paths = []
    for name, counts in zip(names, frames):
        tkv.write(folder / name, counts)
        paths.append(folder / name)
    return paths


@pytest.fixture
def frames(rng):
    """Twelve frames with a bright block, so that sums pass 65,535."""
    stack = [poisson(rng, 1.5) for _ in range(12)]
    for i, counts in enumerate(stack):
        counts[200:210, 300:330] = 20000 + i
    return stack


def test_a_folder_is_its_tkv_files_in_natural_order(tmp_path, frames):
    names = ["frame10.tkv", "frame2.tkv", "frame1.TKV", "frame33.tkv"]
    write_frames(tmp_path / "f", frames[:4], names)
    (tmp_path / "f" / "notes.txt").write_text("not a frame")
    series = tkv.Series(tmp_path / "f")
    assert [Path(n).name for n in series.names] == [
        "frame1.TKV", "frame2.tkv", "frame10.tkv", "frame33.tkv"]
    assert len(series) == 4
    np.testing.assert_array_equal(series[1], frames[1])  # frame2.tkv
    np.testing.assert_array_equal(series[-1], frames[3])
    with pytest.raises(IndexError):
        series[4]


def test_frames_are_read_when_used_and_slices_stay_series(tmp_path, frames):
    paths = write_frames(tmp_path / "f", frames)
    series = tkv.Series(tmp_path / "f")
    # Nothing is read when a series is made: a frame that goes away fails
    # only once it is used.
    os.remove(paths[5])
    np.testing.assert_array_equal(series[4], frames[4])
    with pytest.raises(tkv.SeriesError) as error:
        series[5]
    assert error.value.frame == 6
    assert error.value.filename == str(paths[5])
    assert str(error.value) == f"{paths[5]}: frame 6: File not found"
    tkv.write(paths[5], frames[5])

    part = series[10:2:-3]
    assert isinstance(part, tkv.Series)
    assert part.names == [str(paths[i]) for i in (10, 7, 4)]
    np.testing.assert_array_equal(np.asarray(part), np.stack([frames[i] for i in (10, 7, 4)]))
    np.testing.assert_array_equal(list(series[:2]), frames[:2])


def test_a_list_file_names_frames_with_comments(tmp_path, frames):
    paths = write_frames(tmp_path / "f", frames[:3])
    listing = tmp_path / "frames.txt"
    listing.write_text(f"# first the last\n{paths[2]}\n\n  {paths[0]}  \n")
    series = tkv.Series(listing)
    assert series.names == [str(paths[2]), str(paths[0])]
    both = tkv.Series([listing, paths[1]])
    assert len(both) == 3 and both.name(2) == str(paths[1])


@pytest.mark.parametrize("first, last", [(1, None), (3, 9), (12, 12), (2, 2)])
def test_accumulate_equals_numpy(tmp_path, frames, first, last):
    write_frames(tmp_path / "f", frames)
    total = tkv.accumulate(tkv.Series(tmp_path / "f"), first, last)
    expected = np.sum(np.stack(frames[first - 1:last]).astype(np.uint64), axis=0)
    assert total.dtype == np.uint32 and total.shape == SHAPE
    np.testing.assert_array_equal(total, expected)
    if last is None:
        assert total.max() > 65535


def test_accumulate_of_a_slice_and_of_paths(tmp_path, frames):
    paths = write_frames(tmp_path / "f", frames)
    series = tkv.Series(tmp_path / "f")
    np.testing.assert_array_equal(tkv.accumulate(series[::2], 2, 4),
                                  np.sum(np.stack(frames[2:8:2]).astype(np.uint64), axis=0))
    np.testing.assert_array_equal(tkv.accumulate([paths[3], paths[1]]),
                                  frames[3].astype(np.uint32) + frames[1])


def make_short(path: Path):
    path.write_bytes(b"\0" * 1000)


def make_fifo(path: Path):
    os.mkfifo(path)


def make_folder(path: Path):
    path.mkdir()


# Bad frames as a list names them: each its message, and nothing summed.
@pytest.mark.parametrize("make, message", [
    (make_short, "frame 2: ends early: 1000 of 614656 bytes"),
    (make_folder, "frame 2: is a folder, not a frame"),
    (make_fifo, "frame 2: is not a regular file (a pipe or a device cannot be read again)"),
    (lambda path: None, "frame 2: File not found"),
])
def test_bad_frames_are_refused_or_skipped_by_name(tmp_path, frames, make, message):
    good = write_frames(tmp_path / "f", frames[:2])
    bad = tmp_path / "bad"
    make(bad)
    listing = tmp_path / "list.txt"
    listing.write_text(f"{good[0]}\n{bad}\n{good[1]}\n")
    with pytest.raises(tkv.SeriesError) as error:
        tkv.accumulate(listing)
    assert str(error.value) == f"{bad}: {message}"
    assert error.value.frame == 2

    with pytest.warns(UserWarning) as warned:
        total = tkv.accumulate(listing, skip_bad_frames=True)
    assert str(warned[0].message) == f"skipped 1 bad frame:\n  {bad}: {message}"
    np.testing.assert_array_equal(total, frames[0].astype(np.uint32) + frames[1])


def test_series_that_cannot_be_made(tmp_path):
    (tmp_path / "empty").mkdir()
    (tmp_path / "empty" / "a.txt").write_text("x")
    with pytest.raises(tkv.SeriesError, match=r"empty: holds no frame \(no \.tkv file\)$"):
        tkv.Series(tmp_path / "empty")
    (tmp_path / "list.txt").write_text("# nothing here\n")
    with pytest.raises(tkv.SeriesError, match="list.txt: names no frame$"):
        tkv.Series(tmp_path / "list.txt")
    with pytest.raises(TypeError):
        tkv.Series(3)
    with pytest.raises(ValueError):
        tkv.Series([])


def test_ranges_outside_the_series_are_refused(tmp_path, frames):
    write_frames(tmp_path / "f", frames[:3])
    series = tkv.Series(tmp_path / "f")
    with pytest.raises(tkv.SeriesError, match=r"^frames 2\.\.5 are not within 1\.\.3$"):
        tkv.accumulate(series, 2, 5)
    with pytest.raises(tkv.SeriesError, match="the first comes after the last"):
        tkv.accumulate(series, 3, 2)
    with pytest.raises(ValueError, match="first"):
        tkv.accumulate(series, 0)
    with pytest.raises(TypeError, match="first"):
        tkv.accumulate(series, 1.5)


# Light curves ---------------------------------------------------------------

REGIONS = [
    tkv.Circle(100, 380, 12.5, name="spot"),
    tkv.Box(320.5, 240.5, 40, 30, angle=25, name="turned"),
    tkv.Polygon([(10, 470), (60, 465), (35, 430)]),
    tkv.Box(500, 80, 80, 60, name="sky", background=True),
    tkv.Circle(600, 430, 20, name="sky 2", background=True),
]


@pytest.fixture
def kinetics(tmp_path, rng):
    """Fifteen frames of a faint background whose spot brightens from frame 9
    on, and the photons of each region in each frame from tkv.measure."""
    stack = [poisson(rng, 0.3) for _ in range(15)]
    mask = tkv.region_mask(REGIONS[0])
    for counts in stack[8:]:
        counts[mask] += rng.poisson(2.0, counts[mask].shape).astype(np.uint16)
    write_frames(tmp_path / "k", stack)
    per_frame = np.array([[m.photons for m in tkv.measure(counts, REGIONS)] for counts in stack])
    background_mask = tkv.region_mask(REGIONS[3]) | tkv.region_mask(REGIONS[4])
    background = np.array([int(counts[background_mask].sum()) for counts in stack])
    return tmp_path / "k", stack, per_frame, background


def rows_of(first, last, width, moving):
    """The frames (from 1) of each row, as numpy would cut them."""
    if moving:
        return [(f, f + width - 1) for f in range(first, last - width + 2)]
    return [(f, min(f + width - 1, last)) for f in range(first, last + 1, width)]


@pytest.mark.parametrize("width, moving, first, last", [
    (1, False, 1, None), (4, False, 1, None), (3, False, 2, 13), (5, True, 1, None),
    (2, True, 4, 12),
])
def test_light_curve_equals_the_single_image_measure_summed(kinetics, width, moving, first, last):
    folder, stack, per_frame, background = kinetics
    options = {"moving": width} if moving else {"bin": width}
    curve = tkv.light_curve(folder, REGIONS, first=first, last=last, **options)
    rows = rows_of(first, last or len(stack), width, moving)
    assert len(curve) == len(rows) * len(REGIONS)
    # Moving sums and bins from numpy's cumulative sums over the frames.
    cumulative = np.vstack([np.zeros(len(REGIONS), np.int64), np.cumsum(per_frame, axis=0)])
    cumulative_bg = np.concatenate([[0], np.cumsum(background)])
    pixels = [int(tkv.region_mask(r).sum()) for r in REGIONS]
    bg_pixels = int((tkv.region_mask(REGIONS[3]) | tkv.region_mask(REGIONS[4])).sum())
    for row, (f0, f1) in enumerate(rows):
        expected = cumulative[f1] - cumulative[f0 - 1]
        n_bg = int(cumulative_bg[f1] - cumulative_bg[f0 - 1])
        for r, region in enumerate(REGIONS):
            line = curve[row * len(REGIONS) + r]
            assert (line["bin"], line["first"], line["last"], line["region"]) == (row + 1, f0, f1, r + 1)
            assert line["time"] == (f0 + f1) / 2
            assert line["name"] == region.name
            assert line["pixels"] == pixels[r]
            assert line["photons"] == expected[r]
            n = int(expected[r])
            assert (line["photons_lo"], line["photons_hi"]) == tkv.poisson_interval(n)
            if region.background:
                assert np.isnan(line["net"]) and np.isnan(line["significance"])
                continue
            b = n_bg * pixels[r] / bg_pixels
            assert line["net"] == pytest.approx(n - b, rel=1e-12)
            assert (line["net_lo"], line["net_hi"]) == tkv.kbn_interval(n, b)
            assert line["significance"] == tkv.poisson_significance(n, b)


def test_rates_and_times_in_seconds(kinetics):
    folder, stack, per_frame, _ = kinetics
    curve = tkv.light_curve(folder, REGIONS, bin=4, interval=0.25, confidence=0.9)
    assert curve.dtype.names[-3:] == ("rate", "rate_lo", "rate_hi")
    last_bin = curve[curve["bin"] == 4]
    assert list(last_bin["first"]) == [13] * 5 and list(last_bin["last"]) == [15] * 5
    # Frames 13..15 are 3 x 0.25 s from 3 s on: the middle is 3.375 s.
    assert last_bin["time"][0] == 3.375
    n = int(last_bin["photons"][0])
    assert last_bin["rate"][0] == n / 0.75
    lo, hi = tkv.poisson_interval(n, 0.9)
    assert (last_bin["rate_lo"][0], last_bin["rate_hi"][0]) == (lo / 0.75, hi / 0.75)


def test_the_change_point_is_the_first_bin_scipy_finds(kinetics):
    binomtest = pytest.importorskip("scipy.stats").binomtest
    folder, stack, per_frame, _ = kinetics
    for width, baseline, confidence in [(1, 5, 0.6827), (2, 3, 0.95), (3, 2, 0.9973)]:
        curve = tkv.light_curve(folder, REGIONS, bin=width)
        changes = tkv.change_points(curve, baseline=baseline, confidence=confidence)
        found = {int(c["region"]): c for c in changes}
        for r in range(len(REGIONS)):
            rows = curve[curve["region"] == r + 1]
            base = int(rows["photons"][:baseline].sum())
            base_frames = int((rows["last"][:baseline] - rows["first"][:baseline] + 1).sum())
            expected = None
            for row in rows[baseline:]:
                frames = int(row["last"] - row["first"] + 1)
                k = int(row["photons"])
                p = binomtest(k, base + k, frames / (base_frames + frames)).pvalue if base + k else 1
                if p < 1 - confidence:
                    expected = (int(row["bin"]), p)
                    break
            if expected is None:
                assert r + 1 not in found
                continue
            change = found[r + 1]
            assert int(change["bin"]) == expected[0]
            assert change["p_value"] == pytest.approx(expected[1], rel=1e-6)
            assert int(change["baseline_photons"]) == base
            assert int(change["baseline_frames"]) == base_frames
        # The spot brightens from frame 9: its change is the bin holding it.
        assert 1 in found and found[1]["first"] <= 9 <= found[1]["last"] + width


def test_csv_is_tkvtool_series_to_the_digit(kinetics, tmp_path):
    folder, *_ = kinetics
    tkv.write_regions(tmp_path / "r.reg", REGIONS)
    for options, arguments in [
        ({}, []),
        ({"moving": 3, "interval": 0.1, "confidence": 0.95},
         ["--moving", "3", "--interval", "0.1", "--confidence", "0.95"]),
        ({"bin": 4, "first": 2, "last": 14}, ["--bin", "4", "--first", "2", "--last", "14"]),
    ]:
        curve = tkv.light_curve(folder, tkv.read_regions(tmp_path / "r.reg"), **options)
        expected = run_tkvtool("series", folder, "--regions", tmp_path / "r.reg", *arguments,
                               "--changes", tmp_path / "changes.csv")
        assert tkv.to_csv(curve) == expected
        changes = tkv.change_points(curve, confidence=options.get("confidence", 0.6827))
        assert tkv.to_csv(changes) == (tmp_path / "changes.csv").read_text()


def test_light_curve_refuses_bad_arguments(kinetics):
    folder, *_ = kinetics
    with pytest.raises(ValueError, match="bin and moving"):
        tkv.light_curve(folder, REGIONS, bin=2, moving=3)
    with pytest.raises(ValueError, match="confidence"):
        tkv.light_curve(folder, REGIONS, confidence=1.0)
    with pytest.raises(ValueError, match="interval"):
        tkv.light_curve(folder, REGIONS, interval=0)
    with pytest.raises(tkv.SeriesError, match="fewer than the 20 of a moving sum"):
        tkv.light_curve(folder, REGIONS, moving=20)
    with pytest.raises(TypeError):
        tkv.light_curve(folder, "not regions")
    with pytest.raises(ValueError, match="light curve"):
        tkv.change_points(np.zeros(3))


def test_tkvtool_accumulate_to_fits_keeps_the_whole_sum(tmp_path, frames):
    fits = pytest.importorskip("astropy.io.fits")
    paths = write_frames(tmp_path / "f", frames)
    tkv.write(paths[0], frames[0], bytes(range(256)))
    out = run_tkvtool("accumulate", tmp_path / "f", "--output", tmp_path / "sum.fits")
    expected = np.sum(np.stack(frames).astype(np.uint64), axis=0)
    assert out == (f"frames=12 nonzero={int((expected > 0).sum())} total={int(expected.sum())}\n")
    with fits.open(tmp_path / "sum.fits") as hdus:
        header = hdus[0].header
        assert (header["BITPIX"], header["BZERO"], header["NAXIS1"], header["NAXIS2"]) == (
            32, 2147483648, 640, 480)
        data = hdus[0].data
        assert data.dtype == np.uint32
        # Rows from the bottom, as FITS viewers show them upright.
        np.testing.assert_array_equal(data[::-1], expected)
        assert expected.max() > 65535
        assert bytes.fromhex(header["TKVHEAD"]) == bytes(range(256))
    np.testing.assert_array_equal(tkv.accumulate(tmp_path / "f"), expected)



# Stacks: FITS cubes and multi-page TIFFs -------------------------------------

@pytest.fixture
def stack(rng):
    """Five frames with counts up to 65,535."""
    frames = rng.poisson(2.0, (5, *SHAPE)).astype(np.uint16)
    frames[:, 10:20, 30:40] = 40000
    frames[2, 0, 0] = 65535
    return frames


def written_by(tool, frames, path):
    if tool == "astropy int32 cube":
        fits = pytest.importorskip("astropy.io.fits")
        fits.PrimaryHDU(frames[:, ::-1, :].astype(np.int32)).writeto(path)  # rows from the bottom
    elif tool == "astropy uint16 cube":
        fits = pytest.importorskip("astropy.io.fits")
        fits.PrimaryHDU(frames[:, ::-1, :]).writeto(path)
    elif tool == "tifffile ImageJ stack":
        pytest.importorskip("tifffile").imwrite(path, frames, imagej=True)
    elif tool == "ImageMagick pages":
        raws = []
        for i, frame in enumerate(frames):
            raw = path.with_name(f"{i}.raw")
            frame.astype(">u2").tofile(raw)
            raws.append(f"gray:{raw}")
        subprocess.run(["convert", "-size", "640x480", "-depth", "16", "-endian", "MSB", *raws,
                        "-compress", "none", str(path)], check=True)
    return path


@pytest.mark.parametrize("tool, name", [
    ("astropy int32 cube", "cube.fits"), ("astropy uint16 cube", "cube.fits"),
    ("tifffile ImageJ stack", "stack.tif"), ("ImageMagick pages", "stack.tiff"),
])
def test_stacks_of_other_tools_are_series_with_exact_counts(tmp_path, stack, tool, name):
    path = written_by(tool, stack, tmp_path / name)
    series = tkv.Series(path)
    assert len(series) == len(stack)
    assert series.name(2) == f"{path}[3]"
    np.testing.assert_array_equal(np.asarray(series), stack)
    np.testing.assert_array_equal(tkv.accumulate(series, 2, 4),
                                  stack[1:4].astype(np.uint32).sum(axis=0))
    out = run_tkvtool("accumulate", path, "--output", tmp_path / "sum.tkv")
    assert out.startswith("frames=5 ")


def test_tkvtool_stack_writes_a_cube_astropy_reads(tmp_path, frames):
    fits = pytest.importorskip("astropy.io.fits")
    write_frames(tmp_path / "f", frames[:6])
    out = run_tkvtool("stack", tmp_path / "f", "--first", "2", "--last", "5",
                      "--output", tmp_path / "cube.fits")
    assert out == "frames=4\n"
    with fits.open(tmp_path / "cube.fits") as hdus:
        header, data = hdus[0].header, hdus[0].data
        assert (header["NAXIS"], header["NAXIS1"], header["NAXIS2"], header["NAXIS3"]) == (
            3, 640, 480, 4)
        assert data.dtype == np.uint16
        np.testing.assert_array_equal(data[:, ::-1, :], np.stack(frames[1:5]))
    np.testing.assert_array_equal(np.asarray(tkv.Series(tmp_path / "cube.fits")),
                                  np.stack(frames[1:5]))


def test_a_bad_plane_or_page_is_named_and_nothing_is_written(tmp_path, stack):
    tifffile = pytest.importorskip("tifffile")
    fits = pytest.importorskip("astropy.io.fits")
    with tifffile.TiffWriter(tmp_path / "wide.tif") as tiff:  # a 641-wide second page
        tiff.write(stack[0])
        tiff.write(np.zeros((480, 641), np.uint16))
        tiff.write(stack[1])
    cube = stack[:, ::-1, :].astype(np.int32)
    cube[2, 5, 5] = 70000
    fits.PrimaryHDU(cube).writeto(tmp_path / "large.fits")
    fits.PrimaryHDU(np.zeros((2, 480, 640), np.float32)).writeto(tmp_path / "float.fits")
    cases = [
        ("wide.tif", "frame 2: the image is 641 x 480 pixels, not 640 x 480"),
        ("large.fits", "frame 3: the image holds values above 65535 (largest 70000)"),
        ("float.fits", "the samples are floating-point, not whole counts (BITPIX -32)"),
    ]
    for name, message in cases:
        done = subprocess.run([os.environ["TKVTOOL"], "accumulate", tmp_path / name,
                               "--output", tmp_path / "out.tkv"], capture_output=True, text=True)
        assert done.returncode == 1
        assert done.stderr == f"tkvtool: {tmp_path / name}: {message}\n"
        assert not (tmp_path / "out.tkv").exists()
