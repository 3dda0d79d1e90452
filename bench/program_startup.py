#!/usr/bin/python3
"""Whole-program start-up figures on a private X server (with trayer as the tray):
the time from the process start to the first frame the window presents, and the
resident memory once the shell is up. Each run is a first start with a fresh
configuration folder; the median of the runs is printed.

usage: bench/program_startup.py <path of the quorlin program> [runs]

The first frame is the program's own "first frame" milestone (logging category
quorlin.startup, written when the window has presented its first frame), its time
stamp since boot taken against the moment the program was started. The first run starts with an empty cache folder; the
others find Qt's caches from the runs before, as a user's later starts do.

Without a GPU render node (as under Xvfb here) the program draws with Qt Quick's
software renderer; QT_QUICK_BACKEND=opengl in the environment measures the OpenGL
path on Mesa's llvmpipe instead, whose LLVM library alone maps about 55 MB.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

STAMP = re.compile(r"^\s*(\d+\.\d+) ")


def first_frame_time(log_path):
    """The time stamp of the program's "first frame" milestone, or None."""
    with open(log_path) as log:
        for line in log:
            stamp = STAMP.match(line)
            if stamp and "quorlin.startup: first frame" in line:
                return float(stamp.group(1))
    return None


def start_display(folder):
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1400x900x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as display:
        number = display.readline().strip()
    env = dict(os.environ, DISPLAY=":" + number, QT_QPA_PLATFORM="xcb")
    tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                             "--width", "100", "--heighttype", "pixel", "--height", "24"],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    return env, [tray, xvfb]


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def one_run(program, env, folder, index):
    home = os.path.join(folder, f"run{index}")
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700)
    run_env = dict(env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_RUNTIME_DIR=runtime,
                   XDG_CACHE_HOME=os.path.join(folder, "cache"),
                   QT_LOGGING_RULES="quorlin.startup.debug=true",
                   QT_MESSAGE_PATTERN="%{time boot} %{category}: %{message}")
    settings = os.path.join(run_env["XDG_CONFIG_HOME"], "Quorlin", "settings.json")
    log_path = os.path.join(home, "log")
    with open(log_path, "w") as log:
        started = time.clock_gettime(time.CLOCK_BOOTTIME)
        process = subprocess.Popen([program], env=run_env, stdout=log, stderr=log)
    try:
        deadline = time.monotonic() + 20
        first_frame = None
        while time.monotonic() < deadline and (first_frame is None or not os.path.exists(settings)):
            first_frame = first_frame_time(log_path)
            time.sleep(0.02)
        if first_frame is None:
            raise RuntimeError("no frame within 20 s")
        first_frame -= started
        time.sleep(1.0)  # let the shell settle after start-up
        memory = resident_kib(process.pid)
    finally:
        process.terminate()
        process.wait(timeout=10)
    return first_frame, memory / 1024


def main():
    program = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory(prefix="quorlin-bench-") as folder:
        env, processes = start_display(folder)
        try:
            results = [one_run(program, env, folder, i) for i in range(runs)]
        finally:
            for process in processes:
                process.terminate()
                process.wait(timeout=5)
    print(f"first run (empty caches): first frame {results[0][0]:.3f} s, resident {results[0][1]:.1f} MB")
    results = results[1:] or results
    frames = [r[0] for r in results]
    memory = [r[1] for r in results]
    print(f"later runs: {len(results)}")
    print(f"start to first frame: median {statistics.median(frames):.3f} s "
          f"(min {min(frames):.3f}, max {max(frames):.3f}); target under 0.5 s")
    print(f"resident memory after start: median {statistics.median(memory):.1f} MB "
          f"(min {min(memory):.1f}, max {max(memory):.1f}); target under 90 MB")


if __name__ == "__main__":
    main()
