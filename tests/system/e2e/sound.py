"""Sound on the private audio server: test speech from espeak-ng, another program playing
underneath, the output recorded from the sink's monitor and read back as loud stretches
and tones."""
import array
import math
import os
import shutil
import subprocess

from .desktop import SINK, WAIT

RATE = 16000
WINDOW = 320  # 20 ms


def speech_file(folder, name, voice, text):
    """English speech as a WAVE file: voice "en+m3" is a man's, "en+f3" a woman's."""
    path = os.path.join(folder, name + ".wav")
    subprocess.run(["espeak-ng", "-v", voice, "-s", "150", "-w", path, text], check=True, timeout=WAIT,
                   capture_output=True)
    return path


def play(env, path):
    """Plays a file into the sink and returns when it has been played."""
    subprocess.run(["paplay", "-d", SINK, "--client-name=Speech", path], env=env, check=True, timeout=60,
                   capture_output=True)


def start_background_program(env):
    """Another program playing (silence) underneath, whose volume the dubbing turns down."""
    return subprocess.Popen(["pacat", "-d", SINK, "--format=s16le", "--rate=16000", "--channels=1",
                             "--client-name=Background", "--property=application.name=Background"],
                            env=env, stdin=open("/dev/zero", "rb"), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def start_named_program(env, folder, binary, client, path=None):
    """Another program of its own name: a copy of pacat called `binary`, so that the audio
    server knows it by that binary and by the application name `client`. It plays the
    WAVE file at `path` to its end, or silence until it is stopped."""
    copy = os.path.join(folder, binary)
    if not os.path.exists(copy):
        shutil.copy("/usr/bin/pacat", copy)
    command = [copy, "-d", SINK, f"--client-name={client}", f"--property=application.name={client}"]
    if path:
        return subprocess.Popen(command + ["--file-format=wav", path], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
    return subprocess.Popen(command + ["--format=s16le", "--rate=16000", "--channels=1"], env=env,
                            stdin=open("/dev/zero", "rb"), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Recorder:
    """Records the sink's monitor (everything that plays) as 16 kHz mono."""

    def __init__(self, env, path):
        self.path = path
        self.file = open(path, "wb")
        self.process = subprocess.Popen(["parec", "-d", SINK + ".monitor", "--format=s16le", f"--rate={RATE}",
                                         "--channels=1", "--latency-msec=20"], env=env, stdout=self.file,
                                        stderr=subprocess.DEVNULL)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=WAIT)
        self.file.close()
        return read_samples(self.path)


def read_samples(path):
    samples = array.array("h")
    with open(path, "rb") as file:
        data = file.read()
    samples.frombytes(data[:len(data) // 2 * 2])
    return samples


def _window_rms(samples, start):
    part = samples[start:start + WINDOW]
    return math.sqrt(sum(s * s for s in part) / len(part)) if part else 0.0


def _tone_share(samples, start, hz):
    """How much of a window's energy is a tone at hz (0..1)."""
    part = samples[start:start + WINDOW]
    energy = sum(s * s for s in part)
    if energy == 0:
        return 0.0
    step = 2 * math.pi * hz / RATE
    real = sum(s * math.cos(step * i) for i, s in enumerate(part))
    imaginary = sum(s * math.sin(step * i) for i, s in enumerate(part))
    return min(1.0, 2 * (real * real + imaginary * imaginary) / (len(part) * energy))


class Stretch:
    def __init__(self, kind, start, end):
        self.kind, self.start, self.end = kind, start, end

    @property
    def seconds(self):
        return self.end - self.start

    def __repr__(self):
        return f"{self.kind} {self.start:.2f}-{self.end:.2f} s"


def stretches(samples, tones, loud=200.0, shortest=0.1):
    """The recording as loud stretches in time order: a tone's hz where the sound is that
    tone, else "sound". Bits shorter than `shortest` seconds (a tone-like moment of speech,
    a fade) are left out; neighbours of one kind are joined across their quiet gaps."""
    seconds = WINDOW / RATE
    raw = []
    for index, start in enumerate(range(0, len(samples) - WINDOW + 1, WINDOW)):
        if _window_rms(samples, start) < loud:
            continue
        kind = next((hz for hz in tones if _tone_share(samples, start, hz) > 0.6), "sound")
        at = index * seconds
        if raw and raw[-1].kind == kind and at - raw[-1].end < 0.05:
            raw[-1].end = at + seconds
        else:
            raw.append(Stretch(kind, at, at + seconds))
    result = []
    for stretch in raw:
        if stretch.seconds < shortest:
            continue
        if result and result[-1].kind == stretch.kind:
            result[-1].end = stretch.end
        else:
            result.append(stretch)
    return result
