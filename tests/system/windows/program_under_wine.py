#!/usr/bin/python3
"""The deployed Windows program under Wine on a private X server with `trayer` as the tray:
it shows its window titled "کورلین | Quorlin" with a drawn first frame, writes settings.json
into Wine's roaming application data folder with the interface language of the locale,
shows its tray icon, hands a second start over to the running program, and ends with exit
code 0 through the tray menu's exit command.

Wine cannot show process loopback, audio session volumes or DWM's title bar colours; those
need a real Windows machine.

usage: program_under_wine.py <deployed folder with Quorlin.exe> <Wine prefix folder>
The prefix is made on the first run (about 20 s) and kept; it is not the prefix of the
other Windows tests, which run without a display.
"""
import glob
import hashlib
import json
import os
import shutil
import ssl
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2e import desktop as e2e_desktop  # noqa: E402
from e2e.desktop import read_log, run_cases_on, text_of  # noqa: E402
from e2e.x11 import TITLE, fully_opaque, viewable  # noqa: E402

WAIT = 60.0  # Wine starts slowly on a busy machine
CERTS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "certs"))


def wait_for(condition, limit=WAIT, what="condition"):
    return e2e_desktop.wait_for(condition, limit=limit, what=what, interval=0.1)


def run(*args, env, timeout=30):
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout)


def wine_env(prefix):
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    # Values meant for the display-less tests must not reach the program.
    for name in ("WINEQT_QPA_PLATFORM", "WINEQT_QUICK_BACKEND", "WINEQT_QPA_FONTDIR", "WINEPATH"):
        env.pop(name, None)
    # No GPU here: Qt Quick draws with its software renderer.
    env["WINEQT_QUICK_BACKEND"] = "software"
    return env


