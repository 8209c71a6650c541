"""TKV photon-counting images in numpy, on the engine of TKVImageViewer."""

import os
from collections.abc import Callable, Iterable, Mapping
from typing import Any, ClassVar, Literal, Protocol, SupportsIndex

import numpy as np
import numpy.typing as npt

_Counts = npt.NDArray[np.uint16]

DEFAULT_SEARCH_DISTANCE: int
"""The search distance tkv.subtract uses when none is given."""
MAX_SEARCH_DISTANCE: int
"""The largest search distance tkv.subtract and tkv.offsets accept."""
DEFAULT_CONFIDENCE: float
"""The confidence level of tkv.measure's intervals when none is given (0.6827)."""
CONFIDENCE_LEVELS: tuple[float, float, float, float]
"""The levels the window and tkvtool offer: 0.6827, 0.9, 0.95, 0.9973."""
_Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]
# A file's contents in memory: any buffer of single bytes.
_Contents = bytes | bytearray | memoryview

class _BinaryReader(Protocol):
    """A binary file object: io.BytesIO, a file opened with 'rb', ..."""

    def read(self, size: int, /) -> bytes | None: ...

_Header = bytes | bytearray | memoryview | Iterable[SupportsIndex]

class IoError(OSError):
    """A failed file operation: errno is the I/O error code, strerror its
    message and filename the path."""

    codes: ClassVar[Mapping[int, str]]
    """Every code with a name of its own and its message."""

class Image:
    """A TKV file as read by tkv.read. Equal to another when every field is;
    pickled and copied (copy.deepcopy copies the counts) as a value."""

    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __init__(
        self,
        counts: _Counts,
        header: _Header = ...,
        ended_early: bool = False,
        first_missing: tuple[int, int] | None = None,
    ) -> None:
        """An image of these fields, each checked as tkv.read would give it."""
    def __eq__(self, other: object) -> bool: ...

    @property
    def counts(self) -> _Counts:
        """uint16, shape (480, 640), top row first: counts[480 - y, x - 1] is
        pixel [x, y] (image coordinates, y = 1 the bottom row)."""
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
    """The outcome of tkv.subtract. Equal to another when every field is;
    pickled and copied (copy.deepcopy copies the counts) as a value."""

    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __init__(self, counts: _Counts, scans: int, unsubtracted: int) -> None:
        """An outcome of these fields, each checked as tkv.subtract would give it."""
    def __eq__(self, other: object) -> bool: ...

    @property
    def counts(self) -> _Counts:
        """uint16, shape (480, 640): what is left of counts1."""
    @property
    def scans(self) -> int:
        """Scans made: the largest count of counts2 plus 1 for a full run."""
    @property
    def unsubtracted(self) -> int:
        """Photons of counts2 that found no photon of counts1 within the distance."""

def read(path: _Path | _Contents | _BinaryReader, keep_header: bool = True) -> Image:
    """Reads a TKV file; a file that ends early is read as far as it goes.

    path is a file name, the file's contents in memory (bytes are contents
    when they are 4,096 or more long or hold a zero byte, which no file name
    can), or a binary file object, read for one file's worth and left just
    after it.

    Raises IoError (an OSError) with a code of IoError.codes when the file
    cannot be read (filename None for contents in memory). TypeError for a
    text stream."""

def write(path: _Path, counts: _Counts, header: _Header = ...) -> None:
    """Writes counts and a 256-byte header as a TKV file; a failure leaves an
    existing file as it was. ValueError or TypeError for a bad array or
    header, IoError (an OSError) when the file cannot be written."""

def export(path: _Path, counts: _Counts, header: _Header | None = None) -> None:
    """Writes counts for other tools by the extension of path: .tif/.tiff or
    .png (16-bit greyscale) or .fits (unsigned 16-bit, the header kept in
    TKVHEAD). ValueError for another extension or a bad array, IoError when
    the file cannot be written."""

