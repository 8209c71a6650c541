#!/usr/bin/python3
"""Writes the starting corpus of the image_import fuzz target: small TIFF, PNG
and FITS files (under 64 KB, as scripts/fuzz.sh lets the target's inputs
grow), good ones and ones with the faults the importers refuse. Run once;
the files are kept in fuzz/corpus/image_import.

    fuzz/make_image_corpus.py [FOLDER]      (default fuzz/corpus/image_import)

Needs numpy, astropy and tifffile (Debian: python3-numpy, python3-astropy,
python3-tifffile)."""

import io
import struct
import sys
import zlib
from pathlib import Path

import numpy as np
import tifffile
from astropy.io import fits

W, H = 640, 480


def sparse(dtype=np.uint16, bits=16):
    image = np.zeros((H, W), dtype)
    rng = np.random.default_rng(1)
    image[rng.integers(0, H, 300), rng.integers(0, W, 300)] = rng.integers(1, 2 ** bits, 300)
    return image


def png(image, colour_type=0, depth=None, end=True):
    depth = depth or image.dtype.itemsize * 8
    rows = image.astype(">u2" if depth == 16 else "u1").reshape(image.shape[0], -1)
    raw = b"".join(b"\0" + row.tobytes() for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + \
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    width, height = image.shape[1] // (3 if colour_type == 2 else 1), image.shape[0]
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth,
                                                           colour_type, 0, 0, 0))
    out += chunk(b"IDAT", zlib.compress(raw, 9))
    return out + (chunk(b"IEND", b"") if end else b"")


def tiff(image, extra=(), photometric=True, compression=8, data=None):
    """A little-endian TIFF of one strip; compression 8 is deflate."""
    if data is None:
        raw = image.astype("<u2" if image.dtype.itemsize == 2 else "u1").tobytes()
        data = zlib.compress(raw, 9) if compression == 8 else raw
    entries = [(256, 4, image.shape[1]), (257, 4, image.shape[0]),
               (258, 3, image.dtype.itemsize * 8), (259, 3, compression), (277, 3, 1),
               (278, 4, image.shape[0]), (279, 4, len(data)), (284, 3, 1), (273, 4, 0)]
    if photometric:
        entries.append((262, 3, 1))
    entries = sorted(entries + list(extra))
    offset = 8 + 2 + 12 * len(entries) + 4
    out = bytearray(b"II*\0" + struct.pack("<IH", 8, len(entries)))
    for tag, kind, value in entries:
        value = offset if tag == 273 else value
        out += struct.pack("<HHI", tag, kind, 1)
        out += struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value)
    return bytes(out + struct.pack("<I", 0)) + data


def fits_bytes(hdus):
    buffer = io.BytesIO()
    fits.HDUList(hdus).writeto(buffer)
    return buffer.getvalue()


def with_card(data, card):
    end = data.rfind(b"END" + b" " * 77)
    return data[:end] + card.ljust(80).encode() + data[end:end + 2800] + data[end + 2880:]


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "fuzz/corpus/image_import")
    folder.mkdir(parents=True, exist_ok=True)
    image = sparse()
    files = {
        "grey16.png": png(image),
        "grey8.png": png(sparse(np.uint8, 8)),
        "rgb.png": png(np.zeros((H, W * 3), np.uint8), colour_type=2, depth=8),
        "small.png": png(image[:48, :64]),
        "no_iend.png": png(image, end=False),
        "grey16_deflate.tif": tiff(image),
        "grey8_deflate.tif": tiff(sparse(np.uint8, 8)),
        "bottom_left.tif": tiff(image, extra=[(274, 3, 4)]),
        "no_photometric.tif": tiff(image, photometric=False),
        "packbits_overrun.tif": tiff(image, compression=32773,
                                     data=b"\xc1\x00" + b"\x81\x00" * 4801),
        "small.tif": tiff(image[:48, :64], compression=1),
        "compressed.fits": fits_bytes([fits.PrimaryHDU(), fits.CompImageHDU(image.astype(">i4"))]),
        "small.fits": fits_bytes([fits.PrimaryHDU(image[:48, :64].astype(">i2"))]),
        "cube.fits": fits_bytes([fits.PrimaryHDU(np.zeros((2, 48, 64), ">i2"))]),
        "float.fits": fits_bytes([fits.PrimaryHDU(np.zeros((48, 64), ">f4"))]),
    }
    big = io.BytesIO()
    tifffile.imwrite(big, image, bigtiff=True, photometric="minisblack", compression="zlib")
    files["big.tif"] = big.getvalue()
    blank = image.astype(">i2")
    blank[0, 0] = 999
    hdu = fits.CompImageHDU(blank)
    hdu.header["BLANK"] = 999
    files["compressed_blank.fits"] = fits_bytes([fits.PrimaryHDU(), hdu])
    files["bscale0.fits"] = with_card(files["small.fits"], "BSCALE  =                    0")
    simple_false = bytearray(files["small.fits"])
    simple_false[29:30] = b"F"
    files["simple_false.fits"] = bytes(simple_false)
    for name, data in files.items():
        assert len(data) <= 65536, (name, len(data))
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
