#!/usr/bin/python3
"""Checks a built quorlin_<version>_<arch>.deb the way a distribution would, then installs
it into a fresh folder and runs it:

- its name and fields; every dependency is installed here (dpkg-deb -I, dpkg-query);
- desktop-file-validate, appstreamcli validate and lintian pass (lintian: no error and no
  warning but those listed in KEPT_LINTIAN_WARNINGS); the metainfo's release is the
  package's version and each screenshot is an image checked in for the web site;
- `quorlin --version` and `--help` answer and exit 0 with no display, no D-Bus session and
  nothing written to the home folder;
- the installed program, started in a clean environment on a private X server, shows its
  window and ends with 0 on SIGTERM; every file it opened from another package belongs to
  a package its dependencies bring in, so the package's dependencies are complete.

usage: check_package.py <package.deb>
"""
import os
import re
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
SCREENSHOTS = os.path.join(SOURCE, "host", "resources", "screenshots")
SCREENSHOTS_URL = "https://quorlin.app/screenshots/"
sys.path.insert(0, os.path.join(SOURCE, "tests", "system"))
from e2e.desktop import Failure, exit_status, expect, find_program_pid, run_cases, start_x_server, stop_process, wait_for  # noqa: E402,E501
from e2e.x11 import fully_opaque, main_window  # noqa: E402

# Lintian warnings the package keeps, with the reason. Empty: every warning fails the check.
KEPT_LINTIAN_WARNINGS = {}

# Packages whose files are read when they are there, and which nobody needs for the program.
READ_WHEN_PRESENT = {
    "locales": "glibc reads /usr/share/locale/locale.alias",
    "openssl": "libssl reads /usr/lib/ssl/openssl.cnf",
    "tzdata": "Qt reads the local time zone; without it the time is UTC",
}


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=120, **kwargs)


def show(result):
    """Prints a validator's output for the record."""
    print("   $ " + " ".join(result.args))
    for line in (result.stdout + result.stderr).splitlines():
        print("     " + line)
    print(f"     (exit code {result.returncode})")


# --- dependencies -------------------------------------------------------------------------

# One alternative of a relation field: name[:arch] [(operator version)].
RELATION = r"\s*([a-z0-9][a-z0-9+.-]*)(?::[a-z0-9-]+)?\s*(?:\((<<|<=|=|>=|>>)\s*([^)\s]+)\s*\))?\s*"


def parse_relations(field):
    """A Depends field as a list of OR groups of (package name, version relation or None)."""
    groups = []
    for group in filter(None, (part.strip() for part in field.split(","))):
        alternatives = []
        for alternative in group.split("|"):
            match = re.fullmatch(RELATION, alternative)
            if not match:
                raise Failure(f"cannot read the relation {alternative!r}")
            name, operator, version = match.groups()
            alternatives.append((name, (operator, version) if operator else None))
        groups.append(alternatives)
    return groups


class InstalledPackages:
    """What dpkg knows of the installed packages: versions, what they provide and depend on."""

    def __init__(self):
        output = run(["dpkg-query", "-W", "-f",
                      "${db:Status-Abbrev}\t${Package}\t${Version}\t${Essential}\t${Provides}\t"
                      "${Depends}, ${Pre-Depends}\n"]).stdout
        self.version, self.depends, self.providers, self.essential = {}, {}, {}, set()
        for line in output.splitlines():
            status, name, version, essential, provides, depends = line.split("\t")
            if not status.startswith("ii"):
                continue
            self.version[name] = version
            self.depends[name] = parse_relations(depends)
            if essential == "yes":
                self.essential.add(name)
            for provided, relation in (alternative for group in parse_relations(provides) for alternative in group):
                self.providers.setdefault(provided, set()).add((name, relation[1] if relation else None))

    def satisfies(self, name, relation):
        # A virtual package satisfies a versioned relation only with a versioned Provides.
        versions = [self.version[name]] if name in self.version else []
        versions += [version for _, version in self.providers.get(name, set()) if version or relation is None]
        for version in versions:
            if relation is None or run(["dpkg", "--compare-versions", version,
                                        {"<<": "lt", "<=": "le", "=": "eq", ">=": "ge", ">>": "gt"}[relation[0]],
                                        relation[1]]).returncode == 0:
                return True
        return False

    def closure(self, groups):
        """Every installed package that the relations bring in, through every alternative."""
        seen, queue = set(), [name for group in groups for name, _ in group]
        while queue:
            name = queue.pop()
            providers = {package for package, _ in self.providers.get(name, set())}
            for package in ({name} if name in self.version else set()) | providers:
                if package not in seen:
                    seen.add(package)
                    queue.extend(alternative for group in self.depends[package] for alternative, _ in group)
        return seen


