"""tkv.read and tkv.write: layout, early ends, and file errors."""

import io
import ast
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np
import pytest

import tkv
from conftest import SHAPE, scattered

FILE_SIZE = 614_656


def test_round_trip_keeps_counts_and_header(tmp_path, rng, header):
    counts = scattered(rng, 5000)
    counts[0, 0], counts[479, 639] = 65535, 258
    path = tmp_path / "a.tkv"
    tkv.write(path, counts, header)

    data = path.read_bytes()
    assert len(data) == FILE_SIZE
    assert data[:256] == header
    # Big-endian, row by row: the last pixel [640, 480] is the last two bytes.
    assert data[256:258] == b"\xff\xff" and data[-2:] == b"\x01\x02"

    image = tkv.read(path)
    assert image.counts.dtype == np.uint16 and image.counts.shape == SHAPE
    assert np.array_equal(image.counts, counts)
    assert image.header == header
    assert (image.ended_early, image.first_missing) == (False, None)


def test_read_without_header_gives_zeros(tmp_path, rng, header):
    path = tmp_path / "a.tkv"
    tkv.write(path, scattered(rng, 100), header)
    assert tkv.read(path, keep_header=False).header == bytes(256)


def test_default_header_is_zero_and_paths_may_be_str_bytes_or_pathlike(tmp_path, rng):
    counts = scattered(rng, 100)
    for path in (str(tmp_path / "s.tkv"), os.fsencode(tmp_path / "b.tkv"), tmp_path / "p.tkv"):
        tkv.write(path, counts)
        image = tkv.read(path)
        assert image.header == bytes(256) and np.array_equal(image.counts, counts)


@pytest.mark.parametrize(
    "size, keep_header, first_missing",
    [
        (256 + 2 * (640 * 2 + 5), True, (3, 6)),  # two rows and five counts
        (256 + 2 * (640 * 2 + 5) + 1, True, (3, 6)),  # a trailing odd byte is not a count
        (256, True, (1, 1)),  # a header alone
        (100, False, (1, 1)),  # shorter than a header, header skipped
        (FILE_SIZE - 2, False, (480, 640)),
    ],
)
def test_short_file_reads_as_far_as_it_goes(tmp_path, rng, header, size, keep_header, first_missing):
    counts = scattered(rng, 300_000)
    full = tmp_path / "full.tkv"
    tkv.write(full, counts, header)
    short = tmp_path / "short.tkv"
    short.write_bytes(full.read_bytes()[:size])

    image = tkv.read(short, keep_header=keep_header)
    assert (image.ended_early, image.first_missing) == (True, first_missing)
    y, x = first_missing
    read = (y - 1) * 640 + (x - 1)
    assert np.array_equal(image.counts.ravel()[:read], counts.ravel()[:read])
    assert not image.counts.ravel()[read:].any()


def test_file_beyond_its_counts_is_read_in_full(tmp_path, rng, header):
    counts = scattered(rng, 1000)
    path = tmp_path / "long.tkv"
    tkv.write(path, counts, header)
    with open(path, "ab") as f:
        f.write(b"trailing bytes")
    image = tkv.read(path)
    assert not image.ended_early and np.array_equal(image.counts, counts)


@pytest.mark.parametrize(
    "name, keep_header, code, message",
    [
        ("missing.tkv", True, 2, "File not found"),
        ("no/such/folder.tkv", True, 3, "Invalid filename"),
        (".", True, 5, "File access denied"),  # a folder
        ("tiny.tkv", True, 100, "Read beyond end of file"),
    ],
)
def test_read_errors_carry_code_and_message(tmp_path, name, keep_header, code, message):
    (tmp_path / "tiny.tkv").write_bytes(b"\0" * 100)
    path = tmp_path / name
    with pytest.raises(OSError) as error:
        tkv.read(path, keep_header=keep_header)
    assert isinstance(error.value, tkv.IoError)
    assert (error.value.errno, error.value.strerror) == (code, message)
    assert error.value.filename == str(path)
    assert message in str(error.value)