def import_image(path: _Path) -> Image:
    """The counts of a 640 x 480 single-channel TIFF or PNG (8- or 16-bit) or
    integer FITS image (0..65535) as an Image; the header is the one a FITS
    file kept, else zeros. ValueError saying why an image is refused, IoError
    when the file cannot be read."""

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
    shifter: SupportsIndex = 8,
    background: Literal["white", "black"] = "white",
    color: Literal["bw", "blue"] = "bw",
) -> npt.NDArray[np.uint8]:
    """The picture the program's views show, uint8 of shape (480, 640, 3), RGB."""

def pair_folders(
    folder1: _Path, folder2: _Path, output: _Path
) -> tuple[list[tuple[str, str, str]], list[tuple[str, str]]]:
    """Pairs the TKV files of two folders by name, as tkvtool's folder batch
    does: (pairs, unpaired), pairs as (image1, image2, output) for each name
    ending in ".tkv" found in both folders, sorted by name; unpaired as (path,
    message) for each such file whose name is in one folder only. Makes
    nothing. ValueError when the output folder is or resolves to an input
    folder, is not a folder, or when one pair would write a file that another
    writes or reads; IoError (an OSError) when a folder cannot be read."""

def offsets(distance: int) -> npt.NDArray[np.int32]:
    """The search offsets (dx, dy) of a distance (0..MAX_SEARCH_DISTANCE), int32 of shape
    (N, 2), in the order tkv.subtract tries them."""

class RegionFileError(ValueError):
    """A region file that cannot be read, or regions that cannot be written."""

    line: int
    """The number of the bad line, 0 for the file as a whole."""
    filename: str | None

class RegionFileWarning(UserWarning):
    """Regions a file holds that tkv.read_regions skipped, being of a kind this
    module does not measure (text, vector, ruler, compass, the panda family,
    segment, composite, DS9's box and ellipse annuli). The message names the
    file and their lines."""

_ShapeWord = Literal["box", "circle", "ellipse", "annulus", "polygon", "line", "point"]

class Region:
    """A region in image coordinates (DS9's, y = 1 the bottom row): pixel [x, y]
    is centred at (x, y). Equal to another of the same kind, numbers, name and
    flags; pickled and copied as a value; not hashable. An object made by
    __new__ without __init__ raises TypeError wherever it is used."""

    __hash__: ClassVar[None]  # type: ignore[assignment]
    @property
    def shape(self) -> _ShapeWord: ...
    name: str
    """The region's name ('' for none): a str a region file can hold."""
    background: bool
    """Whether tkv.measure takes the region as background."""
    exclude: bool
    """Whether the region is an exclusion region (DS9's '-circle(...)'): its
    pixels are taken out of every other region, and it has no measurement of
    its own."""
    def __eq__(self, other: object) -> bool: ...

class Box(Region):
    def __init__(
        self,
        x: float,
        y: float,
        width: float,
        height: float,
        angle: float = 0.0,
        *,
        name: str = "",
        background: bool = False,
        exclude: bool = False,
    ) -> None:
        """A box centred on (x, y), turned by angle degrees counter-clockwise
        from the x axis. ValueError for negative sizes or numbers that are not
        finite or beyond 1e6; TypeError for what is not a number (True
        included)."""
    @property
    def x(self) -> float: ...
    @property
    def y(self) -> float: ...
    @property
    def width(self) -> float: ...
    @property
    def height(self) -> float: ...
    @property
    def angle(self) -> float: ...

class Circle(Region):
    def __init__(
        self,
        x: float,
        y: float,
        radius: float,
        *,
        name: str = "",
        background: bool = False,
        exclude: bool = False,
    ) -> None: ...
    @property
    def x(self) -> float: ...
    @property
    def y(self) -> float: ...
    @property
    def radius(self) -> float: ...

