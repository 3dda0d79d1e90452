"""The program's windows on an X server, found and used with the command-line X tools
(xdotool, xwininfo) the way a window manager or a user's clicks would reach them."""
import time

from .desktop import quiet_run

TITLE = "کورلین | Quorlin"


def viewable(env, window):
    return "IsViewable" in quiet_run(["xwininfo", "-id", window], env).stdout


def fully_opaque(env, window):
    """The window shows its frames: no opacity below full is set on it."""
    opacity = quiet_run(["xprop", "-id", window, "_NET_WM_WINDOW_OPACITY"], env).stdout
    return "not found" in opacity or "4294967295" in opacity


def main_window(env, pid):
    """The program's shown window with the program's title, or None."""
    found = quiet_run(["xdotool", "search", "--pid", str(pid), "--name", "Quorlin"], env).stdout.split()
    for window in found:
        # Qt's other windows (the client leader among them) may carry the title too.
        if quiet_run(["xdotool", "getwindowname", window], env).stdout.rstrip("\n") == TITLE \
                and viewable(env, window):
            return window
    return None


def tray_icon(env, pid):
    """The program's shown icon in the tray (a window of at most 32 x 32), or None."""
    for window in quiet_run(["xdotool", "search", "--pid", str(pid)], env).stdout.split():
        geometry = quiet_run(["xdotool", "getwindowgeometry", "--shell", window], env).stdout
        values = dict(line.split("=") for line in geometry.split() if "=" in line)
        if int(values.get("WIDTH", 0)) <= 32 and int(values.get("HEIGHT", 0)) <= 32 and viewable(env, window):
            return window
    return None


def choose_exit_in_tray_menu(env, icon):
    """Opens the tray icon's menu and picks its last entry, the exit command."""
    quiet_run(["xdotool", "mousemove", "--window", icon, "8", "8", "click", "3"], env)
    time.sleep(0.5)  # the menu grabs the keyboard once it is mapped
    quiet_run(["xdotool", "key", "Up"], env)
    quiet_run(["xdotool", "key", "Return"], env)
