"""tkv.Series and the work on series against numpy: the order of a folder,
list files, frames read on demand, slices, accumulation past 65,535, and bad
input refused with its message."""

import os
import warnings
from pathlib import Path

import numpy as np
import pytest

import tkv
from conftest import SHAPE, poisson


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
