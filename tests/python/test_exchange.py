"""tkv.export and tkv.import_image: counts to and from TIFF, PNG and FITS,
checked against independent readers (astropy, ImageMagick) and tkvtool."""

import re
import subprocess

import numpy as np
import pytest
from astropy.io import fits

import tkv
from conftest import run_tkvtool

SHAPE = (480, 640)


@pytest.fixture
def counts():
    rng = np.random.default_rng(8)
    image = rng.poisson(1.5, SHAPE).astype(np.uint16)
    image[0, 0] = 65535
    image[-1, 0] = 4321
    return image


HEADER = bytes((i * 11 + 1) % 256 for i in range(256))


def magick_counts(path):
    """The image as ImageMagick decodes it: 16-bit samples, rows from the top."""
    raw = subprocess.run(
        ["convert", str(path), "-depth", "16", "-endian", "MSB", "gray:-"],
        capture_output=True, check=True,
    ).stdout
    return np.frombuffer(raw, ">u2").reshape(SHAPE)


@pytest.mark.parametrize("name", ["c.png", "c.tif", "c.TIFF", "c.fits"])
def test_export_round_trips_and_other_readers_agree(tmp_path, counts, name):
    path = tmp_path / name
    tkv.export(path, counts, HEADER)
    np.testing.assert_array_equal(magick_counts(path), counts)
    back = tkv.import_image(path)
    np.testing.assert_array_equal(back.counts, counts)
    kept = name.endswith(".fits")
    assert back.header == (HEADER if kept else bytes(256))
    assert not back.ended_early and back.first_missing is None


def test_fits_is_unsigned_16_bit_upright_with_header_and_program(tmp_path, counts):
    tkv.export(tmp_path / "c.fits", counts, HEADER)
    with fits.open(tmp_path / "c.fits") as hdus:
        assert len(hdus) == 1
        hdu = hdus[0]
        assert hdu.header["BITPIX"] == 16 and hdu.header["BZERO"] == 32768
        assert hdu.data.dtype == np.uint16
        np.testing.assert_array_equal(np.flipud(hdu.data), counts)
        assert hdu.header["TKVHEAD"] == HEADER.hex()
        assert hdu.header["CREATOR"].startswith("TKVImageViewer ")


def without_creator(data):
    """A FITS file's bytes with its CREATOR card blanked: the version in it
    is that of each program's own build."""
    at = data.find(b"CREATOR =")
    return data if at < 0 else data[:at] + b" " * 80 + data[at + 80:]


def test_same_bytes_as_tkvtool(tmp_path, counts):
    tkv.write(tmp_path / "a.tkv", counts, HEADER)
    for name in ("x.png", "x.tif", "x.fits"):
        tkv.export(tmp_path / name, counts, HEADER)
        run_tkvtool("export", tmp_path / "a.tkv", "--output", tmp_path / ("tool" + name))
        ours = without_creator((tmp_path / name).read_bytes())
        assert ours == without_creator((tmp_path / ("tool" + name)).read_bytes()), name


def test_header_none_is_zeros(tmp_path, counts):
    tkv.export(tmp_path / "z.fits", counts)
    assert tkv.import_image(tmp_path / "z.fits").header == bytes(256)


def fits_file(data, *extensions):
    return lambda path: fits.HDUList([fits.PrimaryHDU(data), *extensions]).writeto(path)


@pytest.mark.parametrize("name, make, reason", [
    ("f.fits", fits_file(np.ones(SHAPE, "f4")), "floating-point"),
    ("n.fits", fits_file(np.full(SHAPE, -1, "i2")), "negative values (smallest -1)"),
    ("l.fits", fits_file(np.full(SHAPE, 65536, "i4")), "above 65535 (largest 65536)"),
    ("c.fits", fits_file(np.zeros((2, *SHAPE), "u2")), "several images (2 planes)"),
    ("s.fits", fits_file(np.zeros((10, 10), "u2")), "10 x 10 pixels, not 640 x 480"),
    ("t.fits", fits_file(np.zeros(SHAPE, "u2"), fits.ImageHDU(np.zeros(SHAPE, "u2"))),
     "several images (2 image HDUs)"),
    ("x.png", lambda path: path.write_bytes(b"not an image at all"), "not a TIFF, PNG or FITS"),
])
def test_refused_images_say_why(tmp_path, name, make, reason):
    make(tmp_path / name)
    with pytest.raises(ValueError, match=re.escape(reason)):
        tkv.import_image(tmp_path / name)


def test_errors_keep_existing_files_and_name_the_problem(tmp_path, counts):
    target = tmp_path / "keep.bmp"
    target.write_bytes(b"old")
    with pytest.raises(ValueError, match=r"\.png, \.tif, \.tiff or \.fits"):
        tkv.export(target, counts)
    assert target.read_bytes() == b"old"
    with pytest.raises(ValueError, match="counts"):
        tkv.export(tmp_path / "bad.png", counts[:10])
    assert not (tmp_path / "bad.png").exists()
    with pytest.raises(tkv.IoError) as missing:
        tkv.import_image(tmp_path / "missing.fits")
    assert missing.value.errno == 2
    with pytest.raises(tkv.IoError) as folder:
        tkv.export(tmp_path / "no" / "such.fits", counts)
    assert folder.value.errno == 3
