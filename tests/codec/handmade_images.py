"""Hand-made image files that import must read or refuse, written by name:

    handmade_images.py FOLDER NAME...

Each NAME is written into FOLDER; for an image that must import, FOLDER/
NAME.expected holds its counts as the TKV file holds them (16-bit big-endian,
rows from the top). The files are built with numpy, astropy and tifffile, or
byte by byte where a tool would not write the fault. The tests import them,
and fuzz/corpus/image_import starts from them."""

import struct
import sys
from pathlib import Path

import numpy as np
import tifffile
from astropy.io import fits

WIDTH, HEIGHT = 640, 480


def counts() -> np.ndarray:
    """A 640 x 480 image of counts 0..299, rows from the top."""
    return (np.arange(WIDTH * HEIGHT) % 300).reshape(HEIGHT, WIDTH).astype(np.uint16)


def expect(path: Path, rows_from_top: np.ndarray) -> None:
    rows_from_top.astype(">u2").tofile(str(path) + ".expected")


def tiff(entries, data: bytes) -> bytes:
    """A little-endian classic TIFF of one image: `entries` are (tag, type,
    value) with SHORT (3) or LONG (4) values; StripOffsets (273) is filled in.
    The data follow the directory."""
    entries = sorted(entries + [(273, 4, 0)])
    directory_size = 2 + 12 * len(entries) + 4
    data_offset = 8 + directory_size
    out = bytearray(b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", len(entries)))
    for tag, kind, value in entries:
        if tag == 273:
            value = data_offset
        packed = struct.pack("<H", value) + b"\0\0" if kind == 3 else struct.pack("<I", value)
        out += struct.pack("<HHI", tag, kind, 1) + packed
    out += struct.pack("<I", 0)
    return bytes(out) + data


def grey16(extra=(), photometric=True, compression=1, data=None):
    entries = [(256, 4, WIDTH), (257, 4, HEIGHT), (258, 3, 16), (259, 3, compression),
               (277, 3, 1), (278, 4, HEIGHT), (284, 3, 1)]
    if photometric:
        entries.append((262, 3, 1))
    if data is None:
        data = counts().astype("<u2").tobytes()
    entries.append((279, 4, len(data)))
    return tiff(entries + list(extra), data)


def fits_bytes(hdu) -> bytes:
    path = Path("/dev/shm") if Path("/dev/shm").is_dir() else Path("/tmp")
    name = path / f"handmade-{id(hdu)}.fits"
    hdu.writeto(name, overwrite=True)
    data = name.read_bytes()
    name.unlink()
    return data


def with_card(data: bytes, card: str) -> bytes:
    """The FITS file with `card` added before END (the header has room)."""
    end = data.find(b"END" + b" " * 77)
    return data[:end] + card.ljust(80).encode() + data[end:end + 2880 - 80] + \
        data[(end // 2880 + 1) * 2880:]


def make(folder: Path, name: str) -> None:
    path = folder / name
    c = counts()
    if name == "big.tif":  # BigTIFF: 64-bit offsets
        tifffile.imwrite(path, c, bigtiff=True, photometric="minisblack")
        expect(path, c)
    elif name == "private_tag.tif":  # a tag libtiff does not know, as ImageJ writes
        path.write_bytes(grey16(extra=[(65000, 3, 7)]))
        expect(path, c)
    elif name == "packbits_overrun.tif":
        # Runs of zero bytes: one of 64, then runs of 128, so that the first
        # row's last run reaches 64 bytes past its end and libtiff discards
        # them with a warning (the rows after it come out of step).
        runs = WIDTH * HEIGHT * 2 // 128 + 1
        data = b"\xc1\x00" + b"\x81\x00" * runs
        path.write_bytes(grey16(compression=32773, data=data))
    elif name == "bottom_left.tif":  # Orientation 4: rows from the bottom
        path.write_bytes(grey16(extra=[(274, 3, 4)]))
    elif name == "no_photometric.tif":
        path.write_bytes(grey16(photometric=False))
    elif name == "compressed.fits":  # tile-compressed (RICE), as astropy writes it
        path.write_bytes(fits_bytes(fits.HDUList([fits.PrimaryHDU(),
                                                  fits.CompImageHDU(c.astype(">i4"))])))
        expect(path, np.flipud(c))
    elif name == "naxis10.fits":  # eight more axes of length 1
        path.write_bytes(fits_bytes(fits.PrimaryHDU(c.astype(">i2").reshape((1,) * 8 + c.shape))))
        expect(path, np.flipud(c))
    elif name == "unpadded.fits":  # the data whole, the last block not padded
        data = fits_bytes(fits.PrimaryHDU(c.astype(">i2")))
        path.write_bytes(data[:2880 + c.size * 2])
        expect(path, np.flipud(c))
    elif name in ("blank_unused.fits", "blank_used.fits"):
        d = c.astype(">i2")
        if name == "blank_used.fits":
            d[0, 0] = d[5, 7] = d[100, 1] = 999
        hdu = fits.PrimaryHDU(d)
        hdu.header["BLANK"] = 999
        path.write_bytes(fits_bytes(hdu))
        expect(path, np.flipud(c))
    elif name == "bscale0.fits":
        path.write_bytes(with_card(fits_bytes(fits.PrimaryHDU(c.astype(">i2"))),
                                   "BSCALE  =                    0"))
    elif name == "simple_false.fits":
        data = bytearray(fits_bytes(fits.PrimaryHDU(c.astype(">i2"))))
        data[29:30] = b"F"
        path.write_bytes(data)
    elif name == "no_iend.png":  # cut after the image data
        import subprocess
        grey = folder / "grey.pgm"
        grey.write_bytes(b"P5 640 480 65535\n" + c.astype(">u2").tobytes())
        subprocess.run(["convert", str(grey), "-define", "png:color-type=0", str(path)],
                       check=True)
        grey.unlink()
        data = path.read_bytes()
        path.write_bytes(data[:data.rfind(b"IEND") - 4])
    else:
        sys.exit(f"handmade_images.py: no image named {name}")


if __name__ == "__main__":
    for name in sys.argv[2:]:
        make(Path(sys.argv[1]), name)
