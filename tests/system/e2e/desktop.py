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


def start_x_server(env=None, spawn=None):
    """Starts Xvfb on a free display; returns (process, ":<number>")."""
    read, write = os.pipe()
    command = ["Xvfb", "-displayfd", str(write), "-screen", "0", "1400x900x24", "-nolisten", "tcp", "-noreset"]
    if spawn:
        xvfb = spawn(command, pass_fds=(write,))
    else:
        xvfb = subprocess.Popen(command, env=env, pass_fds=(write,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as display:
        number = display.readline().strip()
    if not number:
        stop_process(xvfb)
        raise Failure("Xvfb did not start")
    return xvfb, ":" + number


def text_of(path):
    """The file's text, or None while it does not exist."""
    try:
        with open(path, encoding="utf-8") as file:
            return file.read()
    except FileNotFoundError:
        return None


def read_log(log):
    """Everything written so far to `log`, a file open for reading and writing."""
    log.seek(0)
    return log.read()


def find_program_pid(launcher, name="quorlin"):
    """The process called `name` among the descendants of `launcher` (e.g. dbus-run-session), or None."""
    parents = [str(launcher.pid)]
    while parents:
        children = subprocess.run(["pgrep", "-P", ",".join(parents)], capture_output=True, text=True).stdout.split()
        for child in children:
            try:
                with open(f"/proc/{child}/comm") as comm:
                    if comm.read().strip() == name:
                        return int(child)
            except FileNotFoundError:
                pass
        parents = children
    return None


def leave_x_libraries_to_their_makers(env):
    """Under AddressSanitizer: libxkbcommon-x11 copies keymap names with a bounded strndup
    from replies that are not NUL-terminated, which the strict string check reports as an
    overflow; at exit Mesa's OpenGL driver, already unloaded, leaves two small blocks that
    cannot be attributed (none with QT_QUICK_BACKEND=software). The view tests check our
    own code for leaks."""
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] += ":strict_string_checks=0:detect_leaks=0"


def run_cases(cases, *arguments, headings=False):
    """Runs each (name, case) with `arguments`, prints PASS or FAIL for each with its time
    and returns (passed, failed). With `headings`, each case's name comes first, so that
    what the case prints stands under it."""
    passed = failed = 0
    for name, case in cases:
        if headings:
            print(f"== {name}", flush=True)
        started = time.monotonic()
        try:
            case(*arguments)
            passed += 1
            print(f"PASS {name} ({time.monotonic() - started:.1f} s)", flush=True)
        except Exception as error:  # noqa: BLE001 - every failure is reported
            failed += 1
            print(f"FAIL {name}: {error}", flush=True)
    return passed, failed


def exit_status(passed, failed):
    """Prints how many cases passed and failed and returns the test's exit status: 0 when
    none failed."""
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


def run_cases_on(desktop, cases, *arguments):
    """Runs each case with `desktop` and `arguments` as run_cases does, closes the desktop
    after them whatever happened, and returns exit_status()."""
    try:
        passed, failed = run_cases(cases, desktop, *arguments)
    finally:
        desktop.close()
    return exit_status(passed, failed)

class Desktop:
    """With `full` False only the X server and the tray, for programs started under their
    own `dbus-run-session`."""

    def __init__(self, folder, full=True):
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
            if full:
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
        _, self.env["DISPLAY"] = start_x_server(spawn=self._spawn)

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
