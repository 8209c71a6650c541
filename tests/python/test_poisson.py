"""The Poisson statistics of tkv, which tkvtool and the window call through
the same core functions, against astropy, scipy and mpmath: Garwood's and
the Kraft-Burrows-Nousek intervals, the Poisson and Li & Ma significances, the
measurement fields built from them, and the refusals of bad confidence
levels."""

import csv
import io
import math
import subprocess
import warnings

import mpmath
import numpy as np
import pytest
from astropy.stats import poisson_conf_interval
from scipy import stats

import tkv
from conftest import SHAPE, tkvtool_path

RELATIVE = 1e-6
LEVELS = tkv.CONFIDENCE_LEVELS
SMALL_COUNTS = list(range(101))
LARGE_COUNTS = [150, 500, 1000, 10**4, 10**6, 10**8]
BACKGROUNDS = [0, 0.1, 0.5, 1, 2.5, 3, 5, 7.7, 10, 20, 33.3, 50]


def close(got, expected, relative=RELATIVE):
    return got == expected or abs(got - expected) <= relative * abs(expected)


def test_offered_levels():
    assert tkv.CONFIDENCE_LEVELS == (0.6827, 0.9, 0.95, 0.9973)
    assert tkv.DEFAULT_CONFIDENCE == 0.6827


@pytest.mark.parametrize("level", LEVELS)
def test_garwood_is_astropys_frequentist_confidence(level):
    # astropy names the interval by sigma: each tail holds norm.sf(sigma).
    sigma = stats.norm.isf((1 - level) / 2)
    for n in SMALL_COUNTS + LARGE_COUNTS:
        lower, upper = tkv.poisson_interval(n, level)
        expected_lower, expected_upper = poisson_conf_interval(
            n, interval="frequentist-confidence", sigma=sigma
        )
        assert close(lower, expected_lower) and close(upper, expected_upper), (n, lower, upper)
    assert tkv.poisson_interval(0) == (0.0, pytest.approx(1.841, abs=5e-4))


def kbn_by_definition(n, b, level, lower, upper):
    """Checks with mpmath at 30 digits that [lower, upper] holds `level` of
    the posterior e^-(S+b) (S+b)^n on S >= 0 and is the shortest such
    interval: equal densities at its ends, or a start at 0 whose density is
    at least that of the upper end."""
    mpmath.mp.dps = 30
    n, b = mpmath.mpf(n), mpmath.mpf(b)
    whole = mpmath.gammainc(n + 1, b, mpmath.inf, regularized=True)
    mass = mpmath.gammainc(n + 1, b + lower, b + upper, regularized=True) / whole

    def log_density(s):
        return n * mpmath.log(s + b) - (s + b) if s + b > 0 else -mpmath.inf

    assert abs(mass - level) < 1e-9, (n, b, level, mass)
    if lower > 0:
        assert abs(log_density(lower) - log_density(upper)) < 1e-9 * max(1, abs(log_density(upper)))
    else:
        assert log_density(0) >= log_density(upper) - 1e-9, (n, b, level)


def test_kbn_is_astropys_kraft_burrows_nousek():
    compared, refused = 0, []
    for level in LEVELS:
        for n in SMALL_COUNTS:
            for b in BACKGROUNDS:
                lower, upper = tkv.kbn_interval(n, b, level)
                try:
                    with warnings.catch_warnings():
                        warnings.simplefilter("ignore")
                        expected = poisson_conf_interval(
                            n, interval="kraft-burrows-nousek", background=b, confidence_level=level
                        )
                except ValueError:
                    # astropy's scipy code brackets its roots between N - B
                    # and 100, which fails where the answer lies outside.
                    refused.append((n, b, level, lower, upper))
                    continue
                compared += 1
                assert close(upper, expected[1]), (n, b, level, upper, expected)
                # A lower end astropy finds as 1e-12 is our 0.
                assert close(lower, expected[0]) or abs(lower - expected[0]) < 1e-9, (
                    n, b, level, lower, expected)
    assert compared > 3500, "astropy answered too few cases to compare"
    for case in refused:
        kbn_by_definition(*case)


@pytest.mark.parametrize("n", LARGE_COUNTS[:4])
def test_kbn_for_many_counts_by_its_definition(n):
    # astropy goes over to mpmath above 100 counts with a tolerance of 1e-4.
    for level in LEVELS:
        for b in [0, 3.5, n / 2, n, 2 * n]:
            kbn_by_definition(n, b, level, *tkv.kbn_interval(n, b, level))


def test_kbn_far_below_a_large_background():
    # P(X <= n; b) is below the smallest float: still a finite upper limit.
    for n, b in [(0, 2000.0), (5, 1000.0), (600, 5000.0)]:
        lower, upper = tkv.kbn_interval(n, b, 0.9)
        assert lower == 0
        kbn_by_definition(n, b, 0.9, lower, upper)


