#!/usr/bin/python3
"""The deployed Windows program dubbing real speech under Wine: espeak-ng speech played
into a private PulseAudio server reaches Quorlin.exe through Wine's audio, Google's
services faked by the Linux quorlin_fake_cloud under their real names (private
namespaces, as in the Linux end-to-end test) recognise and translate it, and the dub is
heard back on the server's output. The key comes from Wine's Credential Manager; it shows
in neither the program's output nor settings.json.

Wine offers no loopback of an output: the program is told to record the default recording
device instead (QUORLIN_CAPTURE=input), which Wine's PulseAudio driver maps to the
server's default source, here the monitor of its only output. Process loopback, audio
session volumes and DWM need a real Windows machine.

usage: dubbing_under_wine.py <deployed folder> <Wine prefix> <credential_tool.exe> <quorlin_fake_cloud (Linux)>
Exit code 77 when the namespaces cannot be made (not root) or the Linux fake is missing.
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2e import namespace, sound  # noqa: E402
from e2e.desktop import Desktop, run_cases  # noqa: E402
from e2e.fake_cloud import FakeCloud  # noqa: E402
from program_under_wine import (WAIT, choose_exit_in_tray_menu, main_window, prepare_prefix, read_log,  # noqa: E402
                                roaming_folder, store_credential, tray_icon, trust_test_authority, wait_for,
                                wine_env)

SKIP = 77
KEY = "AIzaTest-k3y+/=&wine"
TEXT = "Good evening everyone, and welcome to the news."
TRANSLATION = "عصر همگی بخیر و به اخبار خوش آمدید."
DUB_TONE = 450
# What the test's own speech reaches recognition with, at least (its RMS in 16-bit units).
HEARD_RMS = 300


class WineDesktop:
    """The Linux desktop of the end-to-end tests (X server, tray, PulseAudio with one null
    sink) with the Wine prefix's server running on it."""

    def __init__(self, folder, prefix):
        self.linux = Desktop(folder, full=False)
        try:
            self.linux.start_audio()
            wine = {name: value for name, value in wine_env(prefix).items() if name.startswith("WINE")}
            self.env = dict(self.linux.env, **wine)
            subprocess.run(["wineserver", "-p"], env=self.env, timeout=60)
            subprocess.run(["wineboot"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=120)
        except BaseException:
            self.linux.close()
            raise

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
        self.linux.close()


def settings():
    return {"interfaceLanguage": "en", "sourceLanguage": "en-US", "targetLanguage": "fa-XA", "provider": "google",
            "googleMode": "cloud", "subtitlesEnabled": True, "dubbingEnabled": True, "automaticGender": True,
            "launchAtStartup": False, "closeToTray": True, "originalVolume": 0.24, "dubbedVolume": 0.92}


def script():
    words = [{"word": word, "start": 0.0, "end": 30.0, "speaker": 1} for word in TEXT.split()]
    return {"key": KEY, "recognize": [{"words": words}], "translate": [TRANSLATION],
            "synthesize": [{"hz": DUB_TONE, "seconds": 1.0}]}


def capture_streams(desktop):
    return desktop.linux.source_outputs()


def dubbing_session(desktop, folder, program, prefix, tool, fake_binary):
    data = os.path.join(roaming_folder(prefix), "Quorlin")
    os.makedirs(data, exist_ok=True)
    settings_file = os.path.join(data, "settings.json")
    with open(settings_file, "w", encoding="utf-8") as file:
        json.dump(settings(), file, ensure_ascii=False)
    store_credential(desktop.env, tool, "Quorlin/google_cloud_api_key", KEY)

    speech = sound.speech_file(folder, "speech", "en+m3", TEXT)
    fake = FakeCloud(fake_binary, folder, "cloud", script())
    recorder = sound.Recorder(desktop.linux.env, os.path.join(folder, "sink.raw"))
    env = dict(desktop.env, LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8", QUORLIN_CAPTURE="input")
    log = open(os.path.join(folder, "program.log"), "w+")
    process = subprocess.Popen(["wine", program], env=env, stdout=log, stderr=log)
    try:
        wait_for(lambda: process.poll() is not None or main_window(env), what="the program's window")
        assert process.poll() is None, "the program ended on its own: " + read_log(log)

        # The session starts as a desktop shortcut starts it: a second start hands it over.
        started = subprocess.run(["wine", program, "--start"], env=env, capture_output=True, text=True,
                                 timeout=2 * WAIT)
        assert started.returncode == 0, f"--start: exit code {started.returncode}"
        wait_for(lambda: capture_streams(desktop), what="the program's recording stream on the audio server")
        source = capture_streams(desktop)[0].get("source")
        monitor = next((s["index"] for s in json.loads(subprocess.run(
            ["pactl", "-f", "json", "list", "sources"], env=desktop.linux.env, capture_output=True, text=True,
            timeout=WAIT).stdout or "[]") if s["name"] == sound.SINK + ".monitor"), None)
        assert source == monitor, f"Wine records source {source}, not the output's monitor {monitor}"

        sound.play(desktop.linux.env, speech)
        fake.wait_for_events("synthesize", 1, limit=2 * WAIT)
        recognised = fake.events("recognize")
        assert len(recognised) >= 1 and recognised[0]["status"] == 200, f"recognition: {recognised}"
        assert recognised[0]["audioRms"] >= HEARD_RMS, f"the speech did not reach recognition: {recognised[0]}"
        translated = fake.events("translate")
        assert [e["text"] for e in translated][:1] == [TEXT], f"the text translated: {translated}"
        spoken = fake.events("synthesize")
        assert spoken[0]["status"] == 200 and spoken[0]["text"] == TRANSLATION, f"the dub asked for: {spoken}"

        def dub_heard():
            heard = sound.stretches(sound.read_samples(recorder.path), [DUB_TONE])
            return any(s.kind == DUB_TONE and s.seconds >= 0.8 for s in heard)
        wait_for(dub_heard, limit=WAIT, what=f"the dub ({DUB_TONE} Hz) on the output's monitor")

        icon = wait_for(lambda: tray_icon(env), what="the tray icon")
        choose_exit_in_tray_menu(env, icon)
        code = process.wait(timeout=WAIT)
        assert code == 0, f"exit code {code}: {read_log(log)}"
        assert KEY not in read_log(log), "the key is in the program's output"
        with open(settings_file, encoding="utf-8") as file:
            assert KEY not in file.read(), "the key is in settings.json"
    finally:
        if process.poll() is None:
            process.kill()
            process.wait(timeout=10)
        log.close()
        recorder.stop()
        fake.stop()


def main():
    folder_of_program, prefix, tool, fake_binary = sys.argv[1:5]
    if not namespace.inside():
        if not namespace.can_enter():
            print("SKIPPED: making the namespaces needs root, unshare and ip")
            return SKIP
        if not os.access(fake_binary, os.X_OK):
            print(f"SKIPPED: the Linux fake services are not built: {fake_binary}")
            return SKIP
        return namespace.enter(280)
    namespace.set_up()
    prefix = os.path.abspath(prefix)
    prepare_prefix(prefix)
    trust_test_authority(prefix)
    program = os.path.join(folder_of_program, "Quorlin.exe")
    with tempfile.TemporaryDirectory(prefix="quorlin-wine-dub-") as folder:
        desktop = WineDesktop(folder, prefix)
        try:
            passed, failed = run_cases([("a dubbing session under Wine", lambda: dubbing_session(
                desktop, folder, program, prefix, tool, fake_binary))])
        finally:
            desktop.close()
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
