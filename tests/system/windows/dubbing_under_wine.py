#!/usr/bin/python3
"""The deployed Windows program under Wine with the services it talks to.

Keys typed into the settings page and saved land in Wine's Credential Manager, where
a tool of the test reads them (CredReadW) and answers only "match" or "mismatch"; after a
restart the program reads them back and the fakes accept them.

A dubbing session: espeak-ng speech played into a private PulseAudio server reaches
Quorlin.exe through Wine's audio, Google's services faked by the Linux quorlin_fake_cloud
under their real names (private namespaces, as in the Linux end-to-end test) recognise and
translate it, a line appears on the transcript page (compared with the page before the
session: Wine has no accessibility bridge for Qt to read it by), and the dub is heard back
on the server's output. The studio service's WebSocket opens with the AI Studio key. No key
shows in the program's output or in settings.json.

Wine offers no loopback of an output: the program is told to record the default recording
device instead (QUORLIN_CAPTURE=input), which Wine's PulseAudio driver maps to the
server's default source, here the monitor of its only output. Process loopback, audio
session volumes and DWM need a real Windows machine.

usage: dubbing_under_wine.py <deployed folder> <Wine prefix> <credential_tool.exe> <quorlin_fake_cloud (Linux)>
                             <artefact folder>
The artefact folder keeps the logs of the program and the fakes and a screenshot of the
transcript. Exit code 77 when the namespaces cannot be made (not root) or the Linux fake
is missing.
"""
import json
import os
import secrets
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2e import namespace, sound  # noqa: E402
from e2e.desktop import Desktop, run_cases_on  # noqa: E402
from e2e.fake_cloud import FakeCloud  # noqa: E402
from e2e.program import write_png  # noqa: E402
from program_under_wine import (WAIT, choose_exit_in_tray_menu, credential_tool, fully_opaque,  # noqa: E402
                                main_window, prepare_prefix, read_log, roaming_folder, store_credential, tray_icon,
                                trust_test_authority, wait_for, wine_env)

SKIP = 77
CLOUD_TARGET = "Quorlin/google_cloud_api_key"
STUDIO_TARGET = "Quorlin/google_ai_studio_api_key"
TEXT = "Good evening everyone, and welcome to the news."
TRANSLATION = "عصر همگی بخیر و به اخبار خوش آمدید."
DUB_TONE = 450
# What the test's own speech reaches recognition with, at least (its RMS in 16-bit units).
HEARD_RMS = 300


# The settings page's controls in the window of a fresh start (WINDOW_SIZE on the 1400 x 900
# screen), in the window's coordinates, measured from its screenshots: Wine has no
# accessibility bridge for Qt, so the test clicks where a user would.
WINDOW_SIZE = (1272, 693)
SETTINGS_ENTRY = (100, 272)
TRANSCRIPT_ENTRY = (100, 189)
PAGE_TITLE = (330, 32)
# The page below the top bar, and on the transcript page the place of the first line.
PAGE_MIDDLE, PAGE_SIZE = (757, 378), (960, 560)
FIRST_LINE, LINE_SIZE = (751, 308), (960, 110)
MODE_LIST = (700, 405)
AI_STUDIO_IN_MODE_LIST = (700, 456)
KEY_FIELD = (700, 488)
SAVE_FROM_BOTTOM_LEFT = (333, 53)
SCROLL_AT = (700, 600)


class WineDesktop:
    """The Linux desktop of the end-to-end tests (X server, tray, PulseAudio with one null
    sink) with the Wine prefix's server running on it."""

    def __init__(self, folder, artefacts, prefix, program, tool, fake_binary):
        self.artefacts, self.prefix, self.program, self.tool = artefacts, prefix, program, tool
        self.fake_binary = fake_binary
        # The keys the settings page saved, for the cases after it.
        self.keys = {}
        self.linux = Desktop(folder, full=False)
        try:
            self.linux.start_audio()
            # Wine's settings come from wine_env alone: the stage's own (WINEQT_QPA_PLATFORM=offscreen
            # and the like, which Wine hands to the program without their prefix) must not reach it.
            wine = {name: value for name, value in wine_env(prefix).items() if name.startswith("WINE")}
            linux = {name: value for name, value in self.linux.env.items() if not name.startswith("WINE")}
            self.env = dict(linux, **wine)
            self.start_wine()
        except BaseException:
            self.linux.close()
            raise

    def start_wine(self):
        subprocess.run(["wineserver", "-p"], env=self.env, timeout=60)
        # Wine's own services, started with their output going nowhere, hold no pipes.
        subprocess.run(["wineboot"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)

    def restart_wine(self):
        """A new Wine session: the tray loses the icons a failed case may have left."""
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)
        self.start_wine()

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
        self.linux.close()


