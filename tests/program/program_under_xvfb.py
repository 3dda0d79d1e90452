#!/usr/bin/python3
"""The real program on a private X server with `trayer` as the tray: it shows its
window with the right title, writes settings.json on the first start with the
interface language of the locale, hands a second start over to the running program,
and ends with exit code 0 through the tray menu's exit command.

usage: program_under_xvfb.py <path of the quorlin program>
"""
import json
import os
import subprocess
import sys
import tempfile
import time

# The window helpers are the system test's.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "system"))
from e2e.x11 import TITLE, choose_exit_in_tray_menu, main_window, tray_icon  # noqa: E402
WAIT = 20.0


def wait_for(condition, limit=WAIT, what="condition"):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


def run(*args, env):
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=10)


class Session:
    """A private X server with a tray and a D-Bus session bus."""

    def __init__(self, folder):
        self.folder = folder
        self.processes = []
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1400x900x24",
                                 "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                                stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write)
        with os.fdopen(read) as display:
            number = display.readline().strip()
        if not number:
            raise AssertionError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number, QT_QPA_PLATFORM="xcb")
        if "ASAN_OPTIONS" in self.env:
            # libxkbcommon-x11 copies keymap names with a bounded strndup from replies that
            # are not NUL-terminated; the strict string check reports that as an overflow.
            # At exit Mesa's OpenGL driver, already unloaded, leaves two small blocks that
            # cannot be attributed (none with QT_QUICK_BACKEND=software); the view tests
            # check our own code for leaks.
            self.env["ASAN_OPTIONS"] += ":strict_string_checks=0:detect_leaks=0"
        self.env.pop("WAYLAND_DISPLAY", None)
        tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                                 "--width", "100", "--heighttype", "pixel", "--height", "24"],
                                env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(tray)
        wait_for(lambda: run("xdotool", "search", "--class", "trayer", env=self.env).stdout.strip(),
                 what="the tray")

    def program_env(self, name, language):
        home = os.path.join(self.folder, name)
        runtime = os.path.join(home, "run")
        os.makedirs(runtime, mode=0o700)
        return dict(self.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                    XDG_RUNTIME_DIR=runtime, LANG=language, LC_ALL=language)

    def close(self):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()


def fully_opaque(env, window):
    """The window shows its frames: no opacity below full is set on it."""
    opacity = run("xprop", "-id", window, "_NET_WM_WINDOW_OPACITY", env=env).stdout
    return "not found" in opacity or "4294967295" in opacity


def read_log(log):
    log.seek(0)
    return log.read()


def find_program_pid(process):
    children = subprocess.run(["pgrep", "-P", str(process.pid)], capture_output=True, text=True).stdout.split()
    for child in children:
        with open(f"/proc/{child}/comm") as comm:
            if comm.read().strip() == "quorlin":
                return int(child)
    return None


def scenario(session, program, language, expected_interface):
    env = session.program_env(language.split(".")[0], language)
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

        def read_settings():
            try:
                with open(settings, encoding="utf-8") as file:
                    return file.read()
            except FileNotFoundError:
                return None
        stored = wait_for(read_settings, what="settings.json")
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


def main():
    program = sys.argv[1]
    cases = [("fa_IR.UTF-8", "fa"), ("en_US.UTF-8", "en")]
    passed = failed = 0
    with tempfile.TemporaryDirectory(prefix="quorlin-system-") as folder:
        session = Session(folder)
        try:
            for language, expected in cases:
                name = f"start with {language}, exit through the tray"
                try:
                    scenario(session, program, language, expected)
                    passed += 1
                    print(f"PASS {name}")
                except Exception as error:  # noqa: BLE001 - every failure is reported
                    failed += 1
                    print(f"FAIL {name}: {error}")
        finally:
            session.close()
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