@pytest.mark.parametrize(
    "name, code, message",
    [("no/such/folder.tkv", 3, "Invalid filename"), (".", 5, "File access denied")],
)
def test_write_errors_carry_code_and_message(tmp_path, rng, name, code, message):
    with pytest.raises(OSError) as error:
        tkv.write(tmp_path / name, scattered(rng, 10))
    assert (error.value.errno, error.value.strerror) == (code, message)


def test_write_to_full_disk_is_disk_full(rng):
    with pytest.raises(OSError) as error:
        tkv.write("/dev/full", scattered(rng, 10))
    assert (error.value.errno, error.value.strerror) == (101, "Disk full")


@pytest.mark.parametrize(
    "counts, header",
    [
        (np.zeros(SHAPE, np.int32), bytes(256)),
        (np.zeros((640, 480), np.uint16), bytes(256)),
        (np.zeros(SHAPE, np.uint16), bytes(255)),
        (np.zeros(SHAPE, np.uint16), bytes(257)),
    ],
)
def test_bad_input_to_write_leaves_the_old_file(tmp_path, rng, counts, header):
    path = tmp_path / "kept.tkv"
    tkv.write(path, scattered(rng, 1000), b"\x11" * 256)
    before = path.read_bytes()
    with pytest.raises(ValueError):
        tkv.write(path, counts, header)
    assert path.read_bytes() == before


def test_path_with_a_nul_is_refused_not_cut_short(tmp_path, rng):
    kept = tmp_path / "a"
    tkv.write(kept, scattered(rng, 10))
    before = kept.read_bytes()
    with pytest.raises(ValueError):
        tkv.write(str(kept) + "\0.tkv", scattered(rng, 20))
    with pytest.raises(ValueError):
        tkv.read(str(kept) + "\0.tkv")
    assert kept.read_bytes() == before


def test_header_as_str_is_refused(tmp_path):
    with pytest.raises(TypeError):
        tkv.write(tmp_path / "a.tkv", np.zeros(SHAPE, np.uint16), "x" * 256)


# Permission bits do not hold for root, so these run as the unprivileged user
# nobody when the tests run as root.
PERMISSION_SCRIPT = r"""
import sys, numpy as np, tkv
folder = sys.argv[1]
for name, action in [
    ("unreadable.tkv", lambda p: tkv.read(p)),
    ("readonly.tkv", lambda p: tkv.write(p, np.ones((480, 640), np.uint16))),
    ("locked/new.tkv", lambda p: tkv.write(p, np.ones((480, 640), np.uint16))),
]:
    try:
        action(folder + "/" + name)
        print(name, "no error")
    except OSError as e:
        print(name, e.errno, e.strerror)
"""


def test_permission_errors_are_access_denied_and_keep_the_file(rng):
    folder = Path(tempfile.mkdtemp(prefix="tkv-permissions-"))
    try:
        folder.chmod(0o755)
        kept = scattered(rng, 1000)
        for name in ("unreadable.tkv", "readonly.tkv"):
            tkv.write(folder / name, kept)
        (folder / "unreadable.tkv").chmod(0o200)
        (folder / "readonly.tkv").chmod(0o444)
        (folder / "locked").mkdir(mode=0o555)
        before = (folder / "readonly.tkv").read_bytes()

        as_nobody = {"user": 65534, "group": 65534, "extra_groups": []} if os.getuid() == 0 else {}
        done = subprocess.run(
            [sys.executable, "-c", PERMISSION_SCRIPT, str(folder)],
            capture_output=True, text=True, check=False, **as_nobody,
        )
        assert done.returncode == 0, done.stderr
        assert done.stdout.splitlines() == [
            "unreadable.tkv 5 File access denied",
            "readonly.tkv 5 File access denied",
            "locked/new.tkv 5 File access denied",
        ]
        assert (folder / "readonly.tkv").read_bytes() == before
        assert sorted(p.name for p in (folder / "locked").iterdir()) == []
    finally:
        for path in sorted(folder.rglob("*"), reverse=True):
            path.chmod(0o700)
        shutil.rmtree(folder)


