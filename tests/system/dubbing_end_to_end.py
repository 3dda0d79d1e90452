#!/usr/bin/python3
"""The real quorlin program dubbing real speech, end to end, the way a user meets it.

Each scenario gets its own private desktop (X server and tray, D-Bus with the
accessibility bus and an unlocked Secret Service, a PulseAudio server with a null sink)
and Google's services faked on 127.0.0.1:443 under their real names (see
e2e/namespace.py). The user's actions go through AT-SPI; what happened is read from the
accessible texts, the audio server and the fake services' log.

usage: dubbing_end_to_end.py <quorlin> <quorlin_fake_cloud> [artefact folder] [scenario name ...]
Without names every scenario runs, each in a process of its own. Exit code 77 when the
namespaces cannot be made (not root).
"""
import os
import shutil
import sys
import tempfile
import time
import traceback

from e2e import namespace
from e2e.desktop import Desktop, expect, wait_for
from e2e.fake_cloud import FakeCloud
from e2e.program import Program
from e2e import sound

SKIP = 77
KEY = "AIzaTest-k3y+/=&sample"
MALE_TEXT = "Good evening everyone, and welcome to the news."
FEMALE_TEXT = "Thank you. It is a pleasure to be here tonight."
MALE_TRANSLATION = "عصر همگی بخیر و به اخبار خوش آمدید."
FEMALE_TRANSLATION = "متشکرم. خوشحالم که امشب اینجا هستم."
FIRST_TONE, SECOND_TONE, STUDIO_TONE = 450, 750, 600
# pa_sw_volume_from_linear(0.24): the cube root of 0.24 of PA_VOLUME_NORM.
ORIGINAL_VOLUME = 0.24
TURNED_DOWN = round(ORIGINAL_VOLUME ** (1 / 3) * 65536)
FULL_VOLUME = 65536


def settings(**changes):
    base = {"interfaceLanguage": "en", "sourceLanguage": "en-US", "targetLanguage": "fa-XA",
            "provider": "google", "googleMode": "cloud", "subtitlesEnabled": True, "dubbingEnabled": True,
            "automaticGender": True, "launchAtStartup": False, "closeToTray": True,
            "originalVolume": ORIGINAL_VOLUME, "dubbedVolume": 0.92}
    base.update(changes)
    return base


def words(text, speaker):
    """Recognised words of one sentence, spread over the whole utterance."""
    parts = text.split()
    return [{"word": word, "start": 0.0, "end": 30.0, "speaker": speaker} for word in parts]


def cloud_script():
    return {"key": KEY,
            "recognize": [{"words": words(MALE_TEXT, 1)}, {"words": words(FEMALE_TEXT, 2)}],
            "translate": [MALE_TRANSLATION, FEMALE_TRANSLATION],
            "synthesize": [{"hz": FIRST_TONE, "seconds": 1.0}, {"hz": SECOND_TONE, "seconds": 1.0}]}


class Scenario:
    """What every scenario needs: a desktop, the speech files, the fake services."""

    def __init__(self, folder, binaries, artefacts, name):
        self.folder = folder
        self.program_binary, self.fake_binary = binaries
        self.artefacts = artefacts
        self.name = name
        self.desktop = Desktop(folder)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.desktop.env["DBUS_SESSION_BUS_ADDRESS"]
        self.male = sound.speech_file(folder, "male", "en+m3", MALE_TEXT)
        self.female = sound.speech_file(folder, "female", "en+f3", FEMALE_TEXT)
        self.fake = None
        self.program = None
        self.background = None
        self.recorder = None

    def start_fake(self, mode, script):
        self.fake = FakeCloud(self.fake_binary, self.folder, mode, script)
        return self.fake

    def start_program(self, **changes):
        self.program = Program(self.desktop, self.program_binary, settings(**changes),
                               "fa_IR.UTF-8" if changes.get("interfaceLanguage") == "fa" else "en_US.UTF-8")
        return self.program

    def start_background(self):
        self.background = sound.start_background_program(self.desktop.env)
        wait_for(lambda: self.background_volume() is not None, what="the background program's stream")

    def background_volume(self):
        for stream in self.desktop.sink_inputs():
            if stream["properties"].get("application.name") == "Background":
                return [channel["value"] for channel in stream["volume"].values()]
        return None

    def start_recording(self):
        self.recorder = sound.Recorder(self.desktop.env, os.path.join(self.folder, "sink.raw"))

    def wait_for_capture(self):
        """The program records the sink's monitor; its first packets may take a moment."""
        pid = str(self.program.pid)
        wait_for(lambda: any(output["properties"].get("application.process.id") == pid
                             for output in self.desktop.source_outputs()), what="the program's capture stream")
        time.sleep(1.5)

    def start_session(self, start="Start dubbing", stop="Stop session"):
        self.program.app.press(start)
        self.program.app.wait_for_element(name=stop, role="push button", limit=30)
        self.wait_for_capture()

    def keep_screenshot(self, suffix=""):
        if self.artefacts and self.program and self.program.alive():
            self.program.screenshot(os.path.join(self.artefacts, f"{self.name}{suffix}.png"))

    def keep_accessible_tree(self, suffix=""):
        if self.artefacts and self.program and self.program.alive():
            with open(os.path.join(self.artefacts, f"{self.name}{suffix}.txt"), "w", encoding="utf-8") as file:
                file.write(self.program.app.dump())

    def close(self):
        for part in (self.program and self.program.kill, self.recorder and self.recorder.stop,
                     self.background and self.background.kill, self.fake and self.fake.stop, self.desktop.close):
            if part:
                try:
                    part()
                except Exception:  # noqa: BLE001 - the others still need closing
                    pass


