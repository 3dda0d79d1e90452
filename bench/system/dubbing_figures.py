#!/usr/bin/python3
"""Whole-program figures of the real quorlin program on a private desktop, with Google's
services faked on 127.0.0.1:443 and answering at once (the set-up of the end-to-end test):

- speech end -> dub start, measured from outside on the sink's monitor: from the end of a
  spoken sentence to the first sample of its dub (target: 1.08 s, the 850 ms pause rule
  plus the 220 ms check, plus the audio server's playback latency, reported beside it);
- CPU of the program while a session listens to silence, against `parec` recording the
  same monitor for the same time (the bare cost of capture): one asking for what the program
  hands on (16 kHz mono, the server converting), one for what the program asks the server
  for (the sink's 48 kHz float stereo), both with its 50 ms fragments, in the same windows;
  then the same with the three taking turns at being woken first by the server;
  then the wake-ups and system calls a second of all three in one window (strace -c);
  then, with PulseAudio's module-suspend-on-idle loaded as desktops have it, the program once
  the idle output has gone to sleep against each parec alone; and while idle in the tray;
- with --program-seconds: CPU while a session listens to one program playing silence,
  against the same session listening to everything while that program plays;
- with --soak-minutes: resident memory during that many minutes of simulated use (a
  sentence and its dub every 8 s), sampled every minute; the growth is given in all and from
  the moment the transcript holds its 60 lines, after which nothing should grow.

usage: dubbing_figures.py <quorlin> <quorlin_fake_cloud> [--sentences N] [--listen-seconds S]
                          [--listen-repeats N] [--turn-seconds S] [--count-seconds S] [--alone-seconds S] [--idle-seconds S]
                          [--program-seconds S] [--soak-minutes M]
Needs root (private namespaces), as the end-to-end test does.
"""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "system"))

from e2e import namespace, sound  # noqa: E402
from e2e.desktop import SINK, quiet_run, wait_for  # noqa: E402
import dubbing_end_to_end as e2e  # noqa: E402

TONE = 450
TRANSCRIPT_LINES = 60


def script():
    return {"key": e2e.KEY,
            "recognize": [{"words": e2e.words(e2e.MALE_TEXT, 1)}, {"words": e2e.words(e2e.FEMALE_TEXT, 2)}],
            "translate": [e2e.MALE_TRANSLATION, e2e.FEMALE_TRANSLATION],
            "synthesize": [{"hz": TONE, "seconds": 0.6}]}


def playback_latency_ms(s):
    """The program's stream latency as the audio server reports it (sink + buffer)."""
    for stream in s.desktop.sink_inputs():
        if stream["properties"].get("application.process.id") == str(s.program.pid):
            return (stream.get("sink_latency_usec", 0) + stream.get("buffer_latency_usec", 0)) / 1000
    return None


def speech_to_dub(s, sentences):
    s.start_recording()
    latencies_reported = []
    for index in range(sentences):
        sound.play(s.desktop.env, s.male if index % 2 == 0 else s.female)
        s.fake.wait_for_events("synthesize", index + 1)
        time.sleep(0.3)
        latency = playback_latency_ms(s)
        if latency is not None:
            latencies_reported.append(latency)
        time.sleep(3.5)
    heard = sound.stretches(s.recorder.stop(), (TONE,))
    s.recorder = None
    delays = []
    for before, after in zip(heard, heard[1:]):
        if before.kind == "sound" and after.kind == TONE:
            delays.append(after.start - before.end)
    if len(delays) != sentences:
        raise AssertionError(f"expected {sentences} speech/dub pairs, heard {heard}")
    return delays, latencies_reported