def _sources(data: bytes, path: Path):
    """The ways tkv.read takes a file's contents, each with its name."""
    return [
        ("bytes", lambda: data),
        ("bytearray", lambda: bytearray(data)),
        ("memoryview", lambda: memoryview(data)),
        ("numpy uint8", lambda: np.frombuffer(data, np.uint8)),
        ("io.BytesIO", lambda: io.BytesIO(data)),
        ("file opened 'rb'", lambda: open(path, "rb")),
        ("unbuffered file", lambda: open(path, "rb", buffering=0)),
    ]


@pytest.mark.parametrize("size", [FILE_SIZE, FILE_SIZE + 100, 256 + 2 * 700 + 1, 300])
@pytest.mark.parametrize("keep_header", [True, False])
def test_contents_in_memory_and_file_objects_read_as_the_file(
    tmp_path, rng, header, size, keep_header
):
    full = tmp_path / "full.tkv"
    tkv.write(full, scattered(rng, 200_000), header)
    path = tmp_path / "part.tkv"
    path.write_bytes((full.read_bytes() * 2)[:size])
    expected = tkv.read(path, keep_header=keep_header)
    for name, source in _sources(path.read_bytes(), path):
        made = source()
        image = tkv.read(made, keep_header=keep_header)
        assert np.array_equal(image.counts, expected.counts), name
        assert image.header == expected.header, name
        assert (image.ended_early, image.first_missing) == (
            expected.ended_early,
            expected.first_missing,
        ), name
        if hasattr(made, "close"):
            made.close()


def test_a_stream_is_read_one_image_at_a_time(tmp_path, rng, header):
    first, second = scattered(rng, 1000), scattered(rng, 2000)
    tkv.write(tmp_path / "1.tkv", first, header)
    tkv.write(tmp_path / "2.tkv", second, bytes(256))
    stream = io.BytesIO((tmp_path / "1.tkv").read_bytes() + (tmp_path / "2.tkv").read_bytes())
    one, two = tkv.read(stream), tkv.read(stream)
    assert np.array_equal(one.counts, first) and one.header == header
    assert np.array_equal(two.counts, second) and not two.ended_early
    assert stream.read() == b""


@pytest.mark.parametrize(
    "source, filename",
    [
        (lambda path: b"\0" * 100, None),
        (lambda path: bytearray(100), None),
        (lambda path: open(path, "rb"), "tiny"),
    ],
)
def test_short_contents_with_header_are_read_beyond_end(tmp_path, source, filename):
    (tmp_path / "tiny").write_bytes(b"\0" * 100)
    made = source(tmp_path / "tiny")
    with pytest.raises(tkv.IoError) as error:
        tkv.read(made)
    assert (error.value.errno, error.value.strerror) == (100, "Read beyond end of file")
    if filename is None:
        assert error.value.filename is None
    else:
        assert Path(error.value.filename).name == filename
    if hasattr(made, "close"):
        made.close()


def test_bytes_that_can_be_a_file_name_are_one(tmp_path, rng):
    counts = scattered(rng, 100)
    tkv.write(tmp_path / "x.tkv", counts)
    assert np.array_equal(tkv.read(os.fsencode(tmp_path / "x.tkv")).counts, counts)
    with pytest.raises(tkv.IoError) as error:
        tkv.read(b"A" * 200)  # no zero byte and short: a file name
    assert error.value.errno == 2
    assert tkv.read(b"A" * 4096, keep_header=False).counts[0, :5].tolist() == [0x4141] * 5


@pytest.mark.parametrize(
    "source, message",
    [
        (lambda path: open(path), "binary mode"),  # text mode gives str
        (lambda path: np.zeros(400_000, np.uint16), "items of 2 bytes"),
        (lambda path: np.zeros((700, 1000), np.uint8), "contiguous single bytes"),
    ],
)
def test_text_streams_and_wider_buffers_are_refused(tmp_path, source, message):
    (tmp_path / "ascii").write_text("x" * 1000)
    made = source(tmp_path / "ascii")
    with pytest.raises(TypeError, match=message):
        tkv.read(made)
    if hasattr(made, "close"):
        made.close()