def caption_names(app, translation):
    """Live captions read "<speaker>, <gender>: <translation>"."""
    return [element.name for element in app.find_all(role="label", showing=False)
            if element.name.endswith(": " + translation) and element.name.split(": ")[0].count(", ") == 1]


def transcript_cards(app):
    """Transcript cards read "<speaker>, <gender>, <time>: <translation>"."""
    return [element.name for element in app.find_all()
            if element.name.startswith("Speaker ") and element.name.split(": ")[0].count(", ") == 2]


def check_volume(scenario, expected, what):
    volume = wait_for(lambda: (v := scenario.background_volume()) and all(abs(c - expected) <= 2 for c in v) and v,
                      limit=10, what=f"the background program's volume at {expected} ({what}), "
                                      f"it is {scenario.background_volume()}")
    return volume


def dubbing_with_other_program_playing(s):
    """A cloud-path session running while another program plays, the sink recorded."""
    s.start_fake("cloud", cloud_script())
    s.desktop.store_secret("google_cloud_api_key", KEY)
    s.start_background()
    s.start_recording()
    program = s.start_program()
    s.start_session()
    check_volume(s, TURNED_DOWN, "while dubbing")
    return program


def cloud_path(s):
    """Two sentences, two speakers: two lines on both pages, two dubs in turn, the
    original turned down while dubbing and given back at stop, no dub recognised again."""
    program = dubbing_with_other_program_playing(s)

    sound.play(s.desktop.env, s.male)
    s.fake.wait_for_events("synthesize", 1)
    program.app.wait_for_element(starts="Speaker 1, ", role="label", showing=False)
    time.sleep(3.0)  # the dub plays, then the echo guard ends
    sound.play(s.desktop.env, s.female)
    s.fake.wait_for_events("synthesize", 2)
    program.app.wait_for_element(starts="Speaker 2, ", role="label", showing=False)
    time.sleep(3.0)

    recognised = s.fake.events("recognize")
    expect(len(recognised) == 2, f"one recognition per sentence and none of the dubs: {recognised}")
    expect([e["text"] for e in s.fake.events("translate")] == [MALE_TEXT, FEMALE_TEXT],
           f"the translated texts: {s.fake.events('translate')}")
    voices = [e["voice"] for e in s.fake.events("synthesize")]
    expect(voices == ["Puck", "Kore"], f"a man's voice, then a woman's: {voices}")
    captions = caption_names(program.app, MALE_TRANSLATION) + caption_names(program.app, FEMALE_TRANSLATION)
    expect(len(captions) == 2 and captions[0].startswith("Speaker 1, ") and captions[1].startswith("Speaker 2, "),
           f"two captions on the live page: {captions}")
    s.keep_screenshot("-live")

    program.app.press("Transcript")
    cards = wait_for(lambda: len(transcript_cards(program.app)) == 2 and transcript_cards(program.app),
                     what="two cards on the transcript page")
    expect(cards[0].startswith("Speaker 2, ") and cards[0].endswith(FEMALE_TRANSLATION)
           and cards[1].startswith("Speaker 1, ") and cards[1].endswith(MALE_TRANSLATION),
           f"the newest line first on the transcript page: {cards}")
    s.keep_screenshot("-transcript")

    program.app.press("Live dubbing")
    s.program.app.press("Stop session")
    program.app.wait_for_element(name="Start dubbing", role="push button")
    check_volume(s, FULL_VOLUME, "after stop")

    heard = sound.stretches(s.recorder.stop(), (FIRST_TONE, SECOND_TONE))
    s.recorder = None
    kinds = [stretch.kind for stretch in heard]
    expect(kinds == ["sound", FIRST_TONE, "sound", SECOND_TONE],
           f"speech, its dub, speech, its dub in the sink: {heard}")
    for stretch in heard:
        if stretch.kind in (FIRST_TONE, SECOND_TONE):
            expect(0.85 <= stretch.seconds <= 1.15, f"a whole one-second dub: {stretch}")