def run_seconds(pid):
    """CPU time of a process, its ended threads included (user + system)."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run_seconds_exact(pid):
    """CPU time of a process's live threads to the nanosecond (the scheduler's own count);
    /proc/<pid>/stat counts in 10 ms ticks, too coarse for a bare recorder over a minute."""
    total = 0
    for thread in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{thread}/schedstat") as schedstat:
                total += int(schedstat.read().split()[0])
        except (OSError, ValueError):
            pass  # the thread has just ended
    return total / 1e9


def thread_figures(pid):
    """Per thread ("main" or name/tid): context switches so far (each a wake-up or a
    preemption) and CPU time in nanoseconds."""
    figures = {}
    for thread in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{thread}/status") as status:
                fields = dict(line.split(":", 1) for line in status if ":" in line)
            with open(f"/proc/{pid}/task/{thread}/schedstat") as schedstat:
                nanoseconds = int(schedstat.read().split()[0])
            name = "main" if int(thread) == pid else f"{fields['Name'].strip()}/{thread}"
            figures[name] = (int(fields["voluntary_ctxt_switches"]) + int(fields["nonvoluntary_ctxt_switches"]),
                             nanoseconds)
        except (OSError, KeyError, ValueError):
            pass  # the thread has just ended
    return figures


REFERENCES = {"16 kHz mono s16": ["--format=s16le", "--rate=16000", "--channels=1"],
              "48 kHz float stereo": ["--format=float32le", "--rate=48000", "--channels=2"]}


def start_reference(s, options):
    """A bare `parec` of the program's monitor with its 50 ms fragments."""
    return subprocess.Popen(["parec", "-d", SINK + ".monitor", "--latency-msec=50"] + options,
                            env=s.desktop.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def cpu_with_reference(s, seconds):
    """The program's CPU over a window, and that of bare `parec`s of the same monitor with
    the program's 50 ms fragments over the same window (% of one core): on a virtual machine
    the cost of a wake-up varies from minute to minute, so only figures taken side by side
    compare."""
    references = {name: start_reference(s, options) for name, options in REFERENCES.items()}
    time.sleep(1)
    pids = [s.program.pid] + [reference.pid for reference in references.values()]
    start = [run_seconds_exact(pid) for pid in pids]
    threads_before = thread_figures(s.program.pid)
    time.sleep(seconds)
    end = [run_seconds_exact(pid) for pid in pids]
    threads_after = thread_figures(s.program.pid)
    busy = []
    for name, (switches, nanoseconds) in threads_after.items():
        switches_before, nanoseconds_before = threads_before.get(name, (0, 0))
        if switches > switches_before:
            busy.append((name, (switches - switches_before) / seconds, (nanoseconds - nanoseconds_before) / seconds / 1e7))
    print("  the program's threads (switches a second, % of one core): "
          + ", ".join(f"{name} {rate:.1f} {share:.3f} %" for name, rate, share in sorted(busy, key=lambda b: -b[1])),
          flush=True)
    for reference in references.values():
        reference.terminate()
        reference.wait()
    shares = [(after - before) / seconds * 100 for before, after in zip(start, end)]
    return shares[0], dict(zip(references, shares[1:]))


def capture_streams(s):
    """Process ids of the recorders the sound server has, in its own order."""
    return [output["properties"].get("application.process.id") for output in s.desktop.source_outputs()]


def cpu_in_turns(s, seconds):
    """The program and the bare `parec`s in every place of the sound server's list of
    recorders, one window per order, for what each costs on average over its places (% of
    one core). The server wakes its recorders in that order at every packet, and on a
    two-core virtual machine the ones woken early are mostly placed on the idle core while
    the last mostly waits behind the server on its own: the first costs up to several times
    what the last does. Started after the program, both `parec`s would always be the later
    ones."""
    names = ["the program"] + list(REFERENCES)
    shares = {name: [] for name in names}
    for turn in range(len(names)):
        order = names[turn:] + names[:turn]
        s.program.app.press("Stop session")
        s.program.app.wait_for_element(name="Start dubbing", role="push button")
        wait_for(lambda: str(s.program.pid) not in capture_streams(s), what="the program's capture to end")
        references = {}
        for name in order:
            if name == "the program":
                s.start_session()
            else:
                references[name] = start_reference(s, REFERENCES[name])
                wait_for(lambda: str(references[name].pid) in capture_streams(s), what="the parec's stream")
        # Past the first seconds of silence, which the program hands on more often.
        time.sleep(3)
        pids = {"the program": s.program.pid} | {name: reference.pid for name, reference in references.items()}
        start = {name: run_seconds_exact(pid) for name, pid in pids.items()}
        time.sleep(seconds)
        for name, pid in pids.items():
            shares[name].append((run_seconds_exact(pid) - start[name]) / seconds * 100)
        for reference in references.values():
            reference.terminate()
            reference.wait()
        print("  first " + ", then ".join(order) + ": "
              + "; ".join(f"{name} {shares[name][-1]:.3f} %" for name in names), flush=True)
    return {name: statistics.mean(values) for name, values in shares.items()}


def wake_ups(pid):
    """Voluntary context switches of a process's live threads so far: each one a sleep that
    something had to end."""
    total = 0
    for thread in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{thread}/status") as status:
                total += int(next(line for line in status if line.startswith("voluntary_ctxt_switches")).split()[1])
        except (OSError, StopIteration, ValueError):
            pass  # the thread has just ended
    return total


def system_calls(summary):
    """The call count of the total line of `strace -c`."""
    for line in reversed(summary.splitlines()):
        fields = line.split()
        if fields and fields[-1] == "total":
            return int(fields[3])
    raise ValueError("strace printed no total")


def calls_with_reference(s, seconds):
    """Wake-ups and system calls a second of the program (all its threads) and of the bare
    `parec`s, counted side by side, each over a window of `seconds`: unlike CPU time on a
    virtual machine, these do not vary from minute to minute. `strace -c -f` slows what it
    traces, so this comes after the CPU windows."""
    references = {name: start_reference(s, options) for name, options in REFERENCES.items()}
    time.sleep(1)
    pids = {"the program": s.program.pid} | {name: reference.pid for name, reference in references.items()}
    woken = {name: wake_ups(pid) for name, pid in pids.items()}
    time.sleep(seconds)
    woken = {name: (wake_ups(pid) - woken[name]) / seconds for name, pid in pids.items()}
    # Traced, a process stops at every call, so its wake-ups were counted first.
    traced_from = time.monotonic()
    tracers = {name: subprocess.Popen(["strace", "-c", "-f", "-q", "-p", str(pid)], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE, text=True)
               for name, pid in pids.items()}
    time.sleep(seconds)
    for tracer in tracers.values():
        tracer.send_signal(signal.SIGINT)
    traced = time.monotonic() - traced_from
    figures = {}
    for name, tracer in tracers.items():
        _, summary = tracer.communicate(timeout=30)
        figures[name] = (woken[name], system_calls(summary) / traced)
    for reference in references.values():
        reference.terminate()
        reference.wait()
    return figures


def sink_state(s):
    """What pactl reports for the output: RUNNING, IDLE or SUSPENDED."""
    for line in quiet_run(["pactl", "list", "sinks", "short"], s.desktop.env).stdout.splitlines():
        fields = line.split()
        if len(fields) > 2 and fields[1] == SINK:
            return fields[-1]
    return None


def cpu_one_program(s, seconds):
    """The session's CPU while another program plays silence, listening to everything and
    then to that program alone (chosen in the live page's list), % of one core; the
    session runs everything again afterwards."""
    player = sound.start_named_program(s.desktop.env, s.folder, "newsreader", "Newsreader")
    try:
        shares = []
        for choice in ("Everything the computer plays", "Newsreader"):
            s.program.app.press("Stop session")
            s.program.app.wait_for_element(name="Start dubbing", role="push button")
            e2e.choose_to_listen_to(s, choice)
            s.program.app.press("Start dubbing")
            s.program.app.wait_for_element(name="Stop session", role="push button", limit=30)
            time.sleep(3)
            start = run_seconds_exact(s.program.pid)
            time.sleep(seconds)
            shares.append((run_seconds_exact(s.program.pid) - start) / seconds * 100)
        s.program.app.press("Stop session")
        s.program.app.wait_for_element(name="Start dubbing", role="push button")
        e2e.choose_to_listen_to(s, "Everything the computer plays")
        s.start_session()
        return shares[0], shares[1]
    finally:
        player.kill()
        player.wait()


def cpu_alone(s, seconds):
    """With module-suspend-on-idle loaded, as desktops running PulseAudio have it: the
    program's CPU over a window once the output has gone to sleep, then each bare `parec`
    alone over a window of its own (a plain recorder keeps the output awake, so the two
    cannot share a window). % of one core."""
    quiet_run(["pactl", "load-module", "module-suspend-on-idle", "timeout=5"], s.desktop.env, check=True)
    wait_for(lambda: sink_state(s) == "SUSPENDED", limit=30, what="the idle output to suspend")
    start = run_seconds_exact(s.program.pid)
    time.sleep(seconds)
    program = (run_seconds_exact(s.program.pid) - start) / seconds * 100
    references = {}
    for name, options in REFERENCES.items():
        reference = start_reference(s, options)
        time.sleep(1)
        start = run_seconds_exact(reference.pid)
        time.sleep(seconds)
        references[name] = (run_seconds_exact(reference.pid) - start) / seconds * 100
        reference.terminate()
        reference.wait()
    return program, references


def soak(s, minutes):
    samples = []
    deadline = time.monotonic() + minutes * 60
    next_sample = time.monotonic()
    index = 0
    while time.monotonic() < deadline:
        if time.monotonic() >= next_sample:
            samples.append((round((time.monotonic() - (deadline - minutes * 60)) / 60), s.program.resident_kb(),
                            index))
            print(f"  minute {samples[-1][0]:3d}: {samples[-1][1] / 1024:.1f} MB after {index} sentences", flush=True)
            next_sample += 60
        sound.play(s.desktop.env, s.male if index % 2 == 0 else s.female)
        index += 1
        time.sleep(max(0.0, 8.0 - 3.0))
    samples.append((minutes, s.program.resident_kb(), index))
    return samples


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("fake")
    parser.add_argument("--sentences", type=int, default=6)
    parser.add_argument("--listen-seconds", type=float, default=60)
    parser.add_argument("--listen-repeats", type=int, default=1)
    parser.add_argument("--turn-seconds", type=float, default=30)
    parser.add_argument("--count-seconds", type=float, default=20)
    parser.add_argument("--alone-seconds", type=float, default=30)
    parser.add_argument("--idle-seconds", type=float, default=60)
    parser.add_argument("--program-seconds", type=float, default=0)
    parser.add_argument("--soak-minutes", type=float, default=0)
    arguments = parser.parse_args()
    if not namespace.inside():
        if not namespace.can_enter():
            print("needs root, unshare and ip (private namespaces)")
            return 1
        return namespace.enter(limit_seconds=int(1800 + arguments.soak_minutes * 60 * 1.2))
    namespace.set_up()

    folder = tempfile.mkdtemp(prefix="q-bench-")
    s = e2e.Scenario(folder, [arguments.program, arguments.fake], None, "bench")
    try:
        s.start_fake("cloud", script())
        s.desktop.store_secret("google_cloud_api_key", e2e.KEY)
        s.start_program()
        s.start_session()

        delays, reported = speech_to_dub(s, arguments.sentences)
        print(f"speech end -> dub start: median {statistics.median(delays):.3f} s, min {min(delays):.3f} s, "
              f"max {max(delays):.3f} s over {len(delays)} sentences "
              f"(target 1.080 s + playback latency; the server reports "
              f"{statistics.median(reported) if reported else float('nan'):.0f} ms for the dub stream)", flush=True)

        time.sleep(5)
        windows = []
        for _ in range(arguments.listen_repeats):
            listening, references = cpu_with_reference(s, arguments.listen_seconds)
            windows.append((listening, references))
            print(f"CPU listening to silence for {arguments.listen_seconds:.0f} s: {listening:.3f} % of one core "
                  f"(target < 2 %); in the same window a bare parec of the same monitor: "
                  + "; ".join(f"{name} {share:.3f} % ({listening / share:.2f}x)"
                              for name, share in references.items()), flush=True)
        if len(windows) > 1:
            print(f"CPU listening to silence, median of {len(windows)} windows: "
                  f"{statistics.median(w[0] for w in windows):.3f} %; against parec "
                  + "; ".join(f"{name} {statistics.median(w[0] / w[1][name] for w in windows):.2f}x"
                              for name in REFERENCES), flush=True)

        if arguments.turn_seconds:
            means = cpu_in_turns(s, arguments.turn_seconds)
            program = means.pop("the program")
            print(f"CPU listening to silence, each recorder in each place of the server's list in turn "
                  f"({len(means) + 1} windows of {arguments.turn_seconds:.0f} s), means: the program {program:.3f} %; "
                  + "; ".join(f"{name} {share:.3f} % ({program / share:.2f}x)" for name, share in means.items()),
                  flush=True)

        if arguments.count_seconds:
            counts = calls_with_reference(s, arguments.count_seconds)
            print(f"listening to silence for {arguments.count_seconds:.0f} s, wake-ups and system calls a second "
                  "(strace -c -f): "
                  + "; ".join(f"{name} {woken:.1f} and {calls:.0f}" for name, (woken, calls) in counts.items()),
                  flush=True)

        if arguments.alone_seconds:
            program, references = cpu_alone(s, arguments.alone_seconds)
            print(f"CPU listening to silence with the output asleep (module-suspend-on-idle) for "
                  f"{arguments.alone_seconds:.0f} s: {program:.3f} % of one core; a bare parec alone, "
                  "which keeps the output awake: "
                  + "; ".join(f"{name} {share:.3f} %" for name, share in references.items()), flush=True)

        if arguments.program_seconds:
            everything, one = cpu_one_program(s, arguments.program_seconds)
            print(f"CPU listening for {arguments.program_seconds:.0f} s while one program plays silence: "
                  f"to everything {everything:.3f} %, to that program alone {one:.3f} % of one core "
                  f"({one / everything:.2f}x)", flush=True)

        if arguments.soak_minutes:
            samples = soak(s, arguments.soak_minutes)
            start, end = samples[0][1], samples[-1][1]
            # The transcript keeps its newest lines; until it is full, the memory it takes grows
            # by design.
            full = next(((minute, kb) for minute, kb, sentences in samples if sentences >= TRANSCRIPT_LINES), None)
            once_full = (f"; {full[1] / 1024:.1f} MB at minute {full[0]}, when the transcript was full, "
                         f"growth since then {(end - full[1]) / 1024:.1f} MB" if full else "")
            print(f"resident memory over {arguments.soak_minutes:.0f} min of use ({samples[-1][2]} sentences dubbed): "
                  f"{start / 1024:.1f} MB at the start, {end / 1024:.1f} MB at the end, growth "
                  f"{(end - start) / 1024:.1f} MB{once_full} (target < 5 MB)", flush=True)

        s.program.app.press("Stop session")
        s.program.app.wait_for_element(name="Start dubbing", role="push button")
        s.program.close_window()
        wait_for(lambda: not s.program.window_viewable(), what="the window to hide")
        time.sleep(5)
        start = run_seconds(s.program.pid)
        time.sleep(arguments.idle_seconds)
        idle = (run_seconds(s.program.pid) - start) / arguments.idle_seconds * 100
        print(f"CPU idle in the tray for {arguments.idle_seconds:.0f} s: {idle:.3f} % of one core (target < 0.1 %); "
              f"resident memory {s.program.resident_kb() / 1024:.1f} MB", flush=True)
    finally:
        s.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
