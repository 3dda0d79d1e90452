#!/usr/bin/python3
"""The real program on a private X server with `trayer` as the tray: it shows its
window with the right title, writes settings.json on the first start with the
interface language of the locale, hands a second start over to the running program,
and ends with exit code 0 through the tray menu's exit command. Two starts at the same
moment end with one program running.

usage: program_under_xvfb.py <path of the quorlin program>
"""
import json
import os
import signal
import subprocess
import sys
import tempfile

# The desktop and window helpers are the system test's.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "system"))
from e2e.desktop import WAIT, Desktop, find_program_pid, leave_x_libraries_to_their_makers, read_log, run_cases_on, text_of, wait_for  # noqa: E402,E501
from e2e.x11 import TITLE, choose_exit_in_tray_menu, fully_opaque, main_window, tray_icon  # noqa: E402


def program_env(desktop, name, language):
    """A home and runtime folder of its own for one user of the desktop."""
    home = os.path.join(desktop.folder, name)
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700)
    return dict(desktop.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                XDG_RUNTIME_DIR=runtime, LANG=language, LC_ALL=language)


def scenario(session, program, language, expected_interface):
    env = program_env(session, language.split(".")[0], language)
    settings = os.path.join(env["XDG_CONFIG_HOME"], "Quorlin", "settings.json")
    assert not os.path.exists(settings), "settings.json exists before the first start"
    # Output goes to files, not pipes: services the session bus starts on the program's
    # behalf (the accessibility bus, the keyring) inherit them and may outlive the program.
    log = open(os.path.join(env["HOME"], "first.log"), "w+")
    process = subprocess.Popen(["dbus-run-session", "--", program], env=env, stdout=log, stderr=log)
    try:
        pid = wait_for(lambda: find_program_pid(process), what="the program's process")
        window = wait_for(lambda: process.poll() is not None or main_window(env, pid),
                          what="the window titled " + TITLE)
        assert process.poll() is None, "the program ended on its own: " + read_log(log)
        # Mapped transparent, it becomes opaque with its first frame.
        wait_for(lambda: fully_opaque(env, window), what="the window's first frame")
        stored = wait_for(lambda: text_of(settings), what="settings.json")
        assert json.loads(stored)["interfaceLanguage"] == expected_interface, stored

        # A second start hands over to the running program and ends at once.
        with open(os.path.join(env["HOME"], "second.log"), "w+") as second_log:
            second = subprocess.run(["dbus-run-session", "--", program], env=env,
                                    stdout=second_log, stderr=second_log, timeout=WAIT)
            assert second.returncode == 0, read_log(second_log)
        assert process.poll() is None, "the first program ended when the second started"

        icon = wait_for(lambda: tray_icon(env, pid), what="the tray icon")
        choose_exit_in_tray_menu(env, icon)
        code = process.wait(timeout=WAIT)
        assert code == 0, f"exit code {code}: {read_log(log)}"
    finally:
        if process.poll() is None:
            process.terminate()
            process.wait(timeout=10)
        log.close()


# Binding a Unix socket takes a second, as on a machine too busy to keep up: two starts
# at the same moment both look for a running program before either of them listens.
SLOW_SOCKETS = ["strace", "-f", "--seccomp-bpf", "-qq", "-o", "/dev/null", "-e", "trace=bind",
                "-e", "inject=bind:delay_enter=1s"]


def end_program(process):
    """Ends the program under its launcher with SIGTERM, as a logout does; its exit code."""
    pid = find_program_pid(process)
    if pid and process.poll() is None:
        os.kill(pid, signal.SIGTERM)
    try:
        return process.wait(timeout=WAIT)
    except subprocess.TimeoutExpired:
        process.kill()
        return process.wait()


def starts_at_the_same_moment(session, program):
    """Two starts at the same moment end with one program running: the other hands over
    to it and ends with 0. Round after round in the same runtime folder, every other
    round with slow sockets."""
    env = program_env(session, "together", "en_US.UTF-8")
    for number, launcher in enumerate([[], SLOW_SOCKETS] * 2):
        logs = [open(os.path.join(env["HOME"], f"round-{number}-{i}.log"), "w+") for i in range(2)]
        starts = [subprocess.Popen(["dbus-run-session", "--", *launcher, program], env=env, stdout=log, stderr=log)
                  for log in logs]
        try:
            wait_for(lambda: any(start.poll() is not None for start in starts),
                     what=f"one of the two starts to hand over (round {number})")
            ended = next(i for i, start in enumerate(starts) if start.poll() is not None)
            running = starts[1 - ended]
            assert starts[ended].returncode == 0, f"exit code {starts[ended].returncode}: {read_log(logs[ended])}"
            pid = wait_for(lambda: find_program_pid(running), what="the running program's process")
            wait_for(lambda: running.poll() is not None or main_window(env, pid), what="the running program's window")
            assert running.poll() is None, "the other start ended too: " + read_log(logs[1 - ended])
            assert end_program(running) == 0, read_log(logs[1 - ended])
        finally:
            for start in starts:
                end_program(start)
            for log in logs:
                log.close()


def main():
    program = sys.argv[1]
    cases = [(f"start with {language}, exit through the tray",
              lambda session, language=language, expected=expected:
                  scenario(session, program, language, expected))
             for language, expected in [("fa_IR.UTF-8", "fa"), ("en_US.UTF-8", "en")]]
    cases.append(("two starts at the same moment", lambda session: starts_at_the_same_moment(session, program)))
    with tempfile.TemporaryDirectory(prefix="quorlin-system-") as folder:
        # Each start brings its own session bus (dbus-run-session): only X and the tray here.
        session = Desktop(folder, full=False)
        leave_x_libraries_to_their_makers(session.env)
        return run_cases_on(session, cases)


if __name__ == "__main__":
    sys.exit(main())