def studio_path(s):
    """A studio session in the Persian interface: the audio reaches the Live API as
    realtimeInput, its transcripts become one line and its audio plays in the sink."""
    s.start_fake("studio", {"key": KEY, "studio": {"quietMs": 700, "turns": [
        {"input": MALE_TEXT, "output": MALE_TRANSLATION, "hz": STUDIO_TONE, "seconds": 1.0}]}})
    s.desktop.store_secret("google_ai_studio_api_key", KEY)
    s.start_recording()
    program = s.start_program(interfaceLanguage="fa", googleMode="aiStudio")
    s.start_session(start="شروع دوبله", stop="توقف")
    connected = s.fake.events("studio.connect")
    expect(len(connected) == 1 and connected[0]["keyValid"], f"one connection with the key: {connected}")

    sound.play(s.desktop.env, s.male)
    turn = s.fake.wait_for_events("studio.turn", 1)[0]
    # The sentence lasts about three seconds: 16 kHz, 16-bit mono.
    expect(turn["audioBytes"] >= 2 * 32000, f"the speech reached the Live API as realtimeInput: {turn}")
    caption = program.app.wait_for_element(starts="گوینده 1, ", role="label", showing=False)
    expect(caption.name.endswith(": " + MALE_TRANSLATION), f"the studio line: {caption.name}")
    time.sleep(2.0)
    s.keep_screenshot()

    program.app.press("توقف")
    program.app.wait_for_element(name="شروع دوبله", role="push button")
    closed = s.fake.wait_for_events("studio.close", 1)
    expect(closed[0]["code"] == 1000, f"the session closed normally: {closed}")
    heard = sound.stretches(s.recorder.stop(), (STUDIO_TONE,))
    s.recorder = None
    tones = [stretch for stretch in heard if stretch.kind == STUDIO_TONE]
    expect(tones and 0.85 <= tones[0].seconds <= 1.15 and heard[0].kind == "sound",
           f"the speech, then the whole translated audio in the sink: {heard}")


def wrong_key_then_unreachable(s):
    """A key the service refuses: its message in the banner, the key nowhere, the session
    still running. Then the services cannot be reached: a clear error, no hang."""
    wrong = "AIzaWrong-K3y-0000"
    s.start_fake("cloud", cloud_script())
    s.desktop.store_secret("google_cloud_api_key", wrong)
    program = s.start_program()
    s.start_session()

    sound.play(s.desktop.env, s.male)
    program.app.wait_for_element(role="alert", name="API key not valid. Please pass a valid API key.")
    recognised = s.fake.events("recognize")
    expect([e["status"] for e in recognised] == [400], f"one refused recognition: {recognised}")
    leaked = [text for text in program.app.texts() if wrong in text]
    expect(not leaked, f"the key shows on the screen: {leaked}")
    expect(program.app.find(name="Stop session", role="push button"), "the session ended after the refusal")

    s.fake.stop()
    time.sleep(3.0)
    sound.play(s.desktop.env, s.female)
    banner = program.app.wait_for_element(role="alert", starts="Could not reach speech.googleapis.com: ")
    expect(wrong not in banner.name, banner.name)
    with open(os.path.join(s.folder, "program.log"), encoding="utf-8", errors="replace") as log:
        expect(wrong not in log.read(), "the key is in the program's output")
    s.keep_screenshot()
    program.app.press("Stop session")
    program.app.wait_for_element(name="Start dubbing", role="push button")


