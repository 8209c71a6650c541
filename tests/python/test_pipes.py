"""Files read from pipes: a writer that pauses is waited for, never taken for
the end of the file (tkv.read_regions, tkv.read, tkv.import_image), a FIFO
that nobody writes yet is waited for as cat waits, and Ctrl-C ends the wait.

Each reader runs in a child Python; this process writes the pipe and waits,
on the event and not on the clock, until the child waits for more without a
time limit (its /proc/PID/syscall shows poll with no timeout)."""

import errno
import os
import signal
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import tkv

POLL = {"x86_64": (7, 271), "aarch64": (None, 73)}.get(os.uname().machine)


def waits_without_time_limit(pid: int) -> bool:
    try:
        with open(f"/proc/{pid}/syscall") as file:
            fields = file.read().split()
    except OSError:
        return False
    if not fields or not fields[0].isdigit():
        return False
    number = int(fields[0])
    poll, ppoll = POLL
    if number == poll:
        return int(fields[3], 16) in (0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF)
    return number == ppoll and int(fields[3], 16) == 0


def wait_until_waiting(child: subprocess.Popen) -> bool:
    """True once the child waits without a time limit, False if it ended."""
    while child.poll() is None:
        if waits_without_time_limit(child.pid):
            return True
        os.sched_yield()
    return False


def open_for_writing(fifo, child: subprocess.Popen) -> int:
    """Opens the FIFO for writing once the child has opened it for reading."""
    while child.poll() is None:
        try:
            fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        except OSError as error:
            assert error.errno == errno.ENXIO
            os.sched_yield()
            continue
        os.set_blocking(fd, True)
        return fd
    pytest.fail("the reader ended before it opened the pipe")


def reader(code: str, fifo) -> subprocess.Popen:
    program = "import sys\nimport tkv\npath = sys.argv[1]\n" + textwrap.dedent(code)
    return subprocess.Popen([sys.executable, "-c", program, str(fifo)], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, env=os.environ.copy())


def write_with_a_pause(fifo, child, first: bytes, rest: bytes, late_writer=False):
    waited = True
    if late_writer:
        waited = wait_until_waiting(child)
    fd = open_for_writing(fifo, child)
    try:
        os.write(fd, first)
        if first:
            waited = wait_until_waiting(child) and waited
        os.write(fd, rest)
    except BrokenPipeError:
        waited = False
    finally:
        os.close(fd)
    out, err = child.communicate(timeout=120)
    assert child.returncode == 0, err
    assert waited, "the reader took the pause for the end of the file"
    return out


@pytest.mark.parametrize(
    "first, rest, late",
    [(b"image\ncircle 100 100 1", b"5\n", False),
     (b"# Region file format: DS9 version 4.1\nimage\n", b"circle(100,100,15)\n", False),
     (b"", b"circle(100,100,15)\n", True)],
    ids=["pause inside a number", "header, then the rows", "writer comes late"])
def test_read_regions_waits_for_a_pausing_writer(tmp_path, first, rest, late):
    fifo = tmp_path / "regions.reg"
    os.mkfifo(fifo)
    child = reader("print([(r.x, r.y, r.radius) for r in tkv.read_regions(path)])", fifo)
    out = write_with_a_pause(fifo, child, first, rest, late)
    assert out.strip() == "[(100.0, 100.0, 15.0)]"


def test_read_waits_for_a_writer_that_comes_late(tmp_path, rng):
    counts = rng.integers(0, 70, (480, 640), dtype=np.uint16)
    tkv.write(tmp_path / "image.tkv", counts, bytes(range(256)))
    data = (tmp_path / "image.tkv").read_bytes()
    fifo = tmp_path / "fifo.tkv"
    os.mkfifo(fifo)
    child = reader("import numpy as np\nimage = tkv.read(path)\n"
                   "print(image.first_missing, int(image.counts.astype(np.int64).sum()))", fifo)
    out = write_with_a_pause(fifo, child, data[:1000], data[1000:], late_writer=True)
    assert out.split() == ["None", str(int(counts.astype(np.int64).sum()))]


def test_import_image_waits_for_a_pausing_writer(tmp_path, rng):
    counts = rng.integers(0, 70, (480, 640), dtype=np.uint16)
    tkv.export(tmp_path / "image.png", counts)
    data = (tmp_path / "image.png").read_bytes()
    fifo = tmp_path / "fifo.png"
    os.mkfifo(fifo)
    child = reader("import numpy as np\nimage = tkv.import_image(path)\n"
                   "print(int(image.counts.astype(np.int64).sum()))", fifo)
    out = write_with_a_pause(fifo, child, data[:100], data[100:])
    assert out.split() == [str(int(counts.astype(np.int64).sum()))]


@pytest.mark.parametrize("call", ["tkv.read(path)", "tkv.read_regions(path)",
                                  "tkv.import_image(path)"])
def test_ctrl_c_ends_a_wait_for_a_writer(tmp_path, call):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    child = reader(f"""
        import signal
        signal.signal(signal.SIGINT, signal.default_int_handler)
        try:
            {call}
            print("finished")
        except KeyboardInterrupt:
            print("interrupted")
        """, fifo)
    try:
        assert wait_until_waiting(child), child.communicate()
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=60)
    finally:
        child.kill()
    assert out.strip() == "interrupted", err
