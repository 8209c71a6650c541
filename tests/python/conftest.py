"""Shared fixtures: random images, TKV files on disk, and the built tkvtool."""

import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

import tkv

SHAPE = (480, 640)


def tkvtool_path() -> str:
    path = os.environ.get("TKVTOOL")
    if not path:
        pytest.fail("TKVTOOL must name the built tkvtool (CTest sets it)")
    return path


def run_tkvtool(*args) -> str:
    """Runs tkvtool, fails the test on a non-zero exit, gives its standard output."""
    done = subprocess.run(
        [tkvtool_path(), *map(str, args)], capture_output=True, text=True, check=False
    )
    assert done.returncode == 0, done.stderr
    return done.stdout


def scattered(rng: np.random.Generator, photons: int) -> np.ndarray:
    """An image of `photons` photons dropped on random pixels."""
    counts = np.zeros(SHAPE[0] * SHAPE[1], np.uint16)
    np.add.at(counts, rng.integers(0, counts.size, photons), 1)
    return counts.reshape(SHAPE)


def poisson(rng: np.random.Generator, mean: float) -> np.ndarray:
    return rng.poisson(mean, SHAPE).astype(np.uint16)


@pytest.fixture
def rng() -> np.random.Generator:
    return np.random.default_rng(20261215)


@pytest.fixture
def header() -> bytes:
    return bytes(range(256))


@pytest.fixture
def pair(tmp_path: Path, rng, header):
    """Two TKV files: Image 1 with a distinctive header, Image 2 denser than it
    in one corner, so a subtraction has photons left both ways."""
    counts1 = scattered(rng, 20000)
    counts2 = scattered(rng, 15000)
    counts2[:40, :40] += poisson(rng, 3.0)[:40, :40]
    path1, path2 = tmp_path / "one.tkv", tmp_path / "two.tkv"
    tkv.write(path1, counts1, header)
    tkv.write(path2, counts2, b"\x55" * 256)
    return path1, path2