class Ellipse(Region):
    def __init__(
        self,
        x: float,
        y: float,
        rx: float,
        ry: float,
        angle: float = 0.0,
        *,
        name: str = "",
        background: bool = False,
        exclude: bool = False,
    ) -> None:
        """An ellipse centred on (x, y), radius rx along its own x axis and ry
        across, turned by angle degrees counter-clockwise. ValueError for a
        radius not above 0."""
    @property
    def x(self) -> float: ...
    @property
    def y(self) -> float: ...
    @property
    def rx(self) -> float: ...
    @property
    def ry(self) -> float: ...
    @property
    def angle(self) -> float: ...

class Annulus(Region):
    def __init__(
        self,
        x: float,
        y: float,
        inner: float,
        outer: float,
        *,
        name: str = "",
        background: bool = False,
        exclude: bool = False,
    ) -> None:
        """The ring about (x, y) between two radii. ValueError unless
        0 <= inner < outer."""
    @property
    def x(self) -> float: ...
    @property
    def y(self) -> float: ...
    @property
    def inner(self) -> float: ...
    @property
    def outer(self) -> float: ...

class Polygon(Region):
    def __init__(
        self,
        points: Iterable[tuple[float, float]] | npt.NDArray[np.floating[Any]],
        *,
        name: str = "",
        background: bool = False,
        exclude: bool = False,
    ) -> None:
        """A polygon through 3 or more (x, y) points; the even-odd rule decides
        which pixels it holds."""
    @property
    def points(self) -> list[tuple[float, float]]: ...

class Line(Region):
    def __init__(
        self,
        x1: float,
        y1: float,
        x2: float,
        y2: float,
        width: float = 1.0,
        *,
        name: str = "",
        background: bool = False,
        exclude: bool = False,
    ) -> None:
        """A line with a width across it; as a region, the box around it, half a
        pixel longer at each end."""
    @property
    def x1(self) -> float: ...
    @property
    def y1(self) -> float: ...
    @property
    def x2(self) -> float: ...
    @property
    def y2(self) -> float: ...
    @property
    def width(self) -> float: ...

class Point(Region):
    def __init__(
        self,
        x: float,
        y: float,
        *,
        name: str = "",
        background: bool = False,
        exclude: bool = False,
    ) -> None:
        """A point at (x, y), DS9's point: it holds the pixel under it."""
    @property
    def x(self) -> float: ...
    @property
    def y(self) -> float: ...

_AnyRegion = Box | Circle | Ellipse | Annulus | Polygon | Line | Point

class Measurement:
    """One region measured on one image by tkv.measure. Equal to another when
    every field is; pickled and copied as a value (its state is checked when
    it is unpickled); not hashable."""

    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __eq__(self, other: object) -> bool: ...
    @property
    def region(self) -> int:
        """The region's number, from 1 in order."""
    @property
    def name(self) -> str: ...
    @property
    def shape(self) -> _ShapeWord: ...
    @property
    def background(self) -> bool: ...
    @property
    def pixels(self) -> int: ...
    @property
    def photons(self) -> int: ...
    @property
    def photons_error(self) -> float:
        """sqrt(photons)."""
    @property
    def nonzero(self) -> int: ...
    @property
    def mean(self) -> float | None:
        """photons / pixels; None without pixels."""
    @property
    def max(self) -> int | None:
        """The largest count; None without pixels."""
    @property
    def centroid_x(self) -> float | None:
        """Photon-weighted; None without photons."""
    @property
    def centroid_y(self) -> float | None: ...
    @property
    def net(self) -> float | None:
        """photons - N_bg * A / A_bg; None for a background region or without one."""
    @property
    def net_error(self) -> float | None:
        """sqrt(photons + N_bg * (A / A_bg)**2)."""
    @property
    def confidence(self) -> float:
        """The confidence level of the intervals (tkv.measure's confidence)."""
    @property
    def photons_lo(self) -> float | None:
        """Garwood's interval for the expected count (tkv.poisson_interval): its
        lower end; None without pixels."""
    @property
    def photons_hi(self) -> float | None: ...
    @property
    def background_expected(self) -> float | None:
        """b = N_bg * A / A_bg; None for a background region or without one."""
    @property
    def net_lo(self) -> float | None:
        """The Kraft-Burrows-Nousek interval for the source counts given b
        (tkv.kbn_interval): its lower end; None when b is."""
    @property
    def net_hi(self) -> float | None: ...
    @property
    def upper_limit(self) -> float | None:
        """net_hi when the KBN interval starts at 0; None otherwise."""
    @property
    def significance(self) -> float | None:
        """tkv.poisson_significance(photons, b) in sigma; None when b is."""
    @property
    def li_ma(self) -> float | None:
        """Li & Ma's eq. 17 against the background (tkv.li_ma_significance);
        None when b is, or below 10 counts on either side."""
    def as_dict(self) -> dict[str, Any]: ...

