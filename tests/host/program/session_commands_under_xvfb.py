#!/usr/bin/python3
"""The real program driven from outside its window, as a key binding of the desktop
would drive it: `quorlin --toggle` with no program running starts one and its dubbing
session; further starts with --toggle, --start and --stop hand their command to the
running program and end at once. A session shows on the private PulseAudio server as
the program's recording of the sink's monitor. A start without the needed key leads to
the settings page and its banner, as the live page's button does.

usage: session_commands_under_xvfb.py <path of the quorlin program>
"""
import json
import os
import signal
import subprocess
import sys
import tempfile

# The desktop and its helpers are the system test's.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "system"))
from e2e.accessibility import Application  # noqa: E402
from e2e.desktop import WAIT, Desktop, expect, leave_x_libraries_to_their_makers, run_cases_on, stop_process, wait_for  # noqa: E402
from e2e.x11 import main_window  # noqa: E402


def write_settings(desktop, **values):
    folder = os.path.join(desktop.env["XDG_CONFIG_HOME"], "Quorlin")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "settings.json"), "w", encoding="utf-8") as file:
        json.dump(dict(interfaceLanguage="en", **values), file)


def recordings(desktop):
    """The program's recordings on the audio server: one while a session runs."""
    return [output for output in desktop.source_outputs()
            if output.get("properties", {}).get("application.process.binary") == "quorlin"]


def command(desktop, program, option, log):
    """A later start with the option: it must hand over and end with 0 at once."""
    ended = subprocess.run([program, option], env=desktop.env, stdout=log, stderr=log, timeout=WAIT)
    expect(ended.returncode == 0, f"{option} ended with {ended.returncode}")


def session_follows_commands(desktop, program, folder):
    write_settings(desktop, dubbingEnabled=False)  # no key needed: only captions
    log = open(os.path.join(folder, "commands.log"), "w+")
    first = subprocess.Popen([program, "--toggle"], env=desktop.env, stdout=log, stderr=log)
    try:
        wait_for(lambda: first.poll() is not None or main_window(desktop.env, first.pid), what="the window")
        expect(first.poll() is None, "the program ended on its own")
        wait_for(lambda: len(recordings(desktop)) == 1, what="the session started by --toggle")
        steps = [("--toggle", 0), ("--stop", 0), ("--start", 1), ("--start", 1), ("--toggle", 0), ("--toggle", 1),
                 ("--stop", 0)]
        for option, running in steps:
            command(desktop, program, option, log)
            wait_for(lambda: len(recordings(desktop)) == running, what=f"{running} recordings after {option}")
        first.send_signal(signal.SIGTERM)
        expect(first.wait(timeout=WAIT) == 0, "the program did not end cleanly")
    finally:
        stop_process(first)
        log.close()


def start_without_key_shows_settings(desktop, program, folder):
    write_settings(desktop, dubbingEnabled=True)  # the Cloud key is needed and missing
    log = open(os.path.join(folder, "no-key.log"), "w+")
    first = subprocess.Popen([program], env=desktop.env, stdout=log, stderr=log)
    try:
        wait_for(lambda: first.poll() is not None or main_window(desktop.env, first.pid), what="the window")
        application = Application(first.pid)
        command(desktop, program, "--start", log)
        application.wait_for_element(name="Add your Google API key before starting.")
        expect(application.find(name="AI & app settings"), "the settings page is not shown")
        expect(not recordings(desktop), "a session started without its key")
    finally:
        stop_process(first)
        log.close()


def main():
    program = sys.argv[1]
    cases = [("--toggle, --start and --stop drive the running session", session_follows_commands),
             ("a start without the key shows the settings page", start_without_key_shows_settings)]
    with tempfile.TemporaryDirectory(prefix="quorlin-commands-") as folder:
        desktop = Desktop(folder)
        leave_x_libraries_to_their_makers(desktop.env)
        # This process reads the program's accessible tree on the desktop's own bus.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = desktop.env["DBUS_SESSION_BUS_ADDRESS"]
        return run_cases_on(desktop, cases, program, folder)


if __name__ == "__main__":
    sys.exit(main())