def audio_server_restart(s):
    """The audio server goes away and comes back during a session: stop still works, and
    the next session dubs on the new server."""
    s.start_fake("cloud", cloud_script())
    s.desktop.store_secret("google_cloud_api_key", KEY)
    program = s.start_program()
    s.start_session()
    s.desktop.stop_audio()
    s.desktop.start_audio()
    time.sleep(1.0)
    program.app.press("Stop session")
    program.app.wait_for_element(name="Start dubbing", role="push button")
    expect(program.alive(), "the program ended")

    s.start_session()
    sound.play(s.desktop.env, s.male)
    s.fake.wait_for_events("synthesize", 1)
    program.app.wait_for_element(starts="Speaker 1, ", role="label", showing=False)
    program.app.press("Stop session")
    program.app.wait_for_element(name="Start dubbing", role="push button")


def close_to_tray(s):
    """Closing the window hides it and the session goes on; exit from the tray menu ends
    the program and gives every other program its volume back."""
    program = dubbing_with_other_program_playing(s)

    program.close_window()
    wait_for(lambda: not program.window_viewable(), what="the window to hide")
    expect(program.alive(), "closing the window ended the program")
    sound.play(s.desktop.env, s.male)
    s.fake.wait_for_events("synthesize", 1)
    time.sleep(2.5)
    check_volume(s, TURNED_DOWN, "while hidden")

    code = program.exit_from_tray()
    expect(code == 0, f"exit code {code}")
    check_volume(s, FULL_VOLUME, "after exit")
    heard = sound.stretches(s.recorder.stop(), (FIRST_TONE,))
    s.recorder = None
    expect([stretch.kind for stretch in heard] == ["sound", FIRST_TONE],
           f"the speech and its dub while the window was hidden: {heard}")


def exit_during_a_long_dub(s):
    """Exit from the tray while a minute-long dub plays: the program ends at once instead
    of playing the dub out, and a start while it ends runs instead of being handed to it."""
    s.start_fake("cloud", dict(cloud_script(), synthesize=[{"hz": FIRST_TONE, "seconds": 60.0}]))
    s.desktop.store_secret("google_cloud_api_key", KEY)
    first = s.start_program()
    try:
        s.start_session()
        sound.play(s.desktop.env, s.male)
        s.fake.wait_for_events("synthesize", 1)
        pid = str(first.pid)
        wait_for(lambda: any(stream["properties"].get("application.process.id") == pid
                             for stream in s.desktop.sink_inputs()), what="the dub to play")

        first.choose_exit_in_tray()
        wait_for(lambda: not first.window_viewable(), what="the window to go")
        second = s.start_program()  # fails when the start ends, handed to the ending program
        # Well before the dub would have ended; the limit only tells the two apart.
        wait_for(lambda: not first.alive(), limit=20, what="the first program to end")
        expect(first.process.returncode == 0, f"exit code {first.process.returncode}")
        expect(second.alive(), "the second program ended")
    finally:
        first.kill()


def exit_during_a_studio_session(s):
    """Exit from the tray while a studio session runs: the session ends as a stop would end
    it, with the connection closed normally rather than cut."""
    s.start_fake("studio", {"key": KEY, "studio": {"quietMs": 700, "turns": []}})
    s.desktop.store_secret("google_ai_studio_api_key", KEY)
    program = s.start_program(googleMode="aiStudio")
    s.start_session()
    s.fake.wait_for_events("studio.connect", 1)
    code = program.exit_from_tray()
    expect(code == 0, f"exit code {code}")
    closed = s.fake.wait_for_events("studio.close", 1)
    expect(closed[0]["code"] == 1000, f"the session closed normally: {closed}")


def choose_to_listen_to(s, name):
    """Opens the live page's "Listen to" list and picks the entry `name` in it."""
    s.program.app.wait_for_element(name="Listen to", role="combo box").press()
    s.program.app.wait_for_element(name=name, role="list item", showing=False).press()
    s.program.app.wait_for_element(name="Listen to", role="combo box")