class Profile:
    """A line profile: parallel arrays, one element per step. Equal to another
    when every array is; pickled and copied as a value (with arrays of its
    own); not hashable."""

    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __eq__(self, other: object) -> bool: ...
    @property
    def distance(self) -> npt.NDArray[np.float64]: ...
    @property
    def x(self) -> npt.NDArray[np.float64]: ...
    @property
    def y(self) -> npt.NDArray[np.float64]: ...
    @property
    def pixels(self) -> npt.NDArray[np.int64]: ...
    @property
    def photons(self) -> npt.NDArray[np.int64]: ...
    @property
    def mean(self) -> npt.NDArray[np.float64]:
        """photons / the step's samples (those off the image count 0), as
        skimage's profile_line with np.mean; NaN for a width of 0."""
    def __len__(self) -> int: ...

def read_regions(path: _Path) -> list[_AnyRegion]:
    """Reads a DS9 region file in image coordinates (image, or DS9's default
    physical). Regions of kinds not measured are skipped with a
    RegionFileWarning naming their lines. RegionFileError (a ValueError) for
    a bad line, another coordinate system, exclusion regions alone, binary
    data or more than 8 MB; IoError when the file cannot be read."""

def write_regions(path: _Path, regions: Region | Iterable[Region]) -> None:
    """Writes regions as a DS9 region file, exclusions with DS9's leading "-";
    RegionFileError for exclusion regions alone. A failure leaves an existing
    file as it was."""

def region_mask(region: Region) -> npt.NDArray[np.bool_]:
    """bool, shape (480, 640), top row first: mask[480 - y, x - 1] is whether
    the region holds pixel [x, y]."""

def measure(
    counts: _Counts, regions: Region | Iterable[Region], confidence: float = 0.6827
) -> list[Measurement]:
    """One Measurement per region, with net signals against the regions marked
    background and Poisson intervals at `confidence` (above 0 and below 1);
    the numbers of tkvtool measure --confidence."""

def poisson_interval(n: int, confidence: float = 0.6827) -> tuple[float, float]:
    """Garwood's central interval for the expected count of n observed counts:
    astropy's 'frequentist-confidence'. (0, 1.841...) for n = 0."""

def kbn_interval(n: int, background: float, confidence: float = 0.6827) -> tuple[float, float]:
    """The Kraft-Burrows-Nousek interval for the source counts given n
    observed and an expected background; a lower end of 0 makes the upper an
    upper limit. astropy's 'kraft-burrows-nousek'."""

def poisson_significance(n: int, background: float) -> float:
    """norm.isf(P(X >= n)) for X Poisson with mean background; 0 when that
    probability is 0.5 or more, inf where it is 0."""

def li_ma_significance(n_on: int, n_off: int, alpha: float) -> float | None:
    """Li & Ma (1983) eq. 17, alpha = A_on / A_off, signed as the excess;
    None when either count is below 10."""

def histogram(counts: _Counts) -> npt.NDArray[np.int64]:
    """Pixels per count from 0 to the largest count."""

def profile(counts: _Counts, line: Line, width: float | None = None) -> Profile:
    """The profile along a line as skimage.measure.profile_line samples it
    (order=0, mode='constant'): ceil(length + 1) steps from end to end;
    width None takes the line's own width."""
