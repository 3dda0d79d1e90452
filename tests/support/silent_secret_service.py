#!/usr/bin/python3
"""Runs a command while this process holds the Secret Service's name on the session bus
and never answers a call to it, as a keyring that hangs would.

Usage: dbus-run-session -- silent_secret_service.py COMMAND [ARGUMENT...]
"""
import subprocess
import sys

import dbus

bus = dbus.SessionBus()
# Without a main loop nothing ever dispatches the calls that arrive: they wait unanswered.
reply = bus.request_name("org.freedesktop.secrets", dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
if reply != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
    sys.exit("silent_secret_service: org.freedesktop.secrets is taken")
sys.exit(subprocess.call(sys.argv[1:]))