def settings():
    return {"interfaceLanguage": "en", "sourceLanguage": "en-US", "targetLanguage": "fa-XA", "provider": "google",
            "googleMode": "cloud", "subtitlesEnabled": True, "dubbingEnabled": True, "automaticGender": True,
            "launchAtStartup": False, "closeToTray": True, "originalVolume": 0.24, "dubbedVolume": 0.92}


def cloud_script(key):
    words = [{"word": word, "start": 0.0, "end": 30.0, "speaker": 1} for word in TEXT.split()]
    return {"key": key, "recognize": [{"words": words}], "translate": [TRANSLATION],
            "synthesize": [{"hz": DUB_TONE, "seconds": 1.0}]}


class Window:
    """The program's main window, used with the mouse and keyboard through the X server."""

    def __init__(self, env, window):
        self.env, self.window = env, window
        self.size = WINDOW_SIZE
        # The window may take its place only after its first frame.
        wait_for(lambda: self.measured_size() == WINDOW_SIZE,
                 what=f"the window at {WINDOW_SIZE}, where the clicks were measured (at first {self.measured_size()})")

    def measured_size(self):
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window], env=self.env,
                                  capture_output=True, text=True, timeout=WAIT).stdout
        values = dict(line.split("=") for line in geometry.split() if "=" in line)
        return (int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0)))

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True, timeout=WAIT, check=True)

    def pixels(self, point, size=(40, 20)):
        """What the window shows in a small area around a point."""
        return self.image(point[0] - size[0] // 2, point[1] - size[1] // 2, size)

    def image(self, x, y, size):
        """The screen's pixels over an area of the window, read from the root window: what
        the user sees there, whatever window draws it."""
        from Xlib import X, display as xdisplay
        connection = xdisplay.Display(self.env["DISPLAY"])
        try:
            root = connection.screen().root
            origin = connection.create_resource_object("window", int(self.window)).translate_coords(root, 0, 0)
            return root.get_image(x - origin.x, y - origin.y, size[0], size[1], X.ZPixmap, 0xFFFFFFFF).data
        finally:
            connection.close()

    def changes(self, action, point, what):
        """Carries out an action and waits until the window shows something else at a point,
        and then until that has settled (a scroll or a popup may still be moving)."""
        before = self.pixels(point)
        action()
        wait_for(lambda: self.pixels(point) != before, what=what)
        self.settle(point, what)

    def settle(self, point, what, size=(40, 20)):
        def settled():
            first = self.pixels(point, size)
            time.sleep(0.5)  # a frame or more on a busy machine
            return self.pixels(point, size) == first
        wait_for(settled, what=what + " settled")

    def open_page(self, entry, what, title=None):
        """Clicks a sidebar entry until the top bar shows another page's title (or `title`,
        that page's title as this returned it before): a click reaching a window still busy
        starting may be lost. Returns the title as shown."""
        before = self.pixels(PAGE_TITLE)

        def opened():
            if title is not None and self.pixels(PAGE_TITLE) == title:
                return True
            self.click(entry)
            time.sleep(1.0)  # time to draw the page, then look again
            return self.pixels(PAGE_TITLE) != before
        wait_for(opened, what=what)
        self.settle(PAGE_TITLE, what)
        self.settle(PAGE_MIDDLE, what, PAGE_SIZE)
        return self.pixels(PAGE_TITLE)

    def screenshot(self, path):
        write_png(path, self.size[0], self.size[1], self.image(0, 0, self.size))

    def click(self, point):
        self.xdotool("mousemove", "--window", self.window, str(point[0]), str(point[1]), "click", "1")

    def scroll_to_end(self):
        self.xdotool("mousemove", "--window", self.window, str(SCROLL_AT[0]), str(SCROLL_AT[1]))
        self.xdotool("click", "--repeat", "40", "--delay", "20", "5")

    def replace_text(self, field, text):
        """Types into a text field in place of what it holds (a key saved earlier)."""
        self.click(field)
        self.xdotool("key", "ctrl+a", "BackSpace")
        self.xdotool("type", "--delay", "30", text)

    def save_point(self):
        return (SAVE_FROM_BOTTOM_LEFT[0], self.size[1] - SAVE_FROM_BOTTOM_LEFT[1])


def start_program(desktop, name, **changes):
    """Starts Quorlin.exe with settings.json made of settings() and `changes`; returns the
    process, its log and its shown window."""
    data = os.path.join(roaming_folder(desktop.prefix), "Quorlin")
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "settings.json"), "w", encoding="utf-8") as file:
        json.dump(dict(settings(), **changes), file, ensure_ascii=False)
    env = dict(desktop.env, LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8", QUORLIN_CAPTURE="input")
    log = open(os.path.join(desktop.artefacts, name + ".log"), "w+")
    process = subprocess.Popen(["wine", desktop.program], env=env, stdout=log, stderr=log)
    try:
        window = wait_for(lambda: process.poll() is not None or main_window(env), what="the program's window")
        assert process.poll() is None, "the program ended on its own: " + read_log(log)
        wait_for(lambda: fully_opaque(env, window), what="the window's first frame")
    except BaseException:
        stop_program(process, log)
        raise
    return env, process, log, window


def exit_from_tray(env, process, log):
    icon = wait_for(lambda: tray_icon(env), what="the tray icon")
    choose_exit_in_tray_menu(env, icon)
    code = process.wait(timeout=WAIT)
    assert code == 0, f"exit code {code}: {read_log(log)}"


def stop_program(process, log):
    if process.poll() is None:
        process.kill()
        process.wait(timeout=10)
    log.close()


def check_no_key_written(desktop, log, keys):
    with open(os.path.join(roaming_folder(desktop.prefix), "Quorlin", "settings.json"), encoding="utf-8") as file:
        stored = file.read()
    for key in keys:
        assert key not in read_log(log), "a key is in the program's output"
        assert key not in stored, "a key is in settings.json"


def keys_saved_on_the_settings_page(desktop):
    """Both Google keys typed into the settings page and saved, as a user does: the Cloud
    key in Cloud mode, then the AI Studio key after choosing that mode."""
    keys = {CLOUD_TARGET: "AIzaWine" + secrets.token_urlsafe(12), STUDIO_TARGET: "AIzaWine" + secrets.token_urlsafe(12)}
    env, process, log, window_id = start_program(desktop, "keys")
    try:
        window = Window(env, window_id)
        window.open_page(SETTINGS_ENTRY, "the settings page")
        # Keys and clicks reach the program in the order they are sent: typing needs no wait.
        window.replace_text(KEY_FIELD, keys[CLOUD_TARGET])
        window.changes(lambda: window.click(MODE_LIST), AI_STUDIO_IN_MODE_LIST, "the mode list open")
        window.changes(lambda: window.click(AI_STUDIO_IN_MODE_LIST), AI_STUDIO_IN_MODE_LIST, "the mode list closed")
        window.replace_text(KEY_FIELD, keys[STUDIO_TARGET])
        window.changes(window.scroll_to_end, window.save_point(), "the end of the settings page")
        window.click(window.save_point())

        def stored():
            return all(credential_tool(env, desktop.tool, "check", target, key) == "match"
                       for target, key in keys.items())
        wait_for(stored, what="both keys in the Credential Manager, as the credential tool reads them")
        exit_from_tray(env, process, log)
        check_no_key_written(desktop, log, keys.values())
        desktop.keys = keys
    finally:
        stop_program(process, log)


def key_of(desktop, target):
    """The key the settings page saved; where that case failed, one stored by the tool."""
    if target not in desktop.keys:
        desktop.keys[target] = "AIzaTool" + secrets.token_urlsafe(12)
        store_credential(desktop.env, desktop.tool, target, desktop.keys[target])
    return desktop.keys[target]


def capture_streams(desktop):
    return desktop.linux.source_outputs()


def dubbing_session(desktop):
    """Speech played into the server is recognised, translated and dubbed, with the Cloud
    key read back from the Credential Manager after a restart."""
    key = key_of(desktop, CLOUD_TARGET)
    speech = sound.speech_file(desktop.artefacts, "speech", "en+m3", TEXT)
    fake = FakeCloud(desktop.fake_binary, desktop.artefacts, "cloud", cloud_script(key), name="cloud")
    recorder = sound.Recorder(desktop.linux.env, os.path.join(desktop.artefacts, "sink.raw"))
    try:
        env, process, log, window_id = start_program(desktop, "dubbing")
        try:
            window = Window(env, window_id)
            transcript_title = window.open_page(TRANSCRIPT_ENTRY, "the transcript page")
            no_line = window.pixels(FIRST_LINE, LINE_SIZE)
            # The session starts as a desktop shortcut starts it: a second start hands it over.
            started = subprocess.run(["wine", desktop.program, "--start"], env=env, capture_output=True, text=True,
                                     timeout=2 * WAIT)
            assert started.returncode == 0, f"--start: exit code {started.returncode}"
            wait_for(lambda: capture_streams(desktop), what="the program's recording stream on the audio server")
            sources = json.loads(subprocess.run(["pactl", "-f", "json", "list", "sources"], env=desktop.linux.env,
                                                capture_output=True, text=True, timeout=WAIT).stdout or "[]")
            names = {source["index"]: source["name"] for source in sources}
            recorded = names.get(capture_streams(desktop)[0].get("source"))
            assert recorded == sound.SINK + ".monitor", f"Wine records {recorded}, not the output's monitor"

            sound.play(desktop.linux.env, speech)
            fake.wait_for_events("synthesize", 1, limit=2 * WAIT)
            recognised = fake.events("recognize")
            assert recognised[0]["status"] == 200, f"recognition refused the key read back: {recognised}"
            assert recognised[0]["audioRms"] >= HEARD_RMS, f"the speech did not reach recognition: {recognised[0]}"
            translated = fake.events("translate")
            assert translated[0]["text"] == TEXT and translated[0]["status"] == 200, f"translated: {translated}"
            spoken = fake.events("synthesize")
            assert spoken[0]["status"] == 200 and spoken[0]["text"] == TRANSLATION, f"the dub asked for: {spoken}"

            def dub_heard():
                heard = sound.stretches(sound.read_samples(recorder.path), [DUB_TONE])
                return any(stretch.kind == DUB_TONE and stretch.seconds >= 0.8 for stretch in heard)
            wait_for(dub_heard, what=f"the dub ({DUB_TONE} Hz) on the output's monitor")

            window.open_page(TRANSCRIPT_ENTRY, "the transcript page", transcript_title)
            window.screenshot(os.path.join(desktop.artefacts, "transcript.png"))
            assert window.pixels(FIRST_LINE, LINE_SIZE) != no_line, "no line on the transcript page"

            exit_from_tray(env, process, log)
            check_no_key_written(desktop, log, [key])
        finally:
            stop_program(process, log)
    finally:
        recorder.stop()
        fake.stop()


def studio_connection(desktop):
    """The AI Studio key read back after a restart opens the studio service's WebSocket."""
    key = key_of(desktop, STUDIO_TARGET)
    fake = FakeCloud(desktop.fake_binary, desktop.artefacts, "studio",
                     {"key": key, "studio": {"quietMs": 700, "turns": []}}, name="studio")
    try:
        env, process, log, _ = start_program(desktop, "studio", googleMode="aiStudio")
        try:
            started = subprocess.run(["wine", desktop.program, "--start"], env=env, capture_output=True, text=True,
                                     timeout=2 * WAIT)
            assert started.returncode == 0, f"--start: exit code {started.returncode}"
            connected = fake.wait_for_events("studio.connect", 1, limit=2 * WAIT)
            assert connected[0]["keyValid"], f"the studio service refused the key read back: {connected}"
            exit_from_tray(env, process, log)
            check_no_key_written(desktop, log, [key])
        finally:
            stop_program(process, log)
    finally:
        fake.stop()


def main():
    deployed, prefix, tool, fake_binary, artefacts = sys.argv[1:6]
    if not namespace.inside():
        if not namespace.can_enter():
            print("SKIPPED: making the namespaces needs root, unshare and ip")
            return SKIP
        if not os.access(fake_binary, os.X_OK):
            print(f"SKIPPED: the Linux fake services are not built: {fake_binary}")
            return SKIP
        return namespace.enter(280)
    namespace.set_up()
    # X sockets of this namespace's own: an X server in another process namespace may take
    # the same display number and replace the socket file there, which python-xlib prefers
    # to the abstract socket xdotool and Wine use.
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/tmp/.X11-unix"], check=True)
    prefix = os.path.abspath(prefix)
    prepare_prefix(prefix)
    trust_test_authority(prefix)
    cases = [("keys saved on the settings page land in the Credential Manager", keys_saved_on_the_settings_page),
             ("a dubbing session: speech in, the dub heard", dubbing_session),
             ("the AI Studio key opens the studio connection", studio_connection)]
    shutil.rmtree(artefacts, ignore_errors=True)
    os.makedirs(artefacts)
    # Sockets live apart from the artefacts: their paths are cut at 107 bytes.
    with tempfile.TemporaryDirectory(prefix="quorlin-wine-") as folder:
        desktop = WineDesktop(folder, artefacts, prefix, os.path.join(deployed, "Quorlin.exe"), tool, fake_binary)
        return run_cases_on(desktop,
                            [(name, lambda d, case=case: (d.restart_wine(), case(d))) for name, case in cases])


if __name__ == "__main__":
    sys.exit(main())