def one_program(s):
    """Listening to one program: the "Listen to" list shows a program playing now by name;
    chosen, it is waited for while it plays nothing, and then it alone is dubbed: another
    program's speech is not recognised, and the program underneath keeps its volume."""
    s.start_fake("cloud", cloud_script())
    s.desktop.store_secret("google_cloud_api_key", KEY)
    s.start_background()
    newsreader = sound.start_named_program(s.desktop.env, s.folder, "newsreader", "Newsreader")
    program = s.start_program()
    try:
        choose_to_listen_to(s, "Newsreader")
        settings_file = os.path.join(s.desktop.env["XDG_CONFIG_HOME"], "Quorlin", "settings.json")
        wait_for(lambda: '"listenTo":"newsreader"' in open(settings_file, encoding="utf-8").read(),
                 what="the choice stored by the program's binary name")
    finally:
        newsreader.kill()
        newsreader.wait()
    s.keep_screenshot("-chosen")

    # No capture stream yet: there is nothing of the program to record.
    program.app.press("Start dubbing")
    program.app.wait_for_element(name="Stop session", role="push button", limit=30)
    program.app.wait_for_element(name="Waiting for Newsreader to play sound", role="label", showing=False)
    sound.play(s.desktop.env, s.female)  # another program
    time.sleep(3.0)
    expect(not s.fake.events("recognize"), f"another program's speech was recognised: {s.fake.events('recognize')}")

    reading = sound.start_named_program(s.desktop.env, s.folder, "newsreader", "Newsreader", s.male)
    program.app.wait_for_element(name="Listening to Newsreader", role="label", showing=False)
    reading.wait(timeout=60)
    s.fake.wait_for_events("synthesize", 1)
    time.sleep(2.0)
    recognised = s.fake.events("recognize")
    expect(len(recognised) == 1, f"the chosen program's sentence alone was recognised: {recognised}")
    check_volume(s, FULL_VOLUME, "another program while one is dubbed")
    s.keep_screenshot()
    program.app.press("Stop session")
    program.app.wait_for_element(name="Start dubbing", role="push button")


SCENARIOS = [cloud_path, studio_path, wrong_key_then_unreachable, audio_server_restart, close_to_tray,
             exit_during_a_long_dub, exit_during_a_studio_session, one_program]


def keep_logs(folder, target):
    os.makedirs(target, exist_ok=True)
    for base, _, files in os.walk(folder):
        for file in files:
            if file.endswith((".log", ".jsonl", ".json")) or file == "log":
                path = os.path.join(base, file)
                shutil.copy(path, os.path.join(target, os.path.relpath(path, folder).replace("/", "_")))


def in_own_namespaces(binaries, artefacts, names):
    """Each scenario in a process and namespaces of its own: the accessibility library
    keeps the first desktop's accessibility bus for the life of its process."""
    codes = [namespace.enter(limit_seconds=900, arguments=[sys.argv[0], *binaries, artefacts or "", name])
             for name in names]
    failed = sum(1 for code in codes if code not in (0, SKIP))
    if len(names) > 1:
        print(f"{len(names) - failed} scenarios passed, {failed} failed")
    return 1 if failed else SKIP if all(code == SKIP for code in codes) else 0


def main():
    binaries = sys.argv[1:3]
    artefacts = sys.argv[3] if len(sys.argv) > 3 else None
    names = sys.argv[4:] or [scenario.__name__ for scenario in SCENARIOS]
    unknown = set(names) - {scenario.__name__ for scenario in SCENARIOS}
    if len(binaries) != 2 or unknown:
        print(f"no such scenario: {', '.join(sorted(unknown))}" if unknown else __doc__.split("\n\n")[-1])
        return 2
    if not namespace.inside():
        if not namespace.can_enter():
            print("SKIP: the end-to-end test needs root, unshare and ip (private namespaces)")
            return SKIP
        return in_own_namespaces(binaries, artefacts, names)
    namespace.set_up()

    if artefacts:
        os.makedirs(artefacts, exist_ok=True)
    scenario = next(scenario for scenario in SCENARIOS if scenario.__name__ == names[0])
    name = scenario.__name__
    folder = tempfile.mkdtemp(prefix="q-")
    state = None
    try:
        state = Scenario(folder, binaries, artefacts, name)
        scenario(state)
        print(f"PASS {name}", flush=True)
        return 0
    except Exception as error:  # noqa: BLE001 - every failure is reported
        print(f"FAIL {name}: {error}", flush=True)
        traceback.print_exc()
        if state:
            state.keep_screenshot("-failed")
            state.keep_accessible_tree("-failed")
        if artefacts:
            keep_logs(folder, os.path.join(artefacts, name + "-logs"))
        return 1
    finally:
        if state:
            state.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