# The codes and messages come from one table; what the module shows of them
# (the mapping, the docstrings, the stubs) is built from it or names none.
CODE_IN_TEXT = re.compile(r'\b(\d+) "([^"]+)"')


def test_codes_map_each_named_code_to_its_message():
    codes = tkv.IoError.codes
    assert dict(codes) == {2: "File not found", 3: "Invalid filename", 4: "Too many open files",
                           5: "File access denied", 100: "Read beyond end of file",
                           101: "Disk full", 106: "Invalid numeric input",
                           10032: "No process reads the pipe"}
    with pytest.raises(TypeError):
        codes[2] = "changed"  # read-only: no caller can change what others see


def test_errors_raised_carry_a_code_and_message_of_the_table(tmp_path, rng):
    (tmp_path / "tiny.tkv").write_bytes(b"\0" * 100)
    fifo = tmp_path / "nobody-reads.tkv"
    os.mkfifo(fifo)
    raised = []
    for action in [lambda: tkv.read(tmp_path / "missing.tkv"),
                   lambda: tkv.read(tmp_path / "no" / "folder.tkv"),
                   lambda: tkv.read(tmp_path),
                   lambda: tkv.read(tmp_path / "tiny.tkv"),
                   lambda: tkv.write("/dev/full", scattered(rng, 10)),
                   lambda: tkv.write(fifo, scattered(rng, 10))]:
        with pytest.raises(tkv.IoError) as error:
            action()
        raised.append((error.value.errno, error.value.strerror))
    assert [code for code, _ in raised] == [2, 3, 5, 100, 101, 10032]
    assert all(tkv.IoError.codes[code] == message for code, message in raised)


def documented_texts():
    stub = Path(tkv.__file__).with_name("__init__.pyi").read_text()
    docs = [tkv.IoError.__doc__, tkv.read.__doc__, tkv.write.__doc__, tkv.__doc__]
    return stub, docs


def test_docstrings_name_codes_only_as_the_table_does():
    stub, docs = documented_texts()
    named = [pair for doc in docs for pair in CODE_IN_TEXT.findall(doc)]
    # The class lists every code; read and write the ones they give.
    assert {int(code) for code, _ in named} >= set(tkv.IoError.codes)
    assert all(tkv.IoError.codes[int(code)] == message for code, message in named)
    assert CODE_IN_TEXT.findall(stub) == [], "the stubs refer to IoError.codes"


def runtime_parameters(function):
    """Parameter names from the signature pybind11 writes into a docstring."""
    signature = function.__doc__.splitlines()[0]
    inside = signature[signature.index("(") + 1:signature.rindex(")")]
    return [name for name in re.findall(r"(\w+): ", inside) if name != "self"]


def test_stubs_declare_every_public_name_with_the_module_parameters():
    stub = ast.parse(documented_texts()[0])
    declared = {node.name: node for node in stub.body
                if isinstance(node, (ast.FunctionDef, ast.ClassDef))
                and not node.name.startswith("_")}
    constants = {node.target.id: node for node in stub.body
                 if isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name)}
    assert set(declared) | set(constants) == set(tkv.__all__)
    for name in constants:
        # The annotation's type, without its parameters (tuple[float, ...] is a tuple).
        declared_type = ast.unparse(constants[name].annotation).split("[")[0]
        assert declared_type == type(getattr(tkv, name)).__name__, name
    for name in declared:
        value = getattr(tkv, name)
        if isinstance(declared[name], ast.ClassDef):
            init = [n for n in declared[name].body
                    if isinstance(n, ast.FunctionDef) and n.name == "__init__"]
            if not init:
                continue
            function, stub_function = value.__init__, init[0]
        else:
            function, stub_function = value, declared[name]
        arguments = stub_function.args
        stub_names = [a.arg for a in arguments.posonlyargs + arguments.args + arguments.kwonlyargs
                      if a.arg != "self"]
        assert stub_names == runtime_parameters(function), name