def prepare_prefix(prefix):
    """A Wine prefix of its own, with no crash debugger (a crash must fail the test) and
    Wine's PulseAudio driver."""
    marker = os.path.join(prefix, ".quorlin-prepared")
    if os.path.exists(marker):
        return
    env = dict(wine_env(prefix), DISPLAY="")
    os.makedirs(prefix, exist_ok=True)
    subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    for key, name, value in [
            (r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug", "Debugger", ""),
            (r"HKCU\Software\Wine\Drivers", "Audio", "pulse")]:
        subprocess.run(["wine", "reg", "add", key, "/v", name, "/d", value, "/f"], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    subprocess.run(["wineserver", "-w"], env=env, timeout=120)
    open(marker, "w").close()


def trust_test_authority(prefix):
    """The test certificate authority among the prefix's trusted roots: Wine's Schannel
    finds issuers only among the system's authorities."""
    der = ssl.PEM_cert_to_DER_cert(open(os.path.join(CERTS, "test-ca.pem")).read())
    blob = struct.pack("<III", 32, 1, len(der)) + der  # the certificate as a serialized store element
    with tempfile.NamedTemporaryFile("w", suffix=".reg", delete=False) as out:
        out.write("Windows Registry Editor Version 5.00\n\n")
        out.write("[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\"
                  + hashlib.sha1(der).hexdigest().upper() + "]\n")
        out.write('"Blob"=hex:' + ",".join(f"{b:02x}" for b in blob) + "\n")
    env = dict(wine_env(prefix), DISPLAY="")
    try:
        subprocess.run(["wine", "regedit", "/S", out.name], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120, check=True)
    finally:
        os.unlink(out.name)


def credential_tool(env, tool, command, target, value):
    """Runs the credential tool with the value on its standard input; returns what it printed."""
    result = subprocess.run(["wine", tool, command, target], env=env, input=value, capture_output=True, text=True,
                            timeout=WAIT)
    return result.stdout.strip()


def store_credential(env, tool, target, value):
    printed = credential_tool(env, tool, "store", target, value)
    if printed != "stored":
        raise AssertionError(f"the credential tool could not store {target}: {printed!r}")


class Desktop:
    """A private X server with a tray, and the Wine prefix's server for the test's length."""

    def __init__(self, prefix):
        self.processes = []
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1400x900x24",
                                 "-nolisten", "tcp", "-noreset"], pass_fds=(write,), stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write)
        with os.fdopen(read) as display:
            number = display.readline().strip()
        if not number:
            raise AssertionError("Xvfb did not start")
        self.env = dict(wine_env(prefix), DISPLAY=":" + number)
        self.env.pop("WAYLAND_DISPLAY", None)
        tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                                 "--width", "100", "--heighttype", "pixel", "--height", "24"],
                                env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(tray)
        wait_for(lambda: run("xdotool", "search", "--class", "trayer", env=self.env).stdout.strip(), what="the tray")
        subprocess.run(["wineserver", "-p"], env=self.env, timeout=60)
        # Wine's own services start with the first program and keep its output open; started
        # here with their output going nowhere, they hold no program's pipes.
        subprocess.run(["wineboot"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()


def windows_of(env, program):
    """The X windows of a Windows program (Wine names their class after it)."""
    return run("xdotool", "search", "--class", program, env=env).stdout.split()


def main_window(env):
    for window in windows_of(env, "quorlin.exe"):
        if run("xdotool", "getwindowname", window, env=env).stdout.rstrip("\n") == TITLE and viewable(env, window):
            return window
    return None


def tray_icon(env):
    """The program's icon docked in the tray (a shown window of at most 32 x 32), or None.
    Wine's shell (explorer.exe) docks the icons of the prefix's programs, and Quorlin is the
    only program of this prefix."""
    for window in windows_of(env, "explorer.exe"):
        geometry = run("xdotool", "getwindowgeometry", "--shell", window, env=env).stdout
        values = dict(line.split("=") for line in geometry.split() if "=" in line)
        if int(values.get("WIDTH", 0)) <= 32 and int(values.get("HEIGHT", 0)) <= 32 and viewable(env, window):
            return window
    return None


def choose_exit_in_tray_menu(env, icon):
    """Opens the tray icon's menu and clicks its last entry, the exit command. Without a
    window manager the menu does not take the keyboard, so the click goes to the entry."""
    before = set(windows_of(env, "quorlin.exe"))
    run("xdotool", "mousemove", "--window", icon, "8", "8", "click", "3", env=env)

    def menu():
        for window in set(windows_of(env, "quorlin.exe")) - before:
            if viewable(env, window):
                return window
        return None
    window = wait_for(menu, what="the tray menu")
    geometry = run("xdotool", "getwindowgeometry", "--shell", window, env=env).stdout
    values = dict(line.split("=") for line in geometry.split() if "=" in line)
    time.sleep(0.5)  # the menu takes clicks once it is drawn
    run("xdotool", "mousemove", "--window", window, str(int(values["WIDTH"]) // 2), str(int(values["HEIGHT"]) - 10),
        "click", "1", env=env)


def roaming_folder(prefix):
    folders = glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Roaming"))
    folders = [folder for folder in folders if "/Public/" not in folder]
    if len(folders) != 1:
        raise AssertionError(f"no single roaming AppData folder in the prefix: {folders}")
    return folders[0]


def start_show_and_tray_exit(desktop, program, prefix, logs, language, expected_interface):
    env = dict(desktop.env, LANG=language, LC_ALL=language)
    data = os.path.join(roaming_folder(prefix), "Quorlin")
    shutil.rmtree(data, ignore_errors=True)
    settings = os.path.join(data, "settings.json")
    log = open(os.path.join(logs, f"{language}.log"), "w+")
    process = subprocess.Popen(["wine", program], env=env, stdout=log, stderr=log)
    try:
        window = wait_for(lambda: process.poll() is not None or main_window(env), what="the window titled " + TITLE)
        assert process.poll() is None, "the program ended on its own: " + read_log(log)
        wait_for(lambda: fully_opaque(env, window), what="the window's first frame")
        stored = json.loads(wait_for(lambda: text_of(settings), what="settings.json in roaming AppData"))
        assert stored["interfaceLanguage"] == expected_interface, stored

        # A second start hands over to the running program and ends at once with 0.
        with open(os.path.join(logs, f"{language}-second.log"), "w+") as second_log:
            second = subprocess.run(["wine", program], env=env, stdout=second_log, stderr=second_log, timeout=2 * WAIT)
            assert second.returncode == 0, f"second start: exit code {second.returncode}: {read_log(second_log)}"
        assert process.poll() is None, "the first program ended when the second started"

        icon = wait_for(lambda: tray_icon(env), what="the tray icon")
        choose_exit_in_tray_menu(env, icon)
        code = process.wait(timeout=WAIT)
        assert code == 0, f"exit code {code}: {read_log(log)}"
    finally:
        if process.poll() is None:
            process.kill()
            process.wait(timeout=10)
        log.close()


def main():
    program = os.path.join(sys.argv[1], "Quorlin.exe")
    prefix = os.path.abspath(sys.argv[2])
    prepare_prefix(prefix)
    cases = [(f"start with {language}, exit through the tray",
              lambda desktop, logs, language=language, expected=expected:
                  start_show_and_tray_exit(desktop, program, prefix, logs, language, expected))
             for language, expected in [("fa_IR.UTF-8", "fa"), ("en_US.UTF-8", "en")]]
    with tempfile.TemporaryDirectory(prefix="quorlin-wine-") as logs:
        desktop = Desktop(prefix)
        return run_cases_on(desktop, cases, logs)


if __name__ == "__main__":
    sys.exit(main())
