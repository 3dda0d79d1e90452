"""A private desktop for the program: an X server with a tray, a D-Bus session with the
accessibility bus and an unlocked Secret Service, and a PulseAudio server whose only
(and so default) output is a null sink. Every wait is bounded.
"""
import json
import os
import signal
import subprocess
import time

WAIT = 20.0
SINK = "quorlin_out"


class Failure(AssertionError):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(condition, limit=WAIT, what="condition", interval=0.05):
    deadline = time.monotonic() + limit
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {limit:.0f} s waiting for {what}")
        time.sleep(interval)


def quiet_run(command, env, timeout=10, **kwargs):
    return subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout, **kwargs)


def stop_process(process, limit=10):
    """SIGTERM, then SIGKILL if it has not ended within the limit."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def run_cases(cases, *arguments):
    """Runs each (name, case) with `arguments`, prints PASS or FAIL for each and returns
    (passed, failed)."""
    passed = failed = 0
    for name, case in cases:
        try:
            case(*arguments)
            passed += 1
            print(f"PASS {name}")
        except Exception as error:  # noqa: BLE001 - every failure is reported
            failed += 1
            print(f"FAIL {name}: {error}")
    return passed, failed


class Desktop:
    def __init__(self, folder):
        self.folder = folder
        self.processes = []
        self.pulse = None
        home = os.path.join(folder, "home")
        runtime = os.path.join(folder, "run")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        self.env = {key: value for key, value in os.environ.items()
                    if not key.startswith(("DBUS_", "PULSE_", "XDG_", "WAYLAND_", "QT_", "DISPLAY"))}
        self.env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"))
        try:
            self._start_x()
            self._start_bus()
            self._start_accessibility()
            self._start_keyring()
            self.start_audio()
            self._start_tray()
        except BaseException:
            self.close()
            raise

    def _spawn(self, command, **kwargs):
        process = subprocess.Popen(command, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   **kwargs)
        self.processes.append(process)
        return process

    def _start_x(self):
        read, write = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", "1400x900x24", "-nolisten", "tcp",
                     "-noreset"], pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as display:
            number = display.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number

    def _start_bus(self):
        # A bus at a path: abstract sockets do not cross the network namespace.
        path = os.path.join(self.folder, "bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + path
        self._spawn(["dbus-daemon", "--session", "--nofork", "--address=unix:path=" + path])
        wait_for(lambda: os.path.exists(path), what="the D-Bus session bus")

    def _bus_name_owned(self, name, address=None):
        command = ["dbus-send", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                   "org.freedesktop.DBus.NameHasOwner", "string:" + name]
        if address:
            command.insert(1, "--bus=" + address)
        else:
            command.insert(1, "--session")
        return "boolean true" in quiet_run(command, self.env).stdout

    def _start_accessibility(self):
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1"])
        wait_for(lambda: self._bus_name_owned("org.a11y.Bus"), what="the accessibility bus")
        self._spawn(["/usr/libexec/at-spi2-registryd"])
        address = quiet_run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                             "/org/a11y/bus", "org.a11y.Bus.GetAddress"], self.env).stdout.strip()
        wait_for(lambda: self._bus_name_owned("org.a11y.atspi.Registry", address),
                 what="the accessibility registry")

    def _start_keyring(self):
        started = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], env=self.env,
                                 input="quorlin-test", capture_output=True, text=True, timeout=WAIT)
        if started.returncode != 0:
            raise Failure("gnome-keyring-daemon did not start: " + started.stderr)
        wait_for(lambda: self._bus_name_owned("org.freedesktop.secrets"), what="the Secret Service")

    def store_secret(self, name, value):
        """Stores a key where the program reads it: label Quorlin/<name>, attributes
        application=Quorlin and name=<name>."""
        stored = subprocess.run(["secret-tool", "store", "--label=Quorlin/" + name, "application", "Quorlin",
                                 "name", name], env=self.env, input=value, capture_output=True, text=True,
                                timeout=WAIT)
        if stored.returncode != 0:
            raise Failure("secret-tool could not store a key: " + stored.stderr)

    def start_audio(self):
        folder = os.path.join(self.folder, "pa")
        os.makedirs(folder, exist_ok=True)
        socket = os.path.join(folder, "native")
        if os.path.exists(socket):
            os.unlink(socket)
        self.env["PULSE_SERVER"] = "unix:" + socket
        self.env.pop("PULSE_RUNTIME_PATH", None)
        env = dict(self.env, PULSE_RUNTIME_PATH=folder)
        self.pulse = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--disallow-exit=yes",
             "--realtime=no", "--high-priority=no", "--log-target=file:" + os.path.join(folder, "log"),
             f"--load=module-null-sink sink_name={SINK} format=float32le rate=48000 channels=2",
             f"--load=module-native-protocol-unix auth-anonymous=1 socket={socket}"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: quiet_run(["pactl", "info"], self.env).returncode == 0, what="the PulseAudio server")

    def stop_audio(self):
        if self.pulse and self.pulse.poll() is None:
            self.pulse.terminate()
            self.pulse.wait(timeout=WAIT)

    def _start_tray(self):
        self._spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "100",
                     "--heighttype", "pixel", "--height", "24"])
        wait_for(lambda: quiet_run(["xdotool", "search", "--class", "trayer"], self.env).stdout.strip(),
                 what="the tray")

    # The audio server as the test sees it.
    def sink_inputs(self):
        listed = quiet_run(["pactl", "-f", "json", "list", "sink-inputs"], self.env)
        return json.loads(listed.stdout or "[]") if listed.returncode == 0 else []

    def source_outputs(self):
        listed = quiet_run(["pactl", "-f", "json", "list", "source-outputs"], self.env)
        return json.loads(listed.stdout or "[]") if listed.returncode == 0 else []

    def close(self):
        self.stop_audio()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
