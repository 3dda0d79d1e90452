#!/usr/bin/python3
"""The Windows installer under Wine: a silent install (/S) for the current user puts the
program into %LOCALAPPDATA%\\Programs\\Quorlin with a Start-menu shortcut and an uninstall
entry in HKCU (what "Apps" lists); the installed program starts, shows its window and ends
through the tray; a silent uninstall removes the folder, the shortcut and the entry and
leaves the user's settings.json in roaming AppData.

usage: installer_under_wine.py <installer .exe> <Wine prefix folder>
"""
import glob
import os
import subprocess
import sys
import tempfile

from program_under_wine import (WAIT, Desktop, choose_exit_in_tray_menu, fully_opaque, main_window, prepare_prefix,
                                read_log, roaming_folder, tray_icon, wait_for)

UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorlin"


def registry_value(env, key, name):
    """The value's data as `reg query` prints it, or None where the key or value is missing."""
    result = subprocess.run(["wine", "reg", "query", key, "/v", name], env=env, capture_output=True, text=True,
                            timeout=WAIT)
    for line in result.stdout.splitlines():
        parts = line.split(None, 2)
        if result.returncode == 0 and len(parts) == 3 and parts[0] == name:
            return parts[2].strip()
    return None


def main():
    installer = os.path.abspath(sys.argv[1])
    prefix = os.path.abspath(sys.argv[2])
    prepare_prefix(prefix)
    local = os.path.join(os.path.dirname(roaming_folder(prefix)), "Local")
    folder = os.path.join(local, "Programs", "Quorlin")
    shortcuts = os.path.join(roaming_folder(prefix), "Microsoft", "Windows", "Start Menu", "Programs", "Quorlin")
    settings = os.path.join(roaming_folder(prefix), "Quorlin", "settings.json")
    desktop = Desktop(prefix)
    env = dict(desktop.env, LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")
    try:
        install = subprocess.run(["wine", installer, "/S"], env=env, capture_output=True, text=True, timeout=180)
        assert install.returncode == 0, f"installer: exit code {install.returncode}: {install.stderr}"
        program = os.path.join(folder, "Quorlin.exe")
        assert os.path.isfile(program), f"no {program} after installing"
        assert os.path.isfile(os.path.join(shortcuts, "Quorlin.lnk")), os.listdir(os.path.dirname(shortcuts))
        uninstaller = registry_value(env, UNINSTALL_KEY, "UninstallString")
        assert uninstaller and "Uninstall.exe" in uninstaller, f"no uninstall entry: {uninstaller}"
        assert registry_value(env, UNINSTALL_KEY, "DisplayVersion"), "the uninstall entry has no version"

        with tempfile.TemporaryFile("w+") as log:
            process = subprocess.Popen(["wine", program], env=env, stdout=log, stderr=log)
            try:
                window = wait_for(lambda: process.poll() is not None or main_window(env), what="the installed program's window")
                assert process.poll() is None, "the installed program ended on its own: " + read_log(log)
                wait_for(lambda: fully_opaque(env, window), what="the window's first frame")
                wait_for(lambda: os.path.isfile(settings), what="settings.json")
                choose_exit_in_tray_menu(env, wait_for(lambda: tray_icon(env), what="the tray icon"))
                assert process.wait(timeout=WAIT) == 0, read_log(log)
            finally:
                if process.poll() is None:
                    process.kill()

        # The uninstaller copies itself away and returns at once; the folder goes after.
        uninstall = subprocess.run(["wine", os.path.join(folder, "Uninstall.exe"), "/S"], env=env,
                                   capture_output=True, text=True, timeout=180)
        assert uninstall.returncode == 0, f"uninstaller: exit code {uninstall.returncode}: {uninstall.stderr}"
        wait_for(lambda: not os.path.exists(folder), what="the program folder to go")
        assert not glob.glob(os.path.join(shortcuts, "*.lnk")), "a Start-menu shortcut was left"
        assert registry_value(env, UNINSTALL_KEY, "UninstallString") is None, "the uninstall entry was left"
        assert os.path.isfile(settings), "the uninstaller removed the user's settings"
    finally:
        desktop.close()
    print("PASS silent install, start, silent uninstall")
    return 0


if __name__ == "__main__":
    sys.exit(main())