def package_owners():
    """Installed file path -> the package that installed it."""
    owners = {}
    info = "/var/lib/dpkg/info"
    for entry in os.listdir(info):
        if entry.endswith(".list"):
            package = entry[:-len(".list")].split(":")[0]
            with open(os.path.join(info, entry), encoding="utf-8", errors="replace") as listing:
                for path in listing.read().splitlines():
                    owners.setdefault(path, package)
    return owners


def owner_of(path, owners):
    """The package of an opened file's content: that of a link's target before that of the
    link (a development package's libssl.so points into libssl3), looked up with and
    without the merged /usr."""
    for name in (os.path.realpath(path), path):
        names = [name]
        if name.startswith("/usr/") and name.split("/")[2] in ("lib", "lib64", "bin", "sbin"):
            names.append(name[len("/usr"):])
        elif name.split("/")[1] in ("lib", "lib64", "bin", "sbin"):
            names.append("/usr" + name)
        for candidate in names:
            if candidate in owners:
                return owners[candidate]
    return None


# --- the checks ---------------------------------------------------------------------------

class Package:
    def __init__(self, deb, root):
        self.deb = deb
        self.root = root
        fields = run(["dpkg-deb", "-f", deb, "Package", "Version", "Architecture", "Depends", "Recommends"]).stdout
        self.fields = dict(line.split(": ", 1) for line in fields.splitlines())
        self.name = self.fields["Package"]
        self.version = self.fields["Version"]
        self.program = os.path.join(root, "usr", "bin", "quorlin")


def check_name_and_dependencies(package, installed):
    info = run(["dpkg-deb", "-I", package.deb])
    show(info)
    expected = f"{package.name}_{package.version}_{package.fields['Architecture']}.deb"
    named = os.path.basename(package.deb)
    expect(named == expected, f"the file is named {named}, not {expected}")
    missing = [" | ".join(name + (f" ({relation[0]} {relation[1]})" if relation else "") for name, relation in group)
               for group in parse_relations(package.fields["Depends"])
               if not any(installed.satisfies(name, relation) for name, relation in group)]
    expect(not missing, "dependencies not installed here: " + ", ".join(missing))


def check_validators(package):
    desktop = os.path.join(package.root, "usr", "share", "applications", "quorlin.desktop")
    metainfo = os.path.join(package.root, "usr", "share", "metainfo", "app.quorlin.Quorlin.metainfo.xml")
    for command in (["desktop-file-validate", desktop],
                    ["appstreamcli", "validate", "--no-net", "--explain", metainfo]):
        result = run(command)
        show(result)
        expect(result.returncode == 0, f"{command[0]} failed")

    lintian = run(["lintian", "--fail-on", "none", "--tag-display-limit", "0", package.deb])
    show(lintian)
    tags = [line.split() for line in lintian.stdout.splitlines() if re.match(r"[EW]: ", line)]
    errors = [tag[2] for tag in tags if tag[0] == "E:"]
    warnings = [tag[2] for tag in tags if tag[0] == "W:" and tag[2] not in KEPT_LINTIAN_WARNINGS]
    expect(not errors and not warnings, f"lintian: errors {errors}, warnings not kept {warnings}")

    component = ElementTree.parse(metainfo).getroot()
    releases = [release.get("version") for release in component.iter("release")]
    expect(releases[:1] == [package.version],
           f"the newest release in the metainfo is {releases[:1]}, not {package.version}")
    images = [image.text.strip() for image in component.iter("image")]
    expect(images, "the metainfo shows no screenshot")
    for image in images:
        expect(image.startswith(SCREENSHOTS_URL), f"screenshot {image} is not under {SCREENSHOTS_URL}")
        with open(os.path.join(SCREENSHOTS, image[len(SCREENSHOTS_URL):]), "rb") as file:
            expect(file.read(8) == b"\x89PNG\r\n\x1a\n", f"{image} is not a PNG image")


def clean_environment(folder, **more):
    """What a desktop session gives a program, and nothing from this shell or the build."""
    home = os.path.join(folder, "home")
    runtime = os.path.join(folder, "run")
    for path in (home, runtime):
        os.makedirs(path, mode=0o700, exist_ok=True)
    return dict(PATH="/usr/bin:/bin", HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                XDG_RUNTIME_DIR=runtime, LANG="C.UTF-8", **more)


