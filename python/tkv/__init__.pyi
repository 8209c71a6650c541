"""TKV photon-counting images in numpy, on the engine of TKVImageViewer."""

import os
from collections.abc import Callable
from typing import Literal

import numpy as np
import numpy.typing as npt

_Counts = npt.NDArray[np.uint16]

DEFAULT_SEARCH_DISTANCE: int
"""The search distance tkv.subtract uses when none is given."""
MAX_SEARCH_DISTANCE: int
"""The largest search distance tkv.subtract and tkv.offsets accept."""
_Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]

class IoError(OSError):
    """A failed file operation: errno is the I/O error code (2 "File not found",
    3 "Invalid filename", 5 "File access denied", 100 "Read beyond end of file",
    101 "Disk full", ...), strerror its message and filename the path."""

class Image:
    """A TKV file as read by tkv.read."""

    @property
    def counts(self) -> _Counts:
        """uint16, shape (480, 640): counts[y - 1, x - 1] is pixel [x, y]."""
    @property
    def header(self) -> bytes:
        """The file's first 256 bytes (all zero when read with keep_header=False)."""
    @property
    def ended_early(self) -> bool:
        """True when the file ended before all 307,200 counts."""
    @property
    def first_missing(self) -> tuple[int, int] | None:
        """(y, x), 1-based, of the first count the file lacked, or None."""

class Subtraction:
    """The outcome of tkv.subtract."""

    @property
    def counts(self) -> _Counts:
        """uint16, shape (480, 640): what is left of counts1."""
    @property
    def scans(self) -> int:
        """Scans made: the largest count of counts2 plus 1 for a full run."""
    @property
    def unsubtracted(self) -> int:
        """Photons of counts2 that found no photon of counts1 within the distance."""

def read(path: _Path, keep_header: bool = True) -> Image:
    """Reads a TKV file; a file that ends early is read as far as it goes.

    Raises IoError (an OSError): errno 2 "File not found", 3 "Invalid
    filename", 5 "File access denied", 100 "Read beyond end of file"."""

def write(path: _Path, counts: _Counts, header: bytes = b"\0" * 256) -> None:
    """Writes counts and a 256-byte header as a TKV file; a failure leaves an
    existing file as it was. ValueError for a bad array or header, IoError
    (an OSError) when the file cannot be written."""

def subtract(
    counts1: _Counts,
    counts2: _Counts,
    distance: int = ...,
    progress: Callable[[int, int], object] | None = None,
) -> Subtraction:
    """Photon subtraction: each photon of counts2 removes the nearest photon of
    counts1 within distance (0..MAX_SEARCH_DISTANCE, by default
    DEFAULT_SEARCH_DISTANCE). Runs without the GIL; Ctrl-C stops it after the
    current scan. progress is called as progress(scans_done, scans_total)
    after the first scan, after the last and in between at most every 50 ms;
    returning False (or numpy.False_) stops the run after the current scan."""

def add(counts1: _Counts, counts2: _Counts) -> _Counts:
    """The pixel-wise sum; a sum above 65,535 is stored as 65,535."""

def stats(counts: _Counts) -> tuple[int, int]:
    """(nonzero, total): pixels holding a photon, and the sum of all counts."""

def render(
    counts: _Counts,
    shifter: int = 8,
    background: Literal["white", "black"] = "white",
    color: Literal["bw", "blue"] = "bw",
) -> npt.NDArray[np.uint8]:
    """The picture the program's views show, uint8 of shape (480, 640, 3), RGB."""

def offsets(distance: int) -> npt.NDArray[np.int32]:
    """The search offsets (dx, dy) of a distance (0..MAX_SEARCH_DISTANCE), int32 of shape
    (N, 2), in the order tkv.subtract tries them."""
