"""TKV photon-counting images in numpy, on the engine of TKVImageViewer.

An image is 640 x 480 unsigned 16-bit photon counts, a numpy array of dtype
uint16 and shape (480, 640), top row first: counts[480 - y, x - 1] is pixel
[x, y] in DS9's image coordinates on the FITS files tkv.export writes (y = 1
the bottom row).

    img = tkv.read("a.tkv")                      # tkv.Image: counts, header, ...
    result = tkv.subtract(img.counts, tkv.read("b.tkv").counts, distance=10)
    tkv.write("a-b.tkv", result.counts, img.header)
    for m in tkv.measure(img.counts, tkv.read_regions("spots.reg")):
        print(m.name, m.photons, "+-", m.photons_error, m.net)
"""

from ._tkv import (
    CONFIDENCE_LEVELS,
    DEFAULT_CONFIDENCE,
    DEFAULT_SEARCH_DISTANCE,
    MAX_SEARCH_DISTANCE,
    Annulus,
    Box,
    Circle,
    Ellipse,
    Image,
    IoError,
    Line,
    Measurement,
    Point,
    Polygon,
    Profile,
    Region,
    RegionFileError,
    RegionFileWarning,
    Subtraction,
    add,
    export,
    histogram,
    import_image,
    kbn_interval,
    li_ma_significance,
    measure,
    offsets,
    pair_folders,
    poisson_interval,
    poisson_significance,
    profile,
    read,
    read_regions,
    region_mask,
    render,
    stats,
    subtract,
    write,
    write_regions,
)

__all__ = [
    "CONFIDENCE_LEVELS",
    "DEFAULT_CONFIDENCE",
    "DEFAULT_SEARCH_DISTANCE",
    "MAX_SEARCH_DISTANCE",
    "Annulus",
    "Box",
    "Circle",
    "Ellipse",
    "Image",
    "IoError",
    "Line",
    "Measurement",
    "Point",
    "Polygon",
    "Profile",
    "Region",
    "RegionFileError",
    "RegionFileWarning",
    "Subtraction",
    "add",
    "export",
    "histogram",
    "import_image",
    "kbn_interval",
    "li_ma_significance",
    "measure",
    "offsets",
    "pair_folders",
    "poisson_interval",
    "poisson_significance",
    "profile",
    "read",
    "read_regions",
    "region_mask",
    "render",
    "stats",
    "subtract",
    "write",
    "write_regions",
]

# Show the public names as tkv.X, not as the compiled module's.
for _type in (
    Image,
    IoError,
    Subtraction,
    Region,
    Box,
    Circle,
    Ellipse,
    Annulus,
    Polygon,
    Line,
    Point,
    Measurement,
    Profile,
    RegionFileError,
    RegionFileWarning,
):
    _type.__module__ = __name__
del _type
