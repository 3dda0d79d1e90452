#!/usr/bin/python3
"""Start-up figures of the Windows build under Wine beside the Linux build, in one run on one
private X server (with trayer as the tray): the time from starting the process to the
window titled "کورلین | Quorlin" showing its first frame (the window is shown fully opaque
once the first frame is drawn, as the system tests check), and the resident memory of the
program's process once the shell is up. The two programs take turns, each start with fresh settings; the median of the
runs after the first is printed, and the first run apart.

usage: bench/windows_program_startup.py <linux quorlin> <deployed Windows folder> <Wine prefix> [runs]

Both times are taken the same way, from outside, through the X server (polled with xdotool and
xprop, a few tens of milliseconds a round on this machine), against the moment the process was
started. Under
Wine that includes Wine's loader (the Wine server is already running, as on a desktop where
another Windows program ran) and the memory is that of the Quorlin.exe process alone, not of
Wine's server and services beside it. Wine is not Windows: these figures say how the build
behaves under Wine, not on a real Windows machine.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "system", "windows"))
import program_under_wine  # noqa: E402
from e2e import x11  # noqa: E402
from program_startup import resident_kib  # noqa: E402  (this folder)


def one_start(command, env, log_path, find_window):
    """(seconds to the first frame, resident MB a second later) of one start."""
    with open(log_path, "w") as log:
        started = time.monotonic()
        process = subprocess.Popen(command, env=env, stdout=log, stderr=log)
    try:
        first_frame = None
        while time.monotonic() < started + 60 and process.poll() is None:
            window = find_window(process.pid)
            if window and x11.fully_opaque(env, window):
                first_frame = time.monotonic() - started
                break
            time.sleep(0.005)
        if first_frame is None:
            with open(log_path, errors="replace") as log:
                raise RuntimeError(f"no first frame from {command[-1]} within 60 s: {log.read()[-2000:]}")
        time.sleep(1.0)  # let the shell settle after start-up
        memory = resident_kib(process.pid)
    finally:
        process.terminate()
        process.wait(timeout=20)
    return first_frame, memory / 1024


def linux_start(program, env, folder, index):
    home = os.path.join(folder, f"linux{index}")
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700)
    run_env = dict(env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_RUNTIME_DIR=runtime,
                   XDG_CACHE_HOME=os.path.join(folder, "cache"), QT_QPA_PLATFORM="xcb")
    return one_start([program], run_env, os.path.join(home, "log"), lambda pid: x11.main_window(run_env, pid))


def wine_start(program, env, prefix, folder, index):
    shutil.rmtree(os.path.join(program_under_wine.roaming_folder(prefix), "Quorlin"), ignore_errors=True)
    return one_start(["wine", program], env, os.path.join(folder, f"wine{index}.log"),
                     lambda pid: program_under_wine.main_window(env))


def summary(name, results):
    first, later = results[0], results[1:] or results
    frames, memory = [r[0] for r in later], [r[1] for r in later]
    print(f"{name}: first run {first[0]:.3f} s, {first[1]:.1f} MB; later runs ({len(later)}): "
          f"start to first frame median {statistics.median(frames):.3f} s "
          f"(min {min(frames):.3f}, max {max(frames):.3f}), resident memory median "
          f"{statistics.median(memory):.1f} MB (min {min(memory):.1f}, max {max(memory):.1f})")


def main():
    linux_program = sys.argv[1]
    windows_program = os.path.abspath(os.path.join(sys.argv[2], "Quorlin.exe"))
    prefix = os.path.abspath(sys.argv[3])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    program_under_wine.prepare_prefix(prefix)
    linux, wine = [], []
    with tempfile.TemporaryDirectory(prefix="quorlin-bench-") as folder:
        desktop = program_under_wine.Desktop(prefix)
        try:
            for index in range(runs):
                linux.append(linux_start(linux_program, desktop.env, folder, index))
                wine.append(wine_start(windows_program, desktop.env, prefix, folder, index))
        finally:
            desktop.close()
    summary("Linux build", linux)
    summary("Windows build under Wine", wine)


if __name__ == "__main__":
    main()
