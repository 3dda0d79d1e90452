#!/usr/bin/python3
"""The real caption overlay on a private desktop with a window manager (Openbox): it stays
above other windows (_NET_WM_STATE_ABOVE), opens where settings.json says, and a window
moved by the window manager opens there again after a restart.

usage: caption_overlay_under_xvfb.py <path of the quorlin program>
"""
import json
import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "system"))
from e2e.desktop import WAIT, Desktop, exit_status, expect, leave_x_libraries_to_their_makers, quiet_run, run_cases, stop_process, wait_for  # noqa: E402,E501
from e2e.x11 import main_window, viewable  # noqa: E402
from Xlib import X, display as xdisplay, protocol  # noqa: E402

TITLE = "Quorlin captions"


def settings_path(desktop):
    return os.path.join(desktop.env["XDG_CONFIG_HOME"], "Quorlin", "settings.json")


def read_settings(desktop):
    try:
        with open(settings_path(desktop), encoding="utf-8") as file:
            return json.load(file)
    except (FileNotFoundError, json.JSONDecodeError):
        return {}


def overlay_window(desktop, pid):
    for window in quiet_run(["xdotool", "search", "--pid", str(pid)], desktop.env).stdout.split():
        name = quiet_run(["xdotool", "getwindowname", window], desktop.env).stdout.rstrip("\n")
        if name == TITLE and viewable(desktop.env, window):
            return window
    return None


def geometry(desktop, window):
    shell = quiet_run(["xdotool", "getwindowgeometry", "--shell", window], desktop.env).stdout
    values = dict(line.split("=") for line in shell.split() if "=" in line)
    return tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))


def close_to_tray(desktop, window):
    """Asks the main window to close, as the window manager's close button does."""
    connection = xdisplay.Display(desktop.env["DISPLAY"])
    try:
        target = connection.create_resource_object("window", int(window))
        event = protocol.event.ClientMessage(window=target, client_type=connection.intern_atom("WM_PROTOCOLS"),
                                             data=(32, [connection.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime,
                                                        0, 0, 0]))
        target.send_event(event, event_mask=X.NoEventMask)
        connection.sync()
    finally:
        connection.close()


def start(desktop, program, log):
    process = subprocess.Popen([program], env=desktop.env, stdout=log, stderr=log)
    window = wait_for(lambda: process.poll() is not None or overlay_window(desktop, process.pid),
                      what="the caption overlay")
    expect(process.poll() is None, "the program ended on its own")
    return process, window


def stop(process):
    process.send_signal(signal.SIGTERM)
    expect(process.wait(timeout=WAIT) == 0, "the program did not end cleanly")


def overlay_stays_above_and_where_it_was_left(desktop, program, folder):
    os.makedirs(os.path.dirname(settings_path(desktop)), exist_ok=True)
    with open(settings_path(desktop), "w", encoding="utf-8") as file:
        json.dump({"interfaceLanguage": "en", "captionOverlayShown": True, "captionOverlayX": 200,
                   "captionOverlayY": 300, "captionOverlayWidth": 640, "captionOverlayHeight": 150}, file)
    log = open(os.path.join(folder, "overlay.log"), "w+")
    process = None
    try:
        process, window = start(desktop, program, log)
        state = wait_for(lambda: "_NET_WM_STATE_ABOVE" in quiet_run(
            ["xprop", "-id", window, "_NET_WM_STATE"], desktop.env).stdout and "above", what="_NET_WM_STATE_ABOVE")
        expect(state, "the overlay is not kept above")
        wait_for(lambda: geometry(desktop, window) == (200, 300, 640, 150),
                 what="the overlay at 200,300 in 640 x 150")
        # The main window goes to the tray; the captions stay over the video.
        main = wait_for(lambda: main_window(desktop.env, process.pid), what="the main window")
        close_to_tray(desktop, main)
        wait_for(lambda: not viewable(desktop.env, main), what="the main window hidden in the tray")
        expect(viewable(desktop.env, window), "the overlay went with the main window")

        quiet_run(["xdotool", "windowmove", window, "420", "510"], desktop.env)
        wait_for(lambda: (read_settings(desktop).get("captionOverlayX"), read_settings(desktop).get("captionOverlayY"))
                 == (420, 510), what="the new place in settings.json")
        stop(process)

        process, window = start(desktop, program, log)
        wait_for(lambda: geometry(desktop, window)[:2] == (420, 510), what="the overlay back at 420,510")
        stop(process)
    finally:
        if process:
            stop_process(process)
        log.close()


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="quorlin-overlay-") as folder:
        desktop = Desktop(folder)
        leave_x_libraries_to_their_makers(desktop.env)
        manager = subprocess.Popen(["openbox", "--sm-disable"], env=desktop.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: "window id" in quiet_run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                      desktop.env).stdout, what="the window manager")
            cases = [("the overlay stays above and opens where it was left", overlay_stays_above_and_where_it_was_left)]
            passed, failed = run_cases(cases, desktop, program, folder)
        finally:
            stop_process(manager)
            desktop.close()
    return exit_status(passed, failed)


if __name__ == "__main__":
    sys.exit(main())