def test_poisson_significance_is_scipys():
    for n in SMALL_COUNTS + LARGE_COUNTS[:3]:
        for b in BACKGROUNDS[1:]:
            p = stats.poisson.sf(n - 1, b)  # P(X >= n)
            got = tkv.poisson_significance(n, b)
            if p >= 0.5:
                assert got == 0, (n, b)
            elif p > 1e-300:
                assert close(got, stats.norm.isf(p)), (n, b, got)
            else:
                assert got > 37, (n, b, got)  # beyond what scipy's float holds
    assert tkv.poisson_significance(0, 0) == 0
    assert tkv.poisson_significance(1, 0) == math.inf


def li_ma_by_the_formula(n_on, n_off, alpha):
    total = n_on + n_off
    s = math.sqrt(
        2
        * (
            n_on * math.log((1 + alpha) / alpha * n_on / total)
            + n_off * math.log((1 + alpha) * n_off / total)
        )
    )
    return s if n_on >= alpha * n_off else -s


def test_li_ma_is_equation_17(rng):
    for _ in range(500):
        n_on, n_off = (int(v) for v in rng.integers(10, 5000, 2))
        alpha = float(rng.uniform(0.01, 5))
        assert close(tkv.li_ma_significance(n_on, n_off, alpha), li_ma_by_the_formula(n_on, n_off, alpha), 1e-9)
    assert tkv.li_ma_significance(9, 100, 0.5) is None
    assert tkv.li_ma_significance(100, 9, 0.5) is None
    assert tkv.li_ma_significance(10, 10, 1.0) == 0


@pytest.fixture
def field():
    """A faint source, an empty one and a bright one over a background
    (array rows from the top; image y = 480 - row from the bottom)."""
    counts = np.zeros(SHAPE, np.uint16)
    counts[10:14, 10:14] = 1  # 16 pixels, 16 photons at x 11..14, y 467..470
    counts[10, 10] = 3  # 18 photons
    counts[100:110, 200:210] = 2  # bright: 100 pixels, 200 photons
    counts[300:340, 300:340].flat[::7] = 1  # background: 1600 pixels, 229 photons
    regions = [
        tkv.Box(12.5, 468.5, 4, 4, name="faint"),
        tkv.Box(60.5, 60.5, 4, 4, name="empty"),
        tkv.Box(205.5, 375.5, 10, 10, name="bright"),
        tkv.Box(320.5, 160.5, 40, 40, name="sky", background=True),
    ]
    return counts, regions


@pytest.mark.parametrize("level", [0.6827, 0.9, 0.123])
def test_measurements_carry_the_estimates(field, level):
    counts, regions = field
    measured = tkv.measure(counts, regions, confidence=level)
    sky = measured[3]
    assert (sky.pixels, sky.photons) == (1600, 229)
    for m in measured[:3]:
        b = sky.photons * m.pixels / sky.pixels  # Python divides whole numbers exactly
        assert m.confidence == level
        assert (m.photons_lo, m.photons_hi) == tkv.poisson_interval(m.photons, level)
        assert m.background_expected == b
        assert (m.net_lo, m.net_hi) == tkv.kbn_interval(m.photons, b, level)
        assert m.upper_limit == (m.net_hi if m.net_lo == 0 else None)
        assert m.significance == tkv.poisson_significance(m.photons, b)
        assert m.li_ma == tkv.li_ma_significance(m.photons, sky.photons, m.pixels / sky.pixels)
    faint, empty, bright = measured[:3]
    assert empty.photons == 0 and empty.photons_lo == 0 and empty.upper_limit is not None
    assert empty.li_ma is None and faint.li_ma is not None and bright.upper_limit is None
    assert close(bright.significance, stats.norm.isf(stats.poisson.sf(199, 229 / 16)))
    # The background itself has Garwood's interval and nothing that needs one.
    assert sky.photons_lo is not None and sky.confidence == level
    for name in ("background_expected", "net_lo", "net_hi", "upper_limit", "significance", "li_ma"):
        assert getattr(sky, name) is None, name
    assert list(sky.as_dict())[-9:] == [
        "confidence", "photons_lo", "photons_hi", "background_expected",
        "net_lo", "net_hi", "upper_limit", "significance", "li_ma",
    ]


def test_without_background_or_pixels(field):
    counts, _ = field
    inside, outside = tkv.measure(counts, [tkv.Box(12.5, 468.5, 4, 4), tkv.Circle(-50, -50, 3)])
    assert (inside.photons_lo, inside.photons_hi) == tkv.poisson_interval(18)
    assert inside.background_expected is None and inside.net_lo is None and inside.li_ma is None
    assert outside.pixels == 0 and outside.photons_lo is None and outside.photons_hi is None
    assert outside.confidence == tkv.DEFAULT_CONFIDENCE


