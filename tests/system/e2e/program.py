"""The real quorlin program on the private desktop, started the way a user's session
starts it, with settings and keys prepared beforehand."""
import json
import os
import subprocess
import struct
import zlib

from Xlib import X, display as xdisplay, protocol

from . import x11
from .accessibility import Application
from .desktop import WAIT, Failure, stop_process, wait_for
from .x11 import TITLE


class Program:
    def __init__(self, desktop, binary, settings, language="en_US.UTF-8"):
        self.desktop = desktop
        config = os.path.join(desktop.env["XDG_CONFIG_HOME"], "Quorlin")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "settings.json"), "w", encoding="utf-8") as file:
            json.dump(settings, file, ensure_ascii=False)
        self.env = dict(desktop.env, LANG=language, LC_ALL=language, QT_QPA_PLATFORM="xcb")
        if "ASAN_OPTIONS" in self.env:
            # libxkbcommon-x11 copies keymap names with a bounded strndup from replies that are
            # not NUL-terminated, which the strict string check reports as an overflow.
            self.env["ASAN_OPTIONS"] += ":strict_string_checks=0"
        self.log = open(os.path.join(desktop.folder, "program.log"), "a")
        self.process = subprocess.Popen([binary], env=self.env, stdout=self.log, stderr=self.log)
        self.pid = self.process.pid
        try:
            self.window = wait_for(self._main_window, what="the window titled " + TITLE)
            self.app = Application(self.pid)
        except BaseException:
            self.kill()
            raise

    def alive(self):
        return self.process.poll() is None

    def _main_window(self):
        if not self.alive():
            raise Failure(f"the program ended with {self.process.returncode}; see program.log")
        return x11.main_window(self.env, self.pid)

    def window_viewable(self):
        return x11.viewable(self.env, self.window)

    def close_window(self):
        """Asks the window to close, as a window manager's close button does."""
        connection = xdisplay.Display(self.env["DISPLAY"])
        try:
            window = connection.create_resource_object("window", int(self.window))
            protocols = connection.intern_atom("WM_PROTOCOLS")
            delete = connection.intern_atom("WM_DELETE_WINDOW")
            event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                                 data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            window.send_event(event, event_mask=X.NoEventMask)
            connection.sync()  # the server has taken the message before the connection ends
        finally:
            connection.close()

    def choose_exit_in_tray(self):
        """Picks the exit command in the tray icon's menu."""
        icon = wait_for(lambda: x11.tray_icon(self.env, self.pid), what="the tray icon")
        x11.choose_exit_in_tray_menu(self.env, icon)

    def exit_from_tray(self):
        """Picks the exit command in the tray icon's menu; returns the exit code."""
        self.choose_exit_in_tray()
        return self.process.wait(timeout=WAIT)

    def screenshot(self, path):
        """Keeps what the screen shows as a PNG file."""
        connection = xdisplay.Display(self.env["DISPLAY"])
        try:
            root = connection.screen().root
            size = root.get_geometry()
            image = root.get_image(0, 0, size.width, size.height, X.ZPixmap, 0xFFFFFFFF)
            write_png(path, size.width, size.height, image.data)
        finally:
            connection.close()

    def resident_kb(self):
        with open(f"/proc/{self.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def kill(self):
        stop_process(self.process)
        self.log.close()


def write_png(path, width, height, bgrx):
    """A 24-bit PNG from the X server's 32-bit BGRX rows."""
    rows = bytearray()
    for y in range(height):
        row = bgrx[y * width * 4:(y + 1) * width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
        rows += b"\0" + rgb

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                   + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))
