"""Signals and exit while tkv.write saves: no temporary file (".tkv-" and 12
hex digits) stays behind, the signal ends the interpreter as it would have,
and Python's own SIGINT handling stays Python's."""

import os
import resource
import signal
import subprocess
import sys
from pathlib import Path

import pytest

SAVE_LOOP = r"""
import sys, threading, numpy as np, tkv
folder, threads = sys.argv[1], int(sys.argv[2])
counts = np.arange(480 * 640, dtype=np.uint16).reshape(480, 640)
def save(name):
    tkv.write(f"{folder}/{name}.tkv", counts)
    print(name, flush=True)
    while True:
        tkv.write(f"{folder}/{name}.tkv", counts)
for t in range(1, threads):
    threading.Thread(target=save, args=(f"t{t}",), daemon=True).start()
save("t0")
"""


def _default_signals():
    """The child starts with every signal at its default action (the test
    runner may ignore some) and leaves no core file."""
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
        signal.signal(number, signal.SIG_DFL)
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def _start(script, *args):
    return subprocess.Popen(
        [sys.executable, "-c", script, *map(str, args)],
        stdout=subprocess.PIPE, text=True, preexec_fn=_default_signals,
    )


def _temporaries(folder: Path):
    return sorted(p.name for p in folder.iterdir() if p.name.startswith(".tkv-"))


@pytest.mark.parametrize("threads", [1, 3])
@pytest.mark.parametrize("number", [signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT])
def test_signal_during_saves_leaves_no_temporary_file(tmp_path, number, threads):
    for round_ in range(8):
        folder = tmp_path / str(round_)
        folder.mkdir()
        child = _start(SAVE_LOOP, folder, threads)
        for _ in range(threads):
            assert child.stdout.readline()  # every thread has saved once
        # The signal comes while a save is in progress (its temporary file is
        # there) in even rounds, and once one has just ended in odd ones:
        # waits on what the folder shows, not on the clock.
        while not _temporaries(folder) and child.poll() is None:
            os.sched_yield()
        while round_ % 2 and _temporaries(folder) and child.poll() is None:
            os.sched_yield()
        child.send_signal(number)
        assert child.wait(timeout=30) == -number
        child.stdout.close()
        assert _temporaries(folder) == [], f"round {round_}"
        assert sorted(p.name for p in folder.iterdir()) == [f"t{t}.tkv" for t in range(threads)]


EXIT_WHILE_BUSY = r"""
import sys, threading, numpy as np, tkv
folder, action = sys.argv[1], sys.argv[2]
counts = np.ones((480, 640), np.uint16)
tkv.write(f"{folder}/out.tkv", counts)
started = threading.Event()
def work():
    while True:
        if action == "write":
            tkv.write(f"{folder}/out.tkv", counts)
        elif action == "read":
            tkv.read(f"{folder}/out.tkv")
        elif action == "measure":
            tkv.measure(counts, [tkv.Circle(320, 240, 200)])
        else:  # a run that takes the GIL for its progress calls
            tkv.subtract(counts * 40, counts * 40, progress=lambda *_: started.set())
        started.set()
threading.Thread(target=work, daemon=True).start()
started.wait()
sys.exit(3)
"""


# A daemon thread still reading, saving, measuring or subtracting when the
# interpreter exits must not crash the exit, and its temporary file goes.
@pytest.mark.parametrize("action", ["write", "read", "measure", "subtract"])
def test_exit_while_a_daemon_thread_reads_or_saves(tmp_path, action):
    for round_ in range(10):
        folder = tmp_path / str(round_)
        folder.mkdir()
        child = _start(EXIT_WHILE_BUSY, folder, action)
        assert child.wait(timeout=30) == 3, f"round {round_}"
        child.stdout.close()
        assert _temporaries(folder) == [], f"round {round_}"


KEYBOARD_INTERRUPT = r"""
import os, signal, numpy as np, tkv
assert signal.getsignal(signal.SIGINT) is signal.default_int_handler
noted = []
signal.signal(signal.SIGUSR1, lambda *_: noted.append(1))
before = signal.getsignal(signal.SIGTERM)
signal.signal(signal.SIGTERM, lambda *_: noted.append(2))
import importlib; importlib.reload(tkv)  # a second import changes nothing either
try:
    tkv.write(os.devnull, np.zeros((480, 640), np.uint16))
    os.kill(os.getpid(), signal.SIGINT)
    for _ in range(100):
        pass
    print("no KeyboardInterrupt")
except KeyboardInterrupt:
    os.kill(os.getpid(), signal.SIGTERM)
    print("KeyboardInterrupt", noted)
"""


def test_python_keeps_its_own_signal_handling():
    done = subprocess.run(
        [sys.executable, "-c", KEYBOARD_INTERRUPT],
        capture_output=True, text=True, check=False, preexec_fn=_default_signals,
    )
    assert done.returncode == 0, done.stderr
    assert done.stdout == "KeyboardInterrupt [2]\n"