def tkvtool_text(value):
    if value is None:
        return ""
    text = repr(value)
    return text[:-2] if text.endswith(".0") else text


def test_tkvtool_gives_the_same_estimates_to_the_last_digit(tmp_path, field):
    counts, regions = field
    tkv.write(tmp_path / "f.tkv", counts)
    tkv.write_regions(tmp_path / "f.reg", regions)
    done = subprocess.run(
        [tkvtool_path(), "measure", tmp_path / "f.tkv", "--regions", tmp_path / "f.reg",
         "--confidence", "0.95"],
        capture_output=True, text=True, check=True,
    )
    rows = list(csv.DictReader(io.StringIO(done.stdout)))
    assert len(rows) == 4
    for row, m in zip(rows, tkv.measure(counts, regions, confidence=0.95)):
        for name in ("confidence", "photons_lo", "photons_hi", "background_expected",
                     "net_lo", "net_hi", "upper_limit", "significance"):
            assert row[name] == tkvtool_text(getattr(m, name)), (m.region, name)
        expected_li_ma = "n/a" if m.background_expected is not None and m.li_ma is None else tkvtool_text(m.li_ma)
        assert row["li_ma"] == expected_li_ma
    assert [row["li_ma"] for row in rows] == [rows[0]["li_ma"], "n/a", rows[2]["li_ma"], ""]


MESSAGE = "a confidence level must be above 0 and below 1, such as 0.6827 or 0.95"


@pytest.mark.parametrize(
    "level, error, message",
    [
        (0, ValueError, MESSAGE + ", got 0"),
        (1, ValueError, MESSAGE + ", got 1"),
        (1.0, ValueError, MESSAGE + ", got 1"),
        (-0.5, ValueError, MESSAGE + ", got -0.5"),
        (1.5, ValueError, MESSAGE + ", got 1.5"),
        (95, ValueError, MESSAGE + ", got 95"),
        (math.inf, ValueError, MESSAGE + ", got inf"),
        (math.nan, ValueError, "a confidence level must be a number above 0 and below 1, such as 0.6827 or 0.95, got nan"),
        ("0.95", TypeError, "expected a number, got str"),
        (b"0.95", TypeError, "expected a number, got bytes"),
        (True, TypeError, "expected a number, got bool"),
        (np.True_, TypeError, "expected a number, got bool_"),
        (None, TypeError, "expected a number, got NoneType"),
        ([0.9], TypeError, "expected a number, got list"),
    ],
)
def test_bad_confidence_levels_are_refused_everywhere(field, level, error, message):
    counts, regions = field
    calls = [
        lambda: tkv.measure(counts, regions, confidence=level),
        lambda: tkv.poisson_interval(3, level),
        lambda: tkv.kbn_interval(3, 1.5, level),
        lambda: tkv.poisson_interval(3, confidence=level),
    ]
    for call in calls:
        with pytest.raises(error) as caught:
            call()
        assert str(caught.value) == "confidence: " + message


def test_numpy_numbers_are_levels(field):
    counts, regions = field
    assert tkv.measure(counts, regions, confidence=np.float32(0.5))[0].confidence == float(np.float32(0.5))
    assert tkv.poisson_interval(np.int64(4), np.float64(0.9)) == tkv.poisson_interval(4, 0.9)


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda: tkv.poisson_interval(-1), ValueError, "n: expected 0..9223372036854775807, got -1"),
        (lambda: tkv.poisson_interval(2.5), TypeError, "n: expected an integer 0..9223372036854775807, got float"),
        (lambda: tkv.poisson_interval(True), TypeError, "n: expected an integer 0..9223372036854775807, got bool"),
        (lambda: tkv.kbn_interval(3, -1), ValueError, "background: expected a finite number >= 0, got -1"),
        (lambda: tkv.kbn_interval(3, math.nan), ValueError, "background: expected a finite number >= 0, got nan"),
        (lambda: tkv.kbn_interval(3, "1"), TypeError, "background: expected a number, got str"),
        (lambda: tkv.poisson_significance(3, math.inf), ValueError, "background: expected a finite number >= 0, got inf"),
        (lambda: tkv.li_ma_significance(20, 20, 0), ValueError, "alpha: expected a finite number > 0, got 0"),
        (lambda: tkv.li_ma_significance(20, -20, 1), ValueError, "n_off: expected 0..9223372036854775807, got -20"),
    ],
)
def test_bad_counts_and_backgrounds_are_refused(call, error, message):
    with pytest.raises(error) as caught:
        call()
    assert str(caught.value) == message