def check_help_and_version(package, folder):
    # No display and no session bus: opening a window or the keyring would fail.
    env = clean_environment(os.path.join(folder, "answers"), DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
    for option, expected in (("--version", f"Quorlin {package.version}\n"), ("--help", "Usage: quorlin [OPTION]\n")):
        result = run([package.program, option], env=env)
        expect(result.returncode == 0, f"{option}: exit code {result.returncode}: {result.stderr}")
        expect(result.stdout.startswith(expected), f"{option} printed {result.stdout!r}")
        expect(result.stderr == "", f"{option} wrote to standard error: {result.stderr!r}")
    written = [os.path.join(path, name) for path, folders, files in os.walk(env["HOME"]) for name in folders + files]
    expect(not written, f"--help and --version wrote {written}")


class Quiet:
    """True once the trace has not grown for a second: the program has loaded what it shows."""

    def __init__(self, trace):
        self.trace = trace
        self.size, self.since = -1, time.monotonic()

    def __call__(self):
        size = os.path.getsize(self.trace)
        if size != self.size:
            self.size, self.since = size, time.monotonic()
        return time.monotonic() - self.since >= 1.0


def opened_files(trace):
    """The files a process tree opened successfully, from strace's log."""
    paths = set()
    with open(trace, encoding="utf-8", errors="replace") as log:
        for line in log:
            match = re.search(r'(?:open|openat|execve)\((?:[A-Z_]+, )?"([^"]+)".*\)\s+= (\d+)', line)
            if match:
                paths.add(match.group(1))
    return paths


def check_installed_program_runs(package, installed, folder):
    xvfb, display = start_x_server()
    trace = os.path.join(folder, "strace.log")
    log = open(os.path.join(folder, "program.log"), "w+")
    launcher = None
    try:
        env = clean_environment(os.path.join(folder, "desktop"), DISPLAY=display)
        launcher = subprocess.Popen(["dbus-run-session", "--", "strace", "-f", "-qq", "-o", trace,
                                     "-e", "trace=open,openat,execve", package.program],
                                    env=env, stdout=log, stderr=log)
        pid = wait_for(lambda: launcher.poll() is not None or find_program_pid(launcher), what="the program's process")
        wait_for(lambda: launcher.poll() is not None or main_window(env, pid), what="the program's window")
        expect(launcher.poll() is None, "the program ended on its own")
        # The window is shown transparent and turns opaque with its first frame; the shell
        # follows the loading screen once start-up has written the settings.
        wait_for(lambda: fully_opaque(env, main_window(env, pid)), what="the window's first frame")
        wait_for(lambda: os.path.exists(os.path.join(env["XDG_CONFIG_HOME"], "Quorlin", "settings.json")),
                 what="settings.json")
        wait_for(Quiet(trace), what="the program to open no further file for a second")
        os.kill(pid, 15)
        code = launcher.wait(timeout=20)
        expect(code == 0, f"exit code {code} after SIGTERM")
    except Failure:
        log.seek(0)
        print(log.read())
        raise
    finally:
        if launcher and launcher.poll() is None:
            stop_process(launcher)
        stop_process(xvfb)
        log.close()

    owners = package_owners()
    # What the package's relations bring in (apt installs recommendations by default), and
    # what every Debian system has.
    relations = package.fields["Depends"] + ", " + package.fields.get("Recommends", "")
    allowed = installed.closure(parse_relations(relations))
    allowed |= installed.closure([[(name, None)] for name in installed.essential]) | set(READ_WHEN_PRESENT)
    used, outside = set(), {}
    for path in sorted(opened_files(trace)):
        if not os.path.isfile(path) or path.startswith((package.root, folder)):
            continue
        owner = owner_of(path, owners)
        if owner:
            used.add(owner)
            if owner not in allowed:
                outside.setdefault(owner, []).append(path)
    print("   packages whose files the program opened: " + " ".join(sorted(used)))
    expect(not outside, "files of packages the dependencies do not bring in: "
           + "; ".join(f"{owner}: {' '.join(paths[:3])}" for owner, paths in sorted(outside.items())))


def main():
    deb = os.path.abspath(sys.argv[1])
    installed = InstalledPackages()
    with tempfile.TemporaryDirectory(prefix="quorlin-package-") as folder:
        root = os.path.join(folder, "root")
        subprocess.run(["dpkg", "-x", deb, root], check=True)
        package = Package(deb, root)
        checks = [
            ("name, fields and dependencies", lambda: check_name_and_dependencies(package, installed)),
            ("desktop-file-validate, appstreamcli, lintian", lambda: check_validators(package)),
            ("--help and --version", lambda: check_help_and_version(package, folder)),
            ("installed program shows its window, dependencies complete",
             lambda: check_installed_program_runs(package, installed, folder)),
        ]
        passed, failed = run_cases(checks, headings=True)
    return exit_status(passed, failed)


if __name__ == "__main__":
    sys.exit(main())
